// Params accessors.
#include "engine/typed/params.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/assert.h"
#include "engine/typed/words.h"

namespace quorvane {

// Answers a handler's questions about the parameters of one call. row() finds a name's Param in
// args_, and slots_ runs parallel to it, holding what was read for the row at the same index, so
// the slots must be filled in row order before an accessor reads them. Typed accessors check the
// row's kind through slot(), then take the matching alternative of the slot's variant; some turn
// to the row's fallback when it is not there. A wrong name or kind is a handler's mistake and
// asserts, while a caller's bad input becomes an EngineError.
void detail::word_table_fault(const char* what) { QV_ASSERT(false, what); }

EngineError Params::bad(std::string_view message) const { return EngineError::invalid_params(subject_, message); }

EngineError Params::refuse_word(std::string_view name, std::string_view given) const {
  const Param& p = row(name);
  QV_ASSERT(p.kind == ParamKind::Word, "a handler refused a word its row does not read as one");
  return bad(unknown_word(p.name, given, p.words, p.refusal));
}

// The reference must point into args_ itself, not at a copy: callers subtract args_.data() from
// its address to get the slot's index.
const Param& Params::row(std::string_view name) const {
  std::size_t i = 0;
  while (i < args_.size() && args_[i].name != name) ++i;
  QV_ASSERT(i < args_.size(), "a handler asked for a parameter its row does not have");
  return args_[i];
}

const Params::Slot& Params::slot(std::string_view name, std::initializer_list<ParamKind> kinds) const {
  const Param& p = row(name);
  QV_ASSERT(std::find(kinds.begin(), kinds.end(), p.kind) != kinds.end(), "a parameter asked as another kind");
  return slots_[static_cast<std::size_t>(&p - args_.data())];
}

// No kind is checked here, so this works for a row of any kind.
bool Params::given(std::string_view name) const {
  const Param& p = row(name);
  return slots_[static_cast<std::size_t>(&p - args_.data())].given;
}

// The one lookup by name that does not assert on a missing row, so shared code can ask it before
// using an accessor.
bool Params::has(std::string_view name) const {
  return std::any_of(args_.begin(), args_.end(), [&](const Param& p) { return p.name == name; });
}

bool Params::written(std::string_view name) const {
  const Param& p = row(name);
  return slots_[static_cast<std::size_t>(&p - args_.data())].written;
}

bool Params::null(std::string_view name) const {
  const Param& p = row(name);
  return slots_[static_cast<std::size_t>(&p - args_.data())].null;
}

// A Word row may hold a word instead of a bool; that gives none here and is read with word() or
// position().
std::optional<bool> Params::flag(std::string_view name) const {
  const Slot& s = slot(name, {ParamKind::Flag, ParamKind::Word});
  if (const bool* b = std::get_if<bool>(&s.value)) return *b;
  return std::nullopt;
}

std::optional<std::string_view> Params::text(std::string_view name) const {
  const Slot& s = slot(name, {ParamKind::Text, ParamKind::SheetRange});
  if (const auto* t = std::get_if<std::string_view>(&s.value)) return *t;
  const Param& p = row(name);
  // Testing data() rather than empty() keeps a fallback of "" apart from no fallback at all, whose
  // view has a null pointer.
  if (p.fallback.data() != nullptr) return p.fallback;
  return std::nullopt;
}

std::optional<std::size_t> Params::position(std::string_view name) const {
  const Slot& s = slot(name, {ParamKind::Word});
  if (const auto* c = std::get_if<Choice>(&s.value)) return c->index;
  const Param& p = row(name);
  // The fallback stands in only for an empty slot. With words asc, desc and fallback desc, an
  // absent value gives 1, but a true or a number held by the slot gives none.
  if (std::holds_alternative<std::monostate>(s.value) && p.fallback.data() != nullptr) {
    for (std::size_t i = 0; i < p.words.size(); ++i)
      if (p.words[i] == p.fallback) return i;
    QV_ASSERT(false, "a word parameter's fallback is not one of its words");
  }
  return std::nullopt;
}

std::optional<std::string_view> Params::spelling(std::string_view name) const {
  const Slot& s = slot(name, {ParamKind::Word});
  if (const auto* c = std::get_if<Choice>(&s.value)) return c->spelling;
  return std::nullopt;
}

std::optional<std::string_view> Params::word(std::string_view name) const {
  auto i = position(name);
  const Param& p = row(name);
  // A Choice's index may equal words.size(), one past the list, for a text taken without a word of
  // its own; reading words there would be out of bounds.
  if (!i || *i == p.words.size()) return std::nullopt;
  return p.words[*i];
}

std::optional<double> Params::number(std::string_view name) const {
  const Slot& s = slot(name, {ParamKind::Number, ParamKind::Whole, ParamKind::Integer, ParamKind::Word});
  if (const double* x = std::get_if<double>(&s.value)) return *x;
  const Param& p = row(name);
  if (p.has_number_fallback) return p.number_fallback;
  return std::nullopt;
}

std::optional<std::uint32_t> Params::whole(std::string_view name) const {
  QV_ASSERT(row(name).kind == ParamKind::Whole, "a parameter asked as another kind");
  auto x = number(name);
  if (!x) return std::nullopt;
  // Clamping comes before the cast because converting an out-of-range double is undefined: -1
  // becomes 0 and 5e9 becomes 4294967295.
  return static_cast<std::uint32_t>(std::clamp(*x, 0.0, double(std::numeric_limits<std::uint32_t>::max())));
}

std::optional<std::int64_t> Params::integer(std::string_view name) const {
  QV_ASSERT(row(name).kind == ParamKind::Integer, "a parameter asked as another kind");
  auto x = number(name);
  if (!x) return std::nullopt;
  // 2^63 is the first double past the range: everything from there saturates.
  constexpr double top = 9223372036854775808.0;
  if (*x >= top) return std::numeric_limits<std::int64_t>::max();
  if (*x <= -top) return std::numeric_limits<std::int64_t>::min();
  // Only values strictly between the two limits get here, so the cast is defined; it drops any
  // fraction toward zero.
  return static_cast<std::int64_t>(*x);
}

std::optional<Color> Params::colour(std::string_view name) const {
  const Slot& s = slot(name, {ParamKind::Colour});
  if (const Color* c = std::get_if<Color>(&s.value)) return *c;
  return std::nullopt;
}

// Points into the slot, so it lives no longer than this Params; null when no style was read.
const StylePatch* Params::style(std::string_view name) const {
  return std::get_if<StylePatch>(&slot(name, {ParamKind::Style}).value);
}

std::optional<CellRef> Params::cell(std::string_view name) const {
  const Slot& s = slot(name, {ParamKind::Cell});
  if (const CellRef* c = std::get_if<CellRef>(&s.value)) return *c;
  return std::nullopt;
}

std::optional<RangeRef> Params::range(std::string_view name) const {
  const Slot& s = slot(name, {ParamKind::Range});
  if (const RangeRef* r = std::get_if<RangeRef>(&s.value)) return *r;
  return std::nullopt;
}

std::optional<ColumnPick> Params::column(std::string_view name) const {
  const Slot& s = slot(name, {ParamKind::Column});
  if (const ColumnPick* c = std::get_if<ColumnPick>(&s.value)) return *c;
  return std::nullopt;
}

const Json* Params::json(std::string_view name) const {
  const Slot& s = slot(name, {ParamKind::Object, ParamKind::Array, ParamKind::Json, ParamKind::Texts, ParamKind::Numbers});
  if (const auto* j = std::get_if<const Json*>(&s.value)) return *j;
  return nullptr;
}

// The views point into the caller's JSON strings, which must outlive the result.
std::vector<std::string_view> Params::texts(std::string_view name) const {
  std::vector<std::string_view> out;
  const Slot& s = slot(name, {ParamKind::Texts});
  const auto* j = std::get_if<const Json*>(&s.value);
  if (!j) return out;
  if (const std::string* one = (*j)->as_string()) {
    out.emplace_back(*one);
    return out;
  }
  if (const JsonArray* list = (*j)->as_array()) {
    out.reserve(list->size());
    // Items that are not texts are skipped, so positions can shift: ["a", 2, "b"] gives a, b.
    for (const Json& item : *list)
      if (const std::string* t = item.as_string()) out.emplace_back(*t);
  }
  return out;
}

// Each item is a Params of its own, asked by its member names. An absent list and an empty one
// look alike here.
std::span<const Params> Params::records(std::string_view name) const {
  const Slot& s = slot(name, {ParamKind::Records});
  if (const auto* items = std::get_if<std::vector<Params>>(&s.value)) return *items;
  return {};
}

// The slot must already hold lines: std::get throws on an absent value, so check given() first for
// an optional row.
const std::vector<LinePair>& Params::lines(std::string_view name) const {
  return std::get<std::vector<LinePair>>(slot(name, {ParamKind::Rows, ParamKind::Cols}).value);
}

// Without ranges this yields the single cell of a default CellRef, since front() on an empty list
// is undefined.
RangeRef Params::first_range() const { return ranges_.empty() ? RangeRef::cell(CellRef{}) : ranges_.front(); }

std::string_view need_name(Need n) {
  switch (n) {
    case Need::FormatCells: return "formatCells";
    case Need::FormatColumns: return "formatColumns";
    case Need::FormatRows: return "formatRows";
    case Need::InsertColumns: return "insertColumns";
    case Need::InsertRows: return "insertRows";
    case Need::DeleteColumns: return "deleteColumns";
    case Need::DeleteRows: return "deleteRows";
    case Need::Sort: return "sort";
    case Need::AutoFilter: return "autoFilter";
    case Need::EditObjects: return "editObjects";
    case Need::Structure: return "structure";
    case Need::UnlockedCells: return "unlockedCells";
  }
  // Reached by a value that is no single enumerator, such as two needs combined; name a set by
  // walking all_needs with has().
  return "";
}

}  // namespace quorvane
