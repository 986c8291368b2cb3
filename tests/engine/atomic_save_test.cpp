// Saves through AtomicFile: their own temporary names, the first of two writers winning, kept
// permissions and the warning for hard links.
#include "engine/file/fs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/file/file_io.h"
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
  for (unsigned mode : {0600u, 0640u, 0644u, 0755u}) {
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

// A file without write permission is refused whoever runs the save, an administrator too (the
// system would let one write it; the mode says the user may not), and stays as it was.
TEST(AtomicFile, RefusesATargetWithoutWritePermission) {
  Folder dir;
  for (unsigned mode : {0444u, 0400u, 0555u}) {
    SCOPED_TRACE(mode);
    const std::string target = dir / "kept.xlsx";
    std::filesystem::remove(target);
    std::ofstream(target) << "old";
    ASSERT_EQ(::chmod(target.c_str(), mode), 0);
    const auto written = io::write_file(target, "new");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().text(), target + ": Permission denied");
    EXPECT_EQ(slurp(target), "old");
    EXPECT_EQ(mode_of(target), mode);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"kept.xlsx"});  // no temporary file left
    ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
  }
  // Through a link the file it points to decides.
  const std::string real = dir / "real.csv";
  const std::string link = dir / "link.csv";
  std::ofstream(real) << "old";
  ASSERT_EQ(::chmod(real.c_str(), 0444), 0);
  std::filesystem::create_symlink(real, link);
  EXPECT_FALSE(io::write_file(link, "new"));
  EXPECT_EQ(slurp(real), "old");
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

TEST(AtomicFile, SaveThroughALinkWritesTheFileItPointsTo) {
  Folder dir;
  std::filesystem::create_directory(dir / "real");
  const std::string real = dir / "real/book.csv";
  std::ofstream(real) << "old";
  ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
  const std::string link = dir / "link.csv";
  std::filesystem::create_symlink(real, link);
  std::vector<std::string> warnings;
  ASSERT_TRUE(io::write_file(link, "new", &warnings));
  EXPECT_TRUE(std::filesystem::is_symlink(link));  // the link stays a link
  EXPECT_EQ(slurp(real), "new");
  EXPECT_EQ(mode_of(real), 0600u);
  EXPECT_TRUE(warnings.empty());
  // The temporary file was made beside the target, not beside the link, and is gone.
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"link.csv", "real"}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "real"), {}), 1);
  // A chain of links ends at the same file; a relative link is read from its own folder.
  std::filesystem::create_symlink("link.csv", dir / "chain.csv");
  ASSERT_TRUE(io::write_file(dir / "chain.csv", "chained"));
  EXPECT_EQ(slurp(real), "chained");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "chain.csv"));

  // A link that points nowhere is refused: nothing is made where it points, the link stays.
  std::filesystem::create_symlink(dir / "real/missing.csv", dir / "dangling.csv");
  auto dangling = io::write_file(dir / "dangling.csv", "x");
  ASSERT_FALSE(dangling);
  EXPECT_EQ(dangling.error().text(), dir / "dangling.csv" + " is a symbolic link to " + dir / "real/missing.csv" +
                                         ", which does not exist; a save writes through a link only to an "
                                         "existing file");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "dangling.csv"));
  EXPECT_FALSE(std::filesystem::exists(dir / "real/missing.csv"));
}

TEST(AtomicFile, InsideAConfinedFolderNothingLeadsOut) {
  Folder dir;
  std::filesystem::create_directories(dir / "root/sub");
  std::filesystem::create_directory(dir / "outside");
  std::ofstream(dir / "outside/secret.csv") << "secret";
  std::ofstream(dir / "root/sub/book.csv") << "inside";
  std::filesystem::create_directory_symlink(dir / "outside", dir / "root/out");
  std::filesystem::create_symlink(dir / "outside/secret.csv", dir / "root/escape.csv");
  std::filesystem::create_symlink(dir / "root/sub/book.csv", dir / "root/inner.csv");
  ASSERT_TRUE(io::confine_to(dir / "root"));
  struct Unconfine {
    ~Unconfine() { io::end_confinement(); }
  } unconfine;
  const std::string out = ": the path leads outside the folder this program may use (" + dir / "root" + ")";
  for (const std::string& path : {dir / "root/out/secret.csv", dir / "root/out/new.csv", dir / "root/escape.csv"}) {
    SCOPED_TRACE(path);
    auto written = io::write_file(path, "x");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().text(), path + out);
  }
  auto read = io::read_file(dir / "root/out/secret.csv");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().text(), dir / "root/out/secret.csv" + out);
  EXPECT_EQ(slurp(dir / "outside/secret.csv"), "secret");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "outside"), {}), 1);
  // Inside, links that stay inside are saved through; outside the folder paths open as usual.
  ASSERT_TRUE(io::write_file(dir / "root/inner.csv", "through"));
  EXPECT_EQ(slurp(dir / "root/sub/book.csv"), "through");
  ASSERT_TRUE(io::write_file(dir / "outside/own.csv", "the operator's"));
  EXPECT_EQ(*io::read_file(dir / "outside/own.csv"), "the operator's");
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
