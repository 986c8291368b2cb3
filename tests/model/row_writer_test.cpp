// The row writer: rows replaced within spans of columns, a band at a time, against the same
// changes made cell by cell.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model/cell_store.h"

namespace quorvane {
namespace {

struct Put {
  std::uint32_t row, first, last;
  std::vector<std::pair<std::uint32_t, double>> cells;  // column, number (NaN: a style-only cell)
};

Cell cell_of(double x) { return std::isnan(x) ? Cell(Value(), 3) : Cell(Value::number(x)); }

// A store of three bands (rows 0-199) with texts, numbers and style-only cells in columns 0-6.
CellStore sample() {
  CellStore s;
  for (std::uint32_t r = 0; r < 200; r += 3)
    for (std::uint32_t c = 0; c < 7; c += 1 + r % 2) {
      if ((r + c) % 5 == 0) s.set(r, c, Cell(Value::text("t" + std::to_string(r) + "," + std::to_string(c))));
      else if ((r + c) % 7 == 0) s.set(r, c, Cell(Value(), 2));
      else s.set(r, c, Cell(Value::number(r * 10.0 + c)));
    }
  return s;
}

// The same puts made with set and remove, one cell at a time.
CellStore by_cells(CellStore s, const std::vector<Put>& puts) {
  for (const Put& p : puts) {
    for (std::uint32_t c = p.first; c <= p.last; ++c) s.remove(p.row, c);
    for (const auto& [c, x] : p.cells) s.set(p.row, c, cell_of(x));
  }
  return s;
}

CellStore by_rows(CellStore s, const std::vector<Put>& puts, bool whole_rows = false) {
  CellStore::RowWriter w(s);
  if (whole_rows) w.replace_whole_rows();
  std::vector<CellEntry> cells;
  for (const Put& p : puts) {
    for (const auto& [c, x] : p.cells) cells.emplace_back(c, cell_of(x));
    w.put(p.row, p.first, p.last, cells);
    EXPECT_TRUE(cells.empty());
  }
  w.finish();
  return s;
}

void expect_same(const CellStore& got, const CellStore& want) {
  const auto a = got.iter(), b = want.iter();
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].first, b[i].first);
    EXPECT_EQ(*a[i].second, *b[i].second) << a[i].first.a1();
  }
  EXPECT_EQ(got.len(), want.len());
  EXPECT_EQ(got.used_range(), want.used_range());
  for (const auto& slot : got.bands()) {
    ASSERT_FALSE(slot.band->rows.empty());
    for (const BandRow& r : slot.band->rows) {
      EXPECT_EQ(r.row >> CellStore::band_shift, slot.index);
      EXPECT_FALSE(r.cells.empty());
      EXPECT_LE(r.cells.size(), r.cells.capacity());
    }
  }
}

TEST(RowWriter, ReplacesSpansAsCellByCellWritesDo) {
  const double style_only = std::nan("");
  struct Case {
    const char* name;
    std::vector<Put> puts;
  };
  const std::vector<Case> cases = {
      {"a span inside stored rows", {{3, 2, 4, {{2, 1}, {4, 2}}}, {9, 0, 6, {{5, 3}}}}},
      {"rows not stored yet, in a band not stored yet", {{1, 0, 0, {{0, 1}}}, {700, 3, 5, {{3, 1}, {5, style_only}}}}},
      {"rows emptied, and with them a whole band", [] {
         std::vector<Put> out;
         for (std::uint32_t r = 64; r < 128; ++r) out.push_back({r, 0, 6, {}});
         return out;
       }()},
      {"only cells outside the span kept", {{6, 1, 5, {}}, {198, 0, 3, {{1, 9}}}}},
      {"blank cells given are left out", {{12, 0, 6, {{1, 1}}}}},
      {"the last column of the grid", {{0, CellRef::max_col, CellRef::max_col, {{CellRef::max_col, 4}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CellStore start = sample();
    const CellStore snapshot = start;
    const CellStore want = by_cells(start, c.puts);
    // Shared with a snapshot, which must not change, and held alone.
    expect_same(by_rows(start, c.puts), want);
    expect_same(start, snapshot);
    CellStore alone = sample();
    expect_same(by_rows(std::move(alone), c.puts), want);
  }
}

TEST(RowWriter, RandomPutsMatchCellByCellWrites) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 40; ++trial) {
    std::vector<Put> puts;
    std::uint32_t row = rng() % 5;
    while (row < 300) {
      Put p;
      p.row = row;
      p.first = rng() % 8;
      p.last = p.first + rng() % 4;
      for (std::uint32_t c = p.first; c <= p.last; ++c)
        if (rng() % 3 != 0) p.cells.emplace_back(c, rng() % 4 == 0 ? std::nan("") : double(rng() % 100));
      puts.push_back(std::move(p));
      row += 1 + rng() % 40;
    }
    const CellStore start = sample();
    expect_same(by_rows(start, puts), by_cells(start, puts));
  }
}

// Rows given whole, as a sort gives them (each row's cells taken by another row, every column
// keeping its cells), replace the stored rows unread, with the same result as cell by cell.
TEST(RowWriter, WholeRowsReplacedUnread) {
  const CellStore start = sample();
  std::vector<std::uint32_t> stored;
  for (const auto& slot : start.bands())
    for (const BandRow& r : slot.band->rows) stored.push_back(r.row);
  std::vector<Put> puts;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (i % 4 == 3) continue;  // some rows stay as they are
    const std::uint32_t from = stored[(i + 5) % stored.size()];
    Put p{stored[i], 0, 6, {}};
    for (const CellEntry& e : start.row(from, 0, 6))
      p.cells.emplace_back(e.col, e.cell.value.is_number() ? e.cell.value.as_number() : std::nan(""));
    puts.push_back(std::move(p));
  }
  const CellStore snapshot = start;
  expect_same(by_rows(start, puts, true), by_cells(start, puts));
  expect_same(start, snapshot);
}

TEST(RowWriter, NewBandsTakeNewStamps) {
  CellStore s = sample();
  const CellStore snapshot = s;
  std::vector<CellEntry> cells;
  cells.emplace_back(1, Cell(Value::number(5)));
  CellStore::RowWriter w(s);
  w.put(70, 1, 1, cells);
  w.finish();
  ASSERT_EQ(s.bands().size(), snapshot.bands().size());
  for (std::size_t i = 0; i < s.bands().size(); ++i) {
    const bool written = s.bands()[i].index == 1;
    EXPECT_EQ(s.bands()[i].band == snapshot.bands()[i].band, !written);
    EXPECT_EQ(s.bands()[i].stamp == snapshot.bands()[i].stamp, !written);
  }
}

// Cells gathered from other rows (a sort's) borrow their texts from a lender the caller gives:
// every band built takes it as its one lender, the cells it keeps borrow from it too, and the
// texts stay readable once the caller and the store they came from let go.
TEST(RowWriter, GivenLenderKeepsBorrowedCellsAlive) {
  CellStore s = sample();
  auto kept = std::make_shared<const CellStore>(s);
  std::shared_ptr<const void> lender = kept;
  const std::pair<std::uint32_t, std::uint32_t> moves[] = {{3, 1}, {0, 130}, {6, 131}};  // from, to
  CellStore want = s;
  for (const auto& [from, to] : moves) {
    for (std::uint32_t c = 0; c <= 6; ++c) want.remove(to, c);
    for (const CellEntry& e : kept->row(from, 0, 6)) want.set(to, e.col, e.cell);
  }
  {
    CellStore::RowWriter w(s, lender);
    std::vector<CellEntry> cells;
    for (const auto& [from, to] : moves) {
      for (const CellEntry& e : kept->row(from, 0, 6)) {
        CellEntry& x = cells.emplace_back();
        x.col = e.col;
        x.cell.style = e.cell.style;
        x.cell.value = e.cell.value.is_text() ? Value::lent_text(e.cell.value, lender) : e.cell.value;
      }
      w.put(to, 0, 6, cells);
    }
    w.finish();
  }
  const auto owned_by = [](const auto& p, const std::shared_ptr<const void>& owner) {
    return !p.owner_before(owner) && !owner.owner_before(p);
  };
  std::size_t texts = 0;
  for (const auto& slot : s.bands()) {
    if (slot.index != 0 && slot.index != 2) continue;  // the bands written
    EXPECT_EQ(slot.band->lender.get(), lender.get()) << "band " << slot.index;
    for (const BandRow& r : slot.band->rows)
      for (const CellEntry& e : r.cells)
        if (e.cell.value.is_text()) {
          EXPECT_TRUE(owned_by(e.cell.value.text_ptr(), lender)) << CellRef{r.row, e.col}.a1();
          ++texts;
        }
  }
  EXPECT_GT(texts, 10u);
  kept.reset();
  lender.reset();
  expect_same(s, want);
}

}  // namespace
}  // namespace quorvane
