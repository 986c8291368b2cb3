// The refusals of every command family, word for word, read from one case file per family in
// tests/engine/refusals/<family>.txt. Each file runs in a session of its own, from a new blank
// workbook, line by line:
//   # a comment
//   > id {params}                  a step that must succeed (the setup of the cases after it)
//   id {params} => text            a call that must be refused with exactly this text
// A case names a command of the file's family (a step may run any); every family has a file.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/bus/command.h"
#include "engine/bus/session.h"
#include "json/json.h"
#include "json/json_reader.h"

namespace quorvane {
namespace QV_UNITY_ID {

namespace fs = std::filesystem;

fs::path case_folder() { return fs::path(QV_SOURCE_DIR) / "tests/engine/refusals"; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The family a command's row belongs to.
std::string family_of(std::string_view id) {
  for (const CommandFamily& f : command_families())
    for (const CommandSpec& spec : f.specs())
      if (spec.id == id) return std::string(f.name);
  return {};
}

// Runs one file; answers how many cases it checked.
std::size_t run_cases(const fs::path& file) {
  // Commands that write files write them into a scratch folder, not the source tree.
  const fs::path old = fs::current_path();
  const fs::path scratch = fs::path(::testing::TempDir()) / ("qv_refusals_" + std::to_string(::getpid()));
  fs::create_directories(scratch);
  fs::current_path(scratch);
  const std::string family = file.stem().string();
  Session s;
  s.prefs.new_sheets = 2;
  s.new_workbook();
  std::ifstream in(file);
  std::string line;
  std::size_t cases = 0;
  for (int number = 1; std::getline(in, line); ++number) {
    std::string_view text = trimmed(line);
    if (text.empty() || text.front() == '#') continue;
    SCOPED_TRACE(file.filename().string() + ":" + std::to_string(number) + ": " + line);
    const bool step = text.front() == '>';
    if (step) text = trimmed(text.substr(1));
    const std::size_t space = text.find(' ');
    const std::string id(text.substr(0, space));
    std::string_view rest = space == std::string_view::npos ? std::string_view("{}") : trimmed(text.substr(space));
    std::string expected;
    if (!step) {
      const std::size_t arrow = rest.find(" => ");
      if (arrow == std::string_view::npos) {
        ADD_FAILURE() << "a case needs `=> text`";
        continue;
      }
      expected = std::string(trimmed(rest.substr(arrow + 4)));
      rest = trimmed(rest.substr(0, arrow));
    }
    auto params = parse_json(rest);
    if (!params) {
      ADD_FAILURE() << "the parameters are no JSON";
      continue;
    }
    auto r = s.execute(id, *params);
    if (step) {
      EXPECT_TRUE(r) << r.error().text();
      continue;
    }
    EXPECT_EQ(family_of(id), family) << id << " is not a command of this family";
    ++cases;
    if (r) ADD_FAILURE() << "succeeded with " << r->dump();
    else EXPECT_EQ(r.error().text(), expected);
  }
  fs::current_path(old);
  std::error_code ec;
  fs::remove_all(scratch, ec);
  return cases;
}

TEST(RefusalCases, EveryFamilyAnswersWithItsOwnTexts) {
  ASSERT_TRUE(fs::is_directory(case_folder()));
  std::set<std::string> files;
  for (const auto& entry : fs::directory_iterator(case_folder()))
    if (entry.path().extension() == ".txt") files.insert(entry.path().stem().string());
  for (const CommandFamily& f : command_families()) {
    SCOPED_TRACE(f.name);
    EXPECT_TRUE(files.contains(std::string(f.name))) << "no case file for the family";
  }
  for (const std::string& name : files) {
    SCOPED_TRACE(name);
    EXPECT_GT(run_cases(case_folder() / (name + ".txt")), 0u);
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
