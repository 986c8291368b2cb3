// Params accessors, and the needs check of the bus.
#include "engine/typed/params.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/assert.h"
#include "engine/command.h"
#include "engine/session.h"

namespace quorvane {

std::string_view Params::command() const { return spec_->id; }

EngineError Params::bad(std::string_view message) const { return EngineError::invalid_params(spec_->id, message); }

namespace {

std::size_t index_of(const CommandSpec& spec, std::string_view name) {
  std::size_t i = 0;
  while (i < spec.args.size() && spec.args[i].name != name) ++i;
  QV_ASSERT(i < spec.args.size(), "a handler asked for a parameter its row does not have");
  return i;
}

const Param& param_named(const CommandSpec& spec, std::string_view name) { return spec.args[index_of(spec, name)]; }

}  // namespace

const Params::Slot& Params::slot(std::string_view name, std::initializer_list<ParamKind> kinds) const {
  const std::size_t i = index_of(*spec_, name);
  QV_ASSERT(std::find(kinds.begin(), kinds.end(), spec_->args[i].kind) != kinds.end(),
            "a parameter asked as another kind");
  return slots_[i];
}

bool Params::given(std::string_view name) const { return slots_[index_of(*spec_, name)].given; }

std::optional<bool> Params::flag(std::string_view name) const {
  const Slot& s = slot(name, {ParamKind::Flag});
  if (const bool* b = std::get_if<bool>(&s.value)) return *b;
  return std::nullopt;
}

std::optional<std::string_view> Params::text(std::string_view name) const {
  const Slot& s = slot(name, {ParamKind::Text, ParamKind::SheetRange});
  if (const auto* t = std::get_if<std::string_view>(&s.value)) return *t;
  const Param& p = param_named(*spec_, name);
  if (p.fallback.data() != nullptr) return p.fallback;
  return std::nullopt;
}

std::optional<std::size_t> Params::choice(std::string_view name) const {
  const Slot& s = slot(name, {ParamKind::Word});
  if (const auto* c = std::get_if<Choice>(&s.value)) return c->index;
  const Param& p = param_named(*spec_, name);
  if (std::holds_alternative<std::monostate>(s.value) && p.fallback.data() != nullptr) {
    for (std::size_t i = 0; i < p.words.size(); ++i)
      if (p.words[i] == p.fallback) return i;
    QV_ASSERT(false, "a word parameter's fallback is not one of its words");
  }
  return std::nullopt;
}

std::optional<std::string_view> Params::word(std::string_view name) const {
  auto i = choice(name);
  if (!i) return std::nullopt;
  return param_named(*spec_, name).words[*i];
}

std::optional<double> Params::number(std::string_view name) const {
  const Slot& s = slot(name, {ParamKind::Number, ParamKind::Whole, ParamKind::Integer, ParamKind::Word});
  if (const double* x = std::get_if<double>(&s.value)) return *x;
  const Param& p = param_named(*spec_, name);
  if (p.has_number_fallback) return p.number_fallback;
  return std::nullopt;
}

std::optional<std::uint32_t> Params::whole(std::string_view name) const {
  QV_ASSERT(param_named(*spec_, name).kind == ParamKind::Whole, "a parameter asked as another kind");
  auto x = number(name);
  if (!x) return std::nullopt;
  return static_cast<std::uint32_t>(std::clamp(*x, 0.0, double(std::numeric_limits<std::uint32_t>::max())));
}

std::optional<std::int64_t> Params::integer(std::string_view name) const {
  QV_ASSERT(param_named(*spec_, name).kind == ParamKind::Integer, "a parameter asked as another kind");
  auto x = number(name);
  if (!x) return std::nullopt;
  // 2^63 is the first double past the range: everything from there saturates.
  constexpr double top = 9223372036854775808.0;
  if (*x >= top) return std::numeric_limits<std::int64_t>::max();
  if (*x <= -top) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(*x);
}

std::optional<Color> Params::colour(std::string_view name) const {
  const Slot& s = slot(name, {ParamKind::Colour});
  if (const Color* c = std::get_if<Color>(&s.value)) return *c;
  return std::nullopt;
}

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

const Json* Params::json(std::string_view name) const {
  const Slot& s = slot(name, {ParamKind::Object, ParamKind::Array, ParamKind::Json, ParamKind::Texts, ParamKind::Numbers});
  if (const auto* j = std::get_if<const Json*>(&s.value)) return *j;
  return nullptr;
}

const std::vector<LinePair>& Params::lines(std::string_view name) const {
  return std::get<std::vector<LinePair>>(slot(name, {ParamKind::Rows, ParamKind::Cols}).value);
}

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
  }
  return "";
}

namespace {

// Whether the sheet's protection allows what the need names.
bool allowed(const SheetProtection& p, Need n) {
  switch (n) {
    case Need::FormatCells: return p.format_cells;
    case Need::FormatColumns: return p.format_columns;
    case Need::FormatRows: return p.format_rows;
    case Need::InsertColumns: return p.insert_columns;
    case Need::InsertRows: return p.insert_rows;
    case Need::DeleteColumns: return p.delete_columns;
    case Need::DeleteRows: return p.delete_rows;
    case Need::Sort: return p.sort;
    case Need::AutoFilter: return p.autofilter;
    case Need::EditObjects: return false;
    case Need::Structure: return true;  // a workbook matter, checked on its own
  }
  return false;
}

}  // namespace

std::optional<EngineError> refuse_needs(const Session& s, std::size_t sheet, Needs needs) {
  if (needs.empty() || !s.has_document()) return std::nullopt;
  const Workbook& wb = *s.documents[s.active].wb;
  if (needs.has(Need::Structure) && wb.protected_structure)
    return EngineError::message("The workbook is protected and cannot be changed.");
  if (sheet >= wb.sheets.size()) return std::nullopt;
  const auto& protection = wb.sheet(sheet).protection;
  if (!protection) return std::nullopt;
  for (Need n : all_needs)
    if (needs.has(n) && !allowed(*protection, n))
      return EngineError::message("The cell or chart you're trying to change is on a protected sheet.");
  return std::nullopt;
}

std::optional<EngineError> check_needs(const Session& s, const CommandSpec& spec, const Params& args) {
  return refuse_needs(s, args.sheet(), spec.needs);
}

}  // namespace quorvane
