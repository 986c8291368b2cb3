// "Data Table": every result of a one- or two-variable what-if table computed on a trial copy,
// then written into the table's body as constants in one edit.
#include <optional>
#include <string>
#include <vector>

#include "engine/cmd/data/range_args.h"
#include "engine/cmd/whatif/cell_args.h"
#include "engine/cmd/whatif/handlers.h"
#include "engine/bus/services.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"
#include "engine/whatif/trial.h"

namespace quorvane::cmd::whatif {

// The family works on the what-if service's scenarios and trials by their own names.
using namespace ::quorvane::whatif;
namespace {

constexpr std::uint64_t body_limit = 100'000;

// An input parameter counts as given only as a non-empty text.
bool given(const Params& p, std::string_view key) {
  const auto text = p.text(key);
  return text && !text->empty();
}

// One computed result and the body cell it belongs to, held back until every trial has run.
struct BodyValue {
  CellRef cell;
  Value value;
};

}  // namespace

Reply data_table(Session& s, const Params& p) {
  auto table = range_arg(s, p.text("range"), "range", p.subject());
  if (!table) return Err{std::move(table).error()};
  std::optional<SheetCell> row_input;
  std::optional<SheetCell> col_input;
  if (given(p, "rowInput")) {
    auto c = cell_arg(s, p.text("rowInput"), "rowInput", p.subject());
    if (!c) return Err{std::move(c).error()};
    row_input = *c;
  }
  if (given(p, "columnInput")) {
    auto c = cell_arg(s, p.text("columnInput"), "columnInput", p.subject());
    if (!c) return Err{std::move(c).error()};
    col_input = *c;
  }
  // From here on at least one input is set, so the last branch below can read `row_input` without
  // a check.
  if (!row_input && !col_input) return Err{p.bad("give `rowInput`, `columnInput` or both")};
  // Named one by one: lambdas below use them, and not every compiler lets a lambda take a
  // structured binding.
  const std::size_t sheet = table->first;
  const RangeRef& r = table->second;
  if (r.row_count() < 2 || r.col_count() < 2) return Err{p.bad("the table needs at least two rows and two columns")};
  // Widened to 64 bits before multiplying, so a huge range cannot wrap round to a small count and
  // pass the limit.
  const std::uint64_t body_cells = std::uint64_t{r.row_count() - 1} * (r.col_count() - 1);
  if (body_cells > body_limit)
    return Err{p.bad("the table body is too large (" + std::to_string(body_limit) + " cells max)")};
  // An input inside the table would be one of the cells that the table reads its headings and
  // formulas from or writes its results to.
  for (const auto& input : {row_input, col_input})
    if (input && input->first == sheet && r.contains(input->second))
      return Err{EngineError::message("Input cell reference is not valid.")};

  // The result of `doc()` is used unchecked because at least one `cell_arg` call has succeeded,
  // and that needs an open document.
  DocState& doc = **s.doc();
  const Sheet& shown = doc.wb->sheet(sheet);
  const std::uint32_t r0 = r.start.row, c0 = r.start.col, r1 = r.end.row, c1 = r.end.col;
  Trial trial(doc);
  std::vector<BodyValue> results;
  results.reserve(body_cells);
  std::vector<Value> out;
  std::vector<TrialOutput> outputs;
  std::string_view mode;
  if (row_input && col_input) {
    mode = "twoVariable";
    // The row input takes the headings of the top row and the column input those of the left
    // column. For a table at A1:C3, body cell C2 is the formula in corner A1 computed with C1 in
    // the row input and A2 in the column input.
    TrialInput inputs[2] = {{row_input->first, row_input->second, Value()}, {col_input->first, col_input->second, Value()}};
    const TrialOutput corner{sheet, r.start};
    for (std::uint32_t row = r0 + 1; row <= r1; ++row) {
      inputs[1].value = shown.value(row, c0);
      for (std::uint32_t col = c0 + 1; col <= c1; ++col) {
        inputs[0].value = shown.value(r0, col);
        // Asked before each run. Stopping here returns ahead of the edit, so the document keeps
        // its old body and no half-filled table.
        if (auto stop = budget_stop()) return Err{std::move(*stop)};
        trial.run(inputs, {&corner, 1}, out);
        results.push_back(BodyValue{CellRef{row, col}, std::move(out[0])});
      }
    }
  } else if (col_input) {
    mode = "column";
    // With only a column input the formulas stand in the top row, right of the corner. One run per
    // left-hand heading reads them all: in A1:C3 the value of A2 gives B2 from B1 and C2 from C1.
    for (std::uint32_t col = c0 + 1; col <= c1; ++col) outputs.push_back(TrialOutput{sheet, CellRef{r0, col}});
    TrialInput input{col_input->first, col_input->second, Value()};
    for (std::uint32_t row = r0 + 1; row <= r1; ++row) {
      input.value = shown.value(row, c0);
      if (auto stop = budget_stop()) return Err{std::move(*stop)};
      trial.run({&input, 1}, outputs, out);
      // `out` follows the order of `outputs`, so element k belongs k columns right of the first
      // body column.
      for (std::size_t k = 0; k < out.size(); ++k)
        results.push_back(BodyValue{CellRef{row, c0 + 1 + static_cast<std::uint32_t>(k)}, std::move(out[k])});
    }
  } else {
    mode = "row";
    // The mirror case: the formulas stand in the left column below the corner, and each heading of
    // the top row fills one body column from top to bottom.
    for (std::uint32_t row = r0 + 1; row <= r1; ++row) outputs.push_back(TrialOutput{sheet, CellRef{row, c0}});
    TrialInput input{row_input->first, row_input->second, Value()};
    for (std::uint32_t col = c0 + 1; col <= c1; ++col) {
      input.value = shown.value(r0, col);
      if (auto stop = budget_stop()) return Err{std::move(*stop)};
      trial.run({&input, 1}, outputs, out);
      for (std::size_t k = 0; k < out.size(); ++k)
        results.push_back(BodyValue{CellRef{r0 + 1 + static_cast<std::uint32_t>(k), col}, std::move(out[k])});
    }
  }

  // All trials are done by now, so the whole body goes in as one edit. The values are moved out of
  // `results`, which must not be read for them afterwards.
  auto written = cmd::edit(s, [&](cmd::Ctx& c) -> Result<void, EngineError> {
    auto target = c.sheet_mut(sheet);
    if (!target) return Err{std::move(target).error()};
    c.changed.reserve(c.changed.size() + results.size());
    for (BodyValue& res : results) {
      (*target)->set_value(res.cell.row, res.cell.col, std::move(res.value));
      c.touch(sheet, res.cell.row, res.cell.col);
    }
    return {};
  });
  if (!written) return Err{std::move(written).error()};

  // The reported range leaves out the heading row and column: A1:C3 reports B2:C3 and 4 cells.
  const RangeRef body(r0 + 1, c0 + 1, r1, c1);
  JsonObject result;
  result.set("cells", Json(body_cells));
  result.set("mode", Json(mode));
  result.set("range", Json(body.a1()));
  // The body holds plain values, so a later change to a heading or formula does not update it
  // until the command runs again.
  result.set("static", Json(true));
  return Json(std::move(result));
}

}  // namespace quorvane::cmd::whatif
