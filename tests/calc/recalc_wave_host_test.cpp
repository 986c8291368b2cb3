// Tests for the wave host: on-demand computation, circles, spill checks and the host's reads.
#include "calc/wave_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "calc/calc_state.h"
#include "formula/parser.h"

namespace quorvane::calc {
namespace {

CellRef at(const char* a1) { return *CellRef::parse(a1); }
CellKey key(const char* a1) { return CellKey{0, at(a1)}; }

class WaveHostTest : public testing::Test {
 protected:
  void formula(const char* a1, const char* text) {
    wb.sheet_mut(0)->set_cell(at(a1).row, at(a1).col, Cell::with_formula(Formula(text)));
  }
  void value(const char* a1, Value v) { wb.sheet_mut(0)->set_value(at(a1).row, at(a1).col, std::move(v)); }
  // The wave computes exactly these cells.
  WaveHost& host(std::vector<const char*> cells) {
    wave_host.reset();
    due.clear();
    for (const char* c : cells) due.push_back(key(c));
    wave_host.emplace(wb, WaveCells(due), rng, 45'000.0);
    return *wave_host;
  }

  Workbook wb;
  std::vector<CellKey> due;
  std::uint64_t rng = 0x9E3779B97F4A7C15ull;
  std::optional<WaveHost> wave_host;
};

TEST_F(WaveHostTest, EmptyReadsAsZeroAndRangesSpillWithZeros) {
  formula("B1", "=A1");
  formula("C1", "=A1:A2");
  value("A1", Value::number(5));
  wb.sheet_mut(0)->remove_cell(0, 0);
  WaveHost& h = host({"B1", "C1"});
  EXPECT_EQ(h.compute(key("B1")), Value::number(0));
  value("A1", Value::number(5));
  WaveHost& h2 = host({"C1"});
  EXPECT_EQ(h2.compute(key("C1")), Value::number(5));
  ASSERT_TRUE(h2.spills.contains(key("C1")));
  EXPECT_EQ(h2.spills.at(key("C1"))->data()[1], Value::number(0));
}

TEST(WaveHostNormalize, GroupbyAtTheTopKeepsEmptyCells) {
  const Value arr = Value::array(*Array::create(1, 2, {Value(), Value::number(1)}));
  const Expr top = Expr::func("GROUPBY", {});
  EXPECT_EQ(normalize_result(arr, top), arr);
  const Expr inner = Expr::paren(Expr::func("GROUPBY", {}));
  EXPECT_EQ(normalize_result(arr, inner), Value::array(*Array::create(1, 2, {Value::number(0), Value::number(1)})));
  EXPECT_EQ(normalize_result(Value(), top), Value::number(0));
}

TEST_F(WaveHostTest, SpillBlockers) {
  struct Case {
    const char* name;
    std::function<void(Workbook&)> setup;
    const char* anchor;
    bool blocked;
  };
  const Case cases[] = {
      {"number in the area", [](Workbook& w) { w.sheet_mut(0)->set_value(1, 1, Value::number(1)); }, "A1", true},
      {"style in the area", [](Workbook& w) { w.sheet_mut(0)->set_style(1, 1, 1); }, "A1", false},
      {"merge touching only the anchor", [](Workbook& w) { w.sheet_mut(0)->merges.push_back(*RangeRef::parse("A1:A1")); },
       "A1", true},
      {"anchor inside a table",
       [](Workbook& w) {
         Table t;
         t.range = *RangeRef::parse("A1:A1");
         w.sheet_mut(0)->tables.push_back(t);
       },
       "A1", true},
      {"off the last row", nullptr, "A1048576", true},
      {"off the last column", nullptr, "XFD1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wb = Workbook();
    if (c.setup) c.setup(wb);
    formula(c.anchor, "=SEQUENCE(2,2)");
    WaveHost& h = host({c.anchor});
    const Value v = h.compute(key(c.anchor));
    EXPECT_EQ(v, c.blocked ? Value::error(CellError::Spill) : Value::number(1));
    EXPECT_EQ(h.spills.contains(key(c.anchor)), !c.blocked);
  }
}

TEST_F(WaveHostTest, EarlierSpilledValuesBlockUnlessTheirAnchorIsRecomputed) {
  formula("C1", "=SEQUENCE(3)");
  Sheet* s = wb.sheet_mut(0);
  s->spill_ranges[at("C1")] = *RangeRef::parse("C1:C3");
  s->spilled_values[at("C2")] = Value::number(2);
  s->spilled_values[at("C3")] = Value::number(3);
  formula("B2", "=SEQUENCE(1,2)");
  EXPECT_EQ(host({"B2"}).compute(key("B2")), Value::error(CellError::Spill));
  EXPECT_EQ(host({"B2", "C1"}).compute(key("B2")), Value::number(1));
  // Its own earlier spill never blocks it.
  s = wb.sheet_mut(0);
  s->spill_ranges.clear();
  s->spill_ranges[at("B2")] = *RangeRef::parse("B2:C2");
  s->spilled_values.erase(at("C3"));
  EXPECT_EQ(host({"B2"}).compute(key("B2")), Value::number(1));
}

TEST_F(WaveHostTest, CircleListCountsReaders) {
  formula("A1", "=B1+B1");
  formula("B1", "=A1");
  WaveHost& h = host({"A1", "B1"});
  EXPECT_EQ(h.compute(key("A1")), Value::error(CellError::Circ));
  EXPECT_EQ(h.circle_list, std::vector<CellKey>{key("A1")});
  EXPECT_EQ(h.nesting, 0u);
}

TEST_F(WaveHostTest, IterationMarksTheCircleAndItsReaders) {
  formula("A1", "=A1+1");
  formula("C1", "=A1*2");
  WaveHost& h = host({"A1", "C1"});
  h.iterating = true;
  EXPECT_EQ(h.compute(key("A1")), Value::number(1));
  EXPECT_EQ(h.compute(key("C1")), Value::number(2));
  EXPECT_TRUE(h.circular.contains(key("A1")));
  EXPECT_EQ(h.circular.size(), 1u);
  EXPECT_TRUE(h.loop_dependent.contains(key("A1")));
  EXPECT_TRUE(h.loop_dependent.contains(key("C1")));
  EXPECT_TRUE(h.eval_stack.empty());
}

TEST_F(WaveHostTest, IterationReadsCircAndEmptyAsZero) {
  formula("A1", "=A1+1");
  wb.sheet_mut(0)->cells.get_mut(0, 0)->value = Value::error(CellError::Circ);
  WaveHost& h = host({"A1"});
  h.iterating = true;
  EXPECT_EQ(h.compute(key("A1")), Value::number(1));
}

// The values an in-place walk of the area visits; none when the host answers nothing in place.
std::optional<std::vector<Value>> walked(Host& h, std::size_t sheet, const char* area, std::size_t stop_after = 1000) {
  const AreaView view = h.area(sheet, *RangeRef::parse(area), AreaNeed::Walk);
  if (!view.in_place()) return std::nullopt;
  std::vector<Value> seen;
  view.walk([&](const Value& v) {
    seen.push_back(v);
    return seen.size() < stop_after;
  });
  return seen;
}

TEST_F(WaveHostTest, WalkArea) {
  value("A1", Value::number(1));
  value("A3", Value::number(3));
  wb.sheet_mut(0)->set_style(1, 0, 1);
  formula("C1", "=SEQUENCE(2)");
  WaveHost& h = host({"C1"});
  EXPECT_EQ(walked(h, 0, "A1:A5"), (std::vector<Value>{Value::number(1), Value(), Value::number(3)}));
  // Once the wave has an array result on the sheet, the host declines.
  EXPECT_EQ(h.compute(key("C1")), Value::number(1));
  EXPECT_EQ(walked(h, 0, "A1:A5"), std::nullopt);
  EXPECT_EQ(walked(h, 3, "A1:A5"), std::nullopt);
  // A spilled value from an earlier run is laid over the cells in place, in its row's order,
  // whether the area is a few cells or many.
  wb.sheet_mut(0)->spilled_values[at("E2")] = Value::number(7);
  value("E3", Value::number(8));
  WaveHost& h2 = host({});
  EXPECT_EQ(walked(h2, 0, "E1:E5"), (std::vector<Value>{Value::number(7), Value::number(8)}));
  EXPECT_EQ(walked(h2, 0, "E1:E40"), (std::vector<Value>{Value::number(7), Value::number(8)}));
  EXPECT_EQ(walked(h2, 0, "A1:A5"), (std::vector<Value>{Value::number(1), Value(), Value::number(3)}));
}

// One shared area per area a wave reads whole: array reads and plain asks of the same area are
// answered by one array once it is shared, a plain ask only by an array of plain values, and a
// spill of the wave drops what was shared.
TEST_F(WaveHostTest, ArrayReadsAndPlainAsksShareOneArea) {
  for (std::uint32_t r = 0; r < 100; ++r) {
    value(CellRef{r, 0}.a1().c_str(), Value::number(r));
    value(CellRef{r, 1}.a1().c_str(), Value::number(-double(r)));
  }
  formula("B50", "=1+1");
  formula("E1", "=SEQUENCE(2)");
  Calc calc;
  calc.rebuild(wb);
  const std::vector<CellKey> wave = {key("B50"), key("E1")};
  WaveScratch scratch;
  WaveHost h(wb, calc.graph, wave, rng, 45'000.0, &scratch);
  auto read = [&](const char* area, AreaNeed need) { return h.area(0, *RangeRef::parse(area), need).array(); };
  // Asked plain twice (the first ask only counts), then read as an array: the same array.
  EXPECT_EQ(read("A1:A100", AreaNeed::Plain), nullptr);
  const auto plain = read("A1:A100", AreaNeed::Plain);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->data()[7], Value::number(7));
  EXPECT_EQ(read("A1:A100", AreaNeed::Array), plain);
  // Read as an array twice, then asked plain twice: a formula among its cells keeps the plain
  // answer empty while the shared array stands for array reads.
  const auto first = read("B1:B100", AreaNeed::Array);
  const auto shared = read("B1:B100", AreaNeed::Array);
  ASSERT_TRUE(first && shared);
  EXPECT_NE(first, shared);
  EXPECT_EQ(shared->data()[49], Value::number(2));
  EXPECT_EQ(read("B1:B100", AreaNeed::Plain), nullptr);
  EXPECT_EQ(read("B1:B100", AreaNeed::Plain), nullptr);
  EXPECT_EQ(read("B1:B100", AreaNeed::Array), shared);
  // A spill of the wave may cover any area: what was shared is built anew.
  (void)h.compute(key("E1"));
  ASSERT_TRUE(h.spills.contains(key("E1")));
  const auto again = read("A1:A100", AreaNeed::Array);
  ASSERT_TRUE(again);
  EXPECT_NE(again, plain);
  EXPECT_EQ(again->data(), plain->data());
}

// A visit reads every cell of the area in row order, the due formulas computed first, whether
// the area is a few cells (one row) or many; it stops where the visitor says so, and declines
// once a formula it computed spills on the sheet.
TEST_F(WaveHostTest, VisitRangeComputesDueFormulasInRowOrder) {
  value("A1", Value::number(1));
  value("B1", Value::text("x"));
  formula("C1", "=A1*10");
  formula("D1", "=C1+E1");
  value("E1", Value::error(CellError::NA));
  formula("F1", "=A1/0");
  for (std::uint32_t r = 1; r < 20; ++r) value(CellRef{r, 0}.a1().c_str(), Value::number(r + 1));
  formula("A21", "=A20*2");
  struct Case {
    const char* area;
    std::size_t stop_after;  // the visitor answers false after this many values
    std::vector<Value> seen;
  };
  const Value na = Value::error(CellError::NA), div0 = Value::error(CellError::Div0);
  const std::vector<Case> cases = {
      {"A1:F1", 99, {Value::number(1), Value::text("x"), Value::number(10), na, na, div0}},
      {"A1:F1", 3, {Value::number(1), Value::text("x"), Value::number(10)}},
      {"C1:D1", 99, {Value::number(10), na}},
      {"A1:A4", 99, {Value::number(1), Value::number(2), Value::number(3), Value::number(4)}},
      {"A18:A21", 99, {Value::number(18), Value::number(19), Value::number(20), Value::number(40)}},
      {"A5:A30", 2, {Value::number(5), Value::number(6)}},
      {"A15:A40", 99, {Value::number(15), Value::number(16), Value::number(17), Value::number(18), Value::number(19),
                       Value::number(20), Value::number(40)}},
  };
  for (const Case& c : cases) {
    WaveHost& h = host({"C1", "D1", "F1", "A21"});
    EXPECT_EQ(walked(h, 0, c.area, c.stop_after), c.seen) << c.area << " " << c.stop_after;
  }
  // A formula of the area that spills makes the visit decline, whatever the area's size.
  formula("G1", "=SEQUENCE(1,2)");
  for (const char* area : {"G1:H1", "G1:G30"}) {
    WaveHost& h = host({"G1"});
    EXPECT_EQ(walked(h, 0, area), std::nullopt) << area;
  }
}

// Sheet names in references match whatever their letter case, every time a wave meets them;
// a name no sheet has gives #REF! every time too.
TEST(WaveHostSheetNames, MatchInAnyCaseEveryTime) {
  Workbook wb;
  wb.sheets.push_back(Workbook::share(Sheet("Data")));
  wb.sheets.push_back(Workbook::share(Sheet("Lookup")));
  wb.sheet_mut(1)->set_value(0, 0, Value::number(3));
  wb.sheet_mut(2)->set_value(0, 0, Value::number(4));
  const std::vector<std::pair<const char*, Value>> cases = {
      {"=Data!A1+1", Value::number(4)},     {"=DATA!A1+1", Value::number(4)},
      {"=lookup!A1", Value::number(4)},     {"=Lookup!A1*Data!A1", Value::number(12)},
      {"=Missing!A1", Value::error(CellError::Ref)}, {"=SUM(Data!A1:A2,LOOKUP!A1)", Value::number(7)},
      {"=Missing!A1", Value::error(CellError::Ref)}, {"=SUM(Data:Lookup!A1)", Value::number(7)},
  };
  std::vector<CellKey> due;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::uint32_t row = static_cast<std::uint32_t>(i);
    wb.sheet_mut(0)->set_cell(row, 1, Cell::with_formula(Formula(cases[i].first)));
    due.push_back(CellKey{0, CellRef{row, 1}});
  }
  std::uint64_t rng = 1;
  WaveHost h(wb, WaveCells(due), rng, 45'000.0);
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(h.compute(CellKey{0, CellRef{static_cast<std::uint32_t>(i), 1}}), cases[i].second) << cases[i].first;
}

TEST_F(WaveHostTest, RangeValuesMixStoredSpilledAndComputed) {
  value("A1", Value::number(1));
  formula("A2", "=A1+1");
  wb.sheet_mut(0)->spilled_values[at("A3")] = Value::number(9);
  formula("B1", "=SEQUENCE(3)");
  WaveHost& h = host({"A2", "B1"});
  (void)h.compute(key("B1"));
  auto values = [&](std::size_t sheet, const char* area) {
    const auto arr = h.area(sheet, *RangeRef::parse(area), AreaNeed::Array).array();
    return arr ? arr->data() : std::vector<Value>{Value::error(CellError::Value)};
  };
  EXPECT_EQ(values(0, "A1:B3"), (std::vector<Value>{Value::number(1), Value::number(1), Value::number(2), Value::number(2),
                                                    Value::number(9), Value::number(3)}));
  EXPECT_EQ(h.cell_value(0, 2, 1), Value::number(3));
  EXPECT_EQ(values(5, "A1:A2"), (std::vector<Value>{Value(), Value()}));
}

TEST_F(WaveHostTest, UsedRangeAndRecordedSpillRange) {
  value("B2", Value::number(1));
  value("C3", Value::number(1));
  formula("E5", "=SEQUENCE(5)");
  wb.sheet_mut(0)->spill_ranges[at("E5")] = *RangeRef::parse("E5:E7");  // out of date on purpose
  WaveHost& h = host({});
  EXPECT_EQ(h.used_range(0)->a1(), "B2:E7");
  EXPECT_EQ(h.spill_range(0, 4, 4)->a1(), "E5:E7");
  EXPECT_FALSE(h.used_range(4).has_value());
  WaveHost& h2 = host({"E5"});
  EXPECT_EQ(h2.spill_range(0, 4, 4)->a1(), "E5:E9");
}

TEST_F(WaveHostTest, RandomStreamFromTheDocumentSeed) {
  WaveHost& h = host({});
  EXPECT_EQ(h.random(), 0.052790873358508184);
  EXPECT_EQ(h.random(), 0.33112028100185353);
  EXPECT_EQ(h.random(), 0.6573173557412489);
  EXPECT_NE(rng, 0x9E3779B97F4A7C15ull);  // advanced in place
  EXPECT_EQ(h.now_serial(), 45'000.0);
}

// Straight-line arithmetic is computed around the evaluator: every result (an error, a
// circle, -0 kept where a cell is read alone) and every circle met must be the evaluator's,
// in a wave with its own index and in one kept by graph node id.
TEST(WaveHostQuickArithmetic, MatchesTheEvaluator) {
  Workbook wb;
  wb.sheets.push_back(Workbook::share(Sheet("Data")));
  Sheet* s = wb.sheet_mut(0);
  auto val = [&](const char* a1, Value v) { s->set_value(at(a1).row, at(a1).col, std::move(v)); };
  auto put = [&](const char* a1, Formula f) { s->set_cell(at(a1).row, at(a1).col, Cell::with_formula(std::move(f))); };
  val("A1", Value::number(5));
  val("A2", Value::text("7"));
  val("A3", Value::boolean(true));
  val("A4", Value::error(CellError::NA));
  val("A6", Value::number(-0.0));
  val("A7", Value::number(1e308));
  val("A8", Value::number(0));
  wb.sheet_mut(1)->set_value(0, 0, Value::number(3));
  const std::vector<std::pair<const char*, const char*>> formulas = {
      {"B1", "=A1*2+1"},       {"B2", "=A2+1"},        {"B3", "=A3+1"},          {"B4", "=A4+1"},
      {"B5", "=A5+1"},         {"B6", "=A6"},          {"B7", "=A6*1"},          {"B8", "=A7*10"},
      {"B9", "=A1/A8"},        {"B10", "=(A1+1)*(A1-1)"}, {"B11", "=A1-A1"},     {"B12", "=-A6"},
      {"B13", "=1/3"},         {"B14", "=B1+B13"},     {"B15", "=C1+1"},         {"B16", "=C2+1"},
      {"B17", "=D1+1"},        {"B18", "=B18+1"},      {"B20", "=Data!A1+1"},    {"B21", "=A1+\"2\""},
      {"B22", "=A1^2"},        {"B26", "=A1:A2+1"},    {"B27", "=F1+1"},         {"B28", "=((A1))"},
      {"B29", "=B30*2"},       {"B30", "=B31+1"},      {"B31", "=1"},            {"B32", "=G1+1"},
      {"C1", "=SEQUENCE(2)"},  {"D1", "=D2+1"},        {"D2", "=D1+1"},          {"F1", "=1/0"},
      {"G1", "=G2*2"},         {"G2", "=B32"},
      // ROUND: halves away from zero on the written digits, -0 dropped, digit counts cut
      // toward zero and clamped, anything but two numbers left to the function.
      {"H1", "=ROUND(A1/3,4)"},  {"H2", "=ROUND(2.675,2)"},  {"H3", "=ROUND(-A1/2,0)"},   {"H4", "=ROUND(-0.001,2)"},
      {"H5", "=ROUND(A6,1)"},    {"H6", "=ROUND(A1/3,1.9)"}, {"H7", "=ROUND(1234.5,-2)"}, {"H8", "=ROUND(A1,1e300)"},
      {"H9", "=ROUND(A7*10,2)"}, {"H10", "=ROUND(A2,1)"},    {"H11", "=ROUND(A1,A3)"},    {"H12", "=ROUND(A5,2)"},
      {"H13", "=ROUND(A4,2)"},   {"H14", "=ROUND(A1)"},      {"H15", "=ROUND(H15,1)"},    {"H16", "=ROUND(H17+1,0)"},
      {"H17", "=ROUND(H16,0)"},  {"H18", "=ROUND(B1/7,2)*3"}, {"H19", "=ROUND(A1/A8,2)"}, {"H20", "=ROUND(A7,-400)"},
  };
  for (const auto& [a1, text] : formulas) put(a1, Formula(text));
  Formula legacy("=A1*3");
  legacy.legacy = true;
  put("B23", legacy);
  // A shape read with offsets: one row down it reads A3 (TRUE), none reads A1.
  const Formula shape("=A1*10");
  for (std::int32_t off : {0, 2}) {
    auto f = std::make_unique<Formula>(shape);
    f->row_offset = off;
    s->set_cell(23 + off, 1, Cell::with_formula(std::move(*f)));  // B24, B26
  }
  // Shapes read at offsets that leave the grid: their cells are held at its edges, as the
  // tree read at those offsets gives them.
  s->set_value(CellRef::max_row, 0, Value::number(9));  // A1048576
  const Formula edge("=A1*2+C$1");
  const std::pair<std::int32_t, std::int32_t> far_offsets[] = {
      {std::numeric_limits<std::int32_t>::max(), 0},
      {std::numeric_limits<std::int32_t>::min(), 0},
      {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()},
      {3'000'000, 0},
      {-3'000'000, 0},
  };
  for (std::size_t i = 0; i < std::size(far_offsets); ++i) {
    auto f = std::make_unique<Formula>(edge);
    std::tie(f->row_offset, f->col_offset) = far_offsets[i];
    s->set_cell(static_cast<std::uint32_t>(40 + i), 1, Cell::with_formula(std::move(*f)));  // B41...
  }
  // Waves this large (and half of one) are kept by graph node id.
  for (std::uint32_t r = 0; r < 10000; ++r)
    s->set_cell(r, 25, Cell::with_formula(Formula(r == 0 ? "=1" : "=Z" + std::to_string(r) + "+1")));
  // A chain read upward: each formula's quick form is run while the ones below it are made and
  // run, past the room the wave keeps for forms it does not cache.
  for (std::uint32_t r = 0; r < 10000; ++r)
    s->set_cell(r, 26, Cell::with_formula(Formula(r == 9999 ? "=2" : "=AA" + std::to_string(r + 2) + "*1+1")));

  Calc calc;
  calc.rebuild(wb);
  std::vector<CellKey> cells;
  calc.graph.nodes.for_each_key([&](const CellKey& k) { cells.push_back(k); });
  std::sort(cells.begin(), cells.end());
  struct Outcome {
    std::vector<std::pair<CellKey, Value>> values;
    std::vector<CellKey> circles;
    std::vector<CellKey> spills;
  };
  // A wave of every other formula reads the rest as they stand (their values from a first run).
  std::vector<CellKey> half;
  for (std::size_t i = 0; i < cells.size(); i += 2) half.push_back(cells[i]);
  // Quick arithmetic may also keep its worked-out forms from one wave to the next; the second
  // of two such waves reads them.
  WaveScratch scratch;
  enum class Mode { own_index, by_node, kept_forms };
  auto run = [&](Mode mode, bool quick, std::span<const CellKey> wave) {
    std::uint64_t rng = 1;
    std::optional<WaveHost> h;
    if (mode == Mode::own_index) {
      h.emplace(wb, wave, rng, 45'000.0);
    } else {
      h.emplace(wb, calc.graph, wave, rng, 45'000.0, mode == Mode::kept_forms ? &scratch : nullptr);
    }
    h->quick_arithmetic = quick;
    h->cache_quick_forms = mode == Mode::kept_forms;
    h->compute_due();
    Outcome o;
    o.circles = h->circle_list;
    for (const auto& [k, arr] : h->spills) o.spills.push_back(k);
    std::sort(o.spills.begin(), o.spills.end());
    h->take_values(o.values);
    return o;
  };
  const Mode modes[] = {Mode::own_index, Mode::by_node, Mode::kept_forms, Mode::kept_forms};
  for (std::size_t m = 0; m < std::size(modes); ++m) {
    const Mode mode = modes[m];
    SCOPED_TRACE(mode == Mode::own_index ? "own index" : mode == Mode::by_node ? "by node id" : "cached forms " + std::to_string(m));
    const bool by_node = mode != Mode::own_index;
    const Outcome general = run(by_node ? Mode::by_node : Mode::own_index, false, cells), quick = run(mode, true, cells);
    ASSERT_EQ(quick.values.size(), general.values.size());
    for (std::size_t i = 0; i < general.values.size(); ++i) {
      const auto& [k, want] = general.values[i];
      const Value& got = quick.values[i].second;
      SCOPED_TRACE(k.cell.a1());
      EXPECT_EQ(quick.values[i].first, k);
      EXPECT_EQ(got, want);
      if (got.is_number() && want.is_number()) {
        EXPECT_EQ(std::signbit(got.as_number()), std::signbit(want.as_number()));
      }
    }
    EXPECT_EQ(quick.circles, general.circles);
    EXPECT_EQ(quick.spills, general.spills);
    // The cases mean what they say.
    auto of = [&](const char* a1) {
      for (const auto& [k, v] : general.values)
        if (k == CellKey{0, at(a1)}) return v;
      return Value();
    };
    EXPECT_EQ(of("B1"), Value::number(11));
    EXPECT_TRUE(std::signbit(of("B6").as_number()));
    EXPECT_EQ(of("B9"), Value::error(CellError::Div0));
    EXPECT_EQ(of("B16"), Value::number(3));
    EXPECT_EQ(of("B17"), Value::error(CellError::Circ));
    EXPECT_EQ(of("B29"), Value::number(4));
    EXPECT_EQ(of("B32"), Value::error(CellError::Circ));
    EXPECT_EQ(of("Z5000"), Value::number(5000));
    EXPECT_EQ(of("H1"), Value::number(1.6667));
    EXPECT_EQ(of("H2"), Value::number(2.68));
    EXPECT_EQ(of("H3"), Value::number(-3));
    EXPECT_FALSE(std::signbit(of("H4").as_number()));
    EXPECT_EQ(of("H15"), Value::error(CellError::Circ));
    EXPECT_EQ(of("B41"), Value::number(9 * 2 + 1));  // A1048576*2 + C1 (the top of a spill)
    EXPECT_EQ(of("B42"), Value::number(5 * 2 + 1));  // A1*2 + C1
    EXPECT_EQ(of("B43"), Value::number(9 * 2 + 5));  // A1048576*2 + A1
  }
  // The values of a full run stand in the cells; then half the formulas are computed again.
  calc.recalc_all(wb);
  for (const Mode mode : modes) {
    SCOPED_TRACE(mode == Mode::own_index ? "half, own index" : mode == Mode::by_node ? "half by node id" : "half, cached forms");
    const Mode plain = mode == Mode::own_index ? Mode::own_index : Mode::by_node;
    const Outcome general = run(plain, false, half), quick = run(mode, true, half);
    ASSERT_EQ(quick.values.size(), general.values.size());
    for (std::size_t i = 0; i < general.values.size(); ++i) {
      SCOPED_TRACE(general.values[i].first.cell.a1());
      EXPECT_EQ(quick.values[i].second, general.values[i].second);
    }
    EXPECT_EQ(quick.circles, general.circles);
    EXPECT_EQ(quick.spills, general.spills);
  }
}

}  // namespace
}  // namespace quorvane::calc
