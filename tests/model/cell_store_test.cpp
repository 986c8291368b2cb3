// The copy-on-write cell store: lookups, sharing, walks, shifts and diffs.
#include "model/cell_store.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <random>

namespace quorvane {
namespace {

Cell num(double x) { return Cell(Value::number(x)); }

std::vector<CellRef> positions(const std::vector<std::pair<CellRef, const Cell*>>& cells) {
  std::vector<CellRef> out;
  for (const auto& [at, c] : cells) out.push_back(at);
  return out;
}

// Every invariant a store keeps, checked from outside.
void expect_sound(const CellStore& s) {
  std::uint64_t n = 0;
  std::uint32_t prev_band = 0;
  bool first = true;
  for (const auto& slot : s.bands()) {
    EXPECT_TRUE(first || slot.index > prev_band);
    first = false;
    prev_band = slot.index;
    ASSERT_FALSE(slot.band->rows.empty());
    for (std::size_t i = 0; i < slot.band->rows.size(); ++i) {
      const BandRow& r = slot.band->rows[i];
      EXPECT_EQ(r.row >> 6, slot.index);
      if (i) EXPECT_LT(slot.band->rows[i - 1].row, r.row);
      ASSERT_FALSE(r.cells.empty());
      for (std::size_t k = 0; k < r.cells.size(); ++k) {
        if (k) EXPECT_LT(r.cells[k - 1].col, r.cells[k].col);
        EXPECT_FALSE(r.cells[k].cell.is_blank());
        EXPECT_EQ(s.get(r.row, r.cells[k].col), &r.cells[k].cell);
        ++n;
      }
    }
  }
  EXPECT_EQ(s.len(), n);
}

TEST(CellStore, SetGetRemoveAndBlankCells) {
  CellStore s;
  s.set(5, 5, Cell());  // blank where nothing is stored: nothing happens
  EXPECT_TRUE(s.bands().empty());
  EXPECT_EQ(s.len(), 0u);

  s.set(3, 2, Cell(Value(), 7));  // style only
  ASSERT_TRUE(s.get(3, 2));
  EXPECT_EQ(s.get(3, 2)->style, 7u);
  EXPECT_FALSE(s.has(3, 2));
  EXPECT_EQ(s.iter().size(), 1u);
  EXPECT_EQ(s.used_range(), RangeRef(3, 2, 3, 2));
  EXPECT_EQ(s.len(), 1u);

  s.set(3, 2, num(1));
  EXPECT_TRUE(s.has(3, 2));
  EXPECT_EQ(s.len(), 1u);  // replaced
  s.set(3, 2, Cell());
  EXPECT_EQ(s.get(3, 2), nullptr);
  EXPECT_EQ(s.len(), 0u);
  EXPECT_TRUE(s.bands().empty());  // last cell gone: row and band gone
  EXPECT_EQ(s.used_range(), std::nullopt);

  s.set(100, 1, Cell::with_formula(Formula("1")));
  EXPECT_TRUE(s.has(100, 1));
  EXPECT_FALSE(s.remove(100, 2));
  auto removed = s.remove(100, 1);
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->formula->text(), "1");
  EXPECT_TRUE(s.empty());
  expect_sound(s);
}

TEST(CellStore, RowSlices) {
  CellStore s;
  for (std::uint32_t c : {1u, 3u, 5u, 7u}) s.set(9, c, num(c));
  auto mid = s.row(9, 2, 6);
  ASSERT_EQ(mid.size(), 2u);
  EXPECT_EQ(mid[0].col, 3u);
  EXPECT_EQ(mid[1].col, 5u);
  EXPECT_EQ(s.row(9, 0, 16383).size(), 4u);
  EXPECT_TRUE(s.row(9, 8, 9).empty());
  EXPECT_TRUE(s.row(10, 0, 100).empty());
}

TEST(CellStore, CopyWritesExactlyOneBand) {
  CellStore a;
  a.set(1, 1, num(1));
  a.set(70, 1, num(2));
  a.set(200, 3, num(3));
  CellStore b = a;
  for (std::size_t i = 0; i < a.bands().size(); ++i) EXPECT_EQ(a.bands()[i].band, b.bands()[i].band);
  EXPECT_TRUE(a.diff(b).empty());

  b.set(70, 1, num(20));
  EXPECT_EQ(a.get(70, 1)->value, Value::number(2));
  EXPECT_EQ(b.get(70, 1)->value, Value::number(20));
  EXPECT_EQ(a.bands()[0].band, b.bands()[0].band);
  EXPECT_NE(a.bands()[1].band, b.bands()[1].band);
  EXPECT_EQ(a.bands()[2].band, b.bands()[2].band);
  EXPECT_EQ(a.diff(b), (std::vector<CellRef>{CellRef{70, 1}}));

  // A second write into the now-own band is in place.
  const Band* own = b.band(1);
  b.set(71, 0, num(5));
  EXPECT_EQ(b.band(1), own);

  // Writing back an equal cell copies the band but reports nothing.
  CellStore c = a;
  c.set(200, 3, num(3));
  EXPECT_NE(a.band(3), c.band(3));
  EXPECT_TRUE(a.diff(c).empty());
  expect_sound(a);
  expect_sound(b);
}

TEST(CellStore, ReadsAndMissesNeverCopy) {
  CellStore a;
  a.set(1, 1, num(1));
  CellStore b = a;
  EXPECT_EQ(b.get_mut(1, 2), nullptr);
  EXPECT_FALSE(b.remove(2, 2));
  b.set(1, 5, Cell());
  EXPECT_EQ(a.band(0), b.band(0));
  Cell* m = b.get_mut(1, 1);
  ASSERT_TRUE(m);
  m->value = Value::number(9);
  EXPECT_NE(a.band(0), b.band(0));
  EXPECT_EQ(a.get(1, 1)->value, Value::number(1));
}

TEST(CellStore, UpdateValueCopiesOnlyOnChange) {
  CellStore a;
  Cell f = Cell::with_formula(Formula::unparsed("B1+1"));
  f.value = Value::number(1);
  a.set(3, 2, f);
  a.set(100, 0, num(7));
  CellStore b = a;
  // Missing cells and equal values change nothing and copy nothing.
  EXPECT_FALSE(b.update_value(3, 3, Value::number(5)));
  EXPECT_FALSE(b.update_value(40, 2, Value::number(5)));
  EXPECT_FALSE(b.update_value(3, 2, Value::number(1)));
  EXPECT_EQ(a.band(0), b.band(0));
  // A new value lands in this store's own band; the snapshot keeps the old one.
  EXPECT_TRUE(b.update_value(3, 2, Value::text("x")));
  EXPECT_NE(a.band(0), b.band(0));
  EXPECT_EQ(a.band(1), b.band(1));
  EXPECT_EQ(a.get(3, 2)->value, Value::number(1));
  EXPECT_EQ(b.get(3, 2)->value, Value::text("x"));
  EXPECT_EQ(b.get(3, 2)->formula, a.get(3, 2)->formula);
  const Band* own = b.band(0);
  EXPECT_TRUE(b.update_value(3, 2, Value::number(2)));
  EXPECT_EQ(b.band(0), own);
  EXPECT_EQ(a.diff(b), (std::vector<CellRef>{CellRef{3, 2}}));
  EXPECT_EQ(b.len(), 2u);
  expect_sound(a);
  expect_sound(b);
}

// Batches of new values give what update_value of each in turn gives, whatever their order,
// leave the snapshot as it was, and leave shared every band where no value changes.
TEST(CellStore, UpdateValuesActsAsOneAtATime) {
  auto formula = FormulaHandle::make(Formula::unparsed("A1+1"));
  auto build = [&] {
    CellStore s;
    for (std::uint32_t r = 0; r < 200; r += 1 + r % 3)
      for (std::uint32_t c = 0; c < 6; c += 1 + (r + c) % 2) {
        Cell cell(c == 4 ? Value::text("t" + std::to_string(r)) : Value::number(r * 10.0 + c), c == 5 ? 3 : 0);
        if (c % 2 == 1) cell.formula = formula;
        s.set(r, c, std::move(cell));
      }
    s.set(70, 0, num(0.0));
    // A row whose first cell is far from the first column, with a gap after it.
    s.set(65, 8, num(1.0));
    s.set(65, 12, num(2.0));
    return s;
  };
  const CellStore base = build();
  const CellStore pristine = build();  // shares no band with base
  auto sign_of = [](const Cell* c) { return c->value.is_number() && std::signbit(c->value.as_number()); };
  using U = std::vector<std::tuple<std::uint32_t, std::uint32_t, Value>>;
  struct Case {
    const char* name;
    U updates;
  };
  U whole_band;  // every place of the second band in the first 13 columns, stored or not
  for (std::uint32_t r = 64; r < 128; ++r)
    for (std::uint32_t c = 0; c < 13; ++c) whole_band.emplace_back(r, c, Value::number(-1.0 - r * c));
  U every_band;  // two columns of every row, through each band's end into the next
  for (std::uint32_t r = 0; r < 200; ++r)
    for (std::uint32_t c : {3u, 4u}) every_band.emplace_back(r, c, c == 4 ? Value::text("e" + std::to_string(r)) : Value::number(r));
  const Case cases[] = {
      {"every place of a band", whole_band},
      {"two columns of every band", every_band},
      {"unchanged values and missing cells", {{0, 0, Value::number(0)}, {0, 1, Value::number(1)}, {1, 0, Value::number(9)},
                                              {70, 0, Value::number(-0.0)}, {300, 2, Value::number(1)}}},
      {"one band, ascending", {{0, 0, Value::number(-1)}, {0, 1, Value::text("x")}, {0, 2, Value::number(2)},
                               {3, 4, Value::number(4)}, {4, 4, Value::text("t4")}, {63, 5, Value::boolean(true)}}},
      {"several bands, with a gap", {{6, 1, Value::number(-6)}, {64, 0, Value::number(640)}, {66, 4, Value::number(-66)},
                                     {150, 0, Value::error(CellError::Div0)}, {199, 5, Value::number(1)}}},
      {"out of order and repeated", {{12, 0, Value::number(5)}, {3, 0, Value::number(6)}, {12, 0, Value::number(7)},
                                     {3, 0, Value::number(6)}, {12, 1, Value::number(8)}}},
      // The first band is copied when left, then taken again in place.
      {"a band left and entered again", {{0, 0, Value::number(-5)}, {64, 0, Value::number(-64)}, {1, 0, Value::number(7)},
                                         {130, 0, Value::number(1)}, {0, 1, Value::text("y")}, {0, 0, Value::number(-5)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CellStore batch = base, single = base;
    std::vector<CellStore::ValueUpdate> updates;
    std::size_t want = 0;
    for (const auto& [r, col, v] : c.updates) {
      updates.push_back({r, col, v});
      want += single.update_value(r, col, Value(v));
    }
    EXPECT_EQ(batch.update_values(updates), want);
    EXPECT_TRUE(batch.diff(single).empty());
    for (const auto& [at, cell] : single.iter()) {
      ASSERT_EQ(batch.get(at.row, at.col)->formula, cell->formula);
      // Equal values are left as stored: 0 stays 0 where -0 was given.
      ASSERT_EQ(sign_of(batch.get(at.row, at.col)), sign_of(cell));
    }
    for (const auto& slot : base.bands())
      EXPECT_EQ(batch.band(slot.index) == slot.band.get(), single.band(slot.index) == slot.band.get()) << slot.index;
    EXPECT_TRUE(base.diff(pristine).empty());
    expect_sound(batch);
    // Into bands the store owns, the same values land in place.
    const Band* own = batch.band(0);
    std::size_t want_again = 0;
    for (auto& u : updates) {
      // Texts over the stored texts: each stored pointer is dropped as the new one takes its place.
      u.value = u.col == 4 ? Value::text("n" + std::to_string(u.row)) : Value::number(1e6 + u.row);
      want_again += single.update_value(u.row, u.col, Value(u.value));
    }
    const std::size_t again = batch.update_values(updates);
    EXPECT_GT(again, 0u);
    EXPECT_EQ(again, want_again);
    EXPECT_TRUE(batch.diff(single).empty());
    EXPECT_EQ(batch.band(0), own);
    expect_sound(batch);
  }
}

// A band copied from a shared one borrows its formulas and texts from that band: the copy reads
// them after the store it came from is gone, copies of copies keep only the first band alive
// (never a chain of every generation), and a chain built through cells carried from store to
// store is dropped without deepening the stack.
TEST(CellStore, CopiedBandsBorrowFormulasWithoutChains) {
  auto formula_store = [] {
    CellStore s;
    for (std::uint32_t r = 0; r < 64; ++r) {
      Cell c = Cell::with_formula(Formula::unparsed("A" + std::to_string(r + 1) + "+1"));
      c.value = Value::number(r);
      s.set(r, 1, std::move(c));
      s.set(r, 0, num(r));
      s.set(r, 2, Cell(Value::text("t" + std::to_string(r))));
    }
    return s;
  };
  struct Case {
    const char* name;
    bool batch;  // through update_values, else update_value
    int generations;
  };
  const Case cases[] = {{"one value at a time, one copy", false, 1},
                        {"batches, one copy", true, 1},
                        {"one value at a time, many generations", false, 50},
                        {"batches, many generations", true, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto first = std::make_unique<CellStore>(formula_store());
    const std::weak_ptr<const Band> first_band = first->bands()[0].band;
    const FormulaPtr f7 = first->get(7, 1)->formula.ptr();
    std::unique_ptr<CellStore> live = std::make_unique<CellStore>(*first);
    std::vector<std::weak_ptr<const Band>> between;
    for (int g = 1; g <= c.generations; ++g) {
      CellStore next = *live;  // shares the band, so the write copies it
      if (c.batch) {
        std::vector<CellStore::ValueUpdate> updates;
        for (std::uint32_t r = 0; r < 64; ++r) updates.push_back({r, 1, Value::number(g * 100.0 + r)});
        EXPECT_EQ(next.update_values(updates), 64u);
      } else {
        for (std::uint32_t r = 0; r < 64; ++r) EXPECT_TRUE(next.update_value(r, 1, Value::number(g * 100.0 + r)));
      }
      between.push_back(live->bands()[0].band);
      *live = std::move(next);
      if (g == 1) first.reset();  // the source store goes; its band lives on as the lender
    }
    ASSERT_EQ(live->get(7, 1)->formula.ptr(), f7);
    EXPECT_EQ(live->get(7, 1)->formula->text(), "A8+1");
    EXPECT_EQ(live->get(7, 1)->value, Value::number(c.generations * 100.0 + 7));
    EXPECT_EQ(live->get(7, 0)->value, Value::number(7));
    EXPECT_EQ(live->get(7, 2)->value, Value::text("t7"));
    EXPECT_FALSE(first_band.expired());
    // Every copy between the first and the live one is gone.
    for (std::size_t i = 1; i < between.size(); ++i) EXPECT_TRUE(between[i].expired()) << i;
    expect_sound(*live);
    live.reset();
    EXPECT_TRUE(first_band.expired());
  }
  // A formula cell carried into a store of its own, whose band is then copied by a write, over
  // and over: each band keeps the one before alive, a chain far deeper than the stack allows
  // to drop recursively.
  auto held = std::make_unique<CellStore>(formula_store());
  for (int i = 0; i < 200000; ++i) {
    CellStore fresh;
    fresh.set(0, 0, *held->get(0, 1));
    CellStore shared = fresh;
    EXPECT_TRUE(fresh.update_value(0, 0, Value::number(i + 1)));
    *held = CellStore();
    held->set(0, 1, *fresh.get(0, 0));
  }
  EXPECT_EQ(held->get(0, 1)->formula->text(), "A1+1");
  held.reset();
}

// A copied band holds cells of two kinds: texts borrowed from the band it was copied from
// (formulas count in their blocks), and ones written into it since, which keep counts of their own. Whichever order the
// stores go in, each of them must stay readable while a store still shows it and be freed once
// none does.
TEST(CellStore, DroppedCopiesFreeWhatWasWrittenIntoThem) {
  struct Case {
    const char* name;
    std::array<int, 3> order;  // which store goes first, second, third: 0 source, 1 copy, 2 copy of it
  };
  const Case cases[] = {{"source, copy, copy of the copy", {0, 1, 2}},
                        {"copy of the copy, copy, source", {2, 1, 0}},
                        {"copy, source, copy of the copy", {1, 0, 2}},
                        {"copy, copy of the copy, source", {1, 2, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<std::unique_ptr<CellStore>, 3> stores;
    stores[0] = std::make_unique<CellStore>();
    for (std::uint32_t r = 0; r < 64; ++r) {
      stores[0]->set(r, 0, num(r));
      stores[0]->set(r, 1, Cell::with_formula(Formula::unparsed("A" + std::to_string(r + 1) + "*2")));
      stores[0]->set(r, 2, Cell(Value::text("t" + std::to_string(r))));
    }
    const FormulaHandle borrowed = stores[0]->get(9, 1)->formula;  // held here too: alone once let go
    stores[1] = std::make_unique<CellStore>(*stores[0]);
    ASSERT_TRUE(stores[1]->update_value(0, 1, Value::number(-1)));  // the band is copied
    auto formula = FormulaHandle::make(Formula::unparsed("B1*3"));
    auto text = std::make_shared<const std::string>("written later");
    const FormulaHandle own_formula = formula;
    const std::weak_ptr<const std::string> own_text = text;
    stores[1]->set(3, 1, Cell::with_formula(std::move(formula)));
    ASSERT_TRUE(stores[1]->update_value(4, 2, Value::text(std::move(text))));
    stores[2] = std::make_unique<CellStore>(*stores[1]);
    ASSERT_TRUE(stores[2]->update_value(1, 1, Value::number(-2)));  // a copy of the copy
    ASSERT_NE(stores[2]->band(0), stores[1]->band(0));

    for (int step = 0; step < 3; ++step) {
      stores[c.order[step]].reset();
      const bool source_left = stores[0] != nullptr, copies_left = stores[1] || stores[2];
      EXPECT_EQ(borrowed.use_count() == 1, !source_left && !copies_left) << step;
      EXPECT_EQ(own_formula.use_count() == 1, !copies_left) << step;
      EXPECT_EQ(own_text.expired(), !copies_left) << step;
      for (const auto& s : stores) {
        if (!s) continue;
        expect_sound(*s);
        EXPECT_EQ(s->get(9, 1)->formula->text(), "A10*2");
        EXPECT_EQ(s->get(9, 2)->value, Value::text("t9"));
        if (s != stores[0]) {
          EXPECT_EQ(s->get(3, 1)->formula->text(), "B1*3");
          EXPECT_EQ(s->get(4, 2)->value, Value::text("written later"));
        }
      }
    }
  }
}

TEST(CellStore, DiffOrder) {
  CellStore a, b;
  a.set(2, 5, num(1));
  a.set(3, 0, num(1));
  b.set(1, 0, num(1));  // only in b, earlier in the band than a's cells
  b.set(2, 5, num(2));
  a.set(500, 0, num(1));
  b.set(130, 4, num(1));
  EXPECT_EQ(a.diff(b), (std::vector<CellRef>{{2, 5}, {3, 0}, {1, 0}, {130, 4}, {500, 0}}));
  EXPECT_EQ(b.diff(a), (std::vector<CellRef>{{1, 0}, {2, 5}, {3, 0}, {130, 4}, {500, 0}}));
}

TEST(CellStore, IterRangeCrossesBandsInRowMajorOrder) {
  CellStore s;
  for (std::uint32_t r = 55; r <= 75; ++r)
    for (std::uint32_t c = 0; c < 6; ++c) s.set(r, c, num(r * 100 + c));
  auto got = positions(s.iter_range(RangeRef(60, 2, 70, 3)));
  std::vector<CellRef> want;
  for (std::uint32_t r = 60; r <= 70; ++r)
    for (std::uint32_t c = 2; c <= 3; ++c) want.push_back({r, c});
  EXPECT_EQ(got, want);
  auto all = positions(s.iter());
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
  EXPECT_EQ(all.size(), s.len());

  int visited = 0;
  s.for_each([&](CellRef, const Cell&) { return ++visited < 3; });
  EXPECT_EQ(visited, 3);
}

TEST(CellStore, TakeRange) {
  CellStore s;
  s.set(0, 0, num(1));
  s.set(1, 1, num(2));
  s.set(1, 0, num(3));
  s.set(5, 5, num(4));
  auto taken = s.take_range(RangeRef(0, 0, 1, 1));
  ASSERT_EQ(taken.size(), 3u);
  EXPECT_EQ(taken[0].first, (CellRef{0, 0}));
  EXPECT_EQ(taken[1].first, (CellRef{1, 0}));
  EXPECT_EQ(taken[2].first, (CellRef{1, 1}));
  EXPECT_EQ(taken[1].second.value, Value::number(3));
  EXPECT_TRUE(s.take_range(RangeRef(0, 0, 1, 1)).empty());
  EXPECT_EQ(s.len(), 1u);
  expect_sound(s);

  // A band holding nothing inside the range is not copied.
  CellStore copy = s;
  EXPECT_TRUE(copy.take_range(RangeRef(5, 6, 5, 9)).empty());
  EXPECT_EQ(copy.band(0), s.band(0));

  // A wide row leaves in one piece; the cells around it stay.
  CellStore wide;
  for (std::uint32_t c = 0; c < 5000; ++c) wide.set(7, c, num(c));
  auto mid = wide.take_range(RangeRef(7, 100, 7, 4899));
  ASSERT_EQ(mid.size(), 4800u);
  EXPECT_EQ(mid.front().first, (CellRef{7, 100}));
  EXPECT_EQ(mid.back().second.value, Value::number(4899));
  EXPECT_EQ(wide.len(), 200u);
  EXPECT_EQ(wide.row(7, 0, CellRef::max_col).size(), 200u);
  expect_sound(wide);
}

// Removing a range without handing its cells back leaves what taking it leaves, on a store holding
// its bands alone or sharing them with a snapshot (which keeps every cell); a row left with one
// cell holds it in place, and texts kept from a shared band read the same once the snapshot goes.
TEST(CellStore, RemoveRangeLeavesWhatTakeRangeLeaves) {
  const RangeRef ranges[] = {RangeRef::cols(0, 0),        RangeRef::cols(1, 2),       RangeRef::rows(60, 139),
                             RangeRef(10, 1, 200, 3),     RangeRef(64, 0, 127, CellRef::max_col),
                             RangeRef(5, 2, 5, 2),        RangeRef(400, 0, 500, 10),  RangeRef::cols(0, 3)};
  for (const RangeRef& range : ranges) {
    for (const bool shared : {false, true}) {
      SCOPED_TRACE(range.a1() + (shared ? " shared" : " alone"));
      const auto make = [] {
        auto store = std::make_unique<CellStore>();
        for (std::uint32_t r = 0; r < 300; ++r) {
          store->set(r, 0, num(r));
          store->set(r, 1, Cell(Value::text("b" + std::to_string(r))));
          if (r % 4 == 0) store->set(r, 3, num(-double(r)));
        }
        return store;
      };
      std::unique_ptr<CellStore> before = make();
      CellStore s;
      if (shared) {
        s = *before;
      } else {
        s = std::move(*before);
        before.reset();
      }
      CellStore taken = *make();
      (void)taken.take_range(range);
      const std::size_t gone = s.len() - taken.len();
      EXPECT_EQ(s.remove_range(range), gone);
      ASSERT_EQ(s.len(), taken.len());
      EXPECT_EQ(s.used_range(), taken.used_range());
      if (before) {
        EXPECT_EQ(before->len(), 675u);
        EXPECT_EQ(before->get(100, 1)->value, Value::text("b100"));
        before.reset();
      }
      const auto want = taken.iter();
      ASSERT_EQ(positions(s.iter()), positions(want));
      for (const auto& [at, c] : want) ASSERT_EQ(s.get(at.row, at.col)->value, c->value) << at.a1();
      for (const auto& slot : s.bands())
        for (const BandRow& r : slot.band->rows)
          if (r.cells.size() == 1) EXPECT_TRUE(r.cells.in_place()) << r.row;
      expect_sound(s);
    }
  }
}

TEST(CellStore, UsedRange) {
  CellStore s;
  s.set(4, 0, num(1));  // A5
  s.set(1, 2, num(2));  // C2
  EXPECT_EQ(s.used_range(), RangeRef::parse("A2:C5"));
  s.set(700, 9, Cell(Value(), 1));
  EXPECT_EQ(s.used_range(), RangeRef(1, 0, 700, 9));
}

// The used range is remembered between calls: every way of adding or removing cells keeps it
// equal to the span of the cells, in the store, its copies and a store moved from.
TEST(CellStore, UsedRangeFollowsEveryChange) {
  auto scanned = [](const CellStore& s) -> std::optional<RangeRef> {
    std::optional<RangeRef> out;
    s.for_each([&](CellRef at, const Cell&) { out = out ? out->union_(RangeRef(at, at)) : RangeRef(at, at); });
    return out;
  };
  CellStore s;
  CellStore copy;
  const std::function<void(CellStore&)> steps[] = {
      [](CellStore& x) { x.set(10, 5, num(1)); },
      [](CellStore& x) { x.set(3, 2, num(1)); },
      [](CellStore& x) { x.set(3, 2, num(2)); },  // replaces, the span stays
      [](CellStore& x) {
        std::vector<CellEntry> row{{1, num(1)}, {40, num(2)}};
        x.set_row(200, row);
      },
      [](CellStore& x) { (void)x.remove(200, 40); },  // the last column goes
      [](CellStore& x) { (void)x.remove(3, 2); },     // and the first
      [](CellStore& x) { x.set(10, 5, Cell()); },     // a blank removes
      [](CellStore& x) { x.set(70, 30, num(1)); },
      [](CellStore& x) { (void)x.take_range(RangeRef(0, 25, 100, 35)); },
      [](CellStore& x) { x.shift_cols(0, 3); },
      [](CellStore& x) { x.shift_rows(0, -150); },
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    (void)s.used_range();  // remembered before the change
    steps[i](s);
    EXPECT_EQ(s.used_range(), scanned(s));
    steps[i](copy);
    EXPECT_EQ(copy.used_range(), s.used_range());
    copy = s;
    EXPECT_EQ(copy.used_range(), scanned(s));
  }
  CellStore moved = std::move(copy);
  EXPECT_EQ(moved.used_range(), scanned(s));
  copy.set(5, 1, num(1));  // a store moved from starts again
  EXPECT_EQ(copy.used_range(), scanned(copy));
}

TEST(CellStore, ShiftRowsDropsCellsPushedOffTheGrid) {
  CellStore s;
  s.set(0, 0, num(0));
  s.set(CellRef::max_row, 0, num(1));
  s.set(CellRef::max_row - 1, 3, num(2));
  s.set(CellRef::max_row - 2, 3, num(3));
  s.shift_rows(1, 2);
  EXPECT_EQ(s.len(), 2u);
  EXPECT_EQ(s.get(0, 0)->value, Value::number(0));
  EXPECT_EQ(s.get(CellRef::max_row, 3)->value, Value::number(3));
  s.shift_rows(CellRef::max_row + 1, -5);  // past the last row: nothing moves
  EXPECT_EQ(s.len(), 2u);
  expect_sound(s);
}

TEST(CellStore, ShiftColsMovesAndReplaces) {
  CellStore s;
  for (std::uint32_t c = 0; c <= 6; ++c) s.set(3, c, num(c));
  s.shift_cols(2, -5);  // columns 2..4 fall off, 5 lands on 0, 6 on 1
  EXPECT_EQ(s.len(), 2u);
  EXPECT_EQ(s.get(3, 0)->value, Value::number(5));
  EXPECT_EQ(s.get(3, 1)->value, Value::number(6));
  expect_sound(s);

  CellStore t;
  t.set(0, CellRef::max_col, num(1));
  t.shift_cols(0, 1);
  EXPECT_TRUE(t.empty());
}

TEST(CellStore, PartialShifts) {
  CellStore s;
  for (std::uint32_t r = 0; r < 4; ++r)
    for (std::uint32_t c = 0; c < 4; ++c) s.set(r, c, num(r * 10 + c));
  CellStore before = s;
  s.shift_cols_in_rows(2, 1, 1, 2);  // rows 1..2, from column 1, two to the right
  EXPECT_EQ(s.get(1, 0)->value, Value::number(10));
  EXPECT_EQ(s.get(1, 1), nullptr);
  EXPECT_EQ(s.get(1, 3)->value, Value::number(11));
  EXPECT_EQ(s.get(2, 5)->value, Value::number(23));
  EXPECT_EQ(s.get(0, 1)->value, Value::number(1));  // rows outside untouched
  EXPECT_EQ(s.get(3, 1)->value, Value::number(31));

  CellStore t = before;
  t.shift_rows_in_cols(3, 2, 2, -1);  // columns 2..3, from row 2, one up
  EXPECT_EQ(t.get(1, 2)->value, Value::number(22));
  EXPECT_EQ(t.get(2, 3)->value, Value::number(33));
  EXPECT_EQ(t.get(3, 2), nullptr);
  EXPECT_EQ(t.get(3, 1)->value, Value::number(31));

  CellStore u = before;
  u.shift_cols_in_rows(0, 3, CellRef::max_col + 1, -3);
  u.shift_rows_in_cols(0, 3, CellRef::max_row + 1, -3);
  EXPECT_TRUE(u.diff(before).empty());
  expect_sound(s);
  expect_sound(t);
}

TEST(CellStore, ShiftLeavesSharedSnapshotIntact) {
  CellStore a;
  for (std::uint32_t r = 0; r < 200; r += 10) a.set(r, 1, num(r));
  CellStore b = a;
  b.shift_rows(100, 1);
  EXPECT_EQ(a.get(100, 1)->value, Value::number(100));
  EXPECT_EQ(b.get(101, 1)->value, Value::number(100));
  EXPECT_EQ(a.band(0), b.band(0));  // rows above the shift stay shared
  expect_sound(a);
  expect_sound(b);
}

// Random edits checked against a plain ordered map, with a snapshot taken along the way.
TEST(CellStore, AgreesWithAPlainMapUnderRandomEdits) {
  std::mt19937 rng(12345);
  std::uniform_int_distribution<std::uint32_t> row(0, 300), col(0, 40), op(0, 9);
  CellStore s;
  std::map<CellRef, double> model;
  CellStore snapshot;
  std::map<CellRef, double> snapshot_model;
  for (int step = 0; step < 20000; ++step) {
    if (step == 12000) {
      snapshot = s;
      snapshot_model = model;
    }
    const std::uint32_t r = row(rng), c = col(rng), o = op(rng);
    if (o < 6) {
      s.set(r, c, num(step));
      model[CellRef{r, c}] = step;
    } else if (o < 8) {
      auto got = s.remove(r, c);
      EXPECT_EQ(bool(got), model.erase(CellRef{r, c}) == 1);
    } else {
      ASSERT_EQ(s.get(r, c) != nullptr, model.count(CellRef{r, c}) == 1);
    }
  }
  std::vector<CellRef> want;
  for (const auto& [at, x] : model) want.push_back(at);
  EXPECT_EQ(positions(s.iter()), want);
  for (const auto& [at, x] : model) ASSERT_EQ(s.get(at.row, at.col)->value, Value::number(x));
  expect_sound(s);
  expect_sound(snapshot);
  for (const auto& [at, x] : snapshot_model) ASSERT_EQ(snapshot.get(at.row, at.col)->value, Value::number(x));
  EXPECT_EQ(snapshot.len(), snapshot_model.size());

  // The diff names exactly the positions where the two maps disagree.
  std::vector<CellRef> changed;
  for (const auto& [at, x] : model)
    if (!snapshot_model.count(at) || snapshot_model.at(at) != x) changed.push_back(at);
  for (const auto& [at, x] : snapshot_model)
    if (!model.count(at)) changed.push_back(at);
  auto d = s.diff(snapshot);
  std::sort(d.begin(), d.end());
  std::sort(changed.begin(), changed.end());
  EXPECT_EQ(d, changed);
}


// Whole-row shifts, up and down by amounts that split bands, on a store shared with a snapshot,
// against a plain map; moving up onto rows still held overwrites them.
TEST(CellStore, WholeRowShiftsAgreeWithAPlainMap) {
  struct Case {
    std::uint32_t at;
    std::int64_t offset;
  };
  const Case cases[] = {{0, 1}, {1, 1}, {63, 1}, {64, 64}, {100, 37}, {150, -37}, {64, -64}, {130, -200},
                        {5, CellRef::max_row - 200}, {200, 1'000'000}, {70, -10}};
  std::mt19937 rng(7);
  std::uniform_int_distribution<std::uint32_t> row(0, 400), col(0, 20);
  CellStore base;
  std::map<CellRef, double> base_model;
  for (int i = 0; i < 3000; ++i) {
    const CellRef at{row(rng), col(rng)};
    base.set(at.row, at.col, num(i));
    base_model[at] = i;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.at) + " by " + std::to_string(c.offset));
    CellStore s = base;
    s.shift_rows(c.at, c.offset);
    std::map<CellRef, double> want;
    for (const auto& [at, x] : base_model)
      if (at.row < c.at) want[at] = x;
    for (const auto& [at, x] : base_model) {
      if (at.row < c.at) continue;
      const std::int64_t to = std::int64_t{at.row} + c.offset;
      if (to >= 0 && to <= CellRef::max_row) want[CellRef{static_cast<std::uint32_t>(to), at.col}] = x;
    }
    ASSERT_EQ(s.len(), want.size());
    for (const auto& [at, x] : want) ASSERT_EQ(s.get(at.row, at.col)->value, Value::number(x)) << at.a1();
    expect_sound(s);
    for (const auto& [at, x] : base_model) ASSERT_EQ(base.get(at.row, at.col)->value, Value::number(x));
  }
  expect_sound(base);
}

// Rows deleted, then the rows below moved up over the gap, as a deletion of lines does: rows
// landing in the band of rows that stay above the gap join that band, whether the store holds its
// bands alone or shares them with a snapshot.
TEST(CellStore, RowsMovingUpOverADeletionJoinTheBandAbove) {
  struct Case {
    std::uint32_t first, count;  // rows deleted
  };
  const Case cases[] = {{59, 80}, {10, 54}, {64, 64}, {63, 2}, {0, 130}, {100, 1}, {60, 4}, {1, 200}};
  std::map<CellRef, double> base_model;
  for (std::uint32_t r = 0; r < 300; ++r) {
    base_model[CellRef{r, 0}] = r;
    if (r % 2) base_model[CellRef{r, 3}] = -double(r);
  }
  for (const Case& c : cases) {
    for (const bool shared : {false, true}) {
      SCOPED_TRACE(std::to_string(c.first) + " +" + std::to_string(c.count) + (shared ? " shared" : " alone"));
      CellStore s;
      for (const auto& [at, x] : base_model) s.set(at.row, at.col, num(x));
      std::optional<CellStore> snapshot;
      if (shared) snapshot.emplace(s);
      (void)s.take_range(RangeRef(c.first, 0, c.first + c.count - 1, CellRef::max_col));
      s.shift_rows(c.first + c.count, -std::int64_t{c.count});
      std::map<CellRef, double> want;
      for (const auto& [at, x] : base_model) {
        if (at.row < c.first) want[at] = x;
        if (at.row >= c.first + c.count) want[CellRef{at.row - c.count, at.col}] = x;
      }
      ASSERT_EQ(s.len(), want.size());
      for (const auto& [at, x] : want) ASSERT_EQ(s.get(at.row, at.col)->value, Value::number(x)) << at.a1();
      EXPECT_EQ(positions(s.iter()).size(), want.size());
      expect_sound(s);
      if (snapshot) {
        for (const auto& [at, x] : base_model) ASSERT_EQ(snapshot->get(at.row, at.col)->value, Value::number(x));
        expect_sound(*snapshot);
      }
    }
  }
}

// Whole-column shifts against a plain map, on a store shared with a snapshot: columns move in
// place within each row, cells moving left land on cells still held and replace them, and cells
// pushed past either edge of the grid are dropped. Rows with no cell from the shift on, and bands
// holding none, are left alone.
TEST(CellStore, WholeColumnShiftsAgreeWithAPlainMap) {
  struct Case {
    std::uint32_t at;
    std::int64_t offset;
  };
  const Case cases[] = {{0, 1},  {3, 2},   {20, 5},  {5, -2}, {2, -5}, {10, -10},
                        {4, CellRef::max_col - 22}, {CellRef::max_col + 1, -3}, {0, -1}};
  std::mt19937 rng(11);
  std::uniform_int_distribution<std::uint32_t> row(0, 300), col(0, 24);
  CellStore base;
  std::map<CellRef, double> base_model;
  for (int i = 0; i < 2000; ++i) {
    const CellRef at{row(rng), col(rng)};
    base.set(at.row, at.col, num(i));
    base_model[at] = i;
  }
  base.set(500, 2, num(-1));  // a band wholly left of most shifts
  base_model[CellRef{500, 2}] = -1;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.at) + " by " + std::to_string(c.offset));
    CellStore s = base;
    s.shift_cols(c.at, c.offset);
    std::map<CellRef, double> want;
    for (const auto& [at, x] : base_model)
      if (at.col < c.at) want[at] = x;
    for (const auto& [at, x] : base_model) {
      if (at.col < c.at) continue;
      const std::int64_t to = std::int64_t{at.col} + c.offset;
      if (to >= 0 && to <= CellRef::max_col) want[CellRef{at.row, static_cast<std::uint32_t>(to)}] = x;
    }
    ASSERT_EQ(s.len(), want.size());
    for (const auto& [at, x] : want) ASSERT_EQ(s.get(at.row, at.col)->value, Value::number(x)) << at.a1();
    expect_sound(s);
    if (c.at > 2) EXPECT_EQ(s.band(500 >> 6), base.band(500 >> 6));
    // The known span of columns follows the move.
    std::uint32_t first_col = CellRef::max_col, last_col = 0;
    for (const auto& [at, x] : want) first_col = std::min(first_col, at.col), last_col = std::max(last_col, at.col);
    ASSERT_TRUE(s.used_range());
    EXPECT_EQ(s.used_range()->start.col, first_col);
    EXPECT_EQ(s.used_range()->end.col, last_col);
    for (const auto& [at, x] : base_model) ASSERT_EQ(base.get(at.row, at.col)->value, Value::number(x));
  }
  expect_sound(base);
}

// Shifts of a strip of columns down or up (a block of cells inserted or deleted), and of a strip
// of rows right or left, against a plain map on a store shared with a snapshot: cells outside
// the strip stay, cells moving up land on cells still held and replace them (the others stay), and
// cells pushed off the grid are dropped.
TEST(CellStore, StripShiftsAgreeWithAPlainMap) {
  struct Case {
    bool down;  // a strip of columns moving along rows; else a strip of rows moving along columns
    std::uint32_t first, last, at;
    std::int64_t offset;
  };
  const Case cases[] = {{true, 2, 4, 0, 1},    {true, 4, 2, 70, 3},     {true, 0, 0, 10, -4},
                        {true, 3, 9, 130, -70}, {true, 1, 2, 5, CellRef::max_row - 100},
                        {false, 10, 80, 3, 2}, {false, 200, 100, 6, -4}, {false, 0, 300, 0, CellRef::max_col - 10}};
  std::mt19937 rng(5);
  std::uniform_int_distribution<std::uint32_t> row(0, 300), col(0, 20);
  CellStore base;
  std::map<CellRef, double> base_model;
  for (int i = 0; i < 2500; ++i) {
    const CellRef at{row(rng), col(rng)};
    base.set(at.row, at.col, num(i));
    base_model[at] = i;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last) + " from " + std::to_string(c.at) + " by " +
                 std::to_string(c.offset));
    const std::uint32_t lo = std::min(c.first, c.last), hi = std::max(c.first, c.last);
    auto across = [&](CellRef at) { return c.down ? at.col : at.row; };
    auto along = [&](CellRef at) { return c.down ? at.row : at.col; };
    auto moves = [&](CellRef at) { return across(at) >= lo && across(at) <= hi && along(at) >= c.at; };
    CellStore s = base;
    if (c.down) {
      s.shift_rows_in_cols(c.first, c.last, c.at, c.offset);
    } else {
      s.shift_cols_in_rows(c.first, c.last, c.at, c.offset);
    }
    std::map<CellRef, double> want;
    for (const auto& [at, x] : base_model)
      if (!moves(at)) want[at] = x;
    for (const auto& [at, x] : base_model) {
      if (!moves(at)) continue;
      const std::int64_t to = std::int64_t{along(at)} + c.offset;
      if (to < 0 || to > (c.down ? CellRef::max_row : CellRef::max_col)) continue;
      const auto t = static_cast<std::uint32_t>(to);
      want[c.down ? CellRef{t, at.col} : CellRef{at.row, t}] = x;
    }
    ASSERT_EQ(s.len(), want.size());
    for (const auto& [at, x] : want) ASSERT_EQ(s.get(at.row, at.col)->value, Value::number(x)) << at.a1();
    expect_sound(s);
    for (const auto& [at, x] : base_model) ASSERT_EQ(base.get(at.row, at.col)->value, Value::number(x));
  }
  expect_sound(base);
}

// A store shifted over band boundaries, then written through each writer, and the store it was
// copied from written too: each reads its own writes only, at the places the shift gave, and a
// copy of the shifted store taken before the writes keeps the shifted cells as they were.
TEST(CellStore, WritesAfterAShiftStayWithTheirOwnStore) {
  struct Case {
    std::uint32_t at;
    std::int64_t offset;
  };
  const Case cases[] = {{0, 1}, {1, -1}, {63, 1}, {64, -1}, {65, 63}, {100, 64}, {130, -65}, {10, 200}};
  CellStore base;
  std::map<CellRef, Value> base_model;
  for (std::uint32_t r = 0; r < 300; ++r) {
    base.set(r, 0, num(r));
    base_model[CellRef{r, 0}] = Value::number(r);
    if (r % 3 != 0) continue;
    base.set(r, 2, Cell(Value::text("t" + std::to_string(r))));
    base_model[CellRef{r, 2}] = Value::text("t" + std::to_string(r));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.at) + " by " + std::to_string(c.offset));
    CellStore before = base;
    CellStore after = before;
    after.shift_rows(c.at, c.offset);
    const CellStore kept = after;
    // Cells from `at` on move; those landing on cells still held replace them.
    std::map<CellRef, Value> shifted;
    for (const auto& [at, v] : base_model)
      if (at.row < c.at) shifted[at] = v;
    for (const auto& [at, v] : base_model)
      if (at.row >= c.at) shifted[CellRef{static_cast<std::uint32_t>(std::int64_t{at.row} + c.offset), at.col}] = v;
    std::map<CellRef, Value> want = shifted;

    // Every writer, over rows on both sides of band edges of the shifted store.
    const auto first_moved = static_cast<std::uint32_t>(std::int64_t{c.at} + c.offset);
    after.set(first_moved, 5, num(-1));
    want[CellRef{first_moved, 5}] = Value::number(-1);
    ASSERT_TRUE(after.update_value(first_moved, 0, Value::number(-2)));
    want[CellRef{first_moved, 0}] = Value::number(-2);
    {
      CellStore::ValueWriter w(after);
      for (std::uint32_t r = 60; r < 140; ++r)
        if (shifted.count(CellRef{r, 0})) w.put(r, 0, Value::number(1000 + r));
      w.finish();
    }
    for (std::uint32_t r = 60; r < 140; ++r)
      if (shifted.count(CellRef{r, 0})) want[CellRef{r, 0}] = Value::number(1000 + r);
    std::vector<CellEntry> row_cells;
    row_cells.push_back(CellEntry{7, num(-3)});
    row_cells.push_back(CellEntry{8, num(-4)});
    after.set_row(64, row_cells);
    want[CellRef{64, 7}] = Value::number(-3);
    want[CellRef{64, 8}] = Value::number(-4);
    before.set(64, 9, num(-5));
    ASSERT_TRUE(before.update_value(65, 0, Value::number(-6)));

    ASSERT_EQ(after.len(), want.size());
    for (const auto& [at, v] : want) ASSERT_EQ(after.get(at.row, at.col)->value, v) << at.a1();
    ASSERT_EQ(kept.len(), shifted.size());
    for (const auto& [at, v] : shifted) ASSERT_EQ(kept.get(at.row, at.col)->value, v) << at.a1();
    EXPECT_EQ(before.get(64, 9)->value, Value::number(-5));
    EXPECT_EQ(before.get(65, 0)->value, Value::number(-6));
    EXPECT_EQ(before.len(), base.len() + 1);
    for (const auto& [at, v] : base_model) ASSERT_EQ(base.get(at.row, at.col)->value, v) << at.a1();
    expect_sound(after);
    expect_sound(kept);
    expect_sound(before);
  }
  expect_sound(base);
}

// Rows shifted out of bands shared with a snapshot borrow their texts: they read the same once
// the snapshot is gone, and the snapshot reads its own while the shifted store lives.
TEST(CellStore, ShiftedRowsKeepTheirTextsAfterTheSnapshotGoes) {
  auto before = std::make_unique<CellStore>();
  for (std::uint32_t r = 0; r < 150; ++r) before->set(r, r % 3, Cell(Value::text("row " + std::to_string(r))));
  CellStore after = *before;
  after.shift_rows(10, 3);
  EXPECT_EQ(before->get(10, 1)->value, Value::text("row 10"));
  before.reset();
  for (std::uint32_t r = 0; r < 150; ++r) {
    const std::uint32_t to = r < 10 ? r : r + 3;
    ASSERT_EQ(after.get(to, r % 3)->value, Value::text("row " + std::to_string(r)));
  }
  expect_sound(after);
}

}  // namespace
}  // namespace quorvane
