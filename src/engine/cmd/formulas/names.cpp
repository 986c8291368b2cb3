// Defined names: the name rule, defining and editing a name (renaming it in every formula that
// uses it), deleting names and the Name Manager's list.
#include "engine/cmd/formulas/handlers.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calc/evaluate.h"
#include "core/text.h"
#include "engine/cmd/formulas/formulas.h"
#include "engine/cmd/inspect.h"
#include "engine/bus/services.h"
#include "engine/names/name_uses.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"
#include "formula/adjust.h"
#include "formula/parser.h"
#include "formula/printer.h"

namespace quorvane::cmd::formulas {
namespace {

constexpr std::size_t max_name_bytes = 255;
constexpr std::string_view workbook_scope = "Workbook";

bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

// "R", "C", "R<digits>", "C<digits>" or "R<digits>C<digits>", any letter case.
bool r1c1_like(std::string_view text) {
  std::size_t i = 0;
  auto digits = [&] {
    while (i < text.size() && ascii_digit(text[i])) ++i;
  };
  const bool row = i < text.size() && ascii_lower(text[i]) == 'r';
  if (row) {
    ++i;
    digits();
  }
  if (i < text.size() && ascii_lower(text[i]) == 'c') {
    ++i;
    digits();
    return i == text.size();
  }
  return row && i == text.size();
}

// Where a scope parameter points: none for the workbook, else a sheet index. "Workbook" is
// matched exactly, sheet names without regard to ASCII case; absent or not a string means the
// workbook.
Result<std::optional<std::size_t>, EngineError> scope_param(const Workbook& wb, const Params& p, std::string_view key) {
  auto text = p.text(key);
  if (!text || *text == workbook_scope) return std::optional<std::size_t>();
  for (std::size_t i = 0; i < wb.sheets.size(); ++i)
    if (iequals_ascii(wb.sheet(i).name, *text)) return std::optional<std::size_t>(i);
  return Err{p.bad("no such sheet")};
}

bool same_entry(const DefinedName& n, std::string_view name, std::optional<std::size_t> scope) {
  return n.scope == scope && iequals_ascii(n.name, name);
}

std::string absolute_cell(CellRef c) { return "$" + col_to_letters(c.col) + "$" + std::to_string(c.row + 1); }

// The selection's last range (else the active cell) on the active sheet, every part absolute.
std::string selection_formula(const DocState& d) {
  const Workbook& wb = *d.wb;
  const RangeRef r = d.selection.ranges.empty() ? RangeRef::cell(d.selection.active) : d.selection.ranges.back();
  std::string out = quote_sheet(wb.sheet(wb.active_sheet).name) + "!" + absolute_cell(r.start);
  if (!r.is_single()) out += ":" + absolute_cell(r.end);
  return out;
}

// A name is stored as a formula at A1 would see it: relative parts move back by the active cell.
std::string stored_formula(std::string_view refers_to, CellRef active) {
  while (!refers_to.empty() && refers_to.front() == '=') refers_to.remove_prefix(1);
  auto tree = parse_name_formula(refers_to);
  if (!tree || !has_relative_refs(*tree)) return std::string(refers_to);
  return print(shift_relative_wrapping(std::move(*tree), -std::int64_t{active.row}, -std::int64_t{active.col}));
}

}  // namespace

bool valid_name(std::string_view text) {
  if (text.empty()) return false;
  const Utf8Char first = utf8_decode(text, 0);
  if (!(first.valid && (is_alphabetic(first.cp) || first.cp == U'_' || first.cp == U'\\'))) return false;
  if (text.size() > max_name_bytes) return false;
  if (auto a1 = parse_a1_prefix(text); a1 && a1->rest.empty()) return false;
  if (r1c1_like(text)) return false;
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Char c = utf8_decode(text, at);
    if (!c.valid) return false;
    const bool allowed = is_alphabetic(c.cp) || is_numeric(c.cp) || c.cp == U'.' || c.cp == U'?' || c.cp == U'\\' ||
                         c.cp == U'_';
    if (!allowed) return false;
    at += c.len;
  }
  return true;
}

Reply define_name(Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const DocState& doc = **d;
  const Workbook& wb = *doc.wb;
  auto name_text = p.text("name");
  if (!name_text) {
    s.requests.push_back(UiRequest{UiRequest::Dialog{"defineName", Json::object()}});
    return Json();
  }
  const std::string name(*name_text);
  if (!valid_name(name)) return Err{EngineError::message("The name that you entered is not valid.")};
  auto scope = scope_param(wb, p, "scope");
  if (!scope) return Err{scope.error()};
  if (wb.active_sheet >= wb.sheets.size()) return Err{EngineError::no_workbook()};

  const auto refers_to = p.text("refersTo");
  const std::string formula = refers_to ? stored_formula(*refers_to, doc.selection.active) : selection_formula(doc);
  if (!parse_name_formula(formula)) return Err{EngineError::message("There's a problem with this formula.")};
  const std::string comment(p.text("comment").value_or(""));

  struct Old {
    std::string name;
    std::optional<std::size_t> scope;
  };
  std::optional<Old> old;
  if (auto old_name = p.text("oldName")) {
    auto old_scope = scope_param(wb, p, "oldScope");
    if (!old_scope) return Err{old_scope.error()};
    const auto found = std::find_if(wb.names.begin(), wb.names.end(),
                                    [&](const DefinedName& n) { return same_entry(n, *old_name, *old_scope); });
    if (found == wb.names.end()) return Err{p.bad("no such name to edit")};
    const bool same = iequals_ascii(name, *old_name) && *scope == *old_scope;
    if (!same && std::any_of(wb.names.begin(), wb.names.end(),
                             [&](const DefinedName& n) { return same_entry(n, name, *scope); }))
      return Err{EngineError::message("The name entered already exists. Enter a unique name.")};
    old = Old{found->name, *old_scope};
  }

  DocState& state = **s.doc();
  if (!state.name_uses) state.name_uses = std::make_shared<names::NameUses>();
  names::NameUses& uses = *state.name_uses;
  uses.keep_only(wb);
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    // The cells mentioning a name whose meaning changes are found on the sheets as they were:
    // renaming keeps every cell where it is.
    const std::vector<std::shared_ptr<const Sheet>> before = c.wb.sheets;
    std::vector<std::string> keys{names::name_key(name)};
    std::vector<ChangedCell> rewritten;
    // A rename that keeps the definition and its scope, to a text no other entry has, leaves
    // every formula it rewrites meaning what it meant.
    bool same_meaning = false;
    if (old) {
      keys.push_back(names::name_key(old->name));
      same_meaning = std::none_of(c.wb.names.begin(), c.wb.names.end(), [&](const DefinedName& n) {
        return same_entry(n, old->name, old->scope) ? n.formula != formula : iequals_ascii(n.name, name);
      }) && old->scope == *scope;
      std::erase_if(c.wb.names, [&](const DefinedName& n) { return same_entry(n, old->name, old->scope); });
      if (!iequals_ascii(name, old->name)) {
        rewritten = rename_name_in_formulas(c.wb, uses, old->name, old->scope, name);
        // Following a renamed name is the workbook's own bookkeeping, not an edit of the cells
        // a sheet's protection guards.
        c.skip_protection = true;
      }
    }
    std::erase_if(c.wb.names, [&](const DefinedName& n) { return same_entry(n, name, *scope); });
    c.wb.names.push_back(DefinedName{name, *scope, formula, comment, false});
    // Recalculated: the formulas reading a changed name, directly or through other names, and
    // what depends on them; not the rewritten ones when the meaning stayed. Formulas that read
    // a name from a text, or another formula's text, may read it differently too. Their contents
    // are as they were, so rows keep their heights.
    keys.insert(keys.end(), {names::name_key("INDIRECT"), names::name_key("FORMULATEXT")});
    auto order = [](const ChangedCell& a, const ChangedCell& b) {
      return a.sheet != b.sheet ? a.sheet < b.sheet : a.cell < b.cell;
    };
    std::sort(rewritten.begin(), rewritten.end(), order);
    for (const std::string& key : names::names_reaching(c.wb, std::move(keys)))
      for (std::size_t i = 0; i < before.size(); ++i)
        for (const CellRef at : uses.of(before[i]).cells(key))
          if (!same_meaning || !std::binary_search(rewritten.begin(), rewritten.end(), ChangedCell{i, at}, order))
            c.touch(i, at.row, at.col);
    c.refit_changed_rows = false;
    return {};
  });
  if (!done) return Err{done.error()};
  JsonObject out;
  out.set("name", Json(name));
  out.set("refersTo", Json("=" + formula));
  return Json(std::move(out));
}

Reply delete_name(Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const auto name = p.text("name");
  // Without `scope` every entry of that name goes, whatever its scope.
  std::optional<std::optional<std::size_t>> scope;
  if (p.text("scope")) {
    auto given = scope_param(*(*d)->wb, p, "scope");
    if (!given) return Err{given.error()};
    scope = *given;
  }
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    const std::size_t removed = std::erase_if(c.wb.names, [&](const DefinedName& n) {
      return iequals_ascii(n.name, *name) && (!scope || n.scope == *scope);
    });
    if (removed == 0) return Err{p.bad("no such name")};
    c.full_recalc = true;
    return {};
  });
  if (!done) return Err{done.error()};
  return Json();
}

Reply name_manager(Session& s, const Params&) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const Workbook& wb = *(*d)->wb;
  JsonArray out;
  for (const DefinedName& n : wb.names) {
    if (n.hidden) continue;
    const bool on_sheet = n.scope && *n.scope < wb.sheets.size();
    // Seen from A1 of its own sheet, or of the active sheet for a workbook name.
    const std::size_t sheet = on_sheet ? *n.scope : wb.active_sheet;
    // Read as the name is read where a formula uses it: a union written bare gives its areas.
    const auto tree = parse_name_formula(n.formula);
    const Value v = sheet >= wb.sheets.size() ? Value::error(CellError::Ref)
                    : tree                    ? calc::evaluate_expr(wb, sheet, 0, 0, *tree)
                                              : Value::error(CellError::Name);
    JsonObject entry;
    entry.set("name", Json(n.name));
    entry.set("refersTo", Json("=" + n.formula));
    entry.set("scope", on_sheet ? Json(wb.sheet(*n.scope).name) : Json(workbook_scope));
    entry.set("value", inspect::value_json(v));
    entry.set("comment", Json(n.comment));
    out.push_back(Json(std::move(entry)));
  }
  return Json(std::move(out));
}

}  // namespace quorvane::cmd::formulas
