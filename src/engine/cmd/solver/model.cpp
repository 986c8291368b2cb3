// Reading the Solver's parameters into a Model, in a fixed order so that the first fault a user
// meets is always the same one.
#include "engine/cmd/solver/model.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/num.h"
#include "core/text.h"
#include "core/typed_input.h"
#include "core/sheet_name.h"
#include "engine/bus/services.h"

namespace quorvane::cmd::solver {

// The family states its models in the Solver service's own terms.
using namespace ::quorvane::solver;
namespace {

// Turns the stated texts into a checked Model, with cells_of resolving the references. parse_model
// settles the objective first because its sheet becomes the default and the required sheet for
// everything after it. Variables come before constraints because integer and binary marks are
// checked against them. The first failed check returns its error, so no partial Model gets out.
// Defaults for goal, method and non-negativity are applied only here, which lets Stated::over tell
// an unstated part from a stated one.
std::string replace_braces(std::string_view templ, std::string_view with) {
  std::string out(templ);
  // Only the first pair of braces is filled; a template without braces comes back unchanged.
  if (auto at = out.find("{}"); at != std::string::npos) out.replace(at, 2, with);
  return out;
}

Goal goal_of(StatedGoal g) {
  switch (g) {
    case StatedGoal::Min: return Goal{Goal::Min{}};
    // The target is still the default here; parse_model puts the number in once it has been read.
    case StatedGoal::Value: return Goal{Goal::Value{}};
    case StatedGoal::Max: break;
  }
  return Goal{Goal::Max{}};
}

bool has_formula(const Sheet& sheet, CellRef c) {
  const Cell* cell = sheet.cell(c.row, c.col);
  // A cell the sheet does not hold counts as having no formula, so an empty cell can be a variable
  // but not the objective.
  return cell && cell->formula;
}

}  // namespace

EngineError bad_param(std::string_view message) { return EngineError::invalid_params("", message); }

Stated Stated::over(const Stated& base) const {
  Stated out = *this;
  if (!out.objective) out.objective = base.objective;
  if (!out.goal) out.goal = base.goal;
  if (!out.value) out.value = base.value;
  if (!out.variables) out.variables = base.variables;
  // A stated list replaces the base's list as a whole; the two are not merged.
  if (!out.constraints) out.constraints = base.constraints;
  if (!out.non_negative) out.non_negative = base.non_negative;
  if (!out.method) out.method = base.method;
  return out;
}

// run uses this to choose between solving and opening the dialog, so a blank text must count as no
// objective.
bool Stated::has_objective() const { return objective && !trim(*objective).empty(); }

std::optional<double> num_text(std::string_view text) {
  auto v = parse_number_text(trim(text));
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

Result<CellList, EngineError> cells_of(std::span<const std::shared_ptr<const Sheet>> sheets, std::string_view text,
                                       std::size_t default_sheet, std::size_t limit) {
  CellList out;
  out.sheet = default_sheet;
  // The sheet of the pieces read so far, empty before the first. A prefix does not carry over: in
  // "Sheet2!A1,B1" the second piece falls to the default sheet, and the text is refused unless
  // that is Sheet2 too.
  std::optional<std::size_t> on;
  std::size_t start = 0;
  // The last piece sets start to one past the size, which ends the loop. Empty pieces are skipped,
  // so "B2,,B4" gives two cells.
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    const std::string_view piece = trim(text.substr(start, comma - start));
    start = comma + 1;
    if (piece.empty()) continue;
    const cmd::SheetSplit split = cmd::split_sheet(piece);
    std::size_t sheet = default_sheet;
    if (split.sheet) {
      auto found = std::find_if(sheets.begin(), sheets.end(),
                                [&](const auto& s) { return iequals_ascii(s->name, *split.sheet); });
      if (found == sheets.end()) return Err{bad_param("no sheet named `" + *split.sheet + "`")};
      sheet = static_cast<std::size_t>(found - sheets.begin());
    }
    if (on && *on != sheet) return Err{bad_param("all cells of a reference must be on one sheet")};
    on = sheet;
    auto range = RangeRef::parse(trim(split.rest));
    if (!range) return Err{bad_param("not a reference: `" + std::string(piece) + "`")};
    const std::uint64_t count = range->cell_count();
    // Both tests come before the range is expanded, so a huge range is refused without building
    // its cells. Testing count alone first also keeps the sum from overflowing. With a limit of
    // 200 and 150 cells held, a piece of 51 is refused.
    if (count > limit || count + out.cells.size() > limit)
      return Err{bad_param("too many cells (at most " + std::to_string(limit) + ")")};
    for (CellRef c : range->iter()) out.cells.push_back(c);
  }
  if (out.cells.empty()) return Err{bad_param("not a reference: `" + std::string(text) + "`")};
  if (on) out.sheet = *on;
  return out;
}

std::string ref_text(std::string_view sheet_name, std::string_view text) {
  const std::string quoted = quote_sheet(sheet_name, SheetQuoting::Link);
  auto absolute = [](CellRef c) {
    const std::string a1 = c.a1();
    // The first digit divides column from row: B2 splits into B and 2 and becomes $B$2.
    std::size_t digits = a1.find_first_of("0123456789");
    return "$" + a1.substr(0, digits) + "$" + a1.substr(digits);
  };
  std::string out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    const std::string_view piece = trim(text.substr(start, comma - start));
    start = comma + 1;
    if (piece.empty()) continue;
    // A prefix in the piece is dropped and the given sheet name written in its place, so the
    // caller must pass the name of the sheet the text refers to.
    auto range = RangeRef::parse(trim(cmd::split_sheet(piece).rest));
    if (!range) continue;
    if (!out.empty()) out += ',';
    out += quoted + "!" + absolute(range->start);
    if (!range->is_single()) out += ":" + absolute(range->end);
  }
  return out;
}

Result<Model, EngineError> parse_model(const Stated& stated, const Workbook& wb, std::size_t active_sheet) {
  Model m;
  const std::span<const std::shared_ptr<const Sheet>> sheets(wb.sheets);

  // Objective.
  {
    const std::string_view text = stated.objective ? std::string_view(*stated.objective) : std::string_view();
    // Whatever goes wrong in cells_of, an unknown sheet name included, is answered with the one
    // message about a single cell. The sheet check protects the index into sheets below.
    auto cells = cells_of(sheets, text, active_sheet, 1);
    if (!cells || cells->cells.size() != 1 || cells->sheet >= sheets.size())
      return Err{EngineError::message("The objective must be a single cell.")};
    m.sheet = cells->sheet;
    m.objective = cells->cells.front();
    if (!has_formula(*sheets[m.sheet], m.objective))
      return Err{EngineError::message("The objective cell must contain a formula.")};
  }

  // Goal and target.
  {
    m.goal = goal_of(stated.goal.value_or(StatedGoal::Max));
    // For max and min a stated `value` is ignored, even if it is not a number.
    if (m.goal.is_value()) {
      std::optional<double> target;
      if (stated.value) {
        if (const double* x = std::get_if<double>(&*stated.value)) target = *x;
        else target = num_text(std::get<std::string>(*stated.value));
      }
      if (!target) return Err{bad_param("goal `value` needs a number in `value`")};
      m.goal = Goal{Goal::Value{*target}};
    }
  }

  // Variables.
  {
    const std::string_view text = stated.variables ? std::string_view(*stated.variables) : std::string_view();
    // The default sheet is now the objective's: with the objective on Sheet2, a bare B2:B4 means
    // Sheet2's cells whichever sheet is active.
    auto cells = cells_of(sheets, text, m.sheet, max_variables);
    if (!cells) {
      // This depends on the wording of the limit message in cells_of; if that text changes, the
      // user gets the general reference message instead.
      if (cells.error().kind == EngineError::Kind::InvalidParams && cells.error().second.starts_with("too many"))
        return Err{EngineError::message(replace_braces("Too many variable cells (at most {}).",
                                                       std::to_string(max_variables)))};
      return Err{EngineError::message("The variable cells must be a reference like B2:B4.")};
    }
    if (cells->sheet != m.sheet)
      return Err{EngineError::message("The variable cells must be on the objective cell's sheet.")};
    m.variables_text = std::string(text);
    m.variables.reserve(cells->cells.size());
    // Repeats are dropped because a variable is known by its position in this list, which also
    // indexes the bounds. The limit was checked before this, with repeats counted.
    for (CellRef c : cells->cells)
      if (std::find(m.variables.begin(), m.variables.end(), c) == m.variables.end()) m.variables.push_back(c);
    for (CellRef c : m.variables)
      if (has_formula(*sheets[m.sheet], c))
        return Err{EngineError::message("Variable cells must hold constants, not formulas.")};
  }

  // Constraints.
  if (stated.constraints) {
    const std::vector<StatedConstraint>* entries = &*stated.constraints;
    if (entries->size() > max_constraints)
      return Err{EngineError::message(
          replace_braces("Too many constraints (at most {}).", std::to_string(max_constraints)))};
    // Adds up the left cells of all entries. Two constraints of 600 cells each pass the limit
    // inside cells_of, but together they exceed 1000 and are refused.
    std::size_t cells = 0;
    m.constraints.reserve(entries->size());
    for (const StatedConstraint& entry : *entries) {
      auto c = parse_constraint(sheets, m.sheet, entry);
      if (!c) return Err{c.error()};
      cells += c->lhs.size();
      if (cells > max_constraint_cells)
        return Err{EngineError::message(
            replace_braces("Too many constraints (at most {} cells).", std::to_string(max_constraint_cells)))};
      // build_problem passes over integer marks on other cells without a word, so they have to be
      // refused here.
      if (c->rel == Rel::Int || c->rel == Rel::Bin)
        for (CellRef cell : c->lhs)
          if (std::find(m.variables.begin(), m.variables.end(), cell) == m.variables.end())
            return Err{EngineError::message("Integer and binary constraints must be on variable cells.")};
      m.constraints.push_back(std::move(*c));
    }
  }

  m.non_negative = stated.non_negative.value_or(true);

  // Method: the row's word.
  switch (stated.method.value_or(StatedMethod::Grg)) {
    case StatedMethod::Evolutionary:
      return Err{EngineError::message("The Evolutionary method isn't available; use GRG Nonlinear or Simplex LP.")};
    case StatedMethod::Simplex: m.method = Method::Simplex; break;
    case StatedMethod::Grg: m.method = Method::Grg; break;
  }
  return m;
}

}  // namespace quorvane::cmd::solver
