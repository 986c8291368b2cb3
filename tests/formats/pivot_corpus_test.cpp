// Real files: the PivotTables of every package survive a save and a second open unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "common/corpus.h"
#include "formats/xlsx/xlsx_read.h"
#include "formats/xlsx/xlsx_write.h"
#include "test_files.h"

namespace quorvane {
namespace {

// Each package is read, written and read again, and the PivotTables of both readings are compared
// sheet by sheet as JSON text, so a field that changes on the way shows up in the dump.
TEST(PivotCorpus, PivotTablesSurviveASave) {
  const std::vector<std::filesystem::path> files = test::corpus_packages();
  if (files.empty()) QV_CORPUS_MISSING("no corpus");
  std::size_t with_pivots = 0;
  for (const auto& path : files) {
    SCOPED_TRACE(path.string());
    auto first = read_xlsx(test::read_file(path.string()));
    // A package that does not open is passed over; once one has opened and holds a PivotTable, a
    // failed save or second read ends the test.
    if (!first) continue;
    const Workbook& book = first->first;
    if (std::none_of(book.sheets.begin(), book.sheets.end(), [](const auto& s) { return !s->pivots.empty(); })) continue;
    ++with_pivots;
    auto saved = write_xlsx(book, XlsxKind::Workbook);
    ASSERT_TRUE(saved) << saved.error().text();
    auto second = read_xlsx(*saved);
    ASSERT_TRUE(second) << second.error().text();
    ASSERT_EQ(book.sheets.size(), second->first.sheets.size());
    for (std::size_t i = 0; i < book.sheets.size(); ++i) {
      const auto& a = book.sheet(i).pivots;
      const auto& b = second->first.sheet(i).pivots;
      ASSERT_EQ(a.size(), b.size()) << book.sheet(i).name;
      for (std::size_t k = 0; k < a.size(); ++k) EXPECT_EQ(to_json(a[k]).dump(), to_json(b[k]).dump());
    }
  }
  // Without this a corpus with no PivotTables would pass having compared nothing.
  EXPECT_GT(with_pivots, 0u);
}

}  // namespace
}  // namespace quorvane
