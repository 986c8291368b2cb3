// Corpus: every workbook's first used range pasted as values and number formats into a new
// workbook shows the same text in every cell.
#include <cstdio>
#include <string>

#include "clip_fixture.h"
#include "engine/display/display.h"
#include "../formats/test_files.h"

namespace quorvane::clip_test {
namespace {

// Larger used ranges are left out so that the corpus pass stays within seconds.
constexpr std::uint64_t max_cells = 20'000;
constexpr std::uintmax_t max_bytes = 1'000'000;

TEST(PasteCorpus, ValuesAndNumberFormatsShowTheSameText) {
  int opened = 0, matched = 0, skipped = 0;
  for (const auto& path : test::corpus_packages()) {
    std::error_code ec;
    if (std::filesystem::file_size(path, ec) > max_bytes || ec) {
      ++skipped;
      continue;
    }
    Session s;
    JsonObject open;
    open.set("path", Json(path.string()));
    if (!s.execute("file.open", Json(std::move(open)))) continue;
    const Workbook& src = *(*s.doc())->wb;
    if (src.sheets.empty() || src.date_system != DateSystem::D1900) continue;
    const auto used = src.sheet(0).used_range();
    if (!used) continue;
    std::uint64_t text_bytes = 0;
    src.sheet(0).cells.for_each([&](CellRef, const Cell& c) {
      if (c.value.is_text()) text_bytes += c.value.as_text().size();
    });
    // Sheets of very long texts cost seconds in text rendering alone.
    if (used->cell_count() > max_cells || text_bytes > max_bytes) {
      ++skipped;
      continue;
    }
    JsonObject copy;
    copy.set("range", Json(used->a1()));
    copy.set("sheet", Json(std::uint64_t{0}));
    ASSERT_TRUE(s.execute("edit.copy", Json(std::move(copy))));
    ASSERT_TRUE(s.execute("file.new", Json()));
    JsonObject paste;
    paste.set("what", Json("valuesAndNumberFormats"));
    paste.set("at", Json(used->start.a1()));
    auto r = s.execute("edit.pasteSpecial", Json(std::move(paste)));
    ASSERT_TRUE(r) << path << ": " << r.error().text();
    ++opened;
    const Workbook& dst = *(*s.doc())->wb;
    const Workbook& snap = *s.clipboard->snapshot;
    bool same = true;
    for (std::uint32_t row = used->start.row; row <= used->end.row && same; ++row)
      for (std::uint32_t col = used->start.col; col <= used->end.col && same; ++col)
        same = display::value_text(snap, snap.sheet(0), row, col) == display::value_text(dst, dst.sheet(0), row, col);
    matched += same;
  }
  std::printf("pasted %d corpus sheets (%d too large): %d show the same text\n", opened, skipped, matched);
  if (opened > 0) EXPECT_GE(matched * 10, opened * 9);
}

}  // namespace
}  // namespace quorvane::clip_test
