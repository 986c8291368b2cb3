// Reading a typed command's parameters against its parameter rows.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/assert.h"
#include "core/cell_ref.h"
#include "core/num.h"
#include "core/text.h"
#include "engine/state/session_state.h"
#include "engine/typed/params.h"
#include "engine/typed/readers.h"
#include "engine/typed/words.h"

namespace quorvane {

class ParamsReader {
 public:
  ParamsReader(const SessionState& s, const RowArgs& row, const Json& params)
      : s_(s),
        args_(row.args),
        command_(row.command),
        subject_(row.subject),
        required_(row.required),
        given_(params.as_object()) {}

  Result<Params, EngineError> read() {
    Params a = empty();
    a.args_ = args_;
    a.slots_.resize(args_.size());
    if (auto e = unknown_keys()) return Err{std::move(*e)};
    a.keys_written_ = given_ ? given_->size() : 0;
    if (const DocState* d = doc()) a.sheet_ = d->wb->active_sheet;
    // Faults are reported in the order of the rows: the sheet is resolved where the first row
    // that needs it stands.
    bool resolved = false;
    for (std::size_t i = 0; i < args_.size(); ++i) {
      const Param& p = args_[i];
      if (!resolved && needs_sheet(p.kind)) {
        if (auto done = resolve_sheet(a); !done) return Err{std::move(done).error()};
        resolved = true;
      }
      auto done = slot(a, p, a.slots_[i], given_);
      if (!done) return Err{std::move(done).error()};
    }
    if (auto e = none_of_required(a)) return Err{std::move(*e)};
    return a;
  }

 private:
  Params empty() const {
    Params a;
    a.command_ = command_;
    a.subject_ = subject_;
    return a;
  }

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
    return std::any_of(args_.begin(), args_.end(), [k](const Param& p) { return p.kind == k; });
  }

  static const Json* member_of(const JsonObject* in, std::string_view key) {
    const Json* v = in ? in->find(key) : nullptr;
    return v && !v->is_null() ? v : nullptr;
  }
  const Json* member(std::string_view key) const { return member_of(given_, key); }

  // Whether a value is of the JSON type a kind reads (so that an alias holding one wins over a
  // name holding another).
  static bool suits(const Param& p, const Json& v) {
    switch (p.kind) {
      case ParamKind::Flag: return v.is_bool() || (p.lenient_ && (v.is_number() || v.is_string()));
      case ParamKind::Whole: return v.is_integer() || (p.lenient_ && v.is_string());
      case ParamKind::Integer: return v.is_integer();
      case ParamKind::Number: return v.is_number() || (p.lenient_ && v.is_string());
      case ParamKind::Word: return v.is_string() || (p.numbers && v.is_number()) || (p.flags && v.is_bool());
      case ParamKind::Text:
      case ParamKind::SheetRange:
      case ParamKind::Cell:
      case ParamKind::Range: return v.is_string();
      case ParamKind::Texts:
      case ParamKind::Numbers:
      case ParamKind::Array: return v.is_array();
      case ParamKind::Object:
      case ParamKind::Style: return v.is_object();
      default: return true;
    }
  }

  // The value of a parameter under its name, else under the first alias holding a value of its
  // kind; without one, whatever the first key written holds.
  static const Json* value_of(const JsonObject* in, const Param& p) {
    const Json* first = member_of(in, p.name);
    if (first && suits(p, *first)) return first;
    for (std::string_view alias : p.aliases) {
      if (alias.empty()) continue;
      const Json* v = member_of(in, alias);
      if (v && suits(p, *v)) return v;
      if (!first) first = v;
    }
    return first;
  }

  // Whether the caller wrote the parameter's key (or an alias), a null included.
  static bool written_in(const JsonObject* in, const Param& p) {
    if (!in) return false;
    if (in->find(p.name)) return true;
    for (std::string_view alias : p.aliases)
      if (!alias.empty() && in->find(alias)) return true;
    return false;
  }

  EngineError bad(std::string message) const { return EngineError::invalid_params(subject_, message); }
  // The shared target readers report for the key they read.
  static EngineError bad_for(std::string_view key, std::string message) { return EngineError::invalid_params(key, message); }

  // The row's refusal when the caller gave none of the keys of a group it must give one of.
  std::optional<EngineError> none_of_required(const Params& a) const {
    for (const OneOf& group : required_) {
      if (group.keys[0].empty()) continue;
      const bool any =
          std::any_of(group.keys.begin(), group.keys.end(), [&](std::string_view key) { return !key.empty() && a.given(key); });
      if (any) continue;
      if (!group.missing.empty()) return bad(std::string(group.missing));
      return bad("missing `" + std::string(group.keys[0]) + "`");
    }
    return std::nullopt;
  }

  std::optional<EngineError> unknown_keys() const {
    if (!given_) return std::nullopt;
    const bool targets = has(ParamKind::Targets);
    for (const auto& member : *given_) {
      // A plain name, not a structured binding: lambdas may not capture those in C++20.
      const std::string& key = member.first;
      const bool known = std::any_of(args_.begin(), args_.end(), [&](const Param& p) {
        return p.name == key || p.aliases[0] == key || p.aliases[1] == key ||
               (p.kind == ParamKind::Targets && (key == "cell" || key == "sheet"));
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
      return Result<std::size_t, EngineError>(Err{bad_for("sheet", "no sheet named `" + *name + "`")});
    }
    if (v->kind() == Json::Kind::UInt) {
      if (*v->as_u64() < wb.sheets.size()) return Result<std::size_t, EngineError>(static_cast<std::size_t>(*v->as_u64()));
      return Result<std::size_t, EngineError>(Err{bad_for("sheet", "no such sheet")});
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
      const typed::SheetSplit split = typed::split_sheet(*text->as_string());
      if (split.sheet) {
        if (auto i = sheet_by_name(wb, *split.sheet)) return *i;
        return Err{bad_for("range", "no sheet named `" + *split.sheet + "`")};
      }
    }
    return wb.active_sheet;
  }

  // The sheet from `sheet`, else the sheet named in a cell or range that picks it, else the
  // active sheet.
  Result<std::size_t, EngineError> own_sheet(const DocState& d) const {
    if (has(ParamKind::Sheet))
      if (auto given = sheet_member(*d.wb)) return std::move(*given);
    for (const Param& p : args_) {
      if (!p.picks_sheet_) continue;
      const Json* text = value_of(given_, p);
      if (!text || !text->is_string()) continue;
      const typed::SheetSplit split = typed::split_sheet(*text->as_string());
      if (!split.sheet) continue;
      if (auto i = sheet_by_name(*d.wb, *split.sheet)) return *i;
      // As a range's prefix naming no sheet: the cell stands where a range would.
      return Err{bad_for("range", "no sheet named `" + *split.sheet + "`")};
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
    std::string_view rest = typed::split_sheet(*text->as_string()).rest;
    std::vector<RangeRef> out;
    for (;;) {
      const auto comma = rest.find(',');
      const std::string_view piece = rest.substr(0, comma);
      auto r = RangeRef::parse(piece);
      if (!r) return Err{bad_for("range", "not a range: `" + std::string(piece) + "`")};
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
        if (!r) return Err{bad_for(p.name, "not a range: " + std::string(piece))};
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
                                                  std::string_view what, std::string_view subject) const {
    if (!v) return std::optional<T>();
    const std::string key(p.name);
    if (!v->is_string()) return Err{bad_for(subject, "invalid " + std::string(what) + " `" + v->dump() + "` for `" + key + "`")};
    const std::string& given = *v->as_string();
    const typed::SheetSplit split = typed::split_sheet(given);
    std::optional<T> out = parse(split.rest);
    if (!out) return Err{bad_for(subject, "invalid " + std::string(what) + " `" + given + "` for `" + key + "`")};
    if (split.sheet) {
      const DocState* d = doc();
      if (!d) return Err{EngineError::no_workbook()};
      const Workbook& wb = *d->wb;
      if (!(sheet < wb.sheets.size() && ascii_lower(wb.sheet(sheet).name) == ascii_lower(*split.sheet)))
        return Err{bad_for(subject, "`" + given + "` for `" + key + "` names a sheet other than the one this command works on")};
    }
    return out;
  }

  // A range text that may name any sheet: the sheet, when named, must exist (checked when a
  // workbook is open). The fault, or none.
  std::optional<std::string> any_sheet_fault(std::string_view text) const {
    const typed::SheetSplit split = typed::split_sheet(text);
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

  // A warning for the caller, each text once; a long list of records says its first ones.
  static void warn(Params& a, std::string text) {
    constexpr std::size_t max_warnings = 100;
    if (a.warnings_.size() >= max_warnings) return;
    if (std::find(a.warnings_.begin(), a.warnings_.end(), text) == a.warnings_.end()) a.warnings_.push_back(std::move(text));
  }

  static bool has_fallback(const Param& p) { return p.fallback.data() != nullptr || p.has_number_fallback; }

  // A word of the row (a synonym standing for its word), or none. The given text is folded
  // once; the row's words are folded as they are compared, without a copy.
  static std::optional<std::size_t> find_word(const Param& p, std::string_view given) {
    if (p.fold == Fold::Exact && p.synonyms.empty()) {
      for (std::size_t i = 0; i < p.words.size(); ++i)
        if (p.words[i] == given) return i;
      return std::nullopt;
    }
    const std::string want = folded(p.fold, given);
    for (std::size_t i = 0; i < p.words.size(); ++i)
      if (folds_to(p.fold, p.words[i], want)) return i;
    for (const Synonym& syn : p.synonyms)
      if (folds_to(p.fold, syn.spelling, want))
        for (std::size_t i = 0; i < p.words.size(); ++i)
          if (p.words[i] == syn.word) return i;
    return std::nullopt;
  }

  // Whether a character counts under the fold, and as what.
  static std::optional<char> fold_char(Fold fold, char c) {
    if (fold == Fold::Exact) return c;
    if (fold == Fold::Loose && (c == ' ' || c == '\'' || c == '-' || c == '_')) return std::nullopt;
    const char l = ascii_lower(c);
    if (fold == Fold::Letters && !((l >= 'a' && l <= 'z') || (l >= '0' && l <= '9'))) return std::nullopt;
    return l;
  }

  // A text as the row's fold compares it.
  static std::string folded(Fold fold, std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
      if (auto f = fold_char(fold, c)) out += *f;
    return out;
  }

  // Whether `text` folds to `want` (already folded).
  static bool folds_to(Fold fold, std::string_view text, std::string_view want) {
    if (fold == Fold::Exact) return text == want;
    std::size_t at = 0;
    for (char c : text) {
      const auto f = fold_char(fold, c);
      if (!f) continue;
      if (at == want.size() || want[at] != *f) return false;
      ++at;
    }
    return at == want.size();
  }

  // Column letters: "$" signs dropped, one to three letters of either case, at most XFD.
  static std::optional<std::uint32_t> column_letters(std::string_view text) {
    while (!text.empty() && text.front() == '$') text.remove_prefix(1);
    return letters_to_col(text);
  }

  // A whole number written as decimal digits, blanks and one leading "+" allowed.
  static std::optional<std::uint64_t> digits_text(std::string_view text) {
    std::string_view t = trim(text);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty()) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : t) {
      if (c < '0' || c > '9') return std::nullopt;
      n = std::min<std::uint64_t>(n * 10 + static_cast<std::uint64_t>(c - '0'), std::uint64_t{1} << 40);
    }
    return n;
  }

  // A number written as text, as callers type it: blanks and trailing percent signs dropped.
  static std::optional<double> number_text(std::string_view text) {
    std::string_view t = trim(text);
    while (!t.empty() && t.back() == '%') t.remove_suffix(1);
    auto x = parse_float(trim(t));
    if (!x || !std::isfinite(*x)) return std::nullopt;
    return x;
  }

  // The items of a Records value; each item's members are read like the command's own values.
  Result<std::vector<Params>, EngineError> record_items(Params& a, const Param& p, const Json& v) const {
    std::vector<Params> out;
    auto read_one = [&](const Json& item) -> Result<void, EngineError> {
      Params entry = empty();
      entry.args_ = p.members;
      entry.sheet_ = a.sheet_;
      entry.slots_.resize(p.members.size());
      const JsonObject* fields = item.as_object();
      if (fields) {
        for (std::size_t i = 0; i < p.members.size(); ++i)
          if (auto done = slot(entry, p.members[i], entry.slots_[i], fields); !done) return done;
      } else {
        // An item that is no object is the value of the first member ("B" for {column: "B"}).
        entry.shape_ = item.is_string() ? Params::Shape::Text : Params::Shape::Other;
        for (std::size_t i = 0; i < p.members.size(); ++i)
          if (auto done = slot_value(entry, p.members[i], entry.slots_[i], i == 0 ? &item : nullptr); !done) return done;
      }
      for (std::string& w : entry.warnings_) warn(a, std::move(w));
      entry.warnings_.clear();
      out.push_back(std::move(entry));
      return {};
    };
    if (const JsonArray* list = v.as_array()) {
      out.reserve(list->size());
      for (const Json& item : *list)
        if (auto done = read_one(item); !done) return Err{std::move(done).error()};
    } else if (auto done = read_one(v); !done) {
      return Err{std::move(done).error()};
    }
    return out;
  }

  Result<void, EngineError> slot(Params& a, const Param& p, Params::Slot& out, const JsonObject* in) const {
    if (p.kind == ParamKind::Targets) return slot_value(a, p, out, nullptr);
    // Most rows have no alias: one lookup gives the value and whether the key was written.
    const Json* v = nullptr;
    bool written = false;
    if (p.aliases[0].empty()) {
      const Json* named = in ? in->find(p.name) : nullptr;
      written = named != nullptr;
      v = named && !named->is_null() ? named : nullptr;
    } else {
      v = value_of(in, p);
      written = written_in(in, p);
    }
    auto done = slot_value(a, p, out, v);
    out.written = written;
    out.null = written && !v;
    return done;
  }

  Result<void, EngineError> slot_value(Params& a, const Param& p, Params::Slot& out, const Json* v) const {
    switch (p.kind) {
      case ParamKind::Targets: {
        auto r = target_ranges(doc());
        if (!r) return Err{std::move(r).error()};
        a.ranges_ = std::move(*r);
        const Json* range = member("range");
        const Json* sheet = given_ ? given_->find("sheet") : nullptr;
        out.given = range || member("cell");
        a.range_given_ = range && range->is_string();
        a.sheet_written_ = sheet != nullptr;
        if (sheet && sheet->is_bool()) a.sheet_switch_ = *sheet->as_bool();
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
        }, "cell reference", "cell");
        if (!c) return Err{std::move(c).error()};
        if (*c) out = {true, **c};
        break;
      }
      case ParamKind::Range: {
        auto r = reference<RangeRef>(p, v, a.sheet_, [](std::string_view t) { return RangeRef::parse(t); }, "range",
                                     subject_);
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
      case ParamKind::Whole: {
        // Negative numbers and numbers written with a fraction or exponent read as absent; a
        // lenient one also takes decimal digits written as text ("+46").
        std::optional<std::uint64_t> n;
        if (v && v->kind() == Json::Kind::UInt) n = *v->as_u64();
        if (p.lenient_ && v && v->is_string()) n = digits_text(*v->as_string());
        if (n) {
          const double x = static_cast<double>(std::min<std::uint64_t>(*n, std::numeric_limits<std::uint32_t>::max()));
          auto b = bounded(p, x);
          if (!b) return Err{std::move(b).error()};
          out = {true, *b};
        }
        break;
      }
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
      case ParamKind::Number: {
        std::optional<double> x;
        if (v && v->is_number()) x = *v->as_f64();
        // A lenient number takes what callers type ("95%"); a text that is no number, and a
        // number that is not finite, read as absent.
        if (p.lenient_ && v && v->is_string()) x = number_text(*v->as_string());
        if (p.lenient_ && x && !std::isfinite(*x)) x.reset();
        if (x) {
          auto b = bounded(p, *x);
          if (!b) return Err{std::move(b).error()};
          out = {true, *b};
        }
        break;
      }
      case ParamKind::Flag:
        if (v && v->is_bool()) out = {true, *v->as_bool()};
        else if (p.lenient_ && v && v->is_number()) out = {true, *v->as_f64() != 0};
        else if (p.lenient_ && v && v->is_string())
          out = {true, *v->as_string() == "1" || iequals_ascii(*v->as_string(), "true")};
        else if (p.lenient_ && v) out = {true, false};
        break;
      case ParamKind::Word:
        if (v && v->is_string() && (p.fold == Fold::Loose || p.fold == Fold::Letters) &&
            folded(p.fold, *v->as_string()).empty()) {
          // Where blanks and separators do not count, a text of nothing else reads as absent.
        } else if (v && v->is_string()) {
          std::optional<std::size_t> i = find_word(p, *v->as_string());
          if (!i && p.unknown == Unknown::Refused)
            return Err{bad(unknown_word(p.name, *v->as_string(), p.words, p.refusal))};
          // Taken all the same, as the row says: the caller hears what was done instead.
          if (!i && !(p.empty_ignored_ && v->as_string()->empty())) warn(a, taken_word(p, *v->as_string()));
          if (!i && !p.unknown_means.empty()) i = find_word(p, p.unknown_means);
          if (!i && p.unknown == Unknown::Ignored) i = p.words.size();
          if (i) out = {true, Params::Choice{*i, std::string_view(*v->as_string())}};
        } else if (v && p.numbers && v->is_number()) {
          auto b = bounded(p, *v->as_f64());
          if (!b) return Err{std::move(b).error()};
          out = {true, *b};
        } else if (v && p.flags && v->is_bool()) {
          out = {true, *v->as_bool()};
        }
        break;
      case ParamKind::Text:
        if (v && v->is_string()) out = {true, std::string_view(*v->as_string())};
        break;
      case ParamKind::Colour:
        if (auto c = typed::color_param(v)) out = {true, *c};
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
        if (v && (v->is_array() || (p.one_ && p.kind == ParamKind::Texts && v->is_string()))) out = {true, v};
        break;
      case ParamKind::Column:
        if (v && v->kind() == Json::Kind::UInt) {
          const auto n = std::min<std::uint64_t>(*v->as_u64(), std::numeric_limits<std::uint32_t>::max());
          out = {true, ColumnPick{ColumnPick::Form::Offset, static_cast<std::uint32_t>(n), {}}};
        } else if (v && v->is_string()) {
          if (auto n = column_letters(*v->as_string())) out = {true, ColumnPick{ColumnPick::Form::Letters, *n, {}}};
          else out = {true, ColumnPick{ColumnPick::Form::Name, 0, *v->as_string()}};
        }
        break;
      case ParamKind::Records:
        if (v && (v->is_array() || (p.one_ && v->is_string()) || (p.object_ && v->is_object()))) {
          auto items = record_items(a, p, *v);
          if (!items) return Err{std::move(items).error()};
          out = {true, std::move(*items)};
        }
        break;
      case ParamKind::Json:
        if (v) out = {true, v};
        break;
    }
    if (p.required && !out.given && !has_fallback(p)) return Err{bad("missing `" + std::string(p.name) + "`")};
    return {};
  }

  const SessionState& s_;
  std::span<const Param> args_;
  std::string_view command_;
  std::string_view subject_;
  std::span<const OneOf> required_;
  const JsonObject* given_;
};

Result<Params, EngineError> read_params(const SessionState& s, const RowArgs& row, const Json& params) {
  return ParamsReader(s, row, params).read();
}

}  // namespace quorvane
