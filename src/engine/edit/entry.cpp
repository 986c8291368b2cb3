// Typed cell entry: the cell that typing a text stores, and the Ctx-level helper that enters it.
#include "engine/edit/entry.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "core/text.h"
#include "core/typed_input.h"
#include "engine/edit/edit.h"
#include "formula/ast.h"
#include "formula/parser.h"
#include "functions/registry.h"
#include "model/cell_texts.h"

namespace quorvane::edit {
namespace {

// More closing parentheses than this are never added to an unfinished formula.
constexpr int max_closing_parens = 8;

struct FormulaFormat {
  std::string_view prefix;
  std::string_view code;
};
constexpr std::array<FormulaFormat, 7> formula_formats = {{
    {"TODAY(", "m/d/yyyy"},
    {"DATE(", "m/d/yyyy"},
    {"EDATE(", "m/d/yyyy"},
    {"EOMONTH(", "m/d/yyyy"},
    {"WORKDAY(", "m/d/yyyy"},
    {"NOW(", "m/d/yyyy h:mm"},
    {"TIME(", "h:mm AM/PM"},
}};

bool ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

StyleId effective_style(const Workbook& wb, std::size_t sheet, std::uint32_t row, std::uint32_t col) {
  if (sheet >= wb.sheets.size()) return 0;
  return wb.sheet(sheet).style_id(row, col);
}

StyleId with_format(Workbook& wb, StyleId style, std::string_view code) {
  return wb.styles.derive(style, [&](Style& s) { s.num_fmt = NumFmt(code); });
}

// The first wrong argument count of a known function, outer calls before inner ones.
std::optional<std::string> check_arg_counts(const Expr& tree) {
  std::optional<std::string> message;
  tree.walk([&](const Expr& e) {
    if (message) return;
    const auto* call = e.as<Expr::Func>();
    if (!call) return;
    const FnSpec* spec = registry::lookup(call->name);
    if (!spec || spec->accepts(call->args.size())) return;
    const bool few = call->args.size() < spec->min_args;
    message = std::string(spec->name) + " has too " + (few ? "few" : "many") + " arguments. Use " +
              std::string(spec->signature);
  });
  return message;
}

// The text is a formula when it starts with "=", or with a sign directly before "(" or a
// letter when it is not a number as a whole.
std::optional<std::string_view> formula_text(std::string_view text) {
  if (text.front() == '=') return text.substr(1);
  if (text.size() > 1 && (text.front() == '-' || text.front() == '+') && (text[1] == '(' || ascii_letter(text[1])) &&
      !parse_number_text(text))
    return text;
  return std::nullopt;
}

Result<Cell, EngineError> formula_cell(Workbook& wb, StyleId style, std::string_view source) {
  std::string attempt(source);
  std::optional<Expr> tree;
  // The error of the text as typed: the closing parentheses tried after it are not the user's,
  // and an error about one of them would name something the formula does not hold.
  std::string first_error;
  for (int added = 0; added <= max_closing_parens; ++added) {
    if (added > 0) attempt.push_back(')');
    auto parsed = parse_syntax(attempt, false);
    if (parsed) {
      tree.emplace(std::move(*parsed));
      break;
    }
    if (added == 0) first_error = parsed.error().message;
  }
  if (!tree) return Err{EngineError::message("There's a problem with this formula: " + first_error)};
  Expr cased = wb.name_call_case(std::move(*tree));
  if (auto message = check_arg_counts(cased)) return Err{EngineError::message(*message)};
  Formula f = Formula::from_expr(std::move(cased));
  if (wb.styles.get(style).num_fmt.text() == "General") {
    const std::string upper = ascii_upper(f.text());
    for (const auto& ff : formula_formats) {
      if (upper.starts_with(ff.prefix)) {
        style = with_format(wb, style, ff.code);
        break;
      }
    }
  }
  Cell cell = Cell::with_formula(std::move(f));
  cell.style = style;
  return cell;
}

}  // namespace

Result<std::optional<Cell>, EngineError> input_to_cell(Workbook& wb, std::size_t sheet, std::uint32_t row,
                                                       std::uint32_t col, std::string_view text) {
  using Out = std::optional<Cell>;
  // A cell holds at most 32,767 characters counted in UTF-16 units, as the application's cells
  // do; a longer entry is refused whole rather than cut. A formula is held to it too, before it is parsed: the text of a
  // formula past it would otherwise be parsed, up to nine times, into a tree of its own size
  // several times over.
  if (text.size() > max_cell_units) {
    if (const std::size_t units = utf16_length(text); units > max_cell_units) {
      return Err{EngineError::message("a cell holds at most 32,767 characters; this text has " +
                                      std::to_string(units))};
    }
  }
  StyleId style = effective_style(wb, sheet, row, col);
  if (text.empty()) {
    if (style == 0) return Out{};
    return Out{Cell(Value(), style)};
  }
  if (wb.styles.get(style).num_fmt.text() == "@") return Out{Cell(Value::text(text), style)};
  if (auto source = formula_text(text)) {
    auto cell = formula_cell(wb, style, *source);
    if (!cell) return Err{std::move(cell).error()};
    return Out{std::move(*cell)};
  }
  Parsed parsed = parse_input(text, wb.date_system);
  if (parsed.format && wb.styles.get(style).num_fmt.text() == "General")
    style = with_format(wb, style, *parsed.format);
  if (text.find('\n') != std::string_view::npos && !wb.styles.get(style).align.wrap)
    style = wb.styles.derive(style, [](Style& s) { s.align.wrap = true; });
  return Out{Cell(std::move(parsed.value), style)};
}

std::string json_to_input(const Json& value) {
  if (value.is_null()) return {};
  if (auto b = value.as_bool(); value.is_bool() && b) return *b ? "TRUE" : "FALSE";
  if (const std::string* s = value.as_string()) return *s;
  return value.dump();
}

Result<void, EngineError> set_input(Ctx& c, std::size_t sheet, CellRef at, std::string_view text) {
  auto cell = input_to_cell(c.wb, sheet, at.row, at.col, text);
  if (!cell) return Err{std::move(cell).error()};
  // Checked here as well as after the edit: an edit that inserts lines skips the wrapper's check.
  if (sheet < c.wb.sheets.size()) {
    const Sheet& now = c.wb.sheet(sheet);
    const Cell* old = now.cell(at.row, at.col);
    if (now.protection && c.wb.styles.get(now.style_id(at.row, at.col)).protection.locked &&
        !same_content(old, *cell ? &**cell : nullptr)) {
      static const std::vector<std::pair<std::string, std::string>> none;
      if (auto refusal = locked_cell_error(now, at.row, at.col, c.unlocked ? *c.unlocked : none))
        return Err{EngineError::message(*refusal)};
    }
  }
  auto target = c.sheet_mut(sheet);
  if (!target) return Err{std::move(target).error()};
  if (*cell)
    (*target)->set_cell(at.row, at.col, std::move(**cell));
  else
    (*target)->remove_cell(at.row, at.col);
  c.touch(sheet, at.row, at.col);
  return {};
}

}  // namespace quorvane::edit
