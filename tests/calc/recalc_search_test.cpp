// Tests for searched ranges in a recalculation: criteria and exact lookups over a long column
// read through the wave (kept from the first read, searched through an index) must answer as a
// plain scan of the same values does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/calc_state.h"
#include "functions/lift.h"
#include "functions/registry.h"
#include "model/workbook.h"

namespace quorvane::calc {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

constexpr std::uint32_t rows = 6'000;

// Column A mixes kinds, some of them computed by formulas (so the first read of A computes
// them); B holds amounts. The keys sit in D, one per summary row.
Workbook searched_column(const std::vector<std::string>& formulas) {
  Workbook wb;
  Sheet* s = wb.sheet_mut(0);
  const std::vector<Value> kinds = {Value::number(5),     Value::text("5"),     Value::text("ab"),  Value::text("AB"),
                                    Value::number(5 + 1e-15), Value::text(" 5 "), Value::boolean(true), Value(),
                                    Value::text(""),      Value::number(0),     Value::text("x1"), Value::text("\u00C9cole"),
                                    Value::error(CellError::NA), Value::number(-0.0), Value::text("2-Jan")};
  for (std::uint32_t r = 0; r < rows; ++r) {
    if (r % 11 == 3) {
      s->set_cell(r, 0, Cell::with_formula(Formula("=B" + std::to_string(r + 1) + "/4")));
    } else if (r % 13 == 5) {
      s->set_cell(r, 0, Cell::with_formula(Formula("=\"A\"&\"B\"")));
    } else if (!kinds[(r * 7) % kinds.size()].is_empty()) {
      s->set_value(r, 0, kinds[(r * 7) % kinds.size()]);
    }
    s->set_value(r, 1, Value::number(r % 40));
  }
  for (std::size_t k = 0; k < formulas.size(); ++k)
    s->set_cell(static_cast<std::uint32_t>(k), 4, Cell::with_formula(Formula(formulas[k])));
  return wb;
}

TEST(RecalcSearch, LongColumnsAnswerAsAPlainScanOfTheirValues) {
  const std::string a = "$A$1:$A$" + std::to_string(rows), b = "$B$1:$B$" + std::to_string(rows);
  struct Case {
    std::string formula;
    std::string fn;
    std::vector<int> args;  // 0: column A, 1: column B, 2: the key
  };
  std::vector<Case> cases;
  const std::vector<std::string> keys = {"5", "\"5\"", "\"=5\"", "\"ab\"", "\"Ab\"", "0", "2.5", "\"x1\"", "TRUE",
                                         "\"<>5\"", "\"a*\"", "\"\"", "\"\u00E9cole\"", "9.75", "\"2-Jan\""};
  for (const std::string& k : keys) {
    cases.push_back({"=COUNTIF(" + a + "," + k + ")", "COUNTIF", {0, 2}});
    cases.push_back({"=SUMIF(" + a + "," + k + "," + b + ")", "SUMIF", {0, 2, 1}});
    cases.push_back({"=SUMIFS(" + b + "," + a + "," + k + ")", "SUMIFS", {1, 0, 2}});
    cases.push_back({"=COUNTIFS(" + a + "," + k + "," + b + ",\">3\")", "COUNTIFS", {0, 2, 1, 3}});
    cases.push_back({"=MATCH(" + k + "," + a + ",0)", "MATCH", {2, 0, 4}});
    cases.push_back({"=XMATCH(" + k + "," + a + ",0,-1)", "XMATCH", {2, 0, 4, 5}});
    cases.push_back({"=XLOOKUP(" + k + "," + a + "," + b + ",\"none\",0,1)", "XLOOKUP", {2, 0, 1, 6, 4, 7}});
  }
  std::vector<std::string> formulas;
  for (const Case& c : cases) formulas.push_back(c.formula);
  Workbook wb = searched_column(formulas);
  Calc calc;
  calc.recalc_all(wb);

  // The scan: each function called on fresh arrays of the computed values (never indexed).
  auto column = [&](std::uint32_t col) {
    std::vector<Value> vs;
    for (std::uint32_t r = 0; r < rows; ++r) vs.push_back(wb.sheet(0).value(r, col));
    return Value::array(*Array::create(rows, 1, std::move(vs)));
  };
  FixedCtx ctx;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.formula);
    // The key as the formula reads it: a number, TRUE or a quoted text.
    const std::string& key = keys[k / 7];
    Value kv = key == "TRUE"               ? Value::boolean(true)
               : key.front() == '"'        ? Value::text(key.substr(1, key.size() - 2))
                                           : Value::number(std::stod(key));
    std::vector<Arg> args;
    for (int which : c.args) {
      switch (which) {
        case 0: args.push_back(Arg{column(0), true}); break;
        case 1: args.push_back(Arg{column(1), true}); break;
        case 2: args.push_back(Arg::val(kv)); break;
        case 3: args.push_back(Arg::val(Value::text(">3"))); break;
        case 4: args.push_back(Arg::val(Value::number(0))); break;
        case 5: args.push_back(Arg::val(Value::number(-1))); break;
        case 6: args.push_back(Arg::val(Value::text("none"))); break;
        case 7: args.push_back(Arg::val(Value::number(1))); break;
      }
    }
    const Value want = call(*registry::lookup(c.fn), args, ctx);
    EXPECT_EQ(wb.sheet(0).value(static_cast<std::uint32_t>(k), 4), want);
  }
}

}  // namespace
}  // namespace quorvane::calc

namespace quorvane::calc {
namespace QV_UNITY_ID {

// A key's candidates tested against a numeric bound (the commonest SUMIFS: one criterion found
// through the index, one compared), under every operator, over a tested column that mixes
// kinds and holds numbers within equality's tolerance of the bound: the indexed walk answers as
// the plain scan does, for SUMIFS, COUNTIFS, AVERAGEIFS, MAXIFS and MINIFS.
TEST(RecalcSearch, AKeysCandidatesAgainstABoundAnswerAsAPlainScan) {
  const std::string a = "$A$1:$A$" + std::to_string(rows), b = "$B$1:$B$" + std::to_string(rows),
                    c = "$C$1:$C$" + std::to_string(rows);
  const std::vector<std::string> ops = {"=", "<>", "<", "<=", ">", ">="};
  const std::vector<std::string> bounds = {"5", "0", "5.000000000000001", "-1", "39", "\"5\""};
  const std::vector<std::string> fns = {"SUMIFS", "COUNTIFS", "AVERAGEIFS", "MAXIFS", "MINIFS"};
  struct Case {
    std::string fn, op, bound, key;
    bool tested_a;  // the bound tests column A (mixed kinds), else column B (amounts)
  };
  std::vector<Case> cases;
  std::vector<std::string> formulas;
  for (const std::string& fn : fns)
    for (const std::string& op : ops)
      for (const std::string& bound : bounds)
        for (const bool tested_a : {true, false}) {
          const std::string key = cases.size() % 3 == 0 ? "k1" : cases.size() % 3 == 1 ? "K3" : "none";
          cases.push_back({fn, op, bound, key, tested_a});
          const std::string tested = tested_a ? a : b;
          const std::string crit = "\"" + op + "\"&" + bound;
          formulas.push_back(fn == "COUNTIFS" ? "=COUNTIFS(" + c + ",\"" + key + "\"," + tested + "," + crit + ")"
                                              : "=" + fn + "(" + b + "," + c + ",\"" + key + "\"," + tested + "," + crit + ")");
        }
  Workbook wb = searched_column(formulas);
  for (std::uint32_t r = 0; r < rows; ++r) wb.sheet_mut(0)->set_value(r, 2, Value::text("k" + std::to_string(r % 5)));
  Calc calc;
  calc.recalc_all(wb);

  auto column = [&](std::uint32_t col) {
    std::vector<Value> vs;
    for (std::uint32_t r = 0; r < rows; ++r) vs.push_back(wb.sheet(0).value(r, col));
    return Value::array(*Array::create(rows, 1, std::move(vs)));
  };
  const Value ca = column(0), cb = column(1), cc = column(2);
  FixedCtx ctx;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const Case& cs = cases[k];
    SCOPED_TRACE(formulas[k]);
    // The criterion as the formula joins it: the operator and the bound's text.
    std::string bound = cs.bound;
    if (bound.front() == '"') bound = bound.substr(1, bound.size() - 2);
    const Value crit = Value::text(cs.op + bound);
    std::vector<Arg> args;
    if (cs.fn != "COUNTIFS") args.push_back(Arg{cb, true});
    args.push_back(Arg{cc, true});
    args.push_back(Arg::val(Value::text(cs.key)));
    args.push_back(Arg{cs.tested_a ? ca : cb, true});
    args.push_back(Arg::val(crit));
    const Value want = call(*registry::lookup(cs.fn), args, ctx);
    EXPECT_EQ(wb.sheet(0).value(static_cast<std::uint32_t>(k), 4), want);
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::calc
