// The built program on binary workbooks: printing their values, opening them as a command,
// converting them, and refusing to save in their format or to read damaged ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/corpus.h"
#include "program.h"

namespace quorvane::cli {
namespace {

using testing::run_program;
using testing::temp_path;

// Runs the built program on XLSB workbooks through printing, the open command, conversion and
// refusals. Data is checked as CSV on standard output, while warnings and errors are checked on
// standard error or in the command's reply. Tests on real workbooks need the corpus directory; the
// first damaged file is made on the spot.
std::string corpus(const std::string& name) { return std::string(QV_CORPUS_DIR) + "/" + name; }

// One text serves two checks: the warning on standard error and the JSON reply of file.open. It
// holds no quotes or backslashes, so it reads the same in both.
constexpr std::string_view data_only =
    "XLSB data-only import: formulas become their saved results and will not recalculate. Formatting, charts, "
    "images, macros and other features are not imported; dates, currency and percentages may display as numbers. "
    "Save a new .xlsx file; XLSB saving is not supported.";

TEST(XlsbImport, PrintsTheValuesOfTheSameWorkbookSavedAsXlsx) {
  if (!std::filesystem::exists(QV_CORPUS_DIR)) QV_CORPUS_MISSING("no corpus");
  auto binary = run_program({"run", "--quiet", "--in", corpus("test_files/RkNumber.xlsb"), "--print", "used", "--csv"});
  auto xml = run_program({"run", "--quiet", "--in", corpus("test_files/RkNumber.xlsx"), "--print", "used", "--csv"});
  EXPECT_EQ(binary.status, 0) << binary.err;
  // The fixed text pins the values themselves; comparing the two formats alone would pass if both
  // were read wrongly in the same way.
  EXPECT_EQ(binary.out, "fX100,fInt,sample\n0,0,10000000\n0,1,1200455\n1,0,0.01\n1,1,12004.55\n");
  EXPECT_EQ(binary.out, xml.out);
  // The warning must appear although --quiet is given, and on standard error, so the CSV stays
  // free of it.
  EXPECT_TRUE(binary.err.starts_with("Warning: " + std::string(data_only) + "\n")) << binary.err;

  // Formula cells show their saved results.
  auto saved = run_program({"run", "--quiet", "--in", corpus("test_files/sheet_visibility.xlsb"), "--print", "A1:G2", "--csv"});
  EXPECT_EQ(saved.status, 0) << saved.err;
  // The second row holds the character codes of the letters above it: v is 118, i is 105.
  EXPECT_EQ(saved.out, "v,i,s,i,b,l,e\n118,105,115,105,98,108,101\n");
}

TEST(XlsbImport, OpenCommandWarnsFirstAndSavingInTheFormatIsRefused) {
  if (!std::filesystem::exists(QV_CORPUS_DIR)) QV_CORPUS_MISSING("no corpus");
  const std::string open = R"(file.open={"path":")" + corpus("test_files/1904/1900.xlsb") + R"("})";
  auto o = run_program({"run", "--cmd", open});
  EXPECT_EQ(o.status, 0) << o.err;
  // The title takes .xlsx in place of .xlsb, and the data-only text must be the first warning.
  EXPECT_NE(o.out.find(R"("title":"1900 (imported).xlsx","warnings":[")" + std::string(data_only) + "\""), std::string::npos)
      << o.out;

  const std::string out = temp_path("copy.xlsb");
  auto save = run_program({"run", "--quiet", "--in", corpus("test_files/RkNumber.xlsb"), "--out", out});
  EXPECT_EQ(save.status, 1);
  // Only the end is compared, because the import's own warning comes earlier on standard error.
  EXPECT_TRUE(save.err.ends_with(
      "quorvane-cli: XLSB is supported for data import only. Save as .xlsx or another supported export format.\n"))
      << save.err;
  // A refused save must not leave a file at the target path.
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(XlsbImport, ConvertsToXlsx) {
  if (!std::filesystem::exists(QV_CORPUS_DIR)) QV_CORPUS_MISSING("no corpus");
  const std::string out = temp_path("visibility.xlsx");
  auto c = run_program({"convert", corpus("test_files/sheet_visibility.xlsb"), out});
  ASSERT_EQ(c.status, 0) << c.err;
  // Reads the converted file in a new run, so the values must really have been stored in the XLSX.
  auto p = run_program({"run", "--quiet", "--in", out, "--print", "A1:G2", "--csv"});
  EXPECT_EQ(p.out, "v,i,s,i,b,l,e\n118,105,115,105,98,108,101\n");
  std::filesystem::remove(out);
}

TEST(XlsbImport, DamagedFilesAreRefusedWithTheReadersText) {
  // The extension sends bytes that are no binary workbook to its reader all the same.
  const std::string path = temp_path("damaged.xlsb");
  // The unnamed stream closes at the end of this statement, before the program runs. The bytes
  // begin like a zip entry but have no central directory.
  std::ofstream(path, std::ios::binary) << "PK\x03\x04 not a package";
  auto o = run_program({"run", "--in", path});
  EXPECT_EQ(o.status, 1);
  // The whole of standard error is compared, so a failed import must not print the data-only
  // warning.
  EXPECT_EQ(o.err, "quorvane-cli: We can't import '" + path +
                       "': the file is not a valid zip package: invalid Zip archive: could not find central directory end\n");
  std::filesystem::remove(path);

  // Returns quietly, because the check above needs no corpus and has already run.
  if (!std::filesystem::exists(QV_CORPUS_DIR)) return;
  // A real file cut short inside its package.
  std::ifstream in(corpus("test_files/RkNumber.xlsb"), std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string cut = temp_path("cut.xlsb");
  // A zip keeps its central directory at the end, so the first half of the file lacks it.
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  auto c = run_program({"run", "--in", cut});
  EXPECT_EQ(c.status, 1);
  EXPECT_TRUE(c.err.starts_with("quorvane-cli: We can't import '" + cut + "': the file is not a valid zip package: "))
      << c.err;
  std::filesystem::remove(cut);
}

}  // namespace
}  // namespace quorvane::cli
