// Real files: the pictures and shapes of every package that opens survive a save and a second open.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "common/corpus.h"
#include "formats/xlsx/xlsx_read.h"
#include "formats/xlsx/xlsx_write.h"
#include "test_files.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// Offsets and sizes go through whole EMU counts, so they may move by a fraction of a pixel.
bool near(float a, float b) { return std::fabs(double(a) - double(b)) <= 0.01 + 1e-6 * std::fabs(double(a)); }

// The cell and the mode must match exactly, while the two offsets and two sizes go through near(),
// whose slack grows with the first argument: a width of 200 may differ by 0.01 + 0.0002 = 0.0102.
// Pass the anchor read first as `a`. These are EXPECTs, so one call reports every field that
// moved, labelled by `what`.
void expect_same_anchor(const Anchor& a, const Anchor& b, const std::string& what) {
  EXPECT_EQ(a.cell, b.cell) << what;
  EXPECT_EQ(a.mode, b.mode) << what;
  EXPECT_TRUE(near(a.dx, b.dx)) << what << " dx " << a.dx << " vs " << b.dx;
  EXPECT_TRUE(near(a.dy, b.dy)) << what << " dy " << a.dy << " vs " << b.dy;
  EXPECT_TRUE(near(a.width, b.width)) << what << " width " << a.width << " vs " << b.width;
  EXPECT_TRUE(near(a.height, b.height)) << what << " height " << a.height << " vs " << b.height;
}

TEST(DrawingCorpus, PicturesAndShapesSurviveASave) {
  const std::vector<std::filesystem::path> files = test::corpus_packages();
  if (files.empty()) QV_CORPUS_MISSING("no corpus");
  std::size_t with_objects = 0;
  for (const auto& path : files) {
    auto first = read_xlsx(test::read_file(path.string()));
    // A file the reader refuses is skipped, not failed; only books that open can count towards
    // with_objects.
    if (!first) continue;
    const Workbook& book = first->first;
    bool any = false;
    for (const auto& s : book.sheets) any = any || !s->images.empty() || !s->shapes.empty();
    if (!any) continue;
    ++with_objects;
    SCOPED_TRACE(path.string());
    auto saved = write_xlsx(book, XlsxKind::Workbook);
    ASSERT_TRUE(saved) << saved.error().text();
    auto second = read_xlsx(*saved);
    ASSERT_TRUE(second) << second.error().text();
    const Workbook& back = second->first;
    // The loop below indexes both books by the same i, so the counts must agree first. A failed
    // ASSERT leaves the whole test, and later files go unchecked.
    ASSERT_EQ(back.sheets.size(), book.sheets.size());
    for (std::size_t i = 0; i < book.sheets.size(); ++i) {
      const Sheet& a = book.sheet(i);
      const Sheet& b = back.sheet(i);
      SCOPED_TRACE(a.name);
      // A picture without bytes is not saved.
      std::vector<const Image*> kept;
      // Dropping the empty pictures lines the indexes up: from A, empty, B the list holds A, B, to
      // compare with b.images[0] and [1]. The pointers stay valid because `book` is not changed.
      for (const Image& img : a.images)
        if (!img.bytes().empty()) kept.push_back(&img);
      ASSERT_EQ(b.images.size(), kept.size());
      for (std::size_t k = 0; k < kept.size(); ++k) {
        expect_same_anchor(kept[k]->anchor, b.images[k].anchor, "picture " + std::to_string(k));
        EXPECT_TRUE(std::ranges::equal(kept[k]->bytes(), b.images[k].bytes())) << "picture " << k;
        EXPECT_EQ(kept[k]->alt, b.images[k].alt);
      }
      ASSERT_EQ(b.shapes.size(), a.shapes.size());
      for (std::size_t k = 0; k < a.shapes.size(); ++k) {
        expect_same_anchor(a.shapes[k].anchor, b.shapes[k].anchor, "shape " + std::to_string(k));
        EXPECT_EQ(a.shapes[k].kind, b.shapes[k].kind) << "shape " << k;
        EXPECT_EQ(a.shapes[k].text, b.shapes[k].text) << "shape " << k;
      }
    }
  }
  RecordProperty("files_with_objects", static_cast<int>(with_objects));
  // Without this, a corpus where no file opens or none holds objects would pass with nothing
  // compared.
  EXPECT_GT(with_objects, 0u);
}

}  // namespace
}  // namespace quorvane
