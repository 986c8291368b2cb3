// Real files: every package opens without a crash, and what opens saves and opens again unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

#include "common/corpus.h"
#include "formats/xlsx/xlsx_read.h"
#include "formats/xlsx/xlsx_write.h"
#include "test_files.h"

namespace quorvane {
namespace {

// Lowers the extension before comparing, so ".XLSX" counts as well. The cast to unsigned char is
// needed because std::tolower is undefined for negative char values. The whole extension must
// match, so ".xls" and ".xlsb" files are passed over.
bool is_package(const std::filesystem::path& p) {
  std::string ext = p.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".xlsx" || ext == ".xlsm" || ext == ".xltx" || ext == ".xltm";
}

// The ASSERT checks return from this function only, so a wrong sheet or cell count ends the
// comparison of this file and the test goes on. Because the cell counts are equal, finding each
// cell of one sheet in the other also shows that the second holds no extra cells.
void expect_same_cells(const Workbook& a, const Workbook& b, const std::string& file) {
  ASSERT_EQ(a.sheets.size(), b.sheets.size()) << file;
  for (std::size_t i = 0; i < a.sheets.size(); ++i) {
    const Sheet& sa = a.sheet(i);
    const Sheet& sb = b.sheet(i);
    EXPECT_EQ(sa.name, sb.name) << file;
    ASSERT_EQ(sa.cells.len(), sb.cells.len()) << file << " sheet " << sa.name;
    std::size_t shown = 0;
    sa.cells.for_each([&](CellRef at, const Cell& ca) {
      const Cell* cb = sb.cells.get(at.row, at.col);
      // Styles are compared by what they resolve to, since each workbook numbers its own style
      // table. A cell without a formula must also come back without one.
      const bool same = cb && cb->value == ca.value &&
                        (ca.formula ? cb->formula && cb->formula->text() == ca.formula->text() &&
                                          cb->formula->array == ca.formula->array
                                    : !cb->formula) &&
                        a.styles.get(ca.style) == b.styles.get(cb->style);
      // The counter rises only on a mismatch, so at most three cells are reported for a sheet.
      if (!same && shown++ < 3) ADD_FAILURE() << file << " " << sa.name << "!" << at.a1() << " " << ca.input_text() << " vs " << (cb ? cb->input_text() : std::string("(none)"));
    });
  }
}

// The packages that do not open, each with the reason; every other package must open.
using test::KnownRefusal;
constexpr std::string_view encrypted = "an encrypted package: the reader is given the plain package only";
constexpr std::string_view damaged_zip = "a fuzzer's package whose archive is damaged";
// Paths are relative to the corpus root with forward slashes, the form in which the test passes
// them to the ledger.
constexpr KnownRefusal known_refusals[] = {
    {"libreoffice_test-files/calc/xlsx-import/encryption/simple-encryption-2010.xlsx", encrypted},
    {"poi/test-data/poifs/protect.xlsx", encrypted},
    {"poi/test-data/poifs/protected_sha512.xlsx", encrypted},
    {"poi/test-data/spreadsheet/clusterfuzz-testcase-minimized-POIXSSFFuzzer-5089447305609216.xlsx", damaged_zip},
    {"poi/test-data/spreadsheet/clusterfuzz-testcase-minimized-POIXSSFFuzzer-5185049589579776.xlsx", damaged_zip},
    {"poi/test-data/spreadsheet/clusterfuzz-testcase-minimized-POIXSSFFuzzer-5265527465181184.xlsx", damaged_zip},
    {"poi/test-data/spreadsheet/clusterfuzz-testcase-minimized-POIXSSFFuzzer-6419366255919104.xlsx", damaged_zip},
    {"poi/test-data/spreadsheet/clusterfuzz-testcase-minimized-XLSX2CSVFuzzer-6504225896792064.xlsx", damaged_zip},
    {"xlnt/tests/data/6_encrypted_libre.xlsx", encrypted},
    {"xlnt/tests/data/7_encrypted_standard.xlsx", encrypted},
};

TEST(XlsxCorpus, EveryPackageOpensAndRoundTrips) {
  const std::filesystem::path root = QV_CORPUS_DIR;
  if (!std::filesystem::exists(root)) QV_CORPUS_MISSING("no corpus");
  // Limits the run to packages whose path contains this text; when it is unset, no package is
  // filtered out.
  const char* only = std::getenv("QV_CORPUS_ONLY");
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    if (e.is_regular_file() && is_package(e.path()) && e.path().string().find(only ? only : "") != std::string::npos)
      files.push_back(e.path());
  // Directory iteration has no specified order; sorting makes runs comparable.
  std::sort(files.begin(), files.end());
  test::RefusalLedger ledger(known_refusals);
  for (const auto& path : files) {
    SCOPED_TRACE(path.string());
    if (std::getenv("QV_CORPUS_VERBOSE")) fprintf(stderr, "%s\n", path.c_str());
    const std::string rel = std::filesystem::relative(path, root).generic_string();
    const std::string bytes = test::read_file(path.string());
    auto first = read_xlsx(bytes);
    if (!first) {
      ledger.refused(rel, first.error().text());
      continue;
    }
    ledger.opened(rel);
    const Workbook& book = first->first;
    auto saved = write_xlsx(book, XlsxKind::Workbook);
    // A failed ASSERT here ends the whole test, so packages later in the sorted order are not
    // tried, unlike a mismatch inside expect_same_cells.
    ASSERT_TRUE(saved) << path << ": " << saved.error().text();
    auto second = read_xlsx(*saved);
    ASSERT_TRUE(second) << path << ": " << second.error().text();
    expect_same_cells(book, second->first, path.string());
    EXPECT_EQ(book.names, second->first.names) << path;
  }
  // A filtered run may not reach the listed packages, so only a full run can demand that each
  // known refusal was met.
  if (!only) ledger.expect_every_refusal_met();
  EXPECT_FALSE(files.empty());
}

}  // namespace
}  // namespace quorvane
