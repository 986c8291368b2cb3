// Headless: the MCP backend over an in-process engine session, without a window.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "engine/bus/session.h"
#include "json/json_value.h"
#include "mcp/backend.h"

namespace quorvane {

// Owns one engine session for the whole life of the server; its documents, undo stacks,
// journal and clipboard persist from one call to the next.
class Headless final : public Backend {
 public:
  // The session must already hold its first document (a file, a sample or a blank workbook).
  explicit Headless(std::unique_ptr<Session> session);

  Result<Json, std::string> call(std::string_view method, Json params) override;
  bool has_ui() const override { return false; }
  std::string describe() const override;
  std::vector<std::string> take_warnings() override { return std::exchange(told_, {}); }

  // Runs a command the programmatic way, which never opens dialogs; an engine failure becomes
  // its display text. The command's warnings wait for take_warnings.
  Result<Json, std::string> execute(std::string_view id, Json params);
  // The command descriptions, optionally only those whose id, label or a menu level contains
  // `search` (already lower-cased in ASCII) after ASCII lower-casing.
  Json commands(const std::optional<std::string>& search) const;

  Session& session() { return *session_; }

 private:
  std::unique_ptr<Session> session_;
  std::vector<std::string> told_;
};

}  // namespace quorvane
