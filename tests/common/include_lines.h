// The include lines of the sources, each resolved to the file it names, for the tests that guard
// the layers. An include is read as the compiler reads it: quoted ("x.h", "../edit/x.h",
// "engine/edit/x.h") from the including file's folder first and then from src/, angled
// (<engine/edit/x.h>) from src/ only; so no spelling of an include slips past a layer's rule.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::test {

// One source file, with its path from the checkout's root ("src/engine/edit/edit.cpp").
struct SourceFile {
  std::string rel;
  std::filesystem::path path;
};

// The .cpp and .h files under a folder of the checkout ("src/engine"), in no particular order.
inline std::vector<SourceFile> source_files(const std::filesystem::path& root, std::string_view folder) {
  namespace fs = std::filesystem;
  std::vector<SourceFile> out;
  for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
    const fs::path& path = entry.path();
    if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h")) continue;
    out.push_back({fs::relative(path, root).generic_string(), path});
  }
  return out;
}

// Each line of the file that `matches` accepts, as "path:line: text". The text `matches` sees has
// its "//" comment and its leading blanks cut off.
template <class Match>
std::vector<std::string> lines_where(const SourceFile& src, Match matches) {
  std::vector<std::string> out;
  std::ifstream in(src.path);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::string_view text(line);
    if (const std::size_t comment = text.find("//"); comment != std::string_view::npos) text = text.substr(0, comment);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    if (matches(text)) out.push_back(src.rel + ":" + std::to_string(number) + ": " + line);
  }
  return out;
}

// The file an include line names, as a path from the checkout's root in its normal form
// ("src/engine/tables/table_make.h"), whether that file exists or not; none for a line that
// includes nothing and for a header from outside src/ (<vector>, <gtest/gtest.h>). `includer` is
// the including file's path from the root. A quoted path beginning with "./" or "../" is always
// the including folder's; another quoted path is when the file is there, else it is src/'s.
inline std::optional<std::string> included_path(const std::filesystem::path& root, std::string_view includer,
                                                std::string_view line) {
  namespace fs = std::filesystem;
  if (!line.starts_with('#')) return std::nullopt;
  line.remove_prefix(1);
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  if (!line.starts_with("include")) return std::nullopt;
  line.remove_prefix(7);
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  if (line.empty() || (line.front() != '"' && line.front() != '<')) return std::nullopt;
  const char close = line.front() == '"' ? '"' : '>';
  const std::size_t end = line.find(close, 1);
  if (end == std::string_view::npos || end == 1) return std::nullopt;
  const std::string_view name = line.substr(1, end - 1);
  const fs::path src("src");
  if (close == '"') {
    const fs::path beside = (fs::path(includer).parent_path() / fs::path(name)).lexically_normal();
    if (name.starts_with("./") || name.starts_with("../") || fs::exists(root / beside)) return beside.generic_string();
  }
  const fs::path from_src = (src / fs::path(name)).lexically_normal();
  // A header from src/ starts with one of its modules' folders; anything else is the system's.
  const fs::path module = *fs::path(name).begin();
  if (!fs::is_directory(root / src / module)) return std::nullopt;
  return from_src.generic_string();
}

// The path below `folder` ("src/engine/") that an include line names ("edit/edit.h"); none when
// it names nothing there.
inline std::optional<std::string> included_below(const std::filesystem::path& root, std::string_view includer,
                                                 std::string_view line, std::string_view folder) {
  auto path = included_path(root, includer, line);
  if (!path || !path->starts_with(folder)) return std::nullopt;
  return path->substr(folder.size());
}

}  // namespace quorvane::test
