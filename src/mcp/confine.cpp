// Path confinement for the MCP server's backend calls.
#include "mcp/confine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/text.h"
#include "formats/file_kind.h"
#include "mcp/command_names.h"

namespace quorvane::mcp {
namespace {

// Keeps the file paths in backend requests inside one root folder. Confined::call finds the
// command name and its parameters, confine_params picks out the path parameters, and confine_path
// turns each into a real path or a refusal. For commands that write files, writer_of supplies
// extra rules, applied before the path is resolved: an extension to add or a file kind to require.
// The root must already be a real path, as root_folder returns it, because inside compares plain
// text.
std::optional<std::string> real_path(const std::string& p) {
  // With a null buffer realpath allocates the result with malloc, hence the free below. It fails
  // when any part of the path does not exist.
  char* r = ::realpath(p.c_str(), nullptr);
  if (!r) return std::nullopt;
  std::string out(r);
  std::free(r);
  return out;
}

// The slash after the root matters: with root `/w`, `/w/a` is inside, but `/w2/a` is not, though
// it starts with the same text. The size test comes first so that p[root.size()] is a real
// character.
bool inside(const std::string& root, const std::string& p) {
  if (root == "/") return p.starts_with("/");
  return p == root || (p.size() > root.size() && p.starts_with(root) && p[root.size()] == '/');
}

std::string outside(std::string_view given, const std::string& root) {
  return "`" + std::string(given) + "` is outside the folder this server may use (" + root +
         "); give a path inside it";
}

// Commands that write the file their path names: what they may write, and the extension an
// export adds when missing.
enum class Writes : unsigned char { Workbook, Png, Any };
struct Writer {
  std::string_view command;
  Writes writes;
  std::string_view adds;  // "" for none
};
constexpr Writer writers[] = {
    {commands::file_save, Writes::Workbook, ""}, {commands::file_save_as, Writes::Workbook, ""},
    {commands::export_csv, Writes::Any, "csv"},  {commands::export_html, Writes::Any, "html"},
    {"ui.screenshot", Writes::Png, ""},       {"app.screenshot", Writes::Png, ""},
};

// Table rows win over the prefixes. A null result means no writing rules apply; the path
// parameters are still confined.
const Writer* writer_of(std::string_view command) {
  for (const Writer& w : writers)
    if (w.command == command) return &w;
  // Commands added later that export files write too; they are confined like every other.
  static constexpr Writer other{"", Writes::Any, ""};
  if (command.starts_with("file.export") || command.starts_with("print.")) return &other;
  return nullptr;
}

// For `a.csv` and `csv` the character at 5 - 3 - 1 = 1 must be the dot, so a bare `csv` does not
// count. Letter case matters.
bool ends_with_extension(std::string_view path, std::string_view ext) {
  return path.size() > ext.size() && path.ends_with(ext) && path[path.size() - ext.size() - 1] == '.';
}

}  // namespace

Result<std::string, std::string> root_folder(std::string_view dir) {
  const std::string d(dir.empty() ? "." : dir);
  auto r = real_path(d);
  struct stat st {};
  if (!r || ::stat(r->c_str(), &st) != 0) {
    return Err{"cannot use `" + d + "` as the server's folder: " + std::strerror(errno)};
  }
  // Both calls succeeded here, so errno says nothing useful and the reason is named directly.
  if (!S_ISDIR(st.st_mode)) return Err{"cannot use `" + d + "` as the server's folder: " + std::strerror(ENOTDIR)};
  return *r;
}

Result<std::string, std::string> confine_path(const std::string& root, std::string_view given) {
  if (given.empty()) return Err{std::string("an empty path names no file")};
  // realpath takes a C string and would stop at the NUL, so the path checked would be shorter than
  // the one given.
  if (given.find('\0') != std::string_view::npos) return Err{outside(given, root)};
  const std::string full = given.front() == '/' ? std::string(given) : root + "/" + std::string(given);
  // Links and `..` are gone from the result, so a link inside the root that leads out of it is
  // refused here.
  if (auto r = real_path(full)) {
    if (!inside(root, *r)) return Err{outside(given, root)};
    return *r;
  }
  // Only a missing file may go on; other failures, such as a denied folder, end here with
  // realpath's reason.
  if (errno != ENOENT) return Err{"`" + std::string(given) + "`: " + std::strerror(errno)};
  // Not there yet: its folder must be, inside the root, and the name must be a plain one.
  std::string folder = full, name;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // With root `/w` and a new `out/n.csv`, folder becomes `/w/out` and name `n.csv`. Trailing
  // slashes were cut first, or the name would come out empty.
  const std::size_t slash = folder.find_last_of('/');
  name = folder.substr(slash + 1);
  folder = slash == 0 ? "/" : folder.substr(0, slash);
  // The name is joined to the parent without being resolved again, so a `..` here would step out
  // of the folder just checked.
  if (name.empty() || name == "." || name == "..") return Err{outside(given, root)};
  auto parent = real_path(folder);
  if (!parent) return Err{"`" + std::string(given) + "`: " + std::strerror(errno)};
  if (!inside(root, *parent)) return Err{outside(given, root)};
  const std::string resolved = (*parent == "/" ? "" : *parent) + "/" + name;
  struct stat st {};
  // A link that leads nowhere would be followed by whatever creates the file later.
  if (::lstat(resolved.c_str(), &st) == 0) return Err{outside(given, root)};
  return resolved;
}

// Case decides: `outputPath` matches, `profile` does not, since it ends in `file` rather than
// `File`.
bool is_path_param(std::string_view key) {
  if (key == "path" || key == "file" || key == "folder" || key == "dir") return true;
  for (std::string_view end : {"Path", "File", "Folder", "Dir"})
    if (key.size() > end.size() && key.ends_with(end)) return true;
  return false;
}

Result<Json, std::string> Confined::confine_params(std::string_view command, Json params) const {
  JsonObject* object = params.as_object();
  if (!object) return params;
  const Writer* writer = writer_of(command);
  for (auto& [key, value] : *object) {
    if (!is_path_param(key) || !value.is_string()) continue;
    std::string given = *value.as_string();
    // Done before confine_path, so the existence and link checks see the final name: `out` for a
    // CSV export is checked as `out.csv`.
    if (writer && !writer->adds.empty() && !ends_with_extension(given, writer->adds)) {
      given += ".";
      given += writer->adds;
    }
    if (writer && key == "path" && writer->writes != Writes::Any) {
      const bool png = writer->writes == Writes::Png;
      const bool known = png ? ascii_lower(path_extension(given)) == "png" : FileKind::from_path(given).has_value();
      if (!known) {
        return Err{"`" + *value.as_string() + "`: " +
                   (png ? std::string("a screenshot is written only as a .png file")
                        : std::string("a save writes only workbook files (.xlsx, .xlsm, .xltx, .xltm, .csv, .tsv, "
                                      ".txt, .json, .html)"))};
      }
    }
    auto resolved = confine_path(root_, given);
    if (!resolved) return Err{std::move(resolved).error()};
    // The inner backend gets the very path that was checked, independent of its own working
    // directory.
    value = Json(std::move(*resolved));
  }
  return params;
}

Result<Json, std::string> Confined::call(std::string_view method, Json params) {
  // This method wraps another command, so the rules are chosen by the wrapped name and applied to
  // the wrapped parameters, which are then put back in place before the request goes on.
  if (method == "engine.execute") {
    JsonObject* object = params.as_object();
    const Json* command = object ? object->find("command") : nullptr;
    Json* inner = object ? object->find("params") : nullptr;
    if (command && command->is_string() && inner) {
      auto confined = confine_params(*command->as_string(), std::move(*inner));
      if (!confined) return Err{std::move(confined).error()};
      *inner = std::move(*confined);
    }
    return inner_.call(method, std::move(params));
  }
  auto confined = confine_params(method, std::move(params));
  if (!confined) return Err{std::move(confined).error()};
  return inner_.call(method, std::move(*confined));
}

}  // namespace quorvane::mcp
