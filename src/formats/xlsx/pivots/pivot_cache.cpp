// Rebuilding a PivotTable's cache from the workbook's cells: source, fields, items, date groups.
#include "formats/xlsx/pivots/pivot_cache.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

#include "core/num.h"
#include "core/sheet_name.h"
#include "core/text.h"
#include "formats/package/xml.h"

namespace quorvane::pivot {
namespace {

// Finds the cells a PivotTable's source text names and rebuilds the cache from them. build_cache
// drives it: resolve_source gives the range and its source element, one pass over the rows fills
// the Stats of each column, and those decide which columns can be grouped by date and which get an
// item list. The records come last, since they point into the finished item lists. Fields refer to
// one another by index in cache.fields, so fields are only appended: source columns, then added
// date groups, then calculated fields.
constexpr std::string_view month_names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// February has 29 days, so day groups hold 366 items whatever years the data covers.
constexpr int leap_month_days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Table names in this form can be written as a name; others fall back to their range.
bool name_form(std::string_view name) {
  // A name that also parses as a cell reference is refused, so such a table is written by its
  // range.
  if (name.empty() || CellRef::parse(name)) return false;
  bool first = true;
  for (char32_t c : CodePoints(name)) {
    const bool letter = is_alphabetic(c);
    // Digits and dots may follow but not lead: "Q_1.a" passes, "1Q" does not.
    if (first ? !(letter || c == '_') : !(letter || is_numeric(c) || c == '.' || c == '_')) return false;
    first = false;
  }
  return true;
}

std::string date_text(DateSystem sys, double serial) {
  // No zero padding, as in 3/5/2024. A serial that is no date falls back to its plain number.
  if (const auto d = datetime_from_serial(sys, serial))
    return std::to_string(d->month) + "/" + std::to_string(d->day) + "/" + std::to_string(d->year);
  return number_to_text(serial);
}

std::string_view group_name(PivotDateGroup g) {
  switch (g) {
    case PivotDateGroup::Years: return "Years";
    case PivotDateGroup::Quarters: return "Quarters";
    case PivotDateGroup::Months: return "Months";
    case PivotDateGroup::Days: return "Days";
    case PivotDateGroup::None: break;
  }
  return "";
}

std::optional<std::uint32_t> source_field(const Cache& c, std::string_view name) {
  // Only fields with a source column are searched, so an added group field called "Months" is not
  // taken for a column.
  for (std::size_t i = 0; i < c.fields.size(); ++i)
    if (c.fields[i].source && same(c.fields[i].name, name)) return static_cast<std::uint32_t>(i);
  return std::nullopt;
}

bool is_date_serial(DateSystem sys, double x) { return datetime_from_serial(sys, x).has_value(); }

}  // namespace

void Stats::add(const Value& value) {
  const Value v = value.scalar();
  switch (v.kind()) {
    case Value::Kind::Empty: blank = true; break;
    case Value::Kind::Number: {
      const double x = v.as_number();
      // The first number sets both ends of the range; a later NaN leaves them alone but still
      // marks a fraction below.
      if (!number) {
        min = max = x;
        number = true;
      } else if (!std::isnan(x)) {
        min = std::min(min, x);
        max = std::max(max, x);
      }
      // Infinity less its own truncation is NaN, so the isnan test counts infinities as fractions
      // too.
      const double f = x - std::trunc(x);
      if (f != 0 || std::isnan(f)) fraction = true;
      break;
    }
    case Value::Kind::Text:
      text = true;
      if (utf8_length(v.as_text()) > 255) long_text = true;
      break;
    case Value::Kind::Bool: boolean = true; break;
    case Value::Kind::Error: error = true; break;
    case Value::Kind::Array: blank = true; break;  // scalar() never gives an array
  }
}

std::size_t KeyHash::operator()(const Key& k) const {
  // The kind takes part because the number 0 and FALSE have the same bits and the same empty text.
  return std::hash<std::string>()(k.text) ^ (std::hash<std::uint64_t>()(k.bits) * 31) ^ static_cast<std::size_t>(k.kind);
}

// Values with equal keys share one item of a field. Text is lowered, so "East" and "EAST" are one
// item, shown in the spelling met first.
Key key(const Value& value) {
  const Value v = value.scalar();
  Key k;
  switch (v.kind()) {
    case Value::Kind::Number: {
      k.kind = Key::Kind::Number;
      const double x = v.as_number();
      // Numbers are compared by bit pattern, where 0.0 and -0.0 would differ, so the sign of a
      // zero is dropped first.
      k.bits = std::bit_cast<std::uint64_t>(unsigned_zero(x));
      break;
    }
    case Value::Kind::Text:
      k.kind = Key::Kind::Text;
      k.text = to_lower_full(v.as_text());
      break;
    case Value::Kind::Bool:
      k.kind = Key::Kind::Bool;
      k.bits = v.as_bool() ? 1 : 0;
      break;
    case Value::Kind::Error:
      k.kind = Key::Kind::Error;
      k.text = std::string(cell_error_text(v.as_error()));
      break;
    // Blanks keep the default key and so all share one item.
    default: break;
  }
  return k;
}

bool same(std::string_view a, std::string_view b) { return a == b || to_lower_full(a) == to_lower_full(b); }

std::string label(const Value& value) {
  const Value v = value.scalar();
  switch (v.kind()) {
    case Value::Kind::Number: return number_to_text(v.as_number());
    case Value::Kind::Text: return v.as_text();
    case Value::Kind::Bool: return v.as_bool() ? "TRUE" : "FALSE";
    case Value::Kind::Error: return std::string(cell_error_text(v.as_error()));
    default: return "(blank)";
  }
}

std::optional<std::string> iso_datetime(DateSystem sys, double serial) {
  const auto d = datetime_from_serial(sys, serial);
  if (!d) return std::nullopt;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", d->year, d->month, d->day, d->hour, d->minute,
                d->second);
  return std::string(buf);
}

std::string item_xml(const Value& value, DateSystem sys, bool as_date) {
  const Value v = value.scalar();
  switch (v.kind()) {
    case Value::Kind::Number:
      // A number that is no valid date is still written, as a plain number, even when dates are
      // asked for.
      if (as_date)
        if (auto iso = iso_datetime(sys, v.as_number())) return "<d v=\"" + *iso + "\"/>";
      return "<n v=\"" + xml::num(v.as_number()) + "\"/>";
    case Value::Kind::Text: return "<s v=\"" + xml::esc_attr(v.as_text()) + "\"/>";
    case Value::Kind::Bool: return v.as_bool() ? "<b v=\"1\"/>" : "<b v=\"0\"/>";
    case Value::Kind::Error: return "<e v=\"" + xml::esc_attr(cell_error_text(v.as_error())) + "\"/>";
    default: return "<m/>";
  }
}

// The first and last items stand for what lies before start and from end on, so the real groups
// begin at index 1: quarters give six items, "Qtr1" at index 1. The texts are not yet escaped for
// XML.
std::vector<std::string> group_items(DateSystem sys, PivotDateGroup by, double start, double end) {
  std::vector<std::string> out;
  out.push_back("<" + date_text(sys, start));
  switch (by) {
    case PivotDateGroup::Years: {
      const auto s = datetime_from_serial(sys, start);
      const std::int64_t y0 = s ? s->year : 1900;
      std::int64_t y1 = y0;
      // The end is exclusive: for data up to 12/31/2023 it is 1/1/2024, and stepping back a day
      // avoids an empty 2024 item.
      if (const auto e = datetime_from_serial(sys, end - 1)) y1 = std::max<std::int64_t>(y0, e->year);
      // The cap bounds the list at 10,001 years; with the test below, no year written passes
      // 2'147'483'647.
      y1 = std::min(y1, y0 + 10'000);
      if (y0 <= 2'147'473'647)
        for (std::int64_t y = y0; y <= y1; ++y) out.push_back(std::to_string(y));
      break;
    }
    case PivotDateGroup::Quarters:
      for (int q = 1; q <= 4; ++q) out.push_back("Qtr" + std::to_string(q));
      break;
    case PivotDateGroup::Months:
      for (auto m : month_names) out.emplace_back(m);
      break;
    case PivotDateGroup::Days:
      for (int m = 0; m < 12; ++m)
        for (int d = 1; d <= leap_month_days[m]; ++d) out.push_back(std::to_string(d) + "-" + std::string(month_names[m]));
      break;
    case PivotDateGroup::None: break;
  }
  out.push_back(">" + date_text(sys, end));
  return out;
}

std::string range_source_xml(std::string_view sheet_name, const RangeRef& range) {
  std::size_t cut = sheet_name.size();
  std::size_t count = 0;
  // Counts code points but cuts at a byte offset, so a name longer than 31 characters never ends
  // inside a multi-byte character.
  for (auto it = CodePoints(sheet_name).begin(); it != CodePoints(sheet_name).end(); ++it)
    if (++count > 31) {
      cut = it.offset();
      break;
    }
  return "<worksheetSource ref=\"" + range.a1() + "\" sheet=\"" + xml::esc_attr(sheet_name.substr(0, cut)) + "\"/>";
}

// Tries the text as a table, then as a reference, then as a defined name, whose formula is
// resolved in turn. The sheet s serves references without a sheet and the lookup of names.
std::optional<Resolved> resolve_source(const Workbook& book, std::string_view text, std::size_t s, int depth) {
  std::string_view t = trim(text);
  while (t.starts_with('=')) t.remove_prefix(1);
  t = trim(t);
  // The depth limit ends names that refer to themselves or to each other in a circle: the sixth
  // nested call gives nothing.
  if (depth > 4 || t.empty()) return std::nullopt;
  if (const auto at = book.table(t)) {
    const Table& tb = book.sheet(at->sheet).tables[at->table];
    // The fields take their names from the header row, so a table without one cannot be a source.
    if (!tb.header_row) return std::nullopt;
    const std::uint32_t r0 = tb.range.start.row;
    std::uint32_t last = tb.range.end.row;
    // The totals row is not data: a table on rows 0 to 5 with totals is read to row 4. The max
    // below keeps the range from ending above its header.
    if (tb.totals_row) last = last > 0 ? last - 1 : 0;
    const RangeRef range(r0, tb.range.start.col, std::max(r0, last), tb.range.end.col);
    const std::string xml = name_form(tb.name) ? "<worksheetSource name=\"" + xml::esc_attr(tb.name) + "\"/>"
                                               : range_source_xml(book.sheet(at->sheet).name, range);
    return Resolved{range, at->sheet, xml};
  }
  std::optional<std::string> sheet_name;
  std::string_view range_text = t;
  if (const SheetPrefix p = split_sheet_prefix(t); p.sheet) {
    sheet_name = unquote_sheet(*p.sheet);
    range_text = p.rest;
  }
  if (auto range = RangeRef::parse(range_text)) {
    std::optional<std::size_t> sheet;
    // A named sheet that does not exist gives no source rather than falling back to s.
    if (sheet_name) {
      for (std::size_t i = 0; i < book.sheets.size(); ++i)
        if (iequals_ascii(book.sheet(i).name, *sheet_name)) {
          sheet = i;
          break;
        }
    } else if (s < book.sheets.size()) {
      sheet = s;
    }
    if (!sheet) return std::nullopt;
    // Whole rows or columns are cut to the used cells, so A:C on a sheet used in A1:D20 becomes
    // A1:C20. The source element carries the cut range too.
    if (range->spans_all_rows() || range->spans_all_cols()) {
      const auto used = book.sheet(*sheet).used_range();
      if (!used) return std::nullopt;
      const auto cut = range->intersection(*used);
      if (!cut) return std::nullopt;
      range = *cut;
    }
    return Resolved{*range, *sheet, range_source_xml(book.sheet(*sheet).name, *range)};
  }
  // A sheet-qualified text that is no range is not tried as a defined name.
  if (sheet_name) return std::nullopt;
  const DefinedName* name = book.name(t, s);
  if (!name) return std::nullopt;
  auto inner = resolve_source(book, name->formula, s, depth + 1);
  if (!inner) return std::nullopt;
  // A workbook-wide name is written by name, replacing what the inner call wrote. A name scoped to
  // a sheet is written as its range, because the element written here has no place for the scope.
  if (!name->scope) {
    inner->xml = "<worksheetSource name=\"" + xml::esc_attr(name->name) + "\"/>";
  } else {
    if (inner->sheet >= book.sheets.size()) return std::nullopt;
    inner->xml = range_source_xml(book.sheet(inner->sheet).name, inner->range);
  }
  return inner;
}

std::optional<Cache> build_cache(const Workbook& book, const PivotTable& table, std::size_t s) {
  auto resolved = resolve_source(book, table.source, s, 0);
  if (!resolved) return std::nullopt;
  const RangeRef range = resolved->range;
  // The size is checked before any cell is read.
  if (range.cell_count() > max_source_cells || resolved->sheet >= book.sheets.size()) return std::nullopt;
  const Sheet& sheet = book.sheet(resolved->sheet);
  const DateSystem sys = book.date_system;
  const std::uint32_t r0 = range.start.row, r1 = range.end.row, c0 = range.start.col, c1 = range.end.col;

  Cache cache;
  cache.source_xml = std::move(resolved->xml);
  // Holds the next suffix to try for each lowered header, so repeated headers do not count up from
  // 2 each time. Three columns headed "Sales" become "Sales", "Sales2" and "Sales3".
  std::map<std::string, std::uint64_t> counters;
  std::set<std::string> taken;
  for (std::uint32_t c = c0; c <= c1; ++c) {
    const std::uint32_t p = c - c0 + 1;
    const Value head = sheet.value(r0, c).scalar();
    std::string base = head.is_empty() ? std::string() : std::string(trim(label(head)));
    if (base.empty()) base = "Column" + std::to_string(p);
    const std::string lower_base = to_lower_full(base);
    const auto it = counters.find(lower_base);
    std::uint64_t n = it != counters.end() ? it->second : 2;
    std::string candidate = base;
    while (taken.contains(to_lower_full(candidate))) candidate = base + std::to_string(n++);
    counters[lower_base] = n;
    taken.insert(to_lower_full(candidate));
    CField f;
    f.name = std::move(candidate);
    f.source = p - 1;
    cache.fields.push_back(std::move(f));
  }
  const std::size_t source_count = cache.fields.size();

  std::vector<std::uint32_t> kept;
  // The test r > r0 ends the loop should the row number wrap round to 0.
  for (std::uint32_t r = r0 + 1; r <= r1 && r > r0; ++r) {
    bool any = false;
    for (std::uint32_t c = c0; c <= c1 && !any; ++c) any = !sheet.value(r, c).scalar().is_empty();
    // Wholly blank rows are dropped here once. The items, the records and record_count all go by
    // the kept list, so they agree.
    if (!any) continue;
    kept.push_back(r);
    for (std::uint32_t c = c0; c <= c1; ++c) cache.fields[c - c0].stats.add(sheet.value(r, c));
  }
  cache.record_count = kept.size();

  std::vector<const PivotField*> axis_fields;
  for (const auto& f : table.rows) axis_fields.push_back(&f);
  for (const auto& f : table.columns) axis_fields.push_back(&f);

  std::vector<std::pair<std::uint32_t, std::vector<PivotDateGroup>>> noted;
  for (const PivotField* af : axis_fields) {
    const auto j = source_field(cache, af->source_col);
    if (!j || af->date_group == PivotDateGroup::None) continue;
    const Stats& st = cache.fields[*j].stats;
    // One text, boolean or error in the column rules out date grouping; blanks do not.
    if (!st.number || st.text || st.boolean || st.error || !is_date_serial(sys, st.min) || !is_date_serial(sys, st.max))
      continue;
    auto entry = std::find_if(noted.begin(), noted.end(), [&](const auto& e) { return e.first == *j; });
    if (entry == noted.end()) entry = noted.insert(noted.end(), {*j, {}});
    if (std::find(entry->second.begin(), entry->second.end(), af->date_group) == entry->second.end())
      entry->second.push_back(af->date_group);
  }
  for (auto& [j, groups] : noted) {
    // The greatest enumerator comes first and groups the source column itself. Each later one
    // becomes a field of its own, and par links the field before it to that one.
    std::sort(groups.begin(), groups.end(), [](PivotDateGroup a, PivotDateGroup b) { return a > b; });
    const double start = std::floor(cache.fields[j].stats.min);
    // Serials from 45000.25 to 45002.75 give start 45000 and end 45003, so the last day lies
    // wholly inside.
    const double end = std::floor(cache.fields[j].stats.max) + 1;
    cache.fields[j].group = Group{std::nullopt, group_items(sys, groups[0], start, end), j, start, end, groups[0]};
    std::uint32_t previous = j;
    for (std::size_t g = 1; g < groups.size(); ++g) {
      const std::string base(group_name(groups[g]));
      std::string candidate = base;
      std::uint64_t n = 2;
      // A column already called "Months" makes the group field "Months2".
      for (bool clash = true; clash;) {
        clash = std::any_of(cache.fields.begin(), cache.fields.end(),
                            [&](const CField& f) { return same(f.name, candidate); });
        if (clash) candidate = base + std::to_string(n++);
      }
      const auto index = static_cast<std::uint32_t>(cache.fields.size());
      // The index is that of the field appended just below. Fields are reached by index because
      // push_back may move them.
      cache.fields[previous].group->par = index;
      CField f;
      f.name = std::move(candidate);
      f.group = Group{std::nullopt, group_items(sys, groups[g], start, end), j, start, end, groups[g]};
      cache.fields.push_back(std::move(f));
      previous = index;
    }
  }

  for (const PivotField* af : axis_fields) {
    const auto j = source_field(cache, af->source_col);
    if (!j) {
      // An unknown column still takes an empty entry, so cache.axis stays in step with the row
      // fields followed by the column fields.
      cache.axis.emplace_back();
      continue;
    }
    std::optional<std::uint32_t> entry;
    if (af->date_group != PivotDateGroup::None)
      for (std::size_t k = 0; k < cache.fields.size(); ++k) {
        const auto& g = cache.fields[k].group;
        if (g && g->base == *j && g->by == af->date_group) {
          entry = static_cast<std::uint32_t>(k);
          break;
        }
      }
    // Reached without a date group, or when the column's values did not allow one: the column
    // itself goes on the axis, with items unless it is grouped for another axis entry.
    if (!entry) {
      entry = *j;
      if (!cache.fields[*j].group) cache.fields[*j].has_items = true;
    }
    cache.axis.push_back(entry);
  }
  for (const PivotFilter& f : table.filters) {
    if (std::any_of(axis_fields.begin(), axis_fields.end(),
                    [&](const PivotField* af) { return same(af->source_col, f.source_col); }))
      continue;
    if (const auto j = source_field(cache, f.source_col)) cache.fields[*j].has_items = true;
  }
  for (CField& f : cache.fields) {
    // Runs after the axis and filter steps because grouping overrides the item list they may have
    // asked for.
    if (f.group) f.has_items = false;
    else if (f.source && (f.stats.text || f.stats.boolean || f.stats.error)) f.has_items = true;
  }

  for (std::uint32_t r : kept)
    for (std::size_t k = 0; k < source_count; ++k) {
      CField& f = cache.fields[k];
      if (!f.has_items) continue;
      Value v = sheet.value(r, c0 + *f.source).scalar();
      Key kk = key(v);
      // Items stand in order of first appearance. Values met once the list is full get no index,
      // and the records write them out in place.
      if (f.item_index.contains(kk) || f.items.size() >= max_items) continue;
      f.item_index.emplace(std::move(kk), static_cast<std::uint32_t>(f.items.size()));
      f.items.push_back(std::move(v));
    }

  // Multiplied as doubles so that the product cannot overflow. Above the limit no records are
  // built, while the fields, items and count still stand.
  if (static_cast<double>(kept.size()) * static_cast<double>(source_count) <= static_cast<double>(max_record_values)) {
    std::string records;
    for (std::uint32_t r : kept) {
      records += "<r>";
      for (std::size_t k = 0; k < source_count; ++k) {
        const CField& f = cache.fields[k];
        const Value v = sheet.value(r, c0 + *f.source);
        if (f.has_items) {
          const auto it = f.item_index.find(key(v));
          records += it != f.item_index.end() ? "<x v=\"" + std::to_string(it->second) + "\"/>" : item_xml(v, sys, false);
        } else {
          // Numbers of a grouped column are written as dates.
          records += item_xml(v, sys, f.group.has_value());
        }
      }
      records += "</r>";
    }
    cache.records = std::move(records);
  }

  for (const PivotCalcField& calc : table.calculated_fields) {
    std::string_view formula = trim(calc.formula);
    if (formula.starts_with('=')) formula = trim(formula.substr(1));
    if (trim(calc.name).empty() || formula.empty()) continue;
    // The check includes calculated fields already added, so of two with one name the first wins.
    if (std::any_of(cache.fields.begin(), cache.fields.end(), [&](const CField& f) { return same(f.name, calc.name); }))
      continue;
    CField f;
    f.name = calc.name;
    f.formula = std::string(formula);
    cache.fields.push_back(std::move(f));
  }
  return cache;
}

}  // namespace quorvane::pivot
