// Opening legacy .xls workbooks from the command line: values print as the exports show them,
// the import note comes first, and encrypted or BIFF5 files are refused by name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/corpus.h"
#include "../formats/xls_fixture.h"
#include "program.h"

namespace quorvane::cli::testing {
namespace {

// Runs the built program on legacy workbooks and compares its output, import note and error texts
// with what is expected. Most inputs come from a corpus directory, and tests that find their file
// absent hand over to QV_CORPUS_MISSING. The shared formula test writes its own workbook to a
// temporary path instead.
std::string corpus(const std::string& rel) { return (std::filesystem::path(QV_CORPUS_DIR) / rel).string(); }

TEST(XlsOpen, ValuesNoteAndSheets) {
  const std::string rk = corpus("test_files/RkNumber.xls");
  if (!std::filesystem::exists(rk)) QV_CORPUS_MISSING("corpus not present");
  const Outcome used = run_program({"run", "--in", rk, "--print", "used", "--csv"});
  ASSERT_EQ(used.status, 0) << used.err;
  std::string want = slurp(rk + ".0.csv");
  // The reference export may differ in line endings only: carriage returns are dropped here, and a
  // missing last newline is added below. An empty reference stays empty.
  std::erase(want, '\r');
  if (!want.empty() && want.back() != '\n') want += '\n';
  EXPECT_EQ(used.out, want);

  const Outcome opened = run_program({"run", "--cmd", "file.open={\"path\":\"" + rk + "\"}"});
  ASSERT_EQ(opened.status, 0) << opened.err;
  // The searched text stops after "were read." without a closing quote, so the note may go on, but
  // it has to be the first entry of the warnings.
  EXPECT_NE(opened.out.find("\"warnings\":[\"Imported from an Rediz 97-2003 (.xls) workbook: values, formulas, "
                            "number formats, merged cells, column widths, row heights and defined names were read."),
            std::string::npos)
      << opened.out;

  const Outcome visible =
      run_program({"run", "--in", corpus("test_files/sheet_visibility.xls"), "--print", "A1:G1", "--csv"});
  ASSERT_EQ(visible.status, 0) << visible.err;
  EXPECT_EQ(visible.out, "v,i,s,i,b,l,e\n");
}

TEST(XlsOpen, RefusalsNameTheCause) {
  // Starts with the quote that closes the path, because each check joins it to "We can't import '"
  // and the file's own path.
  const std::string encrypted_text =
      "': the file is encrypted: this .xls workbook is password-protected. Quorvane can't open "
      "encrypted .xls files; remove the password in Rediz and try again.";
  // Files from different sources must all end in the same message, so the wording can't depend on
  // how each one is encrypted.
  for (const char* rel : {"PhpSpreadsheet/tests/data/Reader/XLS/pwtest2.xls", "poi/test-data/spreadsheet/35897-type4.xls",
                          "poi/test-data/spreadsheet/xor-encryption-abc.xls", "test_files/password_2002_40_dss.xls"}) {
    const std::string path = corpus(rel);
    if (!std::filesystem::exists(path)) QV_CORPUS_MISSING("corpus not present");
    const Outcome o = run_program({"run", "--in", path});
    EXPECT_NE(o.status, 0);
    EXPECT_NE(o.err.find("We can't import '" + path + encrypted_text), std::string::npos) << o.err;
  }
  const std::string biff5 = corpus("PhpSpreadsheet/samples/templates/30templatebiff5.xls");
  const Outcome o = run_program({"run", "--in", biff5});
  EXPECT_NE(o.status, 0);
  // This refusal differs from the encrypted one: it names the BIFF5 format and the formats to save
  // in instead.
  EXPECT_NE(o.err.find("We can't import '" + biff5 +
                       "': the file is not a valid spreadsheet: XLS: this is an Rediz 5.0/95 (BIFF5) workbook, "
                       "which Quorvane can't open; save it in a newer format (.xlsx, or Rediz 97-2003 .xls) in "
                       "Rediz and try again."),
            std::string::npos)
      << o.err;
}

TEST(XlsOpen, SharedFormulasPrintPerCell) {
  const std::string path = temp_path("shared.xls");
  {
    // The inner block closes the stream at its end, so the bytes are on disk before the program
    // opens the file.
    std::ofstream out(path, std::ios::binary);
    out << test::biff::one_sheet(test::biff::shared_b1_b10());
  }
  const Outcome o = run_program({"cat", path, "--range", "B1:B10", "--formulas", "--csv"});
  // Removed before the assertions, since a failed ASSERT leaves the test at once and would leave
  // the file behind. The output is already held in o.
  std::filesystem::remove(path);
  ASSERT_EQ(o.status, 0) << o.err;
  std::string want;
  // Relative references must shift with the row: B1 prints =A1+1 and B10 prints =A10+1. With one
  // column there are no separators.
  for (int r = 1; r <= 10; ++r) want += "=A" + std::to_string(r) + "+1\n";
  EXPECT_EQ(o.out, want);
}

TEST(XlsOpen, CheckMatchesSavedResults) {
  const std::string book = corpus("libreoffice_test-files/calc/xls-import/shared-formulas-simple.xls");
  if (!std::filesystem::exists(book)) QV_CORPUS_MISSING("corpus not present");
  const Outcome o = run_program({"check", book, "--json"});
  // No mismatches would also hold if no formula had been read, so the counts of formulas and of
  // matches are pinned as well. The failure text is cut to 400 characters to keep the log short.
  EXPECT_NE(o.out.find("\"formulaCells\": 13"), std::string::npos) << o.out.substr(0, 400);
  EXPECT_NE(o.out.find("\"matched\": 13"), std::string::npos);
  EXPECT_NE(o.out.find("\"mismatched\": 0"), std::string::npos);
}

// PHONETIC answers with the readings stored with the texts; a number cell has none.
TEST(XlsOpen, PhoneticReadsStoredReadings) {
  const std::string book = corpus("libreoffice_test-files/calc/function/phonetic.xls");
  if (!std::filesystem::exists(book)) QV_CORPUS_MISSING("corpus not present");
  const Outcome o = run_program({"check", book, "--json"});
  EXPECT_NE(o.out.find("\"mismatched\": 0"), std::string::npos) << o.out.substr(0, 600);
  const Outcome c = run_program({"cat", book, "--range", "B7:B8", "--csv"});
  // Compares the output up to the first blank line. An empty B8 puts that blank line right after
  // B7's text; any text in B8 would stay in the comparison and fail it.
  EXPECT_EQ(c.out.substr(0, c.out.find("\n\n")), "トウキョウトミナトクアカサカ２チョウメ") << c.out;
}

}  // namespace
}  // namespace quorvane::cli::testing
