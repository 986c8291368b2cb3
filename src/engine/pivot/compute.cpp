// The first half of compute: the definition resolved against the source, the limits, the page
// filters, and one pass over the records interning items and accumulating every prefix key.
#include "engine/pivot/compute.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <unordered_set>

#include "core/text.h"
#include "core/work_budget.h"
#include "engine/pivot/model.h"

namespace quorvane::pivot {

namespace {

// A page filter's verdict on a value, worked out once per distinct value: the label the value
// would get on the filter's field, looked up among the selected labels.
class FilterTest {
 public:
  FilterTest(const Workbook& wb, const detail::ResolvedFilter& f) : wb_(wb), f_(f) {
    for (const std::string& s : *f.def->selected) selected_.insert(ascii_lower(s));
    std::fill(std::begin(small_), std::end(small_), unknown);
  }

  bool passes(const Value& v) {
    if (selected_.empty()) return false;
    switch (v.kind()) {
      case Value::Kind::Number: {
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(v.as_number());
        if (std::uint32_t known = numbers_.find(bits); known != IdMap::none) return known != 0;
        const bool ok = judge(v);
        bool added = false;
        numbers_.insert(bits, ok ? 1 : 0, added);
        return ok;
      }
      case Value::Kind::Text: {
        if (auto it = texts_.find(std::string_view(v.as_text())); it != texts_.end()) return it->second;
        const bool ok = judge(v);
        texts_.emplace(v.as_text(), ok);
        return ok;
      }
      case Value::Kind::Bool: return cached(small_[v.as_bool() ? 1 : 0], v);
      case Value::Kind::Error: return cached(small_[2 + static_cast<std::size_t>(v.as_error())], v);
      case Value::Kind::Empty: return cached(small_[2 + cell_error_count], v);
      case Value::Kind::Array: return judge(v);
    }
    return false;
  }

 private:
  static constexpr std::int8_t unknown = -1;
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  bool judge(const Value& v) const {
    return selected_.contains(ascii_lower(item_label(wb_, v, f_.group, f_.format)));
  }
  bool cached(std::int8_t& slot, const Value& v) {
    if (slot == unknown) slot = judge(v) ? 1 : 0;
    return slot == 1;
  }

  const Workbook& wb_;
  const detail::ResolvedFilter& f_;
  std::unordered_set<std::string> selected_;
  IdMap numbers_;
  std::unordered_map<std::string, bool, TextHash, std::equal_to<>> texts_;
  std::int8_t small_[2 + cell_error_count + 1];
};

std::string too_many(std::string_view what, std::size_t limit) {
  return "A PivotTable can have at most " + std::to_string(limit) + " " + std::string(what) + ".";
}

PivotDateGroup group_of(const PivotTable& p, std::string_view col) {
  for (const PivotField& f : p.rows)
    if (iequals_ascii(f.source_col, col)) return f.date_group;
  for (const PivotField& f : p.columns)
    if (iequals_ascii(f.source_col, col)) return f.date_group;
  return PivotDateGroup::None;
}

bool on_an_axis(const PivotTable& p, std::string_view col) {
  auto same = [&](const PivotField& f) { return iequals_ascii(f.source_col, col); };
  return std::any_of(p.rows.begin(), p.rows.end(), same) || std::any_of(p.columns.begin(), p.columns.end(), same);
}

// The definition's fields, values, calculated fields and filters matched to source columns;
// what the source lacks is left out. Fails on the field limits.
Result<void, std::string> resolve(detail::Model& m) {
  const PivotTable& p = m.pivot;
  const Source& src = m.source;
  auto axis = [&](const std::vector<PivotField>& defs, std::vector<detail::AxisField>& out) {
    for (const PivotField& f : defs)
      if (auto c = src.col(f.source_col)) out.push_back(detail::AxisField{*c, &f, src.formats[*c]});
  };
  axis(p.rows, m.rows);
  axis(p.columns, m.cols);
  m.calcs.emplace(p, src.names);
  for (const PivotValue& v : p.values) {
    if (auto c = src.col(v.source_col)) m.values.push_back(detail::ValueField{&v, false, *c});
    else if (auto k = m.calcs->index(v.source_col)) m.values.push_back(detail::ValueField{&v, true, *k});
  }
  for (const detail::ValueField& v : m.values) {
    if (!v.calc) continue;
    for (const std::string& name : m.calcs->source_refs(v.index))
      if (auto c = src.col(name); c && std::find(m.needed.begin(), m.needed.end(), *c) == m.needed.end())
        m.needed.push_back(*c);
  }
  if (m.rows.size() + m.cols.size() > max_axis_fields) return Err{too_many("row and column fields", max_axis_fields)};
  if (m.values.size() > max_value_fields) return Err{too_many("value fields", max_value_fields)};
  for (const PivotFilter& f : p.filters) {
    const auto c = src.col(f.source_col);
    if (!c) continue;
    m.filters.push_back(detail::ResolvedFilter{&f, *c, group_of(p, f.source_col), !on_an_axis(p, f.source_col),
                                               src.formats[*c]});
  }
  return {};
}

// Interns every record's items and adds its values to each (row prefix, column prefix) key.
Result<void, std::string> accumulate(detail::Model& m, const detail::Limits& limits) {
  const Source& src = m.source;
  const DateSystem ds = m.wb.date_system;
  // Accumulator k of a key takes the values of source column acc_cols[k]. An accumulator keeps
  // all that every summary function needs, so value fields and needed columns of one source
  // column share it.
  std::vector<std::size_t> acc_cols;
  auto acc_of = [&](std::size_t col) {
    const auto at = std::find(acc_cols.begin(), acc_cols.end(), col);
    if (at != acc_cols.end()) return static_cast<std::uint32_t>(at - acc_cols.begin());
    acc_cols.push_back(col);
    return static_cast<std::uint32_t>(acc_cols.size() - 1);
  };
  for (detail::ValueField& v : m.values)
    if (!v.calc) v.acc = acc_of(v.index);
  for (std::size_t col : m.needed) m.needed_acc.push_back(acc_of(col));
  // A key always owns one place, so that a key without column accumulators still exists.
  const std::size_t stride = std::max<std::size_t>(acc_cols.size(), 1);
  m.accs = AccTable(stride);
  m.row_items.resize(m.rows.size());
  m.col_items.resize(m.cols.size());

  std::vector<FilterTest> tests;
  tests.reserve(m.filters.size());
  for (const detail::ResolvedFilter& f : m.filters)
    if (f.def->selected) tests.emplace_back(m.wb, f);
  std::vector<std::size_t> test_cols;
  for (const detail::ResolvedFilter& f : m.filters)
    if (f.def->selected) test_cols.push_back(f.col);

  const bool any_field = !m.rows.empty() || !m.cols.empty() || !m.values.empty();
  const std::size_t nr = m.rows.size(), nc = m.cols.size();
  std::vector<std::uint32_t> rid(nr + 1, 0), cid(nc + 1, 0);

  const Value empty;
  std::optional<std::string> fault;
  for_each_record(m.wb.sheet(src.sheet), src.range, [&](std::size_t r, std::span<const Value* const> values) {
    auto rec = [&](std::size_t col) -> const Value& { return values[col] ? *values[col] : empty; };
    bool keep = true;
    for (std::size_t t = 0; t < tests.size() && keep; ++t) keep = tests[t].passes(rec(test_cols[t]));
    if (!keep || !any_field) return true;
    const auto record = static_cast<std::uint32_t>(r);
    for (std::size_t i = 0; i < nr; ++i) {
      const detail::AxisField& f = m.rows[i];
      const std::uint32_t pos = m.row_items[i].intern(ds, rec(f.col), f.def->date_group, f.format, record);
      rid[i + 1] = m.row_trie.child(rid[i], pos);
    }
    for (std::size_t i = 0; i < nc; ++i) {
      const detail::AxisField& f = m.cols[i];
      const std::uint32_t pos = m.col_items[i].intern(ds, rec(f.col), f.def->date_group, f.format, record);
      cid[i + 1] = m.col_trie.child(cid[i], pos);
    }
    for (std::size_t a = 0; a <= nr; ++a)
      for (std::size_t b = 0; b <= nc; ++b) {
        Acc* accs = m.accs.at(rid[a], cid[b]);
        for (std::size_t k = 0; k < acc_cols.size(); ++k) accs[k].add(rec(acc_cols[k]));
      }
    if (m.accs.keys() > limits.keys || m.accs.keys() * stride > limits.accumulators)
      fault = std::string(report_too_large);
    return !fault;
  });
  if (fault) return Err{std::move(*fault)};
  if (work::stopped()) return Err{work::current->stop_message()};
  return {};
}

}  // namespace

namespace detail {

std::optional<Value> Model::value_of(const Acc* key, std::size_t v) const {
  if (!key || v >= values.size()) return std::nullopt;
  const ValueField& f = values[v];
  if (!f.calc) return summarize(key[f.acc], f.def->func);
  return calcs->value(f.index, wb, [&](std::string_view name) -> Value {
    const auto c = source.col(name);
    if (!c) return Value::number(0);
    const auto at = std::find(needed.begin(), needed.end(), *c);
    if (at == needed.end()) return Value::number(0);
    const Acc& a = key[needed_acc[static_cast<std::size_t>(at - needed.begin())]];
    if (a.has_error) return Value::error(a.error);
    return std::isfinite(a.sum) ? Value::number(a.sum) : Value::error(CellError::Num);
  });
}

Result<Output, std::string> compute_within(const Workbook& wb, const PivotTable& pivot, std::size_t sheet,
                                           const Limits& limits) {
  // The records are walked where they lie; only the header is read ahead.
  auto src = read_header(wb, pivot.source, sheet);
  if (!src) return Err{std::move(src.error())};
  Model m(wb, pivot, std::move(*src));
  if (auto ok = resolve(m); !ok) return Err{std::string(ok.error())};
  if (auto ok = accumulate(m, limits); !ok) return Err{std::string(ok.error())};
  // A table read from a file keeps the order it listed a field's items in, where the field has
  // no sort of its own.
  if (const auto kept = pivot.kept.against(pivot)) {
    const PivotAsRead* read = kept.markup->parts.get();
    const auto follow = [&](const std::vector<AxisField>& fields, std::vector<FieldItems>& items) {
      for (std::size_t i = 0; i < fields.size() && i < items.size(); ++i)
        if (fields[i].def->sort == PivotSort::None)
          if (const auto* order = read->order_of(fields[i].def->source_col))
            items[i].rank_by(*order, fields[i].def->date_group != PivotDateGroup::None);
    };
    follow(m.rows, m.row_items);
    follow(m.cols, m.col_items);
  }
  return lay_out(m);
}

}  // namespace detail

Result<Output, std::string> compute(const Workbook& wb, const PivotTable& pivot, std::size_t sheet) {
  return detail::compute_within(wb, pivot, sheet, detail::Limits{});
}

}  // namespace quorvane::pivot
