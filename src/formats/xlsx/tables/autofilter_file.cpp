// AutoFilters between the model and the autoFilter element of worksheets and table parts.
#include "formats/xlsx/tables/autofilter_file.h"

#include <algorithm>
#include <cmath>

#include "core/text.h"
#include "formats/xlsx/rules/sheet_rules.h"
#include "formats/xlsx/styles/styles_write.h"

// Only the criteria are mapped: hidden rows live with the rows. The sort state of a sheet's filter
// is kept as written while the filter stays as read and no sort has moved its rows.

namespace quorvane {
namespace autofilter_file {
namespace {

std::string_view custom_op(std::string_view file_op) {
  if (file_op == "lessThan") return "<";
  if (file_op == "notEqual") return "<>";
  if (file_op == "greaterThan") return ">";
  if (file_op == "lessThanOrEqual") return "<=";
  if (file_op == "greaterThanOrEqual") return ">=";
  return "=";
}

std::string custom_op_attr(std::string_view op) {
  op = trim(op);
  if (op == "<>") return " operator=\"notEqual\"";
  if (op == "<=") return " operator=\"lessThanOrEqual\"";
  if (op == ">=") return " operator=\"greaterThanOrEqual\"";
  if (op == "<") return " operator=\"lessThan\"";
  if (op == ">") return " operator=\"greaterThan\"";
  return "";
}

// The moving periods of dynamic filters besides the two averages.
bool date_period(std::string_view type) {
  static constexpr std::string_view named[] = {
      "tomorrow",  "today",     "yesterday",   "nextWeek",    "thisWeek",    "lastWeek", "nextMonth",
      "thisMonth", "lastMonth", "nextQuarter", "thisQuarter", "lastQuarter", "nextYear", "thisYear",
      "lastYear",  "yearToDate"};
  if (std::find(std::begin(named), std::end(named), type) != std::end(named)) return true;
  auto number_in = [&](char lead, int last) {
    if (type.size() < 2 || type.size() > 3 || type[0] != lead || type[1] == '0') return false;
    int n = 0;
    for (char ch : type.substr(1)) {
      if (ch < '0' || ch > '9') return false;
      n = n * 10 + (ch - '0');
    }
    return n <= last;
  };
  return number_in('Q', 4) || number_in('M', 12);
}

std::optional<double> finite(std::optional<double> x) { return x && std::isfinite(*x) ? x : std::nullopt; }

// The parts of a dateGroupItem, year first, each also the name of the grouping that ends with it.
constexpr std::string_view date_parts[] = {"year", "month", "day", "hour", "minute", "second"};

// The leading date parts a dateGroupItem fixes; none when its grouping or a part it needs is
// missing.
std::optional<std::vector<std::uint16_t>> date_group(const El& item) {
  const std::string_view grouping = item.attr("dateTimeGrouping").value_or("");
  const auto end = std::find(std::begin(date_parts), std::end(date_parts), grouping);
  if (end == std::end(date_parts)) return std::nullopt;
  std::vector<std::uint16_t> parts;
  for (auto it = std::begin(date_parts); it <= end; ++it) {
    const auto part = item.attr_u32(*it);
    if (!part || *part > 65535) return std::nullopt;
    parts.push_back(static_cast<std::uint16_t>(*part));
  }
  return parts;
}

// One to six parts.
std::string date_group_xml(std::span<const std::uint16_t> parts) {
  const std::size_t n = parts.size();
  std::string s = "<dateGroupItem";
  for (std::size_t i = 0; i < n; ++i) s += " " + std::string(date_parts[i]) + "=\"" + std::to_string(parts[i]) + "\"";
  return s + " dateTimeGrouping=\"" + std::string(date_parts[n - 1]) + "\"/>";
}

std::pair<std::string, std::string> condition(const El& el) {
  return {std::string(custom_op(el.attr("operator").value_or(""))), xml::decode_unwritable(el.attr("val").value_or(""))};
}

std::optional<FilterCriterion> read_criterion(read::Import& imp, const El& col) {
  if (const El* f = col.child("filters")) {
    FilterCriterion::Values v;
    for (const El& c : f->kids("filter"))
      if (const auto val = c.attr("val")) v.values.push_back(xml::decode_unwritable(*val));
    for (const El& item : f->kids("dateGroupItem"))
      if (auto parts = date_group(item)) v.dates.push_back(std::move(*parts));
    v.blanks = f->flag("blank", false);
    return v;
  }
  if (const El* cf = col.child("customFilters")) {
    auto conds = cf->kids("customFilter");
    auto it = conds.begin();
    if (it == conds.end()) return std::nullopt;
    FilterCriterion::Custom c;
    c.a = condition(*it);
    if (++it != conds.end()) c.b = condition(*it);
    c.and_ = cf->flag("and", false);
    return c;
  }
  if (const El* t = col.child("top10")) {
    FilterCriterion::Top10 top;
    top.bottom = !t->flag("top", true);
    top.percent = t->flag("percent", false);
    const std::optional<double> val = t->attr_f64("val");
    double count = val && !std::isnan(*val) ? *val : 10.0;
    count = std::clamp(count, 0.0, 1'000'000'000.0);
    top.count = static_cast<std::uint32_t>(count);  // within 0 to 1e9 after the clamp
    return top;
  }
  if (const El* d = col.child("dynamicFilter")) {
    const std::string_view type = d->attr("type").value_or("");
    if (type == "aboveAverage") return FilterCriterion::AboveAverage{true};
    if (type == "belowAverage") return FilterCriterion::AboveAverage{false};
    if (date_period(type))
      return FilterCriterion::Dynamic{std::string(type), finite(d->attr_f64("val")), finite(d->attr_f64("maxVal"))};
    imp.ctx.warn("date filters in AutoFilters are not supported");
    return std::nullopt;
  }
  if (const El* c = col.child("colorFilter")) {
    const auto id = c->attr_u32("dxfId");
    if (!id || *id >= imp.dxfs.size()) return std::nullopt;
    const Style& dxf = imp.dxfs[*id];
    if (!c->flag("cellColor", true)) return FilterCriterion::FontColor{dxf.font.color};
    return FilterCriterion::FillColor{dxf.fill.fg()};
  }
  if (const El* i = col.child("iconFilter")) {
    const auto set = i->attr("iconSet");
    if (!set) return std::nullopt;
    return FilterCriterion::Icon{std::string(*set), i->attr_u32("iconId")};
  }
  return std::nullopt;
}

std::string criterion_xml(const FilterCriterion& c, std::vector<Style>& dxfs) {
  return std::visit(
      [&](const auto& k) -> std::string {
        using T = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<T, FilterCriterion::Values>) {
          std::string s = k.blanks ? "<filters blank=\"1\">" : "<filters>";
          for (const std::string& v : k.values) s += "<filter val=\"" + xml::esc_attr(xml::encode_unwritable(v)) + "\"/>";
          for (const auto& parts : k.dates)
            if (!parts.empty() && parts.size() <= std::size(date_parts)) s += date_group_xml(parts);
          return s + "</filters>";
        } else if constexpr (std::is_same_v<T, FilterCriterion::Custom>) {
          std::string s = k.and_ ? "<customFilters and=\"1\">" : "<customFilters>";
          auto one = [&](const std::pair<std::string, std::string>& cond) {
            s += "<customFilter" + custom_op_attr(cond.first) + " val=\"" + xml::esc_attr(xml::encode_unwritable(cond.second)) + "\"/>";
          };
          one(k.a);
          if (k.b) one(*k.b);
          return s + "</customFilters>";
        } else if constexpr (std::is_same_v<T, FilterCriterion::Top10>) {
          std::string s = "<top10";
          if (k.bottom) s += " top=\"0\"";
          if (k.percent) s += " percent=\"1\"";
          return s + " val=\"" + std::to_string(k.count) + "\"/>";
        } else if constexpr (std::is_same_v<T, FilterCriterion::AboveAverage>) {
          return k.above ? "<dynamicFilter type=\"aboveAverage\"/>" : "<dynamicFilter type=\"belowAverage\"/>";
        } else if constexpr (std::is_same_v<T, FilterCriterion::FillColor>) {
          Style st;
          st.fill = Fill(PatternType::Solid, k.color, Color());
          return "<colorFilter dxfId=\"" + std::to_string(dxf_id(dxfs, st)) + "\"/>";
        } else if constexpr (std::is_same_v<T, FilterCriterion::FontColor>) {
          Style st;
          st.font.color = k.color;
          return "<colorFilter dxfId=\"" + std::to_string(dxf_id(dxfs, st)) + "\" cellColor=\"0\"/>";
        } else if constexpr (std::is_same_v<T, FilterCriterion::Dynamic>) {
          // A column read from a legacy file in a form not taken apart stays a filtered column.
          if (!date_period(k.type)) return "";
          std::string s = "<dynamicFilter type=\"" + k.type + "\"";
          if (k.value) s += " val=\"" + xml::num(*k.value) + "\"";
          if (k.max_value) s += " maxVal=\"" + xml::num(*k.max_value) + "\"";
          return s + "/>";
        } else {
          std::string s = "<iconFilter iconSet=\"" + xml::esc_attr(k.set) + "\"";
          if (k.id) s += " iconId=\"" + std::to_string(*k.id) + "\"";
          return s + "/>";
        }
      },
      c.variant());
}

// The sortState element as written, its attributes those the format defines; a condition that
// sorts by a colour names its differential format by its place in `dxfs`. None when a condition
// names a format the styles part lacks.
std::optional<std::string> sort_state_as_written(const read::Import& imp, const El& st, std::vector<Style>& dxfs) {
  static constexpr std::string_view own[] = {"columnSort", "caseSensitive", "sortMethod", "ref"};
  static constexpr std::string_view condition[] = {"descending", "sortBy", "ref", "customList", "iconSet", "iconId"};
  const auto attrs = [](const El& el, std::span<const std::string_view> names) {
    std::string a;
    for (const std::string_view name : names)
      if (const auto v = el.attr(name)) a += " " + std::string(name) + "=\"" + xml::esc_attr(*v) + "\"";
    return a;
  };
  std::string s = "<sortState" + attrs(st, own) + ">";
  for (const El& c : st.kids("sortCondition")) {
    s += "<sortCondition" + attrs(c, condition);
    if (const auto id = c.attr("dxfId")) {
      const auto i = xml::parse_u32(*id);
      if (!i || *i >= imp.dxfs.size()) return std::nullopt;
      s += " dxfId=\"" + std::to_string(dxfs.size()) + "\"";
      dxfs.push_back(imp.dxfs[*i]);
    }
    s += "/>";
  }
  return s + "</sortState>";
}

// The sort state of a filter still as read, its formats numbered as this save numbers them.
std::string sort_state_xml(const AutoFilterMarkup* r, std::vector<Style>& dxfs) {
  if (!r || r->sort_state.empty()) return {};
  std::string out(raw::start_tag(r->sort_state));
  for (const raw::Child& c : raw::children(r->sort_state)) {
    const auto k = raw::attr(c.start_tag, "dxfId");
    const auto i = k ? xml::parse_u32(*k) : std::nullopt;
    if (i && *i < r->sort_dxfs.size())
      out += raw::with_attr(c.text, "dxfId", std::to_string(dxf_id(dxfs, r->sort_dxfs[*i])));
    else out += c.text;
  }
  return out + "</sortState>";
}

}  // namespace

std::optional<AutoFilter> read_autofilter(read::Import& imp, const El& el) {
  const auto ref = el.attr("ref");
  if (!ref) return std::nullopt;
  const auto range = RangeRef::parse(*ref);
  if (!range) return std::nullopt;
  AutoFilter f;
  f.range = *range;
  for (const El& col : el.kids("filterColumn")) {
    const auto id = col.attr_u32("colId");
    if (!id) continue;
    // A hidden button is the column's own, criterion or not.
    const FilterButton button{*id, col.flag("hiddenButton", false), col.flag("showButton", true)};
    if ((button.hidden_button || !button.show_button) &&
        std::none_of(f.buttons.begin(), f.buttons.end(), [&](const FilterButton& b) { return b.col == *id; }))
      f.buttons.push_back(button);
    if (auto c = read_criterion(imp, col)) {
      f.criteria.emplace_back(*id, std::move(*c));
    } else if (!col.children.empty()) {
      // A criterion not taken apart here still filters the column, so the rows the file hid by
      // it stay hidden by a filter (SUBTOTAL leaves them out); reapplying keeps them as they are.
      f.criteria.emplace_back(*id, FilterCriterion::Dynamic{});
    }
  }
  std::sort(f.buttons.begin(), f.buttons.end(), [](const FilterButton& a, const FilterButton& b) { return a.col < b.col; });
  return f;
}

std::vector<std::pair<std::uint32_t, std::string>> criterion_attrs(const El& el) {
  std::vector<std::pair<std::uint32_t, std::string>> out;
  for (const El& col : el.kids("filterColumn")) {
    const auto id = col.attr_u32("colId");
    if (!id) continue;
    std::string attrs;
    if (const El* t = col.child("top10"))
      if (const auto v = t->attr("filterVal")) attrs = " filterVal=\"" + xml::esc_attr(*v) + "\"";
    if (const El* d = col.child("dynamicFilter"); d && !col.child("top10")) {
      const auto type = d->attr("type");
      if (type == "aboveAverage" || type == "belowAverage")
        if (const auto v = d->attr("val")) attrs = " val=\"" + xml::esc_attr(*v) + "\"";
    }
    if (!attrs.empty()) out.emplace_back(*id, std::move(attrs));
  }
  return out;
}

std::string autofilter_xml(const RangeRef& range, std::span<const FilterEntry> criteria, std::vector<Style>& dxfs,
                           std::string_view tail, const AutoFilterMarkup* read, std::span<const FilterButton> buttons) {
  std::string s = "<autoFilter ref=\"" + range.a1() + "\"";
  // A button hides only inside the range: a column an edit moved out of it says nothing.
  const std::uint64_t width = std::uint64_t(range.end.col) - range.start.col + 1;
  auto button_attrs = [&](std::uint32_t col) {
    std::string a;
    for (const FilterButton& b : buttons)
      if (b.col == col && col < width) {
        if (b.hidden_button) a += " hiddenButton=\"1\"";
        if (!b.show_button) a += " showButton=\"0\"";
        break;
      }
    return a;
  };
  std::vector<std::uint32_t> bare;  // columns with a hidden button and no criterion
  for (const FilterButton& b : buttons)
    if (!button_attrs(b.col).empty() &&
        std::none_of(criteria.begin(), criteria.end(), [&](const FilterEntry& e) { return e.first == b.col; }) &&
        std::find(bare.begin(), bare.end(), b.col) == bare.end())
      bare.push_back(b.col);
  std::sort(bare.begin(), bare.end());
  if (criteria.empty() && tail.empty() && bare.empty()) return s + "/>";
  s += ">";
  // What the file wrote of a criterion beyond the model goes back while the filter is as read.
  if (read && read->criterion_attrs.empty()) read = nullptr;
  for (const auto& [col, c] : criteria) {
    std::string inner = criterion_xml(c, dxfs);
    if (read)
      for (const auto& [at, attrs] : read->criterion_attrs)
        if (at == col && inner.ends_with("/>") &&
            (std::holds_alternative<FilterCriterion::Top10>(c.variant()) ||
             std::holds_alternative<FilterCriterion::AboveAverage>(c.variant())))
          inner.insert(inner.size() - 2, attrs);
    s += "<filterColumn colId=\"" + std::to_string(col) + "\"" + button_attrs(col) +
         (inner.empty() ? "/>" : ">" + inner + "</filterColumn>");
  }
  for (const std::uint32_t col : bare) s += "<filterColumn colId=\"" + std::to_string(col) + "\"" + button_attrs(col) + "/>";
  s += tail;
  return s + "</autoFilter>";
}

}  // namespace autofilter_file

namespace read {

void read_auto_filter(SheetIn& in, const El& el) {
  in.sheet.autofilter = autofilter_file::read_autofilter(in.imp, el);
  AutoFilter* f = in.sheet.autofilter ? &*in.sheet.autofilter : nullptr;
  if (!f) return;
  AutoFilterMarkup r;
  r.criterion_attrs = autofilter_file::criterion_attrs(el);
  if (const El* st = el.child("sortState"))
    if (auto text = autofilter_file::sort_state_as_written(in.imp, *st, r.sort_dxfs)) r.sort_state = std::move(*text);
  if (r.sort_state.empty() && r.criterion_attrs.empty()) return;
  f->kept = Kept<AutoFilterSnapshot, AutoFilterMarkup>(f->snapshot(), std::move(r));
}

}  // namespace read

namespace write {

void auto_filter_xml(SheetOut& so, std::string& s) {
  const auto& f = so.sheet.autofilter;
  if (!f) return;
  // A table carries its own filter; a sheet filter over a table's cells would clash with it.
  for (const Table& t : so.sheet.tables)
    if (f->range.intersection(t.range)) return;
  const auto read = f->kept.against(f->snapshot());
  if (read.holds) {
    const std::string sort = autofilter_file::sort_state_xml(read.markup, so.out.dxfs);
    s += autofilter_file::autofilter_xml(f->range, f->criteria, so.out.dxfs, sort, read.markup, f->buttons);
    return;
  }
  // A changed filter is written over what the file wrote beside it: the sort state, which is the
  // rows' and no criterion's, while it lies in the range; a criterion's attributes while that
  // criterion is as read.
  AutoFilterMarkup kept;
  if (read) {
    if (const auto ref = raw::attr(raw::start_tag(read.markup->sort_state), "ref"))
      if (const auto sorted = RangeRef::parse(*ref); sorted && f->range.contains(*sorted)) {
        kept.sort_state = read.markup->sort_state;
        kept.sort_dxfs = read.markup->sort_dxfs;
      }
    const auto criterion = [](const std::vector<FilterEntry>& list, std::uint32_t col) -> const FilterCriterion* {
      for (const auto& [at, c] : list)
        if (at == col) return &c;
      return nullptr;
    };
    for (const auto& [col, attrs] : read.markup->criterion_attrs) {
      const FilterCriterion* then = criterion(read.snapshot->criteria, col);
      const FilterCriterion* now = criterion(f->criteria, col);
      if (then && now && *then == *now) kept.criterion_attrs.emplace_back(col, attrs);
    }
  }
  const std::string sort = autofilter_file::sort_state_xml(&kept, so.out.dxfs);
  s += autofilter_file::autofilter_xml(f->range, f->criteria, so.out.dxfs, sort, &kept, f->buttons);
}

}  // namespace write
}  // namespace quorvane
