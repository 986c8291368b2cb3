// Sheet and workbook structure protection: flags, passwords, refusals and the saved file.
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "common/corpus.h"
#include "engine/cmd/review/review.h"
#include "engine/file/file_io.h"
#include "view_fixture.h"

namespace quorvane {
namespace {

using view_testing::json;
using view_testing::ViewFixture;

// Sheet and workbook commands refuse a bad password with the same text, so the tests share it.
constexpr const char* wrong = "The password you supplied is not correct.";

class Protection : public ViewFixture {
 protected:
  // Looks the sheet up anew at each call. Don't hold the reference across a command or an
  // assignment to doc().wb, which may replace the workbook it points into.
  const std::optional<SheetProtection>& protection(std::size_t i = 0) { return sheet(i).protection; }
};

// Vectors are compared, so the order of the rows counts as well as their ids: a new or moved row
// has to be matched here.
TEST(ReviewFamily, RowsInTheirFixedOrder) {
  const std::vector<std::string> want = {"review.protectSheet",       "review.unprotectSheet",
                                         "review.protectWorkbook",    "review.workbookStatistics",
                                         "review.allowEditRanges",    "review.checkAccessibility",
                                         "review.previousComment",    "review.nextComment",
                                         "review.showComments",       "review.showAllNotes",
                                         "review.convertToComments"};
  std::vector<std::string> got;
  for (const CommandSpec& row : cmd::review::specs()) got.emplace_back(row.id);
  EXPECT_EQ(got, want);
  const CommandSpec* ranges = find_command("review.allowEditRanges");
  ASSERT_NE(ranges, nullptr);
  // The two flags are independent: changes to edit ranges can be undone but are not journaled.
  EXPECT_FALSE(ranges->journaled());
  EXPECT_TRUE(ranges->undoable());
  EXPECT_FALSE(find_command("review.workbookStatistics")->undoable());
}

TEST_F(Protection, ProtectWithoutPassword) {
  EXPECT_TRUE(run("review.protectSheet").is_null());
  ASSERT_TRUE(protection().has_value());
  SheetProtection want;
  EXPECT_EQ(*protection(), want);  // nine actions forbidden, both selections allowed, no password
  // Only JSON true allows; an empty password protects without one, so it may be protected again.
  run("review.protectSheet", json(R"({"formatCells":"true","sort":true,"deleteRows":1,"password":""})"));
  // The second call replaces the flags of the first. The string "true" and the number 1 both leave
  // their action forbidden.
  EXPECT_FALSE(protection()->format_cells);
  EXPECT_TRUE(protection()->sort);
  EXPECT_FALSE(protection()->delete_rows);
  EXPECT_FALSE(protection()->password.has_value());
  EXPECT_TRUE(run("review.unprotectSheet").is_null());
  EXPECT_FALSE(protection().has_value());
  EXPECT_TRUE(run("review.unprotectSheet").is_null());  // not protected: nothing to check
}

TEST_F(Protection, PasswordGuardsTheSheet) {
  run("review.protectSheet", json(R"({"password":"pw","formatRows":true})"));
  ASSERT_TRUE(protection()->password.has_value());
  EXPECT_EQ(fail("review.protectSheet", R"({"sort":true})"),
            "The sheet is protected with a password. Unprotect it first (Review \xE2\x80\xBA Unprotect Sheet).");
  // The refused call asked for sort, so these two checks show that a refusal leaves the old flags
  // untouched.
  EXPECT_FALSE(protection()->sort);
  EXPECT_TRUE(protection()->format_rows);
  // A missing password gets the same answer as a wrong one, and the case of the password counts.
  EXPECT_EQ(fail("review.unprotectSheet", "{}"), wrong);
  EXPECT_EQ(fail("review.unprotectSheet", R"({"password":"PW"})"), wrong);
  EXPECT_TRUE(protection().has_value());
  run("review.unprotectSheet", json(R"({"password":"pw"})"));
  EXPECT_FALSE(protection().has_value());
  // The journal never holds the password.
  for (const JournalEntry& e : s.journal) EXPECT_EQ(e.params.get("password"), nullptr) << e.id;
}

TEST_F(Protection, TheNamedSheet) {
  add_sheet("Data");
  // Sheet names are matched without regard to case: "data" finds Data, the second sheet, and the
  // first stays unprotected.
  run("review.protectSheet", json(R"({"sheet":"data"})"));
  EXPECT_FALSE(protection(0).has_value());
  EXPECT_TRUE(protection(1).has_value());
  EXPECT_EQ(fail("review.protectSheet", R"({"sheet":"Nope"})"), "invalid parameters for `sheet`: no sheet named `Nope`");
}

TEST_F(Protection, OlderHashOfARecord) {
  auto copy = std::make_shared<Workbook>(wb());
  SheetProtection record;
  // Just the older field is set and `password` stays empty, so both protect and unprotect have to
  // look at the two fields. For a single byte FNV-1a does one round: the offset basis is xored
  // with 0x61 and multiplied by the prime.
  record.password_hash = 0xaf63dc4c8601ec8cULL;  // FNV-1a 64 of "a"
  copy->sheet_mut(0)->protection = record;
  doc().wb = copy;
  EXPECT_EQ(fail("review.protectSheet", "{}"),
            "The sheet is protected with a password. Unprotect it first (Review \xE2\x80\xBA Unprotect Sheet).");
  EXPECT_EQ(fail("review.unprotectSheet", R"({"password":"b"})"), wrong);
  run("review.unprotectSheet", json(R"({"password":"a"})"));
  EXPECT_FALSE(protection().has_value());
}

TEST_F(Protection, LegacyVerifierFromAFile) {
  auto copy = std::make_shared<Workbook>(wb());
  SheetProtection record;
  // The sheet and the workbook structure get different passwords, so that "open" can be shown to
  // unprotect the sheet and still be refused for the workbook.
  record.password = PasswordHash(PasswordHash::Legacy{legacy_hash("open")});
  copy->sheet_mut(0)->protection = record;
  copy->structure_password = PasswordHash(PasswordHash::Legacy{legacy_hash("book")});
  // The flag has to be set along with the password: the password is asked for when protection is
  // turned off, and with the flag unset the command would turn it on instead.
  copy->protected_structure = true;
  doc().wb = copy;
  EXPECT_EQ(fail("review.unprotectSheet", R"({"password":"shut"})"), wrong);
  run("review.unprotectSheet", json(R"({"password":"open"})"));
  EXPECT_FALSE(protection().has_value());
  EXPECT_EQ(fail("review.protectWorkbook", R"({"password":"open"})"), wrong);
  EXPECT_EQ(run_text("review.protectWorkbook", R"({"password":"book"})"), R"({"on":false})");
}

TEST_F(Protection, DamagedHashIsReported) {
  auto copy = std::make_shared<Workbook>(wb());
  SheetProtection record;
  // "!!" is not valid Base64, so the stored salt and hash cannot be decoded. The caller must be
  // told of an error other than a wrong password, and the sheet must stay protected.
  record.password = PasswordHash(PasswordHash::Iterated{"SHA-512", "!!", "!!", 10});
  copy->sheet_mut(0)->protection = record;
  doc().wb = copy;
  const std::string message = fail("review.unprotectSheet", R"({"password":"x"})");
  EXPECT_FALSE(message.empty());
  EXPECT_NE(message, wrong);
  EXPECT_TRUE(protection().has_value());
}

TEST(PasswordHashing, FreshRandomSaltEachTime) {
  std::set<std::string> salts;
  for (int i = 0; i < 2; ++i) {
    auto h = cmd::review::new_password_hash("same");
    ASSERT_TRUE(h.has_value());
    // std::get throws if the variant holds another kind, so this line also checks that new
    // passwords get the iterated hash.
    const auto& it = std::get<PasswordHash::Iterated>(h->variant());
    EXPECT_EQ(it.algorithm, "SHA-512");
    EXPECT_EQ(it.spin_count, 100'000u);
    // 24 characters is the length of 16 bytes in Base64.
    EXPECT_EQ(it.salt.size(), 24u);
    salts.insert(it.salt);
    EXPECT_TRUE(h->verify("same").value());
    EXPECT_FALSE(h->verify("Same").value());
  }
  // A set drops duplicates, so two entries mean that the same password got a different salt in
  // each round.
  EXPECT_EQ(salts.size(), 2u);
}

TEST_F(Protection, WorkbookStructure) {
  // Without `on` the command flips the state. With `on` equal to the present state it changes
  // nothing, so a password sent along with on:false while protection is off is not checked.
  EXPECT_EQ(run_text("review.protectWorkbook", "{}"), R"({"on":true})");
  EXPECT_EQ(run_text("review.protectWorkbook", "{}"), R"({"on":false})");
  EXPECT_EQ(run_text("review.protectWorkbook", R"({"on":false,"password":"x"})"), R"({"on":false})");
  EXPECT_EQ(run_text("review.protectWorkbook", R"({"password":"pw"})"), R"({"on":true})");
  ASSERT_TRUE(wb().structure_password.has_value());
  // Copied by value, because the commands below may replace the workbook that holds it.
  const PasswordHash kept = *wb().structure_password;
  const std::size_t undo = doc().undo.size();
  // Already on: answered at once, the old password stays.
  EXPECT_EQ(run_text("review.protectWorkbook", R"({"on":true,"password":"new"})"), R"({"on":true})");
  EXPECT_EQ(*wb().structure_password, kept);
  EXPECT_EQ(doc().undo.size(), undo);
  EXPECT_EQ(fail("review.protectWorkbook", "{}"), wrong);
  EXPECT_EQ(fail("review.protectWorkbook", R"({"on":false,"password":"new"})"), wrong);
  EXPECT_TRUE(wb().protected_structure);
  EXPECT_EQ(run_text("review.protectWorkbook", R"({"password":"pw"})"), R"({"on":false})");
  // Turning protection off also drops the password, so the next time it is turned on it starts
  // without one.
  EXPECT_FALSE(wb().structure_password.has_value());
}

TEST_F(Protection, EditRangesOpenCellsOfAProtectedSheet) {
  // Added before protection, since a protected sheet refuses an add. Without a password the range
  // counts as unlocked, so both of its areas, A1:B2 and D4, take edits, while C1 lies outside them
  // and is refused.
  EXPECT_EQ(run_text("review.allowEditRanges", R"({"action":"add","range":"A1:B2,D4"})"),
            R"([{"password":false,"range":"A1:B2,D4","title":"Range1","unlocked":true}])");
  run("review.protectSheet", json(R"({"password":"pw"})"));
  run("cell.set", json(R"({"cell":"A1","input":"1"})"));
  run("cell.set", json(R"({"cell":"D4","input":"1"})"));
  EXPECT_EQ(fail("cell.set", R"({"cell":"C1","input":"1"})"),
            "The cell or chart you're trying to change is on a protected sheet.");
  run("review.unprotectSheet", json(R"({"password":"pw"})"));
  run("cell.set", json(R"({"cell":"C1","input":"1"})"));
}

std::string read_file(const std::filesystem::path& p) {
  // Binary mode matters: an xlsx is a zip archive, and newline translation in text mode would
  // damage its bytes. A file that cannot be opened gives an empty string, so the caller checks
  // that it exists first.
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(ProtectionFile, SurvivesASaveToXlsx) {
  const auto path =
      std::filesystem::path(QV_CORPUS_DIR) / "poi/test-data/spreadsheet/workbookProtection_worksheet_protected.xlsx";
  if (!std::filesystem::exists(path)) QV_CORPUS_MISSING("corpus not present");
  auto opened = io::open_bytes(path.string(), read_file(path));
  ASSERT_TRUE(opened.has_value()) << opened.error().text();
  Session s;
  s.add_document(DocState(std::move(opened->wb), path.string(), "book"));
  // The file's own protection has to come off first. It opens without a password, and the sheet is
  // then protected again with known flags and a known password.
  ASSERT_TRUE(s.execute_headless("review.unprotectSheet", Json::object()));
  auto r = s.execute_headless("review.protectSheet",
                              view_testing::json(R"({"password":"secret","formatCells":true,"sort":true})"));
  ASSERT_TRUE(r.has_value()) << r.error().text();
  const Workbook& wb = *s.documents[0].wb;
  // Held by value as the yardstick for the sheet read back from the saved bytes.
  const SheetProtection want = *wb.sheet(wb.active_sheet).protection;

  auto bytes = io::save_bytes(wb, "out.xlsx");
  ASSERT_TRUE(bytes.has_value()) << bytes.error().text();
  auto again = io::open_bytes("out.xlsx", *bytes);
  ASSERT_TRUE(again.has_value()) << again.error().text();
  // Read before again->wb is moved into the new session below, since it is needed after that for
  // the last check.
  const std::size_t active = again->wb.active_sheet;
  const auto& got = again->wb.sheet(active).protection;
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, want);

  // A fresh session has nothing but the reopened workbook, so the password is checked against what
  // the file carried, not against anything the first session remembers.
  Session reopened;
  reopened.add_document(DocState(std::move(again->wb), std::nullopt, "again"));
  auto wrong_pw = reopened.execute_headless("review.unprotectSheet", view_testing::json(R"({"password":"nope"})"));
  ASSERT_FALSE(wrong_pw.has_value());
  EXPECT_EQ(wrong_pw.error().text(), wrong);
  ASSERT_TRUE(reopened.execute_headless("review.unprotectSheet", view_testing::json(R"({"password":"secret"})")));
  EXPECT_FALSE(reopened.documents[0].wb->sheet(active).protection.has_value());
}

}  // namespace
}  // namespace quorvane
