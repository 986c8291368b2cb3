// Every input a fuzz target ever failed on, and every committed seed, run through the target's
// body in the normal build: what fuzzing found stays fixed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"

namespace fs = std::filesystem;

namespace quorvane::fuzz {

// Keeps a table of fuzz target bodies by name and replays stored inputs through them. A body
// enters the table through register_target; one test then checks that the expected names and their
// regression folders exist, and the other runs the registered bodies over their regression files
// and seeds.
static std::map<std::string, TargetFn>& targets() {
  // Built on the first call, so a registration made during static initialisation in another source
  // file finds the map ready whatever the link order.
  static std::map<std::string, TargetFn> all;
  return all;
}

int register_target(const char* name, TargetFn fn) {
  targets()[name] = fn;
  return 0;
}

}  // namespace quorvane::fuzz

namespace {

std::vector<fs::path> inputs_below(const fs::path& dir) {
  std::vector<fs::path> files;
  // A missing folder gives an empty list, so a target without seeds is no error.
  if (!fs::is_directory(dir)) return files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file() && entry.path().filename().string().front() != '.') files.push_back(entry.path());
  }
  // Directory order is unspecified; sorting keeps the run order stable.
  std::sort(files.begin(), files.end());
  return files;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(FuzzReplay, EveryTargetIsRegisteredWithARegressionFolder) {
  const auto& all = quorvane::fuzz::targets();
  for (const char* name : {"open", "xlsx", "formula", "numfmt", "json", "mcp"}) {
    EXPECT_TRUE(all.contains(name)) << name;
    EXPECT_TRUE(fs::is_directory(fs::path(QV_SOURCE_DIR) / "tests/fuzz/regress" / name)) << name;
  }
}

TEST(FuzzReplay, RegressionInputsAndSeedsPass) {
  const fs::path root(QV_SOURCE_DIR);
  std::size_t runs = 0;
  for (const auto& [name, fn] : quorvane::fuzz::targets()) {
    std::vector<fs::path> files = inputs_below(root / "tests/fuzz/regress" / name);
    const auto seeds = inputs_below(root / "fuzz/seeds" / name);
    files.insert(files.end(), seeds.begin(), seeds.end());
    for (const auto& file : files) {
      const std::string bytes = read_file(file);
      // Caught per file, so one failing input does not stop the rest.
      try {
        fn(bytes);
      } catch (const std::exception& e) {
        ADD_FAILURE() << name << " fails on " << file << ": " << e.what();
      }
      ++runs;
    }
  }
  // With no target or no file found, the loops above would pass having tested nothing.
  EXPECT_GT(runs, 0u);
}

}  // namespace
