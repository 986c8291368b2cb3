// The shared readers of command parameters and targets.
#include "engine/typed/readers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/sheet_name.h"
#include "core/text.h"
#include "engine/state/session_state.h"

namespace quorvane::typed {
namespace {

// Turns the loosely typed JSON parameters of a command into plain values, colours, sheet indexes,
// cells and ranges. The scalar readers share one lookup and answer none for an unsuitable value,
// while the sheet, cell and range readers return an EngineError for text they cannot use.
// target_sheet and target_ranges both look at "range" and then "cell", so one text can give the
// sheet to the first and the area to the second. When no such text is given they fall back on the
// document's own state, the active sheet or the selection.
const Json* member(const Json& params, std::string_view key) {
  const Json* v = params.get(key);
  return v;
}

// A sheet index by name, ASCII letters compared without case.
std::optional<std::size_t> sheet_by_name(const Workbook& wb, std::string_view name) {
  // The wanted name is lowered once and each sheet name as it is met, so "SHEET1" finds "Sheet1".
  // The first match in workbook order wins.
  const std::string want = ascii_lower(name);
  for (std::size_t i = 0; i < wb.sheets.size(); ++i)
    if (ascii_lower(wb.sheet(i).name) == want) return i;
  return std::nullopt;
}

}  // namespace

std::optional<bool> bool_param(const Json& params, std::string_view key) {
  const Json* v = member(params, key);
  return v ? v->as_bool() : std::nullopt;
}

std::optional<std::string_view> str_param(const Json& params, std::string_view key) {
  const Json* v = member(params, key);
  if (!v || !v->is_string()) return std::nullopt;
  // The view points into the string held by `params`, so it must not be used after `params` is
  // changed or destroyed.
  return std::string_view(*v->as_string());
}

std::optional<std::uint32_t> u32_param(const Json& params, std::string_view key) {
  const Json* v = member(params, key);
  if (!v || v->kind() != Json::Kind::UInt) return std::nullopt;
  const std::uint64_t n = *v->as_u64();
  // The limit is applied in 64 bits before the cast: 4294967296 becomes 4294967295, where a bare
  // cast would wrap it to 0.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, std::numeric_limits<std::uint32_t>::max()));
}

std::optional<double> f64_param(const Json& params, std::string_view key) {
  const Json* v = member(params, key);
  return v ? v->as_f64() : std::nullopt;
}

EngineError bad(std::string_view what, std::string_view message) { return EngineError::invalid_params(what, message); }

SheetSplit split_sheet(std::string_view text) {
  const SheetPrefix p = split_sheet_prefix(text);
  // Without a prefix the rest is the caller's own view of the text, so that text must outlive the
  // result.
  if (!p.sheet) return SheetSplit{std::nullopt, text};
  return SheetSplit{unquote_sheet(*p.sheet), p.rest};
}

// There are three outcomes: an empty optional for a missing or null key, a cell, or an error. The
// document is asked for only when the text names a sheet, so "B2" is read without one.
Result<std::optional<CellRef>, EngineError> cell_param_on(const SessionState& s, const Json& params, std::string_view key,
                                                          std::size_t sheet) {
  const Json* v = member(params, key);
  if (!v || v->is_null()) return std::optional<CellRef>();
  const std::string k(key);
  if (!v->is_string()) return Err{bad("cell", "invalid cell reference `" + v->dump() + "` for `" + k + "`")};
  const std::string& text = *v->as_string();
  const SheetSplit split = split_sheet(text);
  auto a1 = parse_a1_prefix(split.rest);
  // The parser reads one cell from the front and hands back what follows, so leftovers must be
  // refused here: "A1:B2" is not a single cell.
  if (!a1 || !a1->rest.empty()) return Err{bad("cell", "invalid cell reference `" + text + "` for `" + k + "`")};
  if (split.sheet) {
    auto d = s.doc();
    if (!d) return Err{d.error()};
    const Workbook& wb = *(*d)->wb;
    // An unknown name and the name of another sheet end in the same refusal. The bounds test comes
    // before the lookup by index, so an index past the end is refused and not read.
    auto at = sheet_by_name(wb, *split.sheet);
    // The name must be the very sheet at `sheet`, not just any sheet of that name.
    if (!(sheet < wb.sheets.size() && ascii_lower(wb.sheet(sheet).name) == ascii_lower(*split.sheet)) || !at)
      return Err{bad("cell", "`" + text + "` for `" + k + "` names a sheet other than the one this command works on")};
  }
  return std::optional<CellRef>(CellRef{a1->row, a1->col});
}

Result<std::optional<CellRef>, EngineError> cell_text_on(const SessionState& s, std::optional<std::string_view> text,
                                                         std::string_view key, std::size_t sheet) {
  if (!text) return std::optional<CellRef>();
  // The text is wrapped in an object with one key so that cell_param_on does the parsing, the
  // sheet check and the error texts for both entry points.
  JsonObject one;
  one.set(std::string(key), Json(std::string(*text)));
  return cell_param_on(s, Json(std::move(one)), key, sheet);
}

Result<std::size_t, EngineError> target_sheet(const SessionState& s, const Json& params) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const Workbook& wb = *(*d)->wb;
  // An explicit "sheet" wins over a prefix in the other texts. A string or an unsigned index
  // settles the result, as a sheet or as an error; another kind, such as null or true, falls
  // through to "range" and "cell".
  if (const Json* v = member(params, "sheet")) {
    if (v->is_string()) {
      if (auto i = sheet_by_name(wb, *v->as_string())) return *i;
      return Err{bad("sheet", "no sheet named `" + *v->as_string() + "`")};
    }
    if (v->kind() == Json::Kind::UInt) {
      // The index counts from 0 and is compared before it is narrowed: with three sheets, 0 to 2
      // pass and 3 is refused.
      const std::uint64_t i = *v->as_u64();
      if (i < wb.sheets.size()) return static_cast<std::size_t>(i);
      return Err{bad("sheet", "no such sheet")};
    }
  }
  auto text = str_param(params, "range");
  if (!text) text = str_param(params, "cell");
  if (text) {
    const SheetSplit split = split_sheet(*text);
    if (split.sheet) {
      if (auto i = sheet_by_name(wb, *split.sheet)) return *i;
      return Err{bad("range", "no sheet named `" + *split.sheet + "`")};
    }
  }
  // A text without a prefix, such as "B2", says nothing about the sheet, so it ends here too.
  return wb.active_sheet;
}

Result<std::vector<RangeRef>, EngineError> target_ranges(const SessionState& s, const Json& params) {
  auto text = str_param(params, "range");
  if (!text) text = str_param(params, "cell");
  if (!text) {
    auto d = s.doc();
    if (!d) return Err{d.error()};
    return (*d)->selection.ranges;
  }
  // The prefix is taken once from the front of the whole text, so in "Sheet1!A1:B2,C3" no later
  // piece is searched for one. The view must point into the parameter's text, because the
  // temporary split is gone after this line.
  std::string_view rest = split_sheet(*text).rest;
  std::vector<RangeRef> out;
  for (;;) {
    // Without a further comma `find` gives npos, and `substr` then takes all that is left. One bad
    // piece refuses the whole list.
    const auto comma = rest.find(',');
    const std::string_view piece = rest.substr(0, comma);
    auto r = RangeRef::parse(piece);
    if (!r) return Err{bad("range", "not a range: `" + std::string(piece) + "`")};
    out.push_back(*r);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return out;
}

std::optional<AnchorMode> anchor_mode_param(const Json& params) {
  auto text = str_param(params, "mode");
  if (!text) text = str_param(params, "anchorMode");
  if (!text) return std::nullopt;
  // Separators, apostrophes and case are folded away, so "Don't move or size" becomes
  // "dontmoveorsize" and one table entry serves many spellings.
  std::string norm;
  for (char c : *text) {
    if (c == ' ' || c == '\'' || c == '-' || c == '_') continue;
    norm += ascii_lower(c);
  }
  struct Form { std::string_view text; AnchorMode mode; };
  // Entries must be lower case and free of the skipped characters, or the folded text could never
  // equal them.
  static constexpr Form forms[] = {
      {"twocell", AnchorMode::MoveAndSize},          {"moveandsize", AnchorMode::MoveAndSize},
      {"moveandsizeandcells", AnchorMode::MoveAndSize}, {"onecell", AnchorMode::MoveOnly},
      {"moveonly", AnchorMode::MoveOnly},            {"movebutdontsize", AnchorMode::MoveOnly},
      {"movebutdontsizewithcells", AnchorMode::MoveOnly}, {"none", AnchorMode::Absolute},
      {"absolute", AnchorMode::Absolute},            {"dontmoveorsize", AnchorMode::Absolute},
      {"dontmoveorsizewithcells", AnchorMode::Absolute},
  };
  for (const Form& f : forms)
    if (norm == f.text) return f.mode;
  return std::nullopt;
}

std::optional<Color> color_param(const Json* value) {
  if (!value) return std::nullopt;
  if (const std::string* s = value->as_string()) {
    const std::string lower = ascii_lower(*s);
    if (lower == "none" || lower == "auto" || lower == "automatic") return Color::auto_();
    return Color::from_hex(*s);
  }
  if (value->is_object()) {
    const Json* theme = value->get("theme");
    if (!theme || theme->kind() != Json::Kind::UInt) return std::nullopt;
    const auto index = static_cast<std::uint8_t>(*theme->as_u64() & 0xFF);
    double tint = 0;
    if (const Json* t = value->get("tint"); t && t->is_number()) tint = std::clamp(*t->as_f64(), -1.0, 1.0);
    // The tint is stored in thousandths, cut toward zero: 0.3999 gives 399, and 2.5 is first held
    // to 1 and gives 1000. A missing tint, or one that is no number, counts as 0.
    const double thousandths = std::trunc(std::clamp(tint * 1000.0, -32768.0, 32767.0));
    return Color::theme(std::min<std::uint8_t>(index, 11), static_cast<std::int16_t>(thousandths));
  }
  return std::nullopt;
}

Json merge_json(const Json& base, const Json& patch) {
  Json out = base;
  // Nesting comes from the caller, so the merge keeps its own stack. All keys of one object are
  // inserted before pointers into it are taken, so no pointer is invalidated afterwards.
  std::vector<std::pair<Json*, const Json*>> stack{{&out, &patch}};
  while (!stack.empty()) {
    auto [into, from] = stack.back();
    stack.pop_back();
    JsonObject* o = into->as_object();
    const JsonObject* p = from->as_object();
    // Only two objects are merged. A null or an array in the patch replaces the old value like any
    // scalar, so null does not delete a key.
    if (!o || !p) {
      *into = *from;
      continue;
    }
    // This pass creates the entries the base lacks. Base {"a":1,"b":{"c":2}} with patch
    // {"b":{"d":3}} keeps a and c and gains d inside b.
    for (const auto& [key, value] : *p) (*o)[key];
    for (const auto& [key, value] : *p) stack.emplace_back(o->find(key), &value);
  }
  return out;
}

}  // namespace quorvane::typed
