// Reading a typed command's parameters against its parameter rows.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/assert.h"
#include "core/text.h"
#include "engine/session.h"
#include "engine/typed/params.h"
#include "engine/typed/readers.h"
#include "engine/typed/words.h"

namespace quorvane {

class ParamsReader {
 public:
  ParamsReader(const Session& s, const CommandSpec& spec, const Json& params)
      : s_(s), spec_(spec), params_(params), given_(params.as_object()) {}

  Result<Params, EngineError> read() {
    Params a;
    a.spec_ = &spec_;
    a.raw_ = &params_;
    a.slots_.resize(spec_.args.size());
    if (auto e = unknown_keys()) return Err{std::move(*e)};
    if (const DocState* d = doc()) a.sheet_ = d->wb->active_sheet;
    // Faults are reported in the order of the rows: the sheet is resolved where the first row
    // that needs it stands.
    bool resolved = false;
    for (std::size_t i = 0; i < spec_.args.size(); ++i) {
      const Param& p = spec_.args[i];
      if (!resolved && needs_sheet(p.kind)) {
        if (auto done = resolve_sheet(a); !done) return Err{std::move(done).error()};
        resolved = true;
      }
      auto done = slot(a, p, a.slots_[i]);
      if (!done) return Err{std::move(done).error()};
    }
    return a;
  }

 private:
  static bool needs_sheet(ParamKind k) {
    return k == ParamKind::Targets || k == ParamKind::Sheet || k == ParamKind::Cell || k == ParamKind::Range;
  }

  Result<void, EngineError> resolve_sheet(Params& a) const {
    const DocState* d = doc();
    if (!d) {
      if (has(ParamKind::Targets)) return Err{EngineError::no_workbook()};
      return {};
    }
    auto sheet = has(ParamKind::Targets) ? target_sheet(*d) : own_sheet(*d);
    if (!sheet) return Err{std::move(sheet).error()};
    a.sheet_ = *sheet;
    return {};
  }

  const DocState* doc() const { return s_.has_document() ? &s_.documents[s_.active] : nullptr; }

  bool has(ParamKind k) const {
    return std::any_of(spec_.args.begin(), spec_.args.end(), [k](const Param& p) { return p.kind == k; });
  }

  const Json* member(std::string_view key) const {
    const Json* v = given_ ? given_->find(key) : nullptr;
    return v && !v->is_null() ? v : nullptr;
  }

  EngineError bad(std::string message) const { return EngineError::invalid_params(spec_.id, message); }

  std::optional<EngineError> unknown_keys() const {
    if (!given_) return std::nullopt;
    const bool targets = has(ParamKind::Targets);
    for (const auto& member : *given_) {
      // A plain name, not a structured binding: lambdas may not capture those in C++20.
      const std::string& key = member.first;
      const bool known = std::any_of(spec_.args.begin(), spec_.args.end(), [&](const Param& p) {
        return p.name == key || (p.kind == ParamKind::Targets && (key == "cell" || key == "sheet"));
      });
      if (!known && !(targets && key == "range")) return bad("unknown parameter `" + key + "`");
    }
    return std::nullopt;
  }

  static std::optional<std::size_t> sheet_by_name(const Workbook& wb, std::string_view name) {
    const std::string want = ascii_lower(name);
    for (std::size_t i = 0; i < wb.sheets.size(); ++i)
      if (ascii_lower(wb.sheet(i).name) == want) return i;
    return std::nullopt;
  }

  // "sheet" as a name or an index; any other JSON type is passed over.
  std::optional<Result<std::size_t, EngineError>> sheet_member(const Workbook& wb) const {
    const Json* v = member("sheet");
    if (!v) return std::nullopt;
    if (const std::string* name = v->as_string()) {
      if (auto i = sheet_by_name(wb, *name)) return Result<std::size_t, EngineError>(*i);
      return Result<std::size_t, EngineError>(Err{bad("no sheet named `" + *name + "`")});
    }
    if (v->kind() == Json::Kind::UInt) {
      if (*v->as_u64() < wb.sheets.size()) return Result<std::size_t, EngineError>(static_cast<std::size_t>(*v->as_u64()));
      return Result<std::size_t, EngineError>(Err{bad("no such sheet `" + v->dump() + "`")});
    }
    return std::nullopt;
  }

  // The shared target rule: "sheet", else the sheet named in "range" or "cell", else the active one.
  Result<std::size_t, EngineError> target_sheet(const DocState& d) const {
    const Workbook& wb = *d.wb;
    if (auto given = sheet_member(wb)) return std::move(*given);
    const Json* text = member("range");
    if (!text || !text->is_string()) text = member("cell");
    if (text && text->is_string()) {
      const cmd::SheetSplit split = cmd::split_sheet(*text->as_string());
      if (split.sheet) {
        if (auto i = sheet_by_name(wb, *split.sheet)) return *i;
        return Err{bad("no sheet named `" + *split.sheet + "`")};
      }
    }
    return wb.active_sheet;
  }

  // The sheet from `sheet`, else the sheet named in a cell or range that picks it, else the
  // active sheet.
  Result<std::size_t, EngineError> own_sheet(const DocState& d) const {
    if (has(ParamKind::Sheet))
      if (auto given = sheet_member(*d.wb)) return std::move(*given);
    for (const Param& p : spec_.args) {
      if (!p.picks_sheet_) continue;
      const Json* text = member(p.name);
      if (!text || !text->is_string()) continue;
      const cmd::SheetSplit split = cmd::split_sheet(*text->as_string());
      if (!split.sheet) continue;
      if (auto i = sheet_by_name(*d.wb, *split.sheet)) return *i;
      return Err{bad("no sheet named `" + *split.sheet + "`")};
    }
    return d.wb->active_sheet;
  }

  Result<std::vector<RangeRef>, EngineError> target_ranges(const DocState* d) const {
    const Json* text = member("range");
    if (!text || !text->is_string()) text = member("cell");
    if (!text || !text->is_string()) {
      if (!d) return Err{EngineError::no_workbook()};
      return d->selection.ranges;
    }
    std::string_view rest = cmd::split_sheet(*text->as_string()).rest;
    std::vector<RangeRef> out;
    for (;;) {
      const auto comma = rest.find(',');
      const std::string_view piece = rest.substr(0, comma);
      auto r = RangeRef::parse(piece);
      if (!r) return Err{bad("not a range: `" + std::string(piece) + "`")};
      out.push_back(*r);
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    return out;
  }

  Result<std::vector<LinePair>, EngineError> line_list(const Param& p, const Json* v) const {
    const bool rows = p.kind == ParamKind::Rows;
    std::vector<LinePair> out;
    auto lines_of = [rows](const RangeRef& r) {
      return rows ? LinePair{r.start.row, r.end.row} : LinePair{r.start.col, r.end.col};
    };
    if (v && v->is_string()) {
      std::string_view rest = *v->as_string();
      for (;;) {
        const auto comma = rest.find(',');
        const std::string_view piece = rest.substr(0, comma);
        auto r = RangeRef::parse(piece);
        if (!r) return Err{bad("not a range: `" + std::string(piece) + "` for `" + std::string(p.name) + "`")};
        out.push_back(lines_of(*r));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
      }
      return out;
    }
    const DocState* d = doc();
    if (!d) return Err{EngineError::no_workbook()};
    for (const RangeRef& r : d->selection.ranges) out.push_back(lines_of(r));
    return out;
  }

  // A cell or range text, optionally naming the command's own sheet.
  template <class T, class Parse>
  Result<std::optional<T>, EngineError> reference(const Param& p, const Json* v, std::size_t sheet, Parse parse,
                                                  std::string_view what) const {
    if (!v) return std::optional<T>();
    const std::string key(p.name);
    if (!v->is_string()) return Err{bad("invalid " + std::string(what) + " `" + v->dump() + "` for `" + key + "`")};
    const std::string& given = *v->as_string();
    const cmd::SheetSplit split = cmd::split_sheet(given);
    std::optional<T> out = parse(split.rest);
    if (!out) return Err{bad("invalid " + std::string(what) + " `" + given + "` for `" + key + "`")};
    if (split.sheet) {
      const DocState* d = doc();
      if (!d) return Err{EngineError::no_workbook()};
      const Workbook& wb = *d->wb;
      if (!(sheet < wb.sheets.size() && ascii_lower(wb.sheet(sheet).name) == ascii_lower(*split.sheet)))
        return Err{bad("`" + given + "` for `" + key + "` names a sheet other than the one this command works on")};
    }
    return out;
  }

  // A range text that may name any sheet: the sheet, when named, must exist (checked when a
  // workbook is open). The fault, or none.
  std::optional<std::string> any_sheet_fault(std::string_view text) const {
    const cmd::SheetSplit split = cmd::split_sheet(text);
    if (split.sheet) {
      const DocState* d = doc();
      if (d && !sheet_by_name(*d->wb, *split.sheet)) return "no sheet named `" + *split.sheet + "`";
    }
    if (!RangeRef::parse(trim(split.rest))) return "not a range: `" + std::string(text) + "`";
    return std::nullopt;
  }

  // A number inside the row's bounds: clamped, or refused as the row says.
  Result<double, EngineError> bounded(const Param& p, double x) const {
    if (x >= p.min && x <= p.max) return x;
    if (p.clamp_) return std::clamp(x, p.min, p.max);
    if (!p.outside.empty()) return Err{EngineError::message(p.outside)};
    return Err{bad("`" + std::string(p.name) + "` must be from " + show(p.min) + " to " + show(p.max))};
  }

  static std::string show(double x) {
    if (x == std::trunc(x) && std::fabs(x) < 9e15) return std::to_string(static_cast<long long>(x));
    return std::to_string(x);
  }

  static bool has_fallback(const Param& p) { return p.fallback.data() != nullptr || p.has_number_fallback; }

  Result<void, EngineError> slot(Params& a, const Param& p, Params::Slot& out) const {
    const Json* v = p.kind == ParamKind::Targets ? nullptr : member(p.name);
    switch (p.kind) {
      case ParamKind::Targets: {
        auto r = target_ranges(doc());
        if (!r) return Err{std::move(r).error()};
        a.ranges_ = std::move(*r);
        out.given = member("range") || member("cell");
        return {};
      }
      case ParamKind::Sheet:
        out.given = v && (v->is_string() || v->kind() == Json::Kind::UInt);
        return {};
      case ParamKind::Cell: {
        auto c = reference<CellRef>(p, v, a.sheet_, [](std::string_view t) -> std::optional<CellRef> {
          auto a1 = parse_a1_prefix(t);
          if (!a1 || !a1->rest.empty()) return std::nullopt;
          return CellRef{a1->row, a1->col};
        }, "cell reference");
        if (!c) return Err{std::move(c).error()};
        if (*c) out = {true, **c};
        break;
      }
      case ParamKind::Range: {
        auto r = reference<RangeRef>(p, v, a.sheet_, [](std::string_view t) { return RangeRef::parse(t); }, "range");
        if (!r) return Err{std::move(r).error()};
        if (*r) out = {true, **r};
        break;
      }
      case ParamKind::SheetRange:
        // A blank text reads as absent, as an empty reference box does. The faults read as the
        // data tools have always worded them.
        if (v && v->is_string() && !trim(*v->as_string()).empty()) {
          if (auto fault = any_sheet_fault(trim(*v->as_string()))) return Err{bad(std::move(*fault))};
          out = {true, std::string_view(*v->as_string())};
        }
        break;
      case ParamKind::Rows:
      case ParamKind::Cols: {
        auto lines = line_list(p, v);
        if (!lines) return Err{std::move(lines).error()};
        out = {v && v->is_string(), std::move(*lines)};
        return {};
      }
      case ParamKind::Whole:
        // Negative numbers and numbers written with a fraction or exponent read as absent.
        if (v && v->kind() == Json::Kind::UInt) {
          const double x = static_cast<double>(std::min<std::uint64_t>(*v->as_u64(), std::numeric_limits<std::uint32_t>::max()));
          auto b = bounded(p, x);
          if (!b) return Err{std::move(b).error()};
          out = {true, *b};
        }
        break;
      case ParamKind::Integer:
        // Numbers written with a fraction or exponent read as absent, 1.0 too.
        if (v && v->is_integer()) {
          const double x = v->kind() == Json::Kind::UInt ? static_cast<double>(*v->as_u64())
                                                         : static_cast<double>(*v->as_i64());
          auto b = bounded(p, x);
          if (!b) return Err{std::move(b).error()};
          out = {true, *b};
        }
        break;
      case ParamKind::Number:
        if (v && v->is_number()) {
          auto b = bounded(p, *v->as_f64());
          if (!b) return Err{std::move(b).error()};
          out = {true, *b};
        }
        break;
      case ParamKind::Flag:
        if (v && v->is_bool()) out = {true, *v->as_bool()};
        break;
      case ParamKind::Word:
        if (v && v->is_string()) {
          auto i = match_word(p.name, *v->as_string(), p.words);
          if (!i && !p.unknown.empty()) {
            std::string message(p.unknown);
            if (const auto at = message.find("{}"); at != std::string::npos) message.replace(at, 2, *v->as_string());
            return Err{bad(std::move(message))};
          }
          if (!i) return Err{bad(std::move(i).error())};
          out = {true, Params::Choice{*i, p.words[*i]}};
        } else if (v && p.numbers && v->is_number()) {
          auto b = bounded(p, *v->as_f64());
          if (!b) return Err{std::move(b).error()};
          out = {true, *b};
        }
        break;
      case ParamKind::Text:
        if (v && v->is_string()) out = {true, std::string_view(*v->as_string())};
        break;
      case ParamKind::Colour:
        if (auto c = cmd::color_param(v)) out = {true, *c};
        if (p.required && !out.given) return Err{bad("missing or invalid `" + std::string(p.name) + "`")};
        break;
      case ParamKind::Style:
        if (v) {
          auto patch = read_style_patch(*v, p.name);
          if (!patch) return Err{bad(std::move(patch).error())};
          out = {true, std::move(*patch)};
        }
        break;
      case ParamKind::Object:
        if (v && !v->is_object()) return Err{bad("`" + std::string(p.name) + "` must be an object")};
        if (v) out = {true, v};
        break;
      case ParamKind::Array:
        if (v && !v->is_array()) return Err{bad("`" + std::string(p.name) + "` must be an array")};
        if (v) out = {true, v};
        break;
      case ParamKind::Texts:
      case ParamKind::Numbers:
        // Like a number or a text, a list of another JSON type reads as absent; its items are
        // handed over as given, for the handler to pass over those of another type.
        if (v && v->is_array()) out = {true, v};
        break;
      case ParamKind::Json:
        if (v) out = {true, v};
        break;
    }
    if (p.required && !out.given && !has_fallback(p)) return Err{bad("missing `" + std::string(p.name) + "`")};
    return {};
  }


  const Session& s_;
  const CommandSpec& spec_;
  const Json& params_;
  const JsonObject* given_;
};

Result<Params, EngineError> read_params(const Session& s, const CommandSpec& spec, const Json& params) {
  return ParamsReader(s, spec, params).read();
}

}  // namespace quorvane
