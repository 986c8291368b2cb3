// "Scenario Summary": each scenario of the active sheet evaluated on one trial copy, reported on
// a new sheet of plain values beside the current ones.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/text.h"
#include "core/typed_input.h"
#include "engine/cmd/whatif/cell_args.h"
#include "engine/cmd/whatif/handlers.h"
#include "engine/cmd/whatif/scenario_args.h"
#include "engine/bus/services.h"
#include "engine/bus/session.h"
#include "engine/style/label.h"
#include "engine/typed/params.h"
#include "engine/whatif/scenario_store.h"
#include "engine/whatif/trial.h"
#include "functions/calc_kernel.h"

namespace quorvane::cmd::whatif {

// The family works on the what-if service's scenarios and trials by their own names.
using namespace ::quorvane::whatif;
namespace {

// Builds the report in two phases. First it gathers everything from the document: the active
// sheet's scenarios, their parsed inputs, the current values and formats, and the trial results.
// Then a single edit lays these out on a new sheet, which becomes active only once the edit has
// succeeded. Index j stands for the same scenario in kept, inputs, results and report column 3 +
// j, so these must never be reordered separately.
constexpr std::size_t result_limit = 255;
constexpr std::string_view title = "Scenario Summary";
constexpr std::string_view notes =
    "Notes: Current Values column represents values of changing cells at time Scenario Summary Report was created.";
constexpr float address_width = 110;
constexpr float current_width = 100;

// A stored value as a cell value: numbers, booleans and typed text as they read, but never a
// formula (text starting with "=" stays text).
Value stored_value(const Json& v, DateSystem sys) {
  switch (v.kind()) {
    case Json::Kind::Null: return Value();
    case Json::Kind::Bool: return Value::boolean(*v.as_bool());
    case Json::Kind::Int:
    case Json::Kind::UInt:
    case Json::Kind::Float: {
      return kernel::finish_number(*v.as_f64());
    }
    case Json::Kind::String:
      // An empty string becomes an empty cell value rather than a text of length zero.
      if (v.as_string()->empty()) return Value();
      return parse_input(*v.as_string(), sys).value;
    case Json::Kind::Array:
    // Nested data has no cell form, so its JSON is shown as text.
    case Json::Kind::Object: return Value::text(v.dump());
  }
  return Value();
}

// Rows are held from zero, so row 4, column 1 reads "$B$5". The row is widened to 64 bits before
// the one is added, which rules out wrapping.
std::string absolute(CellRef c) { return "$" + col_to_letters(c.col) + "$" + std::to_string(std::uint64_t{c.row} + 1); }

// "Scenario Summary", else "Scenario Summary 2", 3, ... : the first name no sheet has.
std::string report_name(const Workbook& wb) {
  auto taken = [&](std::string_view name) {
    return std::any_of(wb.sheets.begin(), wb.sheets.end(), [&](const auto& sh) { return iequals_ascii(sh->name, name); });
  };
  std::string name(title);
  // The bare title stands for number one, so counting starts at 2. With "Scenario Summary" and
  // "scenario summary 2" both present, the result is "Scenario Summary 3".
  for (std::uint64_t n = 2; taken(name); ++n) name = std::string(title) + " " + std::to_string(n);
  return name;
}

// A copy of what the report needs from a source cell, taken before the edit so that the layout
// code does not go back to the source sheet.
struct Row {
  CellRef cell;
  Value current;
  NumFmt format;
};

}  // namespace

Reply scenario_summary(Session& s, const Params& p) {
  DocState& doc = **s.doc();
  const Workbook& wb = *doc.wb;
  const std::size_t at = wb.active_sheet;
  const Sheet& source = wb.sheet(at);
  std::vector<Scenario> kept = load_scenarios(wb.names);
  // Filtering comes before any index is handed out, since the arrays below are sized and addressed
  // by position in kept.
  std::erase_if(kept, [&](const Scenario& sc) { return !iequals_ascii(sc.sheet, source.name); });
  if (kept.empty()) return Err{EngineError::message("There are no scenarios on this sheet.")};

  std::vector<CellRef> result_cells;
  if (const auto text = p.text("resultCells"); text && !trim(*text).empty()) {
    auto cells = cell_list(wb, *text, p.subject(), result_limit);
    if (!cells) return Err{std::move(cells).error()};
    // The current values are read from the source sheet and each trial output is addressed to it,
    // so cells elsewhere would be read from the wrong place.
    if (cells->sheet != at) return Err{p.bad("result cells must be on the scenarios' sheet")};
    result_cells = std::move(cells->cells);
  }

  // Each scenario's inputs, and the union of their cells in order of first appearance.
  std::vector<CellRef> changing;
  std::vector<std::vector<TrialInput>> inputs(kept.size());
  for (std::size_t j = 0; j < kept.size(); ++j) {
    if (auto gone = deleted_cells(kept[j], p)) return Err{std::move(*gone)};
    auto cells = cell_list(wb, kept[j].changing, p.subject(), changing_limit);
    if (!cells) return Err{std::move(cells).error()};
    const std::size_t n = std::min(cells->cells.size(), kept[j].values.size());
    for (std::size_t i = 0; i < n; ++i) {
      const CellRef c = cells->cells[i];
      // If one scenario changes B2 and B3 and the next B3 and B5, the report gets the rows B2, B3,
      // B5.
      if (std::find(changing.begin(), changing.end(), c) == changing.end()) changing.push_back(c);
      inputs[j].push_back(TrialInput{at, c, stored_value(kept[j].values[i], wb.date_system)});
    }
  }

  auto rows_of = [&](const std::vector<CellRef>& cells) {
    std::vector<Row> out;
    out.reserve(cells.size());
    for (CellRef c : cells)
      out.push_back(Row{c, source.value(c.row, c.col), wb.styles.get(source.style_id(c.row, c.col)).num_fmt});
    return out;
  };
  const std::vector<Row> changing_rows = rows_of(changing);
  const std::vector<Row> result_rows = rows_of(result_cells);

  // One trial for every scenario: each run starts again from the document's values.
  std::vector<std::vector<Value>> results(kept.size());
  {
    Trial trial(doc);
    std::vector<TrialOutput> outputs;
    outputs.reserve(result_cells.size());
    // The outputs follow the order of result_cells, and the report later reads results[j][i] by
    // that same position.
    for (CellRef c : result_cells) outputs.push_back(TrialOutput{at, c});
    for (std::size_t j = 0; j < kept.size(); ++j) {
      // Asked before each scenario, so a stop takes effect between runs, while the document is
      // still unchanged.
      if (auto stop = budget_stop()) return Err{std::move(*stop)};
      trial.run(inputs[j], outputs, results[j]);
    }
  }

  const std::string name = report_name(wb);
  const std::size_t n = changing_rows.size();
  const std::size_t m = result_rows.size();
  auto added = cmd::edit(s, [&](cmd::Ctx& c) -> Result<std::size_t, EngineError> {
    StyleTable& styles = c.wb.styles;
    const StyleId bold = bold_label_style(styles);
    Sheet report(name);
    auto put = [&](std::size_t row, std::size_t col, Value v, StyleId style) {
      report.set_cell(static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col), Cell(std::move(v), style));
    };
    auto value_style = [&](const NumFmt& format) {
      // Starts from style 0 and carries over the number format alone, so fonts, fills and borders
      // of the source cell do not reach the report.
      return styles.derive(0, [&](Style& st) { st.num_fmt = format; });
    };
    // Positions count from zero, so the title lands in B2, and row 1 and column A stay empty.
    put(1, 1, Value::text(title), bold);
    put(2, 2, Value::text("Current Values:"), bold);
    for (std::size_t j = 0; j < kept.size(); ++j) put(2, 3 + j, Value::text(kept[j].name), bold);
    put(3, 1, Value::text("Changing Cells:"), bold);
    for (std::size_t i = 0; i < n; ++i) {
      const Row& row = changing_rows[i];
      const StyleId style = value_style(row.format);
      put(4 + i, 1, Value::text(absolute(row.cell)), 0);
      put(4 + i, 2, row.current, style);
      for (std::size_t j = 0; j < kept.size(); ++j) {
        const auto& in = inputs[j];
        const auto set = std::find_if(in.begin(), in.end(), [&](const TrialInput& t) { return t.cell == row.cell; });
        // A scenario that does not set this cell shows its current value. In the B2, B3, B5 case
        // above, the first scenario's column does so for B5.
        put(4 + i, 3 + j, set != in.end() ? set->value : row.current, style);
      }
    }
    if (m > 0) {
      put(4 + n, 1, Value::text("Result Cells:"), bold);
      for (std::size_t i = 0; i < m; ++i) {
        const Row& row = result_rows[i];
        const StyleId style = value_style(row.format);
        put(5 + n + i, 1, Value::text(absolute(row.cell)), 0);
        put(5 + n + i, 2, row.current, style);
        for (std::size_t j = 0; j < kept.size(); ++j) put(5 + n + i, 3 + j, results[j][i], style);
      }
    }
    // Leaves one blank row above the notes. With n = 2 and m = 1, the changing cells take rows 4
    // and 5, the heading 6, the result 7 and the notes 9. With m = 0 there is no heading and the
    // notes go to row 7.
    put(m > 0 ? 6 + n + m : 5 + n, 1, Value::text(notes), 0);
    report.cols[1].size = address_width;
    report.cols[2].size = current_width;
    // Appending keeps the index of every existing sheet valid, including the one the scenarios
    // were read from.
    c.wb.sheets.push_back(Workbook::share(std::move(report)));
    c.full_recalc = true;
    return c.wb.sheets.size() - 1;
  });
  if (!added) return Err{std::move(added).error()};
  doc.wb_switch_sheet(*added);

  JsonObject out;
  out.set("changingCells", Json(n));
  out.set("resultCells", Json(m));
  out.set("scenarios", Json(kept.size()));
  out.set("sheet", Json(name));
  return Json(std::move(out));
}

}  // namespace quorvane::cmd::whatif
