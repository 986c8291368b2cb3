// Parameter texts, typed parameter lists and schema records made from parameter rows.
#include "engine/typed/describe.h"

#include <cmath>
#include <limits>

#include "core/decimal_text.h"
#include "engine/typed/words.h"

namespace quorvane {
namespace {

// Turns rows of Param into descriptions of a command's parameters. params_text gives one compact
// line, params_json a detailed list, and param_schema a schema record for a single row, while
// param_for_key finds the row that answers to a key. They share small helpers for bounds,
// fallbacks and kind names and keep no state between calls. A new kind or a new field of Param
// therefore has to be considered in each of the three forms.
bool whole_number(double x) { return std::isfinite(x) && x == std::trunc(x) && std::fabs(x) < 9.0e15; }

// A whole double below the bound of 9.0e15 is exact and fits a long long, so 5.0 is written as the
// integer 5. Fractions and larger values stay doubles.
Json number_json(double x) {
  if (whole_number(x)) return Json(static_cast<long long>(x));
  return Json(x);
}

// An infinite bound stands for no bound, and such a bound is left out of the texts and records.
bool has_low(const Param& p) { return p.min > -std::numeric_limits<double>::infinity(); }
bool has_high(const Param& p) { return p.max < std::numeric_limits<double>::infinity(); }

// Tests the pointer rather than the length, so a fallback given as "" still counts as a default,
// while a default-constructed view means there is none.
bool has_text_fallback(const Param& p) { return p.fallback.data() != nullptr; }

// A Number from 0 to 10 with fallback 5 gives "number 0..10 = 5". With a low bound alone the range
// reads "0..", and with neither bound it is left out.
std::string hint(const Param& p) {
  std::string out;
  switch (p.kind) {
    case ParamKind::Word:
      out = join_words(p.words);
      if (p.numbers) out += "|number";
      if (p.flags) out += "|bool";
      break;
    case ParamKind::Whole:
    case ParamKind::Integer:
    case ParamKind::Number:
      out = std::string(kind_name(p.kind));
      if (has_low(p) || has_high(p))
        out += " " + (has_low(p) ? plain_decimal_text(p.min) : std::string()) + ".." +
               (has_high(p) ? plain_decimal_text(p.max) : std::string());
      break;
    case ParamKind::Targets: out = "range"; break;
    default: out = std::string(kind_name(p.kind));
  }
  if (has_text_fallback(p)) out += " = " + std::string(p.fallback);
  if (p.has_number_fallback) out += " = " + plain_decimal_text(p.number_fallback);
  return out;
}

Json entry(std::string_view name, std::string_view kind, bool required) {
  JsonObject o;
  o.set("name", name);
  o.set("kind", kind);
  o.set("required", required);
  return Json(std::move(o));
}

}  // namespace

// Tells a reader what happens to a word outside the list and how loosely spellings are compared,
// since the list of values alone shows neither.
Json word_policy(const Param& p) {
  JsonObject o;
  o.set("unknown", p.unknown == Unknown::Refused ? "refused" : p.unknown == Unknown::Default ? "default" : "ignored");
  if (!p.unknown_means.empty()) o.set("unknownMeans", p.unknown_means);
  switch (p.fold) {
    case Fold::Exact: o.set("letterCase", "counts"); break;
    case Fold::Case: o.set("letterCase", "ignored"); break;
    case Fold::Loose: o.set("letterCase", "ignored"); o.set("separators", "ignored"); break;
    case Fold::Letters: o.set("letterCase", "ignored"); o.set("lettersAndDigitsOnly", true); break;
  }
  return Json(std::move(o));
}

const Param* param_for_key(std::span<const Param> args, std::string_view key) {
  for (const Param& p : args)
    if (p.name == key || p.aliases[0] == key || p.aliases[1] == key) return &p;
  // A targets row also answers to these two keys, matching the three keys params_json lists for
  // it. This runs after the names and aliases of all rows have missed, so a row that is itself
  // named "sheet" wins.
  if (key == "cell" || key == "sheet")
    for (const Param& p : args)
      if (p.kind == ParamKind::Targets) return &p;
  return nullptr;
}

std::string_view kind_name(ParamKind k) {
  switch (k) {
    case ParamKind::Targets: return "targets";
    case ParamKind::Range: return "range";
    case ParamKind::SheetRange: return "sheetRange";
    case ParamKind::Sheet: return "sheet";
    case ParamKind::Cell: return "cell";
    case ParamKind::Rows: return "rows";
    case ParamKind::Cols: return "cols";
    case ParamKind::Whole: return "whole";
    case ParamKind::Integer: return "integer";
    case ParamKind::Number: return "number";
    case ParamKind::Flag: return "bool";
    case ParamKind::Word: return "word";
    case ParamKind::Text: return "text";
    case ParamKind::Colour: return "colour";
    case ParamKind::Style: return "style";
    case ParamKind::Object: return "object";
    case ParamKind::Array: return "array";
    case ParamKind::Texts: return "texts";
    case ParamKind::Numbers: return "numbers";
    case ParamKind::Column: return "column";
    case ParamKind::Records: return "records";
    case ParamKind::Json: return "json";
  }
  // Reached by a value that has no case above, which then reads as any JSON.
  return "json";
}

// An optional targets row named range, followed by an optional number, gives "{range?, size?:
// number 0..10 = 5}". Targets carry no hint after the name.
std::string params_text(std::span<const Param> args) {
  std::string out = "{";
  for (std::size_t i = 0; i < args.size(); ++i) {
    const Param& p = args[i];
    if (i > 0) out += ", ";
    out += p.name;
    if (!p.required) out += "?";
    if (p.kind != ParamKind::Targets) out += ": " + hint(p);
  }
  return out + "}";
}

Json params_json(std::span<const Param> args) {
  JsonArray out;
  for (const Param& p : args) {
    if (p.kind == ParamKind::Targets) {
      // The three keys of the targets, as the shared target rules read them.
      JsonObject r = *entry("range", "range", false).as_object();
      r.set("default", "the selection");
      out.emplace_back(std::move(r));
      JsonObject c = *entry("cell", "range", false).as_object();
      c.set("default", "read when `range` is absent");
      out.emplace_back(std::move(c));
      JsonObject s = *entry("sheet", "sheet", false).as_object();
      s.set("default", "the sheet named in `range` or `cell`, else the active sheet");
      out.emplace_back(std::move(s));
      continue;
    }
    // The object is copied out within this one statement, because as_object points into the
    // temporary that entry returns.
    JsonObject o = *entry(p.name, kind_name(p.kind), p.required).as_object();
    if (p.kind == ParamKind::Word) {
      JsonArray values;
      for (std::string_view w : p.words) values.emplace_back(w);
      o.set("values", Json(std::move(values)));
      if (p.numbers) o.set("numbers", true);
      if (p.flags) o.set("flags", true);
      o.set("policy", word_policy(p));
      if (!p.synonyms.empty()) {
        JsonObject synonyms;
        for (const Synonym& syn : p.synonyms) synonyms.set(std::string(syn.spelling), syn.word);
        o.set("synonyms", Json(std::move(synonyms)));
      }
    }
    // The first slot decides whether the list is written at all, so a lone alias has to sit there
    // and not in the second.
    if (!p.aliases[0].empty()) {
      JsonArray aliases;
      for (std::string_view a : p.aliases)
        if (!a.empty()) aliases.emplace_back(a);
      o.set("aliases", Json(std::move(aliases)));
    }
    if (p.lenient_) o.set("lenient", true);
    // Member rows are described by the same function, so records inside records nest to the depth
    // of the rows.
    if (p.kind == ParamKind::Records) o.set("members", params_json(p.members));
    // The bounds are written as the row states them. The implied 0 of a Whole row without a low
    // bound appears in param_schema but not here.
    if (has_low(p)) o.set("minimum", number_json(p.min));
    if (has_high(p)) o.set("maximum", number_json(p.max));
    if (has_low(p) || has_high(p)) o.set("outside", p.clamp_ ? "clamped" : "refused");
    if (has_text_fallback(p)) o.set("default", p.fallback);
    if (p.has_number_fallback) o.set("default", number_json(p.number_fallback));
    out.emplace_back(std::move(o));
  }
  return Json(std::move(out));
}

Json param_schema(const Param& p, std::string_view description) {
  JsonObject o;
  // A lenient row is treated as Json and gets no type, so the schema does not turn away a value of
  // another type. The later steps still go by the row's real kind.
  switch (p.lenient_ ? ParamKind::Json : p.kind) {
    case ParamKind::Flag: o.set("type", "boolean"); break;
    case ParamKind::Whole:
    case ParamKind::Integer: o.set("type", "integer"); break;
    case ParamKind::Number: o.set("type", "number"); break;
    case ParamKind::Style:
    case ParamKind::Object: o.set("type", "object"); break;
    case ParamKind::Array: o.set("type", "array"); break;
    case ParamKind::Records: {
      // A list, or the one record that a lone text or object stands for.
      JsonArray types{Json("array")};
      if (p.one_) types.emplace_back("string");
      if (p.object_) types.emplace_back("object");
      // A single type is written as plain text and several as a list, for example ["array",
      // "string"] when a lone text may stand for a record.
      if (types.size() == 1) o.set("type", "array");
      else o.set("type", Json(std::move(types)));
      break;
    }
    case ParamKind::Texts:
    case ParamKind::Numbers: {
      JsonObject items;
      items.set("type", p.kind == ParamKind::Numbers ? "number" : "string");
      // The lone-value form is offered for texts; a Numbers row is described as an array even when
      // one_ is set.
      if (p.one_ && p.kind == ParamKind::Texts) o.set("type", Json(JsonArray{Json("array"), Json("string")}));
      else o.set("type", "array");
      o.set("items", Json(std::move(items)));
      break;
    }
    // With no type stated, a schema accepts a value of any type.
    case ParamKind::Json:
    case ParamKind::Column: break;
    case ParamKind::Word:
      // A word that may also be a number or a flag gets no type, since "string" would rule those
      // out.
      if (!p.numbers && !p.flags) o.set("type", "string");
      break;
    // The remaining kinds, such as cells, ranges, sheets and colours, are described as text.
    default: o.set("type", "string");
  }
  // Only a word matched exactly, and refused or ignored otherwise, has a closed list a schema can
  // state: another text there is refused or does nothing, never a word of the list.
  if (p.kind == ParamKind::Word && p.fold == Fold::Exact && p.unknown != Unknown::Default && p.synonyms.empty() &&
      !p.numbers && !p.flags) {
    JsonArray values;
    for (std::string_view w : p.words) values.emplace_back(w);
    o.set("enum", Json(std::move(values)));
  }
  // In a schema, minimum and maximum apply to numbers alone, so a lenient number row can carry
  // them and still accept a text.
  if (p.kind == ParamKind::Whole || p.kind == ParamKind::Integer || p.kind == ParamKind::Number) {
    // Whole numbers start at 0 whatever the row says.
    if (has_low(p)) o.set("minimum", number_json(p.min));
    else if (p.kind == ParamKind::Whole) o.set("minimum", 0);
    if (has_high(p)) o.set("maximum", number_json(p.max));
  }
  o.set("description", description);
  return Json(std::move(o));
}

}  // namespace quorvane
