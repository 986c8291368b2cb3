// Backend: the one door through which the MCP server and its tools reach an engine.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "json/json_value.h"

namespace quorvane {

// An engine behind the MCP server: the in-process session or the desktop application's
// control port. The server owns exactly one and calls it for one message at a time.
class Backend {
 public:
  virtual ~Backend() = default;

  // Runs a backend method ("engine.execute", "engine.commands", "document.inspect", a command
  // id, "ui.screenshot", ...) with a JSON parameter value. The error text is shown to the
  // caller unchanged.
  virtual Result<Json, std::string> call(std::string_view method, Json params) = 0;
  // Whether a window exists behind the backend (the screenshot tool needs one).
  virtual bool has_ui() const = 0;
  // One line naming the backend, for the start-up line and the initialize instructions.
  virtual std::string describe() const = 0;
  // The warnings of the commands run since the last take, in order, handed over once: what a
  // command took without refusing it stands beside its result, never inside it. Every backend
  // answers it itself, so that a wrapper cannot drop its inner backend's warnings by omission.
  virtual std::vector<std::string> take_warnings() = 0;
};

}  // namespace quorvane
