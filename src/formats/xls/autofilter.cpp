// AUTOFILTERINFO and AUTOFILTER records into the sheet's AutoFilter, and its range from the
// _FilterDatabase name.
#include "formats/xls/autofilter.h"

#include <algorithm>

#include "formats/xls/formula.h"
#include "formats/xlsx/workbook/workbook_names.h"
#include "formula/printer.h"

namespace quorvane::xls {
namespace {

constexpr std::uint8_t filter_database_code = 13;

// One condition of an AUTOFILTER record, by its value type.
enum class Kind : std::uint8_t { Unused = 0, Rk = 2, Number = 4, Text = 6, BoolOrError = 8, Blanks = 12, NonBlanks = 14 };

struct Condition {
  Kind kind = Kind::Unused;
  std::uint8_t op = 0;
  std::string value;    // the comparison value as text (a text condition's comes after both)
  std::uint8_t chars = 0;  // a text condition's length
  bool simple = false;  // picked from the column's list of values: plain equality
  bool used() const { return kind != Kind::Unused; }
};

std::string number_text(const Value& v) {
  if (v.is_error()) return v.display();
  auto t = v.to_text();
  return t ? *t : std::string();
}

IoResult<Condition> condition(Cursor& c) {
  Condition d;
  QV_XLS_TRY(kind, c.u8());
  QV_XLS_TRY(op, c.u8());
  d.op = *op;
  switch (*kind) {
    case 2: {
      QV_XLS_TRY(rk, c.u32());
      QV_XLS_TRY(rest, c.skip(4));
      d.kind = Kind::Rk;
      d.value = number_text(rk_value(*rk));
      return d;
    }
    case 4: {
      QV_XLS_TRY(x, c.f64());
      d.kind = Kind::Number;
      d.value = number_text(number(*x));
      return d;
    }
    case 6: {
      QV_XLS_TRY(unused, c.skip(4));
      QV_XLS_TRY(chars, c.u8());
      QV_XLS_TRY(rest, c.skip(3));
      d.kind = Kind::Text;
      d.chars = *chars;
      return d;
    }
    case 8: {
      QV_XLS_TRY(code, c.u8());
      QV_XLS_TRY(is_error, c.u8());
      QV_XLS_TRY(rest, c.skip(6));
      d.kind = Kind::BoolOrError;
      d.value = *is_error ? Value::error(formula::cell_error(*code)).display() : (*code ? "TRUE" : "FALSE");
      return d;
    }
    case 12:
    case 14: {
      QV_XLS_TRY(rest, c.skip(8));
      d.kind = static_cast<Kind>(*kind);
      return d;
    }
    default: {
      QV_XLS_TRY(rest, c.skip(8));
      return d;  // no condition
    }
  }
}

std::string op_text(std::uint8_t op) {
  switch (op) {
    case 1: return "<";
    case 3: return "<=";
    case 4: return ">";
    case 5: return "<>";
    case 6: return ">=";
    default: return "=";
  }
}

std::pair<std::string, std::string> custom(const Condition& d) {
  if (d.kind == Kind::Blanks) return {"=", ""};
  if (d.kind == Kind::NonBlanks) return {"<>", ""};
  return {op_text(d.op), d.value};
}

IoResult<FilterCriterion> criterion(Cursor& c, std::uint16_t flags) {
  if (flags & 0x10) {  // top or bottom items
    FilterCriterion::Top10 t;
    t.bottom = (flags & 0x20) == 0;
    t.percent = (flags & 0x40) != 0;
    t.count = flags >> 7;
    return FilterCriterion(t);
  }
  QV_XLS_TRY(a, condition(c));
  QV_XLS_TRY(b, condition(c));
  a->simple = (flags & 0x04) != 0;
  b->simple = (flags & 0x08) != 0;
  for (Condition* d : {&*a, &*b}) {
    if (d->kind != Kind::Text) continue;
    QV_XLS_TRY(options, c.u8());
    QV_XLS_TRY(text, c.chars(d->chars, (*options & 1) != 0));
    d->value = std::move(*text);
  }
  std::vector<const Condition*> used;
  for (const Condition* d : {&*a, &*b})
    if (d->used()) used.push_back(d);
  // The filter of this column lives in a record of later versions, which is not read here.
  if (used.empty()) return FilterCriterion(FilterCriterion::Dynamic{});
  const bool either = (flags & 3) == 1;
  // Values picked from the column's list (and the empty cells) show as the list shows them.
  const bool picked = (either || used.size() == 1) && std::all_of(used.begin(), used.end(), [](const Condition* d) {
                        return d->kind == Kind::Blanks || (d->simple && d->op == 2 && d->kind != Kind::NonBlanks);
                      });
  if (picked) {
    FilterCriterion::Values v;
    for (const Condition* d : used) {
      if (d->kind == Kind::Blanks)
        v.blanks = true;
      else
        v.values.push_back(d->value);
    }
    return FilterCriterion(std::move(v));
  }
  FilterCriterion::Custom cu;
  cu.a = custom(*used[0]);
  if (used.size() > 1) cu.b = custom(*used[1]);
  cu.and_ = used.size() > 1 && !either;
  return FilterCriterion(std::move(cu));
}

}  // namespace

void FilterRecords::column(const Record& r) {
  Cursor c(r);
  const auto entry = c.u16();
  if (!entry || *entry >= seen_.size() || seen_[*entry]) return;
  seen_[*entry] = true;
  // A record too short for its criterion still says that the column filters.
  FilterCriterion crit = FilterCriterion::Dynamic{};
  if (const auto flags = c.u16())
    if (auto read = criterion(c, *flags)) crit = std::move(*read);
  criteria_.emplace_back(*entry, std::move(crit));
}

std::optional<AutoFilter> FilterRecords::take() {
  if (!buttons_ && criteria_.empty()) return std::nullopt;
  return AutoFilter{RangeRef{}, std::move(criteria_)};
}

void place_autofilters(const Globals& g, std::span<const std::optional<std::size_t>> sheet_of_entry, Workbook& wb) {
  std::vector<std::optional<RangeRef>> ranges(wb.sheets.size());
  for (const Lbl& l : g.labels) {
    if (!l.builtin || l.builtin_code != filter_database_code || l.sheet_index == 0) continue;
    const std::size_t entry = l.sheet_index - 1u;
    if (entry >= sheet_of_entry.size() || !sheet_of_entry[entry]) continue;
    auto tree = formula::decode(l.rgce, l.extra, 0, 0, formula::Mode::Name, g.links);
    if (!tree) continue;
    std::string text;
    write_expr(text, *tree, PrintCtx{});
    ranges[*sheet_of_entry[entry]] = parse_print_area(text);
  }
  for (std::size_t i = 0; i < wb.sheets.size(); ++i) {
    if (!wb.sheets[i]->autofilter) continue;
    Sheet* sheet = wb.sheet_mut(i);
    if (ranges[i])
      sheet->autofilter->range = *ranges[i];
    else
      sheet->autofilter.reset();
  }
}

}  // namespace quorvane::xls
