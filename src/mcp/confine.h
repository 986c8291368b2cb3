// The folder an MCP server may use: every file path a tool or command is given resolves inside it
// (after symbolic links) or is refused, and a save writes only workbook files.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "json/json_value.h"
#include "mcp/backend.h"

namespace quorvane::mcp {

// The real path of the folder, or "cannot use `DIR` as the server's folder: REASON".
Result<std::string, std::string> root_folder(std::string_view dir);

// `given` (relative paths start at `root`, a real path) resolved to a real path inside `root`, or
// the refusal. A path that does not exist yet resolves by its folder, which must exist; its last
// component must be a plain name and not a dangling link.
Result<std::string, std::string> confine_path(const std::string& root, std::string_view given);

// True for the parameter names that hold a file path: "path", "file", "folder", "dir" and names
// ending in "Path", "File", "Folder" or "Dir".
bool is_path_param(std::string_view key);

// A backend whose calls have every path parameter confined to a folder (given to the inner
// backend as the resolved absolute path); saves and exports must name a file kind they write.
class Confined final : public Backend {
 public:
  Confined(Backend& inner, std::string root) : inner_(inner), root_(std::move(root)) {}

  Result<Json, std::string> call(std::string_view method, Json params) override;
  bool has_ui() const override { return inner_.has_ui(); }
  std::string describe() const override { return inner_.describe(); }
  std::vector<std::string> take_warnings() override { return inner_.take_warnings(); }

  // The parameters of one command with their paths confined, or the refusal.
  Result<Json, std::string> confine_params(std::string_view command, Json params) const;

  const std::string& root() const { return root_; }

 private:
  Backend& inner_;
  std::string root_;
};

}  // namespace quorvane::mcp
