// The `check` subcommand run as a program: options, collected files, reports and exit status.
#include <gtest/gtest.h>

#include <filesystem>

#include "check_fixture.h"
#include "program.h"

namespace quorvane::check {
namespace {

using cli::testing::run_program;
using testing::TempFolder;

// Runs the check subcommand through run_program and judges it by exit status, standard output and
// standard error. Input files are written into a TempFolder, whose paths are then passed as
// arguments. Status 0 means that nothing differed, 1 that a value differed or a file couldn't be
// opened, and 2 that the arguments were wrong. Short, fixed output is compared whole; longer
// reports are searched for the lines that matter.
const std::string usage_tail = [] {
  auto o = run_program({"help"});
  return o.out;
}();

// Finding no files is a success. The table header and the totals are still printed, without any
// file section before them.
TEST(CheckProgram, EmptyDirectory) {
  TempFolder dir;
  auto o = run_program({"check", dir.path()});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out,
            "\nfile  formulas   checked   matched  mismatch  no-oracle  volatile  round trip\n\n"
            "files: 0 (0 opened, 0 failed to open)\n"
            "formula cells: 0 (0 checked: 0 matched, 0 mismatched; 0 no oracle; 0 volatile)\n"
            "round trip: 0 of 0 files differ\n");
}

TEST(CheckProgram, TwoFormulas) {
  TempFolder dir;
  // The package saves 3 for =1+1 and 6 for =A1*2, while the calculation gives 2 and 4. B1 differs
  // as a result of A1, so it is marked as downstream.
  const std::string path = dir.write("two.xlsx", testing::two_formula_package());
  auto o = run_program({"check", path});
  EXPECT_EQ(o.status, 1);
  const std::string want = "== " + path +
                           "\n"
                           "  formulas 2: 2 checked, 0 matched, 2 mismatched, 0 no oracle, 0 volatile\n"
                           "  mismatch Sheet1!A1  =1+1  expected 3  got 2  [(no function)]\n"
                           "    (downstream) Sheet1!B1  =A1*2  expected 6  got 4  [(no function)]\n"
                           "  round trip: all equal\n";
  // Only the start is compared, because the table and rankings follow the file's section.
  EXPECT_EQ(o.out.substr(0, want.size()), want);
  // Both mismatches are a number against another number, so they share one signature with a count
  // of 2.
  EXPECT_NE(o.out.find("\nmismatch signatures (expected → Quorvane):\n         2  number → number\n"), std::string::npos)
      << o.out;
}

// A usage error leaves standard output empty and puts the message, then the full help text, on
// standard error. 1e999 is beyond the range of a double, and 18446744073709551616 is 2^64, one
// more than 64 unsigned bits can hold. A repeated option is judged by its later value, so "abc"
// fails after a good 1e-9.
TEST(CheckProgram, UsageErrors) {
  auto usage = run_program({"help"}).out;
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"check"}, "missing <file-or-dir>"},
      {{"check", "--bogus", "x"}, "unknown option --bogus"},
      {{"check", "--tolerance", "-1", "x"}, "--tolerance needs a number ≥ 0, not `-1`"},
      {{"check", "--tolerance", "NaN", "x"}, "--tolerance needs a number ≥ 0, not `NaN`"},
      {{"check", "--tolerance", "inf", "x"}, "--tolerance needs a number ≥ 0, not `inf`"},
      {{"check", "--tolerance", "1e999", "x"}, "--tolerance needs a number ≥ 0, not `1e999`"},
      {{"check", "--tolerance", "1e-9", "--tolerance", "abc", "x"}, "--tolerance needs a number ≥ 0, not `abc`"},
      {{"check", "--max-report", "-0", "x"}, "--max-report needs a whole number, not `-0`"},
      {{"check", "--max-report", "1.5", "x"}, "--max-report needs a whole number, not `1.5`"},
      {{"check", "--max-report", "", "x"}, "--max-report needs a whole number, not ``"},
      {{"check", "--max-report", "18446744073709551616", "x"},
       "--max-report needs a whole number, not `18446744073709551616`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto o = run_program(c.args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "quorvane-cli: " + c.message + "\n" + usage);
  }
}

TEST(CheckProgram, AcceptedOptionForms) {
  TempFolder dir;
  const std::string path = dir.write("two.xlsx", testing::two_formula_package());
  // The third set shows that a bad value is harmless when a later one replaces it: -1 gives way to
  // 2. Negative zero is accepted as a tolerance, though --max-report refuses it. The last limit is
  // 2^64 - 1, the largest one that fits.
  for (std::vector<std::string> opts : std::vector<std::vector<std::string>>{
           {"--tolerance", "0"}, {"--tolerance", "-0"}, {"--tolerance", "-1", "--tolerance", "2"},
           {"--max-report", "+7"}, {"--max-report", "0"}, {"--max-report", "18446744073709551615"}}) {
    SCOPED_TRACE(opts[0] + " " + opts[1]);
    std::vector<std::string> args = {"check"};
    args.insert(args.end(), opts.begin(), opts.end());
    args.push_back(path);
    auto o = run_program(args);
    EXPECT_EQ(o.err, "");
    // Tolerance 2 accepts 2 against 3 and 4 against 6.
    EXPECT_EQ(o.status, opts.back() == "2" ? 0 : 1);
  }
  // A limit of 0 hides the mismatch lines but not their number, so the remainder line reports
  // both.
  auto zero = run_program({"check", "--max-report", "0", path});
  EXPECT_EQ(zero.out.find("  mismatch Sheet1"), std::string::npos);
  EXPECT_NE(zero.out.find("  … 2 more mismatches\n"), std::string::npos) << zero.out;
}

TEST(CheckProgram, WhichFilesOfADirectory) {
  TempFolder dir;
  // The workbook has no formulas, so the status depends only on which files are picked up and
  // whether they open and save unchanged.
  const std::string book = testing::workbook_package("");
  for (const char* name : {"Z.xlsx", "a.XLSX", "b.xlsm", "c.xltx", ".hidden.xlsx", "~$a.xlsx", "d.xlsx.bak", "sub/e.xlsx",
                           ".git/f.xlsx", "x"})
    dir.write(name, book);
  auto o = run_program({"check", dir.path()});
  // Of the ten files, five are checked. The hidden file, the "~$" lock file and the content of
  // .git are passed over without a word, while "d.xlsx.bak" and "x" are counted as skipped.
  EXPECT_EQ(o.status, 0) << o.out;
  std::vector<std::string> seen;
  // A file section starts with "== " and its path, up to the line end. The 3 skips that mark, and
  // the length leaves it out again.
  for (std::size_t at = o.out.find("== "); at != std::string::npos; at = o.out.find("== ", at + 1))
    seen.push_back(o.out.substr(at + 3, o.out.find('\n', at) - at - 3));
  // Siblings sort by the bytes of their names: upper case first.
  EXPECT_EQ(seen, (std::vector<std::string>{dir.file("Z.xlsx"), dir.file("a.XLSX"), dir.file("b.xlsm"), dir.file("c.xltx"),
                                            dir.file("sub/e.xlsx")}));
  // What the walk passed over is named, by extension, on standard error.
  EXPECT_EQ(o.err, "check: skipped 2 files that check does not open ((no extension) 1, .bak 1)\n");
  // Named directly, any extension is checked; a missing file is one report that can't be opened.
  auto named = run_program({"check", dir.file("c.xltx"), dir.file("missing.xlsx")});
  // The missing file alone raises the status to 1, and the other file still gets its full report.
  EXPECT_EQ(named.status, 1);
  EXPECT_NE(named.out.find("== " + dir.file("c.xltx") + "\n  formulas 0:"), std::string::npos) << named.out;
  EXPECT_NE(named.out.find("== " + dir.file("missing.xlsx") + "\n  can't open: "), std::string::npos) << named.out;
}

// Three links back up at every level would mean 3^16 listings before the depth limit stops
// them; the bound on directories visited ends the walk after a few thousand.
TEST(CheckProgram, LinkLoopsEnd) {
  TempFolder dir;
  std::filesystem::create_directories(dir.file("a"));
  // Each link leads back to the top folder, so a walk that follows links meets the same folders
  // under ever longer paths.
  for (const char* name : {"a/up1", "a/up2", "a/up3"}) std::filesystem::create_directory_symlink(dir.path(), dir.file(name));
  auto o = run_program({"check", "--json", dir.path()});
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find("\"schema\": \"quorvane-check/1\""), std::string::npos);
}

TEST(CheckProgram, JsonReport) {
  TempFolder dir;
  const std::string path = dir.write("two.xlsx", testing::two_formula_package());
  auto o = run_program({"check", "--json", path});
  // The JSON form changes the layout only; mismatches still give status 1.
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.out.find("\"schema\": \"quorvane-check/1\""), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("\"kind\": \"numeric\""), std::string::npos);
  EXPECT_EQ(o.out.back(), '\n');
}

// A link whose relationship leads to a place in the workbook is saved as that place: no drop, and
// the check agrees (exit 0). Merges of one cell and links to nowhere hold nothing either.
TEST(CheckProgram, ALinkSavedAsThePlaceItNamesAndWhatHoldsNothingAreNoDrop) {
  // QV_CORPUS_DIR is set by the build, and the fixtures folder is reached as a sibling of the
  // corpus.
  const std::string fixture = std::string(QV_CORPUS_DIR) + "/../fixtures/saves-8/link_location.xlsx";
  auto o = run_program({"check", fixture});
  EXPECT_EQ(o.status, 0) << o.out;
  EXPECT_NE(o.out.find("  round trip: all equal\n"), std::string::npos) << o.out;
  // A lost relationship would be listed by its kind, so the name must not appear even as a drop
  // that was told.
  EXPECT_EQ(o.out.find("rel:hyperlink"), std::string::npos) << o.out;

  TempFolder dir;
  test::Parts parts = test::book("<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>",
                                 {{"rId1", "worksheet", "worksheets/sheet1.xml"}});
  // The content types aren't among the parts that book returns, so they are added here, ahead of
  // the others.
  parts.insert(parts.begin(), {"[Content_Types].xml", testing::content_types});
  // The merge covers a single cell, and the hyperlink has neither a relationship nor a location.
  // The save may leave out both without counting a drop.
  parts.emplace_back("xl/worksheets/sheet1.xml",
                     std::string("<worksheet xmlns=\"") + test::ns_main +
                         "\"><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData><mergeCells count=\"1\">"
                         "<mergeCell ref=\"A1:A1\"/></mergeCells><hyperlinks><hyperlink ref=\"A2\" display=\"nowhere\"/>"
                         "</hyperlinks></worksheet>");
  const std::string path = dir.write("nothing.xlsx", test::zip_parts(parts));
  o = run_program({"check", path});
  EXPECT_EQ(o.status, 0) << o.out;
  EXPECT_NE(o.out.find("  round trip: all equal\n"), std::string::npos) << o.out;
  EXPECT_EQ(o.out.find("dropped by the save"), std::string::npos) << o.out;
}

}  // namespace
}  // namespace quorvane::check
