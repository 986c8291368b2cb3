// The built program opening OpenDocument spreadsheets: run, convert and file.open, the data-only
// warning, the refusal to save .ods, and the message of a document it cannot import.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/corpus.h"
#include "formats/package/zip.h"
#include "program.h"

namespace quorvane::cli {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using testing::run_program;
using testing::temp_path;

// Matched in two settings: on standard error after "Warning: ", and on standard output inside a
// JSON string. The JSON check searches for this text unescaped, so it must hold no quote,
// backslash or other character that JSON would escape.
const std::string data_only =
    "ODS data-only import: formulas become their saved results and will not recalculate. Source formatting, "
    "charts, images and other features are not imported. Save a new .xlsx file; ODS saving is not supported.";

std::string corpus(const std::string& rel) { return (std::filesystem::path(QV_CORPUS_DIR) / rel).string(); }

// One known file stands for the whole corpus. Tests that open other corpus files rely on this
// probe too.
bool have_corpus() { return std::filesystem::exists(corpus("test_files/sheet_visibility.ods")); }

// Binary mode keeps "\n" and zero bytes as given on every platform. The stream closes when the
// function returns, so the bytes are on disk before a test starts the program.
void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
}

// A document of one sheet whose content.xml is `content`.
std::string ods_file(const std::string& name, const std::string& content) {
  // The OpenDocument standard puts the mimetype entry first in the package, so keep this order.
  // The checks are EXPECT because gtest's ASSERT macros can't be used in a function that returns a
  // value.
  ZipOut z;
  EXPECT_TRUE(z.add("mimetype", "application/vnd.oasis.opendocument.spreadsheet"));
  EXPECT_TRUE(z.add("content.xml", content));
  auto bytes = z.finish();
  const std::string path = temp_path(name);
  // If the package could not be finished, an empty file is written instead of reading an empty
  // optional. The test then goes on and fails on what the program says.
  write_bytes(path, bytes ? *bytes : std::string());
  return path;
}

// Starts with a space so that it can be joined straight onto "<office:document-content".
const std::string ns =
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"";

TEST(ProgramOds, RunPrintsSavedResults) {
  if (!have_corpus()) QV_CORPUS_MISSING("no corpus");
  const auto o = run_program({"run", "--quiet", "--in", corpus("test_files/sheet_visibility.ods"), "--print", "A1:G2", "--csv"});
  EXPECT_EQ(o.status, 0) << o.err;
  // The second row holds the character codes of the letters above it, such as 118 under v and 105
  // under i.
  EXPECT_EQ(o.out, "v,i,s,i,b,l,e\n118,105,115,105,98,108,101\n");
  // Compares the whole of standard error: --quiet must not silence the warning, and nothing else
  // may be written there.
  EXPECT_EQ(o.err, "Warning: " + data_only + "\n");
}

TEST(ProgramOds, FileOpenWarnsFirstAndSavingOdsIsRefused) {
  if (!have_corpus()) QV_CORPUS_MISSING("no corpus");
  const std::string book = corpus("PhpSpreadsheet/samples/templates/OOCalcTest.ods");
  // The path is pasted into the JSON as it is, so it must hold nothing that JSON would need
  // escaped.
  const auto o = run_program({"run", "--cmd", R"(file.open={"path":")" + book + R"("})"});
  EXPECT_EQ(o.status, 0) << o.err;
  // The text must come right after the opening bracket, which makes it the first warning. The
  // match ends at its closing quote, so other warnings may follow it.
  EXPECT_NE(o.out.find(R"("warnings":[")" + data_only + "\""), std::string::npos) << o.out;

  const std::string out = temp_path("refused.ods");
  const auto saved = run_program({"run", "--in", book, "--out", out});
  EXPECT_NE(saved.status, 0);
  EXPECT_NE(saved.err.find("ODS is supported for data import only. Save as .xlsx or another supported export format."),
            std::string::npos)
      << saved.err;
  // The refusal must also leave no file behind, not even an empty one.
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(ProgramOds, ConvertWritesTheValuesAsXlsx) {
  // Each part of this sheet tries one rule: a name in apostrophes, which an XLSX sheet name can't
  // begin or end with, a formula with its saved result, a date, and a spanned cell with two
  // paragraphs.
  const std::string in = ods_file(
      "convert_in.ods",
      "<office:document-content" + ns +
          "><office:body><office:spreadsheet><table:table table:name=\"'Data'\"><table:table-row>"
          "<table:table-cell office:value-type=\"float\" office:value=\"2\" table:formula=\"of:=1+1\"/>"
          "<table:table-cell office:value-type=\"date\" office:date-value=\"2024-02-29\"/>"
          "<table:table-cell office:value-type=\"string\" table:number-columns-spanned=\"2\"><text:p>a</text:p><text:p>b</text:p></table:table-cell>"
          "</table:table-row></table:table></office:spreadsheet></office:body></office:document-content>");
  const std::string out = temp_path("convert_out.xlsx");
  const auto o = run_program({"convert", in, out});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.err.find("Warning: Some ODS sheet names were shortened or renamed to valid, unique XLSX sheet names."),
            std::string::npos);
  // Reads the saved workbook back in a second run. Addressing the sheet as Data shows that the new
  // name is the old one without its apostrophes.
  const auto shown = run_program({"run", "--quiet", "--in", out, "--print", "Data!A1:C1", "--csv"});
  EXPECT_EQ(shown.status, 0) << shown.err;
  // The two paragraphs become one text with a line break between them, which is why the CSV field
  // is quoted.
  EXPECT_EQ(shown.out, "2,2024-02-29,\"a\nb\"\n");
}

TEST(ProgramOds, ContentDecidesBeforeTheName) {
  // A document saved under another extension is still read as ODS...
  const std::string misnamed = ods_file(
      "misnamed.xlsx", "<office:document-content" + ns +
                           "><office:body><office:spreadsheet><table:table table:name=\"S\"><table:table-row>"
                           "<table:table-cell office:value-type=\"percentage\" office:value=\"0.5\"/>"
                           "</table:table-row></table:table></office:spreadsheet></office:body></office:document-content>");
  const auto o = run_program({"run", "--quiet", "--in", misnamed, "--print", "A1", "--csv"});
  EXPECT_EQ(o.status, 0) << o.err;
  // A percentage value of 0.5 must arrive with a percent format as well as its number, so it
  // prints as 50.00%.
  EXPECT_EQ(o.out, "50.00%\n");
  EXPECT_EQ(o.err, "Warning: " + data_only + "\n");
  // ...and text under the .ods name is read as text.
  const std::string text = temp_path("plain.ods");
  write_bytes(text, "a,b\n1,2\n");
  const auto t = run_program({"run", "--quiet", "--in", text, "--print", "A1:B2", "--csv"});
  EXPECT_EQ(t.status, 0) << t.err;
  EXPECT_EQ(t.out, "a,b\n1,2\n");
}

TEST(ProgramOds, RefusedDocumentsNameTheFault) {
  struct Case {
    const char* name;
    std::string content;
    std::string message;
  };
  // The first document is well formed but its body holds text and no spreadsheet. The second asks
  // for 1,048,577 rows, one more than the 1,048,576 of an XLSX worksheet, by repeating a single
  // row element, so the file itself stays tiny.
  const Case cases[] = {
      {"text.ods", "<office:document-content" + ns + "><office:body><office:text/></office:body></office:document-content>",
       "the file contains invalid XML: ODS: incomplete ODS document"},
      {"tall.ods",
       "<office:document-content" + ns +
           "><office:body><office:spreadsheet><table:table table:name=\"T\"><table:table-row table:number-rows-repeated=\"1048577\">"
           "<table:table-cell office:value-type=\"float\" office:value=\"1\"/></table:table-row></table:table></office:spreadsheet></office:body></office:document-content>",
       "the file is too large: ODS exceeds worksheet height"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = ods_file(c.name, c.content);
    const auto o = run_program({"run", "--in", path, "--print", "A1"});
    EXPECT_NE(o.status, 0);
    EXPECT_NE(o.err.find("We can't import '" + path + "': " + c.message), std::string::npos) << o.err;
  }
  // A damaged package under the .ods name still goes to the ODS reader.
  const std::string broken = temp_path("broken.ods");
  // The zip signature followed by 40 zero bytes starts like a package but has no directory of
  // entries. Without the signature the bytes could pass for text, as in plain.ods.
  write_bytes(broken, std::string("PK\x03\x04", 4) + std::string(40, '\0'));
  const auto o = run_program({"run", "--in", broken, "--print", "A1"});
  EXPECT_NE(o.status, 0);
  // Matches up to the colon, so the zip reader's own detail after it may change freely.
  EXPECT_NE(o.err.find("We can't import '" + broken + "': the file is not a valid zip package: "), std::string::npos) << o.err;
}

}  // namespace
}  // namespace quorvane::cli
