// Charts of real files survive opening, saving and opening again as whole workbooks.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "chart_fixture.h"
#include "common/corpus.h"
#include "formats/xlsx/xlsx_read.h"
#include "formats/xlsx/xlsx_write.h"
#include "test_files.h"

namespace quorvane {
namespace {

bool near(float a, float b) { return std::fabs(a - b) <= 0.01f * std::max(1.0f, std::fabs(a)); }

TEST(ChartBookCorpus, ChartsSurviveSaveAndOpen) {
  const std::vector<std::filesystem::path> files = test::corpus_packages();
  if (files.empty()) QV_CORPUS_MISSING("no corpus");
  for (const auto& path : files) {
    const std::string bytes = test::read_file(path.string());
    // Only packages with chart parts are worth the save.
    if (bytes.find("xl/charts/") == std::string::npos) continue;
    SCOPED_TRACE(path.string());
    auto first = read_xlsx(bytes);
    if (!first) continue;
    const Workbook& book = first->first;
    auto saved = write_xlsx(book, XlsxKind::Workbook);
    ASSERT_TRUE(saved) << saved.error().text();
    auto second = read_xlsx(*saved);
    ASSERT_TRUE(second) << second.error().text();
    const Workbook& again = second->first;
    ASSERT_EQ(book.sheets.size(), again.sheets.size());
    for (std::size_t i = 0; i < book.sheets.size(); ++i) {
      const auto& a = book.sheet(i).charts;
      const auto& b = again.sheet(i).charts;
      SCOPED_TRACE(book.sheet(i).name);
      ASSERT_EQ(a.size(), b.size());
      for (std::size_t k = 0; k < a.size(); ++k) {
        SCOPED_TRACE("chart " + std::to_string(k));
        const Anchor& x = a[k].anchor;
        const Anchor& y = b[k].anchor;
        EXPECT_EQ(x.cell, y.cell);
        EXPECT_EQ(x.mode, y.mode);
        EXPECT_TRUE(near(x.dx, y.dx) && near(x.dy, y.dy) && near(x.width, y.width) && near(x.height, y.height))
            << x.dx << " " << x.dy << " " << x.width << " " << x.height << " vs " << y.dx << " " << y.dy << " "
            << y.width << " " << y.height;
        Chart back = b[k];
        back.anchor = x;
        back.id = a[k].id;  // ids come from the reading workbook's object sequence
        // A plot the model cannot express is saved as read, so it reads back as it was.
        if (const auto read = a[k].kept.against(a[k]); read && (*read.markup)->part) EXPECT_EQ(back, a[k]);
        else test::expect_written_as(a[k], back, book.theme);
      }
    }
  }
}

}  // namespace
}  // namespace quorvane
