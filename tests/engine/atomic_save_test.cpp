// Saves through AtomicFile: their own temporary names, the first of two writers winning, kept
// permissions and the warning for hard links.
#include "engine/fs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/file_io.h"
#include "model/workbook.h"

namespace quorvane {
namespace QV_UNITY_ID {

class Folder {
 public:
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-save-XXXXXX").string();
    EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
    path_ = pattern;
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string operator/(std::string_view name) const { return (path_ / name).string(); }
  // The names in the folder, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(path_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::filesystem::path path_;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

unsigned mode_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(AtomicFile, TemporaryIsPrivateShortAndBesideTheTarget) {
  Folder dir;
  // The longest name a folder holds still saves: the temporary name does not grow with it.
  const std::string target = dir / std::string(250, 'n') + ".json";
  auto file = io::AtomicFile::create(target);
  ASSERT_TRUE(file) << file.error().text();
  const std::string& tmp = file->temporary_path();
  EXPECT_EQ(std::filesystem::path(tmp).parent_path(), std::filesystem::path(target).parent_path());
  EXPECT_LE(std::filesystem::path(tmp).filename().string().size(), 12u);
  EXPECT_EQ(mode_of(tmp), 0600u);  // a partial copy is readable by its owner alone
  ASSERT_TRUE(file->write("{}"));
  ASSERT_TRUE(file->commit());
  EXPECT_EQ(slurp(target), "{}");
  EXPECT_EQ(dir.names(), std::vector<std::string>{std::filesystem::path(target).filename().string()});
}

TEST(AtomicFile, KeepsTheTargetsPermissions) {
  Folder dir;
  for (unsigned mode : {0600u, 0640u, 0444u, 0755u}) {
    SCOPED_TRACE(mode);
    const std::string target = dir / "book.csv";
    std::filesystem::remove(target);
    std::ofstream(target) << "old";
    ASSERT_EQ(::chmod(target.c_str(), mode), 0);
    ASSERT_TRUE(io::write_file(target, "new"));
    EXPECT_EQ(slurp(target), "new");
    EXPECT_EQ(mode_of(target), mode);
  }
  // A new file gets what any new file of the process gets.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  const std::string fresh = dir / "fresh.csv";
  ASSERT_TRUE(io::write_file(fresh, "x"));
  EXPECT_EQ(mode_of(fresh), 0666u & ~mask);
}

TEST(AtomicFile, FirstOfTwoWritersWinsAndTheOtherIsTold) {
  Folder dir;
  const std::string target = dir / "same.csv";
  for (bool existed : {false, true}) {
    SCOPED_TRACE(existed);
    std::filesystem::remove(target);
    if (existed) std::ofstream(target) << "before";
    auto first = io::AtomicFile::create(target);
    auto second = io::AtomicFile::create(target);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->temporary_path(), second->temporary_path());
    ASSERT_TRUE(second->write("second, started later, finished first"));
    ASSERT_TRUE(first->write("first"));
    ASSERT_TRUE(second->commit());
    auto lost = first->commit();
    ASSERT_FALSE(lost);
    EXPECT_EQ(lost.error().text(), target +
                                       ": the file was replaced by another writer while this copy was saved; this "
                                       "copy was not written");
    EXPECT_EQ(slurp(target), "second, started later, finished first");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"same.csv"});  // the loser's copy is gone
  }
  // A change in place (another program writing the file itself) counts as well.
  auto late = io::AtomicFile::create(target);
  ASSERT_TRUE(late);
  std::ofstream(target, std::ios::app) << " and more";
  ASSERT_TRUE(late->write("late"));
  EXPECT_FALSE(late->commit());
  EXPECT_EQ(slurp(target), "second, started later, finished first and more");
  // The file removed meanwhile is no one's bytes: the save puts its own in place.
  auto after_removal = io::AtomicFile::create(target);
  ASSERT_TRUE(after_removal);
  std::filesystem::remove(target);
  ASSERT_TRUE(after_removal->write("mine"));
  EXPECT_TRUE(after_removal->commit());
  EXPECT_EQ(slurp(target), "mine");
}

TEST(AtomicFile, DroppedOrFailedSavesLeaveNothingAndLeftoversBlockNothing) {
  Folder dir;
  const std::string target = dir / "book.json";
  std::ofstream(target) << "old";
  // What a killed writer left behind stays (it is not this save's) and does not get in the way.
  std::ofstream(dir / ".qv-AAAAAA") << "leftover";
  std::filesystem::create_directory(dir / ".qv-BBBBBB");
  {
    auto dropped = io::AtomicFile::create(target);
    ASSERT_TRUE(dropped);
    ASSERT_TRUE(dropped->write("half"));
  }
  ASSERT_TRUE(io::write_file(target, "new"));
  EXPECT_EQ(slurp(target), "new");
  EXPECT_EQ(slurp(dir / ".qv-AAAAAA"), "leftover");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{".qv-AAAAAA", ".qv-BBBBBB", "book.json"}));
  // Devices and other non-files are refused before anything is made.
  auto device = io::write_file("/dev/null", "x");
  ASSERT_FALSE(device);
  EXPECT_EQ(device.error().text(), "/dev/null: not a regular file");
}

TEST(AtomicFile, HardLinkedTargetIsNotedInAWarning) {
  Folder dir;
  const std::string target = dir / "book.xlsx";
  Workbook wb;
  ASSERT_TRUE(io::save_file(wb, target));
  std::filesystem::create_hard_link(target, dir / "other-name.xlsx");
  std::vector<std::string> warnings;
  ASSERT_TRUE(io::save_file(wb, target, &warnings));
  EXPECT_EQ(warnings, std::vector<std::string>{
                          target + " had 1 other hard link; the save made a new file, and the other names keep "
                                   "the old content"});
  warnings.clear();
  ASSERT_TRUE(io::save_file(wb, target, &warnings));  // now a file of its own
  EXPECT_TRUE(warnings.empty());
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
