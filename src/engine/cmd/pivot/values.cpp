// Value field settings (function, caption, show-as mode, number format) and the calculated
// field command.
#include <algorithm>

#include "core/text.h"
#include "engine/cmd/pivot/common.h"
#include "engine/cmd/pivot/handlers.h"
#include "engine/typed/params.h"
#include "engine/pivot/pivot_calc.h"
#include "engine/bus/session.h"
#include "engine/bus/services.h"

namespace quorvane::cmd::pivot {
namespace {

using ::quorvane::pivot::Source;

// The row's show-as words in their order.
// A caption made for the function: the automatic one, or it followed by a number alone.
bool is_automatic(std::string_view caption, PivotFunc func, std::string_view field) {
  // Compares without regard to case for the bare caption, but the numbered form must start with it
  // exactly. If the automatic caption is "Sum of Sales", then "Sum of Sales2" counts as automatic
  // and "Sum of Sales (net)" as the user's own.
  const std::string base = auto_name(func, field);
  if (iequals_ascii(caption, base)) return true;
  if (caption.size() <= base.size() || !caption.starts_with(base)) return false;
  const std::string_view digits = caption.substr(base.size());
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Counts UTF-8 characters, not bytes, by skipping continuation bytes, whose top two bits are 10:
// "é" is two bytes and counts once.
std::size_t scalar_count(std::string_view s) {
  std::size_t n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

Reply value_settings(Session& s, const Params& p) {
  const std::string_view id = p.subject();
  const auto field = p.text("field");
  const auto index = p.whole("index");
  const std::optional<PivotFunc> func = p.choice<PivotFunc>("func");
  const std::optional<PivotShowAs> show_as = p.choice<PivotShowAs>("showAs");
  const auto name = p.text("name");
  // Null or the empty text removes the format; a text up to 255 bytes sets it; anything else is refused.
  const bool format_written = p.written("numberFormat");
  const auto format_text = p.text("numberFormat");
  auto at = find_pivot(s, p);
  if (!at) return Err{at.error()};
  return update(s, *at, replace_param(p), [&](PivotTable& def, const Source& src) -> Result<Json, EngineError> {
    std::size_t i = 0;
    // `index` wins when both are given, and `field` is then not looked at.
    if (index) {
      if (*index >= def.values.size()) return Err{cmd::bad(id, "no value field at that index")};
      i = *index;
    } else if (field) {
      // Takes a pointer to a member, so one search serves both captions and source columns.
      // Captions are tried first because they tell apart two values drawn from the same column; by
      // source column the first match is taken.
      auto by = [&](auto member) -> std::optional<std::size_t> {
        for (std::size_t k = 0; k < def.values.size(); ++k)
          if (iequals_ascii(def.values[k].*member, *field)) return k;
        return std::nullopt;
      };
      auto found = by(&PivotValue::name);
      if (!found) found = by(&PivotValue::source_col);
      if (!found) return Err{cmd::bad(id, "`" + std::string(*field) + "` isn't in the values area")};
      i = *found;
    } else if (def.values.size() == 1) {
      i = 0;
    } else {
      return Err{cmd::bad(id, "pass `field` or `index`")};
    }
    // Edits go to a copy that is stored at the end, so a refused caption or format leaves the
    // value field as it was.
    PivotValue v = def.values[i];
    if (func) {
      // An automatic caption follows the new function, and one the user wrote stays. The test
      // needs the old function, so it has to come before v.func is changed; an explicit `name`
      // further down overrides the result.
      if (is_automatic(v.name, v.func, v.source_col)) v.name = unique_value_name(def, auto_name(*func, v.source_col), i);
      v.func = *func;
    }
    if (name) {
      const std::string_view caption = trim(*name);
      if (caption.empty()) return Err{other("The name isn't valid.")};
      // A caption may match neither a source column nor another value's caption. The field's own
      // caption is left out of the check, so changing just its case is allowed.
      bool taken = src.col(caption).has_value();
      for (std::size_t k = 0; k < def.values.size(); ++k) taken = taken || (k != i && iequals_ascii(def.values[k].name, caption));
      if (taken) return Err{other(name_exists)};
      v.name = std::string(caption);
    }
    if (show_as) v.show_as = *show_as;
    // Tells an absent parameter, which keeps the format, from a null, which removes it; both would
    // read as no text.
    if (format_written) {
      if (p.null("numberFormat") || (format_text && format_text->empty())) v.number_format.reset();
      else if (format_text && format_text->size() <= 255) v.number_format = std::string(*format_text);
      else return Err{cmd::bad(id, "`numberFormat` is a format code or null")};
    }
    def.values[i] = v;
    return Json(JsonObject{{"name", v.name}});
  });
}

Reply calculated_field(Session& s, const Params& p) {
  const std::string_view id = p.subject();
  const auto given = p.text("name");
  // Without a name nothing is changed: the call queues a dialog with a proposed name and a
  // starting formula, and returns an empty reply.
  if (!given) {
    auto at = find_pivot(s, p);
    if (!at) return Err{at.error()};
    auto d = s.doc();
    if (!d) return Err{d.error()};
    const Workbook& wb = *(*d)->wb;
    if (at->sheet >= wb.sheets.size() || at->pivot >= wb.sheet(at->sheet).pivots.size()) return Err{other(no_such_pivot)};
    const PivotTable& def = wb.sheet(at->sheet).pivots[at->pivot];
    std::string proposed;
    // Takes the lowest free number: with Field1 and Field3 present it proposes Field2. The loop
    // ends because the pivot has finitely many fields.
    for (std::size_t n = 1;; ++n) {
      proposed = "Field" + std::to_string(n);
      if (std::none_of(def.calculated_fields.begin(), def.calculated_fields.end(),
                       [&](const PivotCalcField& c) { return iequals_ascii(c.name, proposed); }))
        break;
    }
    s.requests.push_back(UiRequest{UiRequest::Dialog{
        "pivotCalculatedField", Json(JsonObject{{"pivot", def.name}, {"name", proposed}, {"formula", "= 0"}})}});
    return Json();
  }
  const std::string name(trim(*given));
  // The limit is in characters, so 255 letters "é" pass although they take 510 bytes.
  if (name.empty() || scalar_count(name) > 255) return Err{cmd::bad(id, "`name` must be 1 to 255 characters")};
  const bool remove = p.flag("delete").value_or(false);
  std::optional<std::string> formula;
  if (auto f = p.text("formula")) {
    const std::string_view t = trim(*f);
    // Formulas are kept with a leading equals sign, so "Sales*0.1" and "=Sales*0.1" are stored
    // alike.
    formula = t.starts_with('=') ? std::string(t) : "=" + std::string(t);
  }
  const bool to_values = p.flag("values").value_or(true);
  // The callback below dereferences the formula on each path that doesn't delete, and relies on
  // this check.
  if (!remove && !formula) return Err{cmd::bad(id, "missing `formula`")};
  auto at = find_pivot(s, p);
  if (!at) return Err{at.error()};
  return update(s, *at, replace_param(p), [&](PivotTable& def, const Source& src) -> Result<Json, EngineError> {
    auto found = std::find_if(def.calculated_fields.begin(), def.calculated_fields.end(),
                              [&](const PivotCalcField& c) { return iequals_ascii(c.name, name); });
    if (remove) {
      if (found == def.calculated_fields.end()) return Err{cmd::bad(id, "no calculated field `" + name + "`")};
      // Copied before the erase, which invalidates `found`; the reply and the clean-up of the
      // values area both need the name as it was stored.
      const std::string stored = found->name;
      def.calculated_fields.erase(found);
      std::erase_if(def.values, [&](const PivotValue& v) { return iequals_ascii(v.source_col, stored); });
      return Json(JsonObject{{"name", stored}, {"deleted", true}});
    }
    // Formulas refer to fields by name, so a calculated field may not share one with a source
    // column.
    if (src.col(name)) return Err{other(name_exists)};
    const bool added = found == def.calculated_fields.end();
    if (!added) {
      found->formula = *formula;
    } else {
      // The limit applies to new fields only; at the limit an existing one can still be given
      // another formula.
      if (def.calculated_fields.size() >= pivot_calc::max_calc_fields)
        return Err{other("A PivotTable can have at most " + std::to_string(pivot_calc::max_calc_fields) +
                         " calculated fields.")};
      def.calculated_fields.push_back(PivotCalcField{name, *formula});
    }
    // Built after the new formula is in place, so that it is compiled together with the others.
    // That is how a loop through a second field shows up, such as A defined by B while B is
    // defined by A.
    const pivot_calc::CalcSet set(def, src.names);
    const auto k = set.index(name);
    if (!k) return Err{other("There's no such calculated field.")};
    if (!set.compiled[*k]) return Err{cmd::bad(id, set.compiled[*k].error())};
    if (set.is_cyclic(*k)) return Err{cmd::bad(id, "`" + name + "` refers to itself through its formula")};
    // Only a new field is placed in the values area, summed, and only if no value draws on it yet.
    // Changing a formula leaves the layout alone, even with `values` true.
    if (added && to_values &&
        std::none_of(def.values.begin(), def.values.end(), [&](const PivotValue& v) { return iequals_ascii(v.source_col, name); })) {
      if (auto r = add_to_area(id, def, src, name, Area::Values, PivotFunc::Sum, std::nullopt, std::nullopt); !r)
        return Err{r.error()};
    }
    JsonArray all;
    for (const PivotCalcField& c : def.calculated_fields) all.emplace_back(JsonObject{{"name", c.name}, {"formula", c.formula}});
    return Json(JsonObject{{"calculatedFields", Json(std::move(all))}, {"formula", *formula}, {"name", name}});
  });
}

}  // namespace quorvane::cmd::pivot
