// Command ids are written once, in their table rows: the engine's sources name no id anywhere
// else, so that a reader finds a command's code through its row.
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/bus/command.h"

namespace quorvane {
namespace QV_UNITY_ID {

namespace fs = std::filesystem;

// Sources that name commands as data rather than to reach their code: the sample scripts,
// replayed as a caller would send them, and the journal read back for what was entered.
constexpr std::string_view data_sources[] = {
    "src/engine/cmd/formulas/recently_used.cpp",
    "src/engine/cmd/file/sample/scripts.cpp",
};

bool names_commands_as_data(std::string_view path) {
  for (std::string_view e : data_sources)
    if (path == e) return true;
  return false;
}

// The groups of the registered ids ("file", "home", ...): a literal of the form group.action in one
// of them names a command even when no row registers it yet.
std::set<std::string> groups() {
  std::set<std::string> out;
  for (const CommandSpec& spec : command_specs()) out.emplace(spec.id.substr(0, spec.id.find('.')));
  return out;
}

bool is_action(std::string_view s) {
  if (s.empty() || !(s[0] >= 'a' && s[0] <= 'z')) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// Whether the literal starting at `open` (its opening quote) is the id of a table row: the first
// thing on its line after `row(`, `{` or `{.id = `.
bool in_row(std::string_view line, std::size_t open) {
  std::string_view before = line.substr(0, open);
  while (!before.empty() && before.front() == ' ') before.remove_prefix(1);
  return before == "row(" || before == "{" || before == "{.id = " || before.ends_with("CommandSpec{");
}

// Whether the literal is the refusal subject a row declares with `.naming(...)`: a subject may
// be spelled like a command (several rows report as one of them).
bool row_subject(std::string_view line, std::size_t open) {
  return line.substr(0, open).ends_with(".naming(");
}

struct Found {
  std::string where;
  std::string id;
};

std::vector<Found> ids_outside_rows(const fs::path& root, const std::set<std::string>& known) {
  std::vector<Found> out;
  for (const auto& entry : fs::recursive_directory_iterator(root / "src/engine")) {
    const fs::path& path = entry.path();
    if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h")) continue;
    const std::string rel = fs::relative(path, root).generic_string();
    if (names_commands_as_data(rel)) continue;
    std::ifstream in(path);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      const std::size_t comment = line.find("//");
      for (std::size_t open = line.find('"'); open != std::string::npos && open < comment;) {
        const std::size_t close = line.find('"', open + 1);
        if (close == std::string::npos) break;
        const std::string_view text = std::string_view(line).substr(open + 1, close - open - 1);
        const std::size_t dot = text.find('.');
        if (dot != std::string_view::npos && known.contains(std::string(text.substr(0, dot))) &&
            is_action(text.substr(dot + 1)) && !in_row(line, open) && !row_subject(line, open))
          out.push_back({rel + ":" + std::to_string(number), std::string(text)});
        open = line.find('"', close + 1);
      }
    }
  }
  return out;
}

// The front ends name the commands they run through the constants of one header
// (src/mcp/command_names.h, each bound to its row by the MCP tests); a registered id written
// anywhere else in their sources is a fault. Texts for people (tool descriptions, comments) are
// not whole literals and pass.
std::vector<Found> front_end_ids(const fs::path& root) {
  std::set<std::string> registered;
  for (const CommandSpec& spec : command_specs()) registered.emplace(spec.id);
  std::vector<Found> out;
  for (std::string_view dir : {"src/mcp", "src/cli"}) {
    for (const auto& entry : fs::recursive_directory_iterator(root / dir)) {
      const fs::path& path = entry.path();
      if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h")) continue;
      const std::string rel = fs::relative(path, root).generic_string();
      if (rel == "src/mcp/command_names.h") continue;
      std::ifstream in(path);
      std::string line;
      for (int number = 1; std::getline(in, line); ++number) {
        const std::size_t comment = line.find("//");
        for (std::size_t open = line.find('"'); open != std::string::npos && open < comment;) {
          const std::size_t close = line.find('"', open + 1);
          if (close == std::string::npos) break;
          const std::string text = line.substr(open + 1, close - open - 1);
          if (registered.contains(text)) out.push_back({rel + ":" + std::to_string(number), text});
          open = line.find('"', close + 1);
        }
      }
    }
  }
  return out;
}

TEST(CommandIds, FrontEndsNameCommandsThroughTheirConstants) {
  const fs::path root(QV_SOURCE_DIR);
  for (const Found& f : front_end_ids(root)) ADD_FAILURE() << f.where << " names `" << f.id << "` instead of its constant";
}

TEST(CommandIds, TheEngineNamesCommandsOnlyInTableRows) {
  const fs::path root(QV_SOURCE_DIR);
  ASSERT_TRUE(fs::is_directory(root / "src/engine"));
  for (const Found& f : ids_outside_rows(root, groups())) ADD_FAILURE() << f.where << " names `" << f.id << "` outside a table row";
}

// Every registered id stands at the start of exactly one row line, the form the build's list of
// rows (build/command_rows.txt, scripts/command-rows.sh) picks up.
TEST(CommandIds, EveryRegisteredIdHasOneRowLine) {
  const fs::path root(QV_SOURCE_DIR);
  std::map<std::string, int> rows;
  for (const auto& entry : fs::recursive_directory_iterator(root / "src/engine")) {
    if (!entry.is_regular_file() || entry.path().extension() != ".cpp") continue;
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      const std::size_t open = line.find('"');
      if (open == std::string::npos || !in_row(line, open)) continue;
      const std::size_t close = line.find('"', open + 1);
      if (close != std::string::npos) ++rows[line.substr(open + 1, close - open - 1)];
    }
  }
  for (const CommandSpec& spec : command_specs()) EXPECT_EQ(rows[std::string(spec.id)], 1) << spec.id;
}

TEST(CommandIds, DataSourcesStillExist) {
  const fs::path root(QV_SOURCE_DIR);
  for (std::string_view e : data_sources) EXPECT_TRUE(fs::exists(root / e)) << e << " is gone: take it off the list";
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
