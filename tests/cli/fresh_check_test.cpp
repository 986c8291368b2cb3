// The wrapper's up-to-date check: runs the program when no listed source is newer, otherwise
// hands back to the wrapper with QV_WRAPPER_BUILD set; arguments pass through unchanged.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "program.h"

namespace QV_UNITY_ID {

namespace fs = std::filesystem;
using quorvane::cli::testing::run_executable;

// The checker is looked up in the folder that holds the built program, so both have to be built
// into the same place.
std::string checker_path() {
  return (fs::path(QV_CLI_PATH).parent_path() / "quorvane-cli-fresh").string();
}

// The stream is a temporary and closes at the end of its statement, so the text is on disk before
// the permissions change or anything runs the file.
void write_file(const fs::path& path, const std::string& text, bool executable = false) {
  std::ofstream(path, std::ios::binary) << text;
  if (executable) fs::permissions(path, fs::perms::owner_all);
}

// Sets access and modification time alike. The assertion returns from this helper only, so a
// caller carries on after a failure.
void set_mtime(const fs::path& path, long seconds, long nanoseconds = 0) {
  timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// A checkout with two sources and a folder, a stand-in program and a stand-in wrapper that
// print who ran and with what.
class FreshCheck : public ::testing::Test {
 protected:
  // Safe to call again within one test: it wipes the tree first. Times are set last, because
  // creating an entry in a folder renews that folder's own time. Sources end at 1000 and the
  // program at 2000, so the starting state is current.
  void SetUp() override {
    root_ = fs::path(::testing::TempDir()) / ("qv_fresh_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "src" / "sub");
    write_file(root_ / "CMakeLists.txt", "x");
    write_file(root_ / "src" / "sub" / "a.cpp", "x");
    // The shell's printf repeats its format for each argument, and the brackets make spaces and
    // empty arguments visible.
    write_file(root_ / "program", "#!/bin/sh\nprintf 'program'; printf ' [%s]' \"$@\"\n", true);
    write_file(root_ / "wrapper", "printf 'wrapper %s' \"$QV_WRAPPER_BUILD\"; printf ' [%s]' \"$@\"\n");
    write_list({"CMakeLists.txt", "src", "src/sub", "src/sub/a.cpp"});
    for (const char* p : {"CMakeLists.txt", "src", "src/sub", "src/sub/a.cpp"}) set_mtime(root_ / p, 1000);
    set_mtime(root_ / "program", 2000);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Each path ends in a NUL byte, the last one too. It is appended as a char, since a "\0" literal
  // would add nothing.
  void write_list(const std::vector<std::string>& paths) {
    std::string bytes;
    for (const std::string& p : paths) bytes += p + '\0';
    write_file(root_ / "list", bytes);
  }

  // The list is named relative to the root, the program and wrapper by full path. The last three
  // arguments are the ones passed through: a space, a quote and an empty string would each show a
  // quoting mistake.
  std::string run() {
    auto outcome = run_executable(checker_path(), {root_.string(), "list", (root_ / "program").string(),
                                                   (root_ / "wrapper").string(), "a b", "it's", ""});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    return outcome.out;
  }

  fs::path root_;
};

constexpr const char* ran_program = "program [a b] [it's] []";
constexpr const char* ran_wrapper = "wrapper 1 [a b] [it's] []";

TEST_F(FreshCheck, RunsTheProgramWhenNothingIsNewer) {
  EXPECT_EQ(run(), ran_program);
  set_mtime(root_ / "src" / "sub" / "a.cpp", 2000);  // as old as the program: still current
  EXPECT_EQ(run(), ran_program);
}

TEST_F(FreshCheck, HandsBackToTheWrapperWhenASourceIsNewer) {
  set_mtime(root_ / "src" / "sub" / "a.cpp", 2000, 1);  // newer by a nanosecond
  EXPECT_EQ(run(), ran_wrapper);
  // Puts the source back to its old time, so that only the folder can cause the next result.
  set_mtime(root_ / "src" / "sub" / "a.cpp", 1000);
  set_mtime(root_ / "src", 3000);  // a file added or removed makes its folder newer
  EXPECT_EQ(run(), ran_wrapper);
}

TEST_F(FreshCheck, HandsBackToTheWrapperWhenSomethingIsMissing) {
  struct Case {
    const char* what;
    void (*spoil)(const fs::path& root);
  };
  const Case cases[] = {
      {"a listed source", [](const fs::path& r) { fs::remove(r / "src" / "sub" / "a.cpp"); }},
      {"the list", [](const fs::path& r) { fs::remove(r / "list"); }},
      {"an empty list", [](const fs::path& r) { std::ofstream(r / "list", std::ios::trunc); }},
      {"the program", [](const fs::path& r) { fs::remove(r / "program"); }},
      {"a program that cannot run", [](const fs::path& r) { fs::permissions(r / "program", fs::perms::owner_read); }},
  };
  for (const Case& c : cases) {
    // Every case damages the tree, so each starts from a fresh one.
    SetUp();
    c.spoil(root_);
    EXPECT_EQ(run(), ran_wrapper) << c.what;
  }
}

}  // namespace
