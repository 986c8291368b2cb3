// Opening beneath a folder's descriptor: both roads (the kernel's own and the walk of names)
// reach what lies inside and refuse every way out.
#include "core/platform/beneath.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace quorvane {
namespace QV_UNITY_ID {

namespace fs = std::filesystem;

// Builds a small tree on disk and opens paths beneath its "root" folder, once with the forced walk
// off and once with it on. SetUp puts a readable file inside, a secret beside the root, and links
// leading both ways; it then opens the root and sets the road. The test compares file content or
// errno for each path, and TearDown restores the former road and removes the tree.
class Beneath : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qv-beneath-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs a writable string, which then holds
    // the real path.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
    fs::create_directories(base_ / "root/sub");
    fs::create_directories(base_ / "outside");
    std::ofstream(base_ / "outside/secret.txt") << "secret";
    std::ofstream(base_ / "root/sub/book.txt") << "inside";
    fs::create_directory_symlink(base_ / "outside", base_ / "root/out");
    // A relative link resolves from the folder that holds it, so "../outside" in root leads to the
    // sibling folder.
    fs::create_directory_symlink("../outside", base_ / "root/up");
    fs::create_symlink(base_ / "outside/secret.txt", base_ / "root/escape.txt");
    fs::create_symlink("sub/book.txt", base_ / "root/inner.txt");
    root_ = ::open((base_ / "root").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(root_, 0);
    // The former setting is kept for TearDown; otherwise a forced walk would last into later
    // tests.
    was_ = platform::force_beneath_walk(GetParam());
  }
  void TearDown() override {
    platform::force_beneath_walk(was_);
    if (root_ >= 0) ::close(root_);
    std::error_code ec;
    // The error_code form doesn't throw, and remove_all deletes links themselves rather than what
    // they point to.
    fs::remove_all(base_, ec);
  }
  // The content read, or "errno N".
  std::string read(std::string_view path) const {
    const int fd = platform::open_beneath(root_, path, O_RDONLY);
    if (fd < 0) return "errno " + std::to_string(errno);
    char buf[64];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    return std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
  }
  fs::path base_;
  int root_ = -1;
  bool was_ = false;
};

TEST_P(Beneath, ReachesWhatLiesInsideAndRefusesEveryWayOut) {
  // Where the kernel can't resolve beneath a folder, the "Kernel" run must expect the walk's
  // answers too.
  const bool walk = GetParam() || !platform::kernel_resolves_beneath();
  const std::string exdev = "errno " + std::to_string(EXDEV);
  const struct {
    std::string_view path;
    std::string expect;
  } cases[] = {
      {"sub/book.txt", "inside"},
      {"./sub//book.txt", "inside"},
      {"sub/../sub/book.txt", walk ? exdev : "inside"},  // the walk never takes ".."
      {"inner.txt", walk ? exdev : "inside"},            // nor any link, even one that stays
      {"../outside/secret.txt", exdev},
      {"sub/../../outside/secret.txt", exdev},
      {"/etc/passwd", exdev},
      {"out/secret.txt", exdev},
      {"up/secret.txt", exdev},
      {"escape.txt", exdev},
      {"sub/none.txt", "errno " + std::to_string(ENOENT)},
      {"sub/book.txt/x", "errno " + std::to_string(ENOTDIR)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(read(c.path), c.expect);
  }
  // The folder itself, and a file made beneath it; nothing is made through a link out.
  const int self = platform::open_beneath(root_, "", O_RDONLY | O_DIRECTORY);
  EXPECT_GE(self, 0);
  if (self >= 0) ::close(self);
  const int made = platform::open_beneath(root_, "sub/new.txt", O_WRONLY | O_CREAT | O_EXCL, 0600);
  EXPECT_GE(made, 0);
  if (made >= 0) ::close(made);
  EXPECT_EQ(platform::open_beneath(root_, "out/new.txt", O_WRONLY | O_CREAT | O_EXCL, 0600), -1);
  // errno has to be read before another call can change it, so this check comes ahead of the one
  // on disk.
  EXPECT_EQ(errno, EXDEV);
  EXPECT_FALSE(fs::exists(base_ / "outside/new.txt"));
}

INSTANTIATE_TEST_SUITE_P(Roads, Beneath, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Walk" : "Kernel"; });

}  // namespace QV_UNITY_ID
}  // namespace quorvane
