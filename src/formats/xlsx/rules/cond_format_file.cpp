// Conditional formats between the model and the worksheet's conditionalFormatting elements.
#include "formats/xlsx/rules/cond_format_file.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/text.h"
#include "core/work_budget.h"
#include "formats/package/read_budget.h"
#include "formats/package/write_budget.h"
#include "formats/xlsx/cells/fmla.h"
#include "formats/xlsx/layout/sheet_layout.h"
#include "formats/xlsx/rules/cf_kept.h"
#include "formats/xlsx/rules/rule_text.h"
#include "formats/xlsx/rules/sheet_rules.h"
#include "formats/xlsx/styles/styles_read.h"
#include "formats/xlsx/styles/styles_write.h"
#include "formula/parser.h"

// The model keeps text and date-period rules as their text or period only, so their formulas are
// generated again from fixed templates on writing.

namespace quorvane {
namespace cf_file {
namespace {

// Turns conditionalFormatting elements into model rules and back, and joins this to the markup
// kept by cf_kept. Reading goes from read_conditional_formatting through read_cf to read_rule; the
// text of each rule that survived is then attached to its model entry, and keep_extension_rules
// stores what no rule claimed. Writing first gives structured references their table name, then
// lets cf_kept::write choose between kept text and cf_rule_xml. Long work asks a shared budget as
// it goes, and once that is stopped the reading functions return early with what they have.
constexpr std::string_view op_names[] = {"between",     "notBetween", "equal",
                                         "notEqual",    "greaterThan", "lessThan",
                                         "greaterThanOrEqual", "lessThanOrEqual"};

Style dxf_style(const read::Import& imp, const El& rule) {
  // A missing or out-of-range index gives a plain style; the rule itself is kept.
  const auto id = rule.attr_u32("dxfId");
  if (id && *id < imp.dxfs.size()) return imp.dxfs[*id];
  return Style{};
}

// None drops the rule; only an unknown kind is worth a warning, a missing scale element is not.
std::optional<CfRule> read_rule(read::Import& imp, const El& el) {
  Style style = dxf_style(imp, el);
  std::vector<std::string> formulas;
  for (const El& f : el.kids("formula")) {
    // Nothing returned here means the budget stopped, not that the rule is unknown; read_cf tells
    // the two apart by asking work::stopped().
    if (work::piece(f.text.size())) return std::nullopt;
    formulas.push_back(fmla::from_file(trim(f.text)));
    // A parse the budget stopped ends the read: nothing more is made of the rule.
    if (work::stopped()) return std::nullopt;
  }
  // A missing first formula becomes an empty text, while a missing second one stays unset, so that
  // it is not written back as an empty element. Further formulas are ignored.
  std::string a = formulas.empty() ? std::string() : std::move(formulas[0]);
  std::optional<std::string> b;
  if (formulas.size() >= 2) b = std::move(formulas[1]);
  std::string text(el.attr("text").value_or(""));

  const std::string_view type = el.attr("type").value_or("");
  if (type == "cellIs") return CfRule::CellIs{cf_op(el.attr("operator")), std::move(a), std::move(b), std::move(style)};
  if (type == "expression") return CfRule::Expression{std::move(a), std::move(style)};
  if (type == "containsText") return CfRule::ContainsText{std::move(text), std::move(style)};
  if (type == "notContainsText") return CfRule::NotContainsText{std::move(text), std::move(style)};
  if (type == "beginsWith") return CfRule::BeginsWith{std::move(text), std::move(style)};
  if (type == "endsWith") return CfRule::EndsWith{std::move(text), std::move(style)};
  if (type == "containsBlanks") return CfRule::Blanks{std::move(style)};
  if (type == "notContainsBlanks") return CfRule::NoBlanks{std::move(style)};
  if (type == "containsErrors") return CfRule::Errors{std::move(style)};
  if (type == "notContainsErrors") return CfRule::NoErrors{std::move(style)};
  if (type == "duplicateValues") return CfRule::Duplicate{std::move(style)};
  if (type == "uniqueValues") return CfRule::Unique{std::move(style)};
  if (type == "top10")
    return CfRule::Top10{el.flag("bottom", false), el.flag("percent", false), el.attr_u32("rank").value_or(10),
                         std::move(style)};
  if (type == "aboveAverage") {
    // Capped at 3 before the narrowing to 8 bits: 5 becomes 3, and 256 becomes 3 rather than
    // wrapping to 0.
    const auto std_dev = std::min<std::uint32_t>(el.attr_u32("stdDev").value_or(0), 3);
    // The file says "above" and defaults to true, the model says "below", hence the negation:
    // aboveAverage="0" gives below = true.
    return CfRule::AboveAverage{!el.flag("aboveAverage", true), el.flag("equalAverage", false),
                                static_cast<std::uint8_t>(std_dev), std::move(style)};
  }
  if (type == "timePeriod")
    return CfRule::TimePeriod{std::string(el.attr("timePeriod").value_or("today")), std::move(style)};
  // A scale, bar or icon rule without the element that says how to draw it shows nothing: it is
  // dropped, and the import says so once per kind.
  const auto without = [&](std::string_view what) -> std::optional<CfRule> {
    imp.ctx.warn("conditional format rules of type \"" + std::string(type) + "\" without their " + std::string(what) +
                 " were dropped");
    return std::nullopt;
  };
  if (type == "colorScale") {
    const El* cs = el.child("colorScale");
    if (!cs) return without("color scale");
    std::vector<CfValueKind> th = cfvos(*cs);
    std::vector<Color> colors;
    for (const El& c : cs->kids("color")) colors.push_back(read_color(c, imp.palette));
    CfRule::ColorScale scale;
    // Thresholds and colors are paired by position and the surplus of either is dropped: three
    // thresholds with two colors give two stops.
    for (std::size_t i = 0; i < th.size() && i < colors.size(); ++i) scale.stops.emplace_back(th[i], colors[i]);
    return scale;
  }
  if (type == "dataBar") {
    const El* db = el.child("dataBar");
    if (!db) return without("data bar");
    std::vector<CfValueKind> th = cfvos(*db);
    CfRule::DataBar bar;
    // The first two thresholds are the ends of the bar; a missing one falls back to the lowest or
    // highest value.
    bar.min = th.empty() ? CfValueKind(CfValueKind::Min{}) : th[0];
    bar.max = th.size() < 2 ? CfValueKind(CfValueKind::Max{}) : th[1];
    if (const El* c = db->child("color")) bar.color = read_color(*c, imp.palette);
    bar.show_value = db->flag("showValue", true);
    bar.gradient = true;
    return bar;
  }
  if (type == "iconSet") {
    const El* is = el.child("iconSet");
    if (!is) return without("icon set");
    CfRule::IconSet icons;
    icons.set = std::string(is->attr("iconSet").value_or("3TrafficLights1"));
    // Any number of thresholds is accepted here; cf_rule_xml makes the count fit the icon set when
    // it writes.
    icons.thresholds = cfvos(*is);
    icons.reverse = is->flag("reverse", false);
    icons.show_value = is->flag("showValue", true);
    return icons;
  }
  // The warning carries the type as the file gives it, so a rule without a type is reported with
  // an empty name.
  imp.ctx.warn("conditional format type \"" + std::string(type) + "\" is not supported");
  return std::nullopt;
}

// The text is turned into the file's form first and escaped last, so that markup characters in a
// formula such as A1<5 do not break the element.
std::string formula_el(std::string_view model_text) {
  return "<formula>" + xml::esc(fmla::text_to_file(model_text)) + "</formula>";
}

std::string period_formula(std::string_view period, const std::string& cell) {
  // Both forms cut off the time of day, so that 45000.75 still equals TODAY() on day 45000.
  const std::string f = "FLOOR(" + cell + ",1)";
  const std::string rd = "ROUNDDOWN(" + cell + ",0)";
  if (period == "yesterday") return f + "=TODAY()-1";
  if (period == "tomorrow") return f + "=TODAY()+1";
  // Covers today and the six days before it; the second comparison keeps future dates out.
  if (period == "last7Days") return "AND(TODAY()-" + f + "<=6," + f + "<=TODAY())";
  // WEEKDAY counts from Sunday as 1. On a Wednesday (4) this allows up to 3 days back and 3 ahead,
  // which is Sunday to Saturday.
  if (period == "thisWeek")
    return "AND(TODAY()-" + rd + "<=WEEKDAY(TODAY())-1," + rd + "-TODAY()<=7-WEEKDAY(TODAY()))";
  // On a Wednesday (4) this allows 4 to 10 days back, which is the Saturday to the Sunday of the
  // week before.
  if (period == "lastWeek")
    return "AND(TODAY()-" + rd + ">=(WEEKDAY(TODAY())),TODAY()-" + rd + "<(WEEKDAY(TODAY())+7))";
  // On a Wednesday (4) this allows 4 to 10 days ahead, which is the Sunday to the Saturday of the
  // week after.
  if (period == "nextWeek")
    return "AND(" + rd + "-TODAY()>(7-WEEKDAY(TODAY()))," + rd + "-TODAY()<(15-WEEKDAY(TODAY())))";
  if (period == "thisMonth") return "AND(MONTH(" + cell + ")=MONTH(TODAY()),YEAR(" + cell + ")=YEAR(TODAY()))";
  // The year is compared as well as the month, and both come from the shifted date, so in January
  // this matches December of the year before.
  if (period == "lastMonth")
    return "AND(MONTH(" + cell + ")=MONTH(EDATE(TODAY(),0-1)),YEAR(" + cell + ")=YEAR(EDATE(TODAY(),0-1)))";
  if (period == "nextMonth")
    return "AND(MONTH(" + cell + ")=MONTH(EDATE(TODAY(),0+1)),YEAR(" + cell + ")=YEAR(EDATE(TODAY(),0+1)))";
  // Reached for "today" and also for any period not named above.
  return f + "=TODAY()";
}

// The parts of a rule written with a differential format: type, extra attributes, formulas.
struct Styled {
  std::string_view type;
  // Each attribute brings its own leading space, because the text is put straight behind the
  // closing quote of the one before it.
  std::string attrs;
  std::string formulas;
  // Points into the rule that was passed in, so a Styled must not outlive that rule.
  const Style* style = nullptr;
};

// The cell is the top-left one of the first range, written as a relative reference; the generated
// formula is meant for that cell and shifts for the others.
Styled styled_parts(const CfRule::Variant& v, const std::string& cell) {
  // Text rules carry their text twice, in the text attribute and inside the formula. Both are made
  // from the same string here, so they cannot drift apart.
  auto text_rule = [&](std::string_view type, std::string_view op, const std::string& text, std::string formula,
                       const Style& style) {
    return Styled{type, " operator=\"" + std::string(op) + "\" text=\"" + xml::esc_attr(text) + "\"",
                  formula_el(formula), &style};
  };
  return std::visit(
      [&](const auto& r) -> Styled {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, CfRule::CellIs>) {
          std::string fs = formula_el(r.a);
          if (r.b) fs += formula_el(*r.b);
          return {"cellIs", " operator=\"" + std::string(op_name(r.op)) + "\"", fs, &r.style};
        } else if constexpr (std::is_same_v<T, CfRule::Expression>) {
          return {"expression", "", formula_el(r.formula), &r.style};
        } else if constexpr (std::is_same_v<T, CfRule::ContainsText>) {
          const std::string q = quote(r.text);
          // SEARCH gives an error when the text is not found, so "contains" is the absence of an
          // error and the opposite rule is the error itself.
          return text_rule("containsText", "containsText", r.text, "NOT(ISERROR(SEARCH(" + q + "," + cell + ")))",
                           r.style);
        } else if constexpr (std::is_same_v<T, CfRule::NotContainsText>) {
          const std::string q = quote(r.text);
          // The operator's name is not the same as the rule's type here, which is why the helper
          // takes both.
          return text_rule("notContainsText", "notContains", r.text, "ISERROR(SEARCH(" + q + "," + cell + "))",
                           r.style);
        } else if constexpr (std::is_same_v<T, CfRule::BeginsWith>) {
          const std::string q = quote(r.text);
          // Compares as many leading characters as the text has; for cell B2 and quoted text q it
          // reads LEFT(B2,LEN(q))=q.
          return text_rule("beginsWith", "beginsWith", r.text, "LEFT(" + cell + ",LEN(" + q + "))=" + q, r.style);
        } else if constexpr (std::is_same_v<T, CfRule::EndsWith>) {
          const std::string q = quote(r.text);
          return text_rule("endsWith", "endsWith", r.text, "RIGHT(" + cell + ",LEN(" + q + "))=" + q, r.style);
        } else if constexpr (std::is_same_v<T, CfRule::Blanks>) {
          // Because of TRIM, a cell holding only spaces counts as blank.
          return {"containsBlanks", "", formula_el("LEN(TRIM(" + cell + "))=0"), &r.style};
        } else if constexpr (std::is_same_v<T, CfRule::NoBlanks>) {
          return {"notContainsBlanks", "", formula_el("LEN(TRIM(" + cell + "))>0"), &r.style};
        } else if constexpr (std::is_same_v<T, CfRule::Errors>) {
          return {"containsErrors", "", formula_el("ISERROR(" + cell + ")"), &r.style};
        } else if constexpr (std::is_same_v<T, CfRule::NoErrors>) {
          return {"notContainsErrors", "", formula_el("NOT(ISERROR(" + cell + "))"), &r.style};
        } else if constexpr (std::is_same_v<T, CfRule::Duplicate>) {
          return {"duplicateValues", "", "", &r.style};
        } else if constexpr (std::is_same_v<T, CfRule::Unique>) {
          return {"uniqueValues", "", "", &r.style};
        } else if constexpr (std::is_same_v<T, CfRule::Top10>) {
          std::string a;
          // Flags are written only when they differ from the defaults read_rule assumes; the rank
          // is written in every case.
          if (r.percent) a += " percent=\"1\"";
          if (r.bottom) a += " bottom=\"1\"";
          a += " rank=\"" + std::to_string(r.rank) + "\"";
          return {"top10", a, "", &r.style};
        } else if constexpr (std::is_same_v<T, CfRule::AboveAverage>) {
          std::string a;
          if (r.below) a += " aboveAverage=\"0\"";
          if (r.equal) a += " equalAverage=\"1\"";
          if (r.std_dev != 0) a += " stdDev=\"" + std::to_string(r.std_dev) + "\"";
          return {"aboveAverage", a, "", &r.style};
        } else if constexpr (std::is_same_v<T, CfRule::TimePeriod>) {
          return {"timePeriod", " timePeriod=\"" + xml::esc_attr(r.period) + "\"",
                  formula_el(period_formula(r.period, cell)), &r.style};
        } else {
          // Color scales, data bars and icon sets have no differential format; cf_rule_xml returns
          // for them before it comes here.
          return {};
        }
      },
      v);
}

}  // namespace

CfOperator cf_op(std::optional<std::string_view> text) {
  if (!text) return CfOperator::Between;
  // The index is cast straight to the enum, so op_names has to follow the order of CfOperator:
  // "equal" is at index 2 and becomes value 2. Index 0 is left out because Between is the answer
  // for unknown text anyway.
  for (std::size_t i = 1; i < std::size(op_names); ++i)
    if (*text == op_names[i]) return static_cast<CfOperator>(i);
  return CfOperator::Between;
}

std::string_view op_name(CfOperator op) {
  const auto i = static_cast<std::size_t>(op);
  // A value outside the table falls back to "between" instead of reading past its end.
  return i < std::size(op_names) ? op_names[i] : op_names[0];
}

CfValueKind cfvo(const El& el) {
  const std::string v(trim(el.attr("val").value_or("")));
  const std::optional<double> x = xml::parse_f64(v);
  const bool finite = x && std::isfinite(*x);
  const std::string_view type = el.attr("type").value_or("");
  // The ends are settled before the value is looked at, since they need none and would otherwise
  // be taken for an empty formula.
  if (type == "min" || type == "autoMin") return CfValueKind::Min{};
  if (type == "max" || type == "autoMax") return CfValueKind::Max{};
  // Whatever does not parse as a finite number is kept as a formula, whatever its type: type "num"
  // with val "$B$2" becomes Formula. The cases below can therefore read x without a check.
  if (type == "formula" || !finite) return CfValueKind::Formula{fmla::from_file(v)};
  if (type == "percent") return CfValueKind::Percent{*x};
  if (type == "percentile") return CfValueKind::Percentile{*x};
  return CfValueKind::Number{*x};
}

std::vector<CfValueKind> cfvos(const El& parent) {
  std::vector<CfValueKind> out;
  for (const El& c : parent.kids("cfvo")) {
    // A threshold may hold its value in an f child instead of the val attribute; the attribute
    // wins when there is one. The child's text is put into a copy as val, so that cfvo has a
    // single form to read and the parsed element stays untouched.
    const El* f = c.attr("val") ? nullptr : c.child("f");
    if (!f) {
      out.push_back(cfvo(c));
      continue;
    }
    El copy = c.clone();
    copy.attrs.emplace_back("val", f->text);
    out.push_back(cfvo(copy));
  }
  return out;
}

void read_cf(read::Import& imp, const El& el, std::vector<CondFormat>& conds, std::vector<std::size_t>* rule_of) {
  const auto sqref = el.attr("sqref");
  if (!sqref) return;
  const std::vector<RangeRef> ranges = rules::read_sqref(*sqref);
  if (ranges.empty()) return;
  std::size_t k = 0;
  for (const El& r : el.kids("cfRule")) {
    // Counts every cfRule, dropped ones too, so that rule_of gives places in the file: if the
    // second of three is dropped, two rules are added and rule_of is {0,2}.
    const std::size_t at = k++;
    if (work::piece()) return;
    std::optional<CfRule> rule = read_rule(imp, r);
    // Asked before the empty result is looked at, because a stopped read also returns no rule and
    // must not pass for a dropped one.
    if (work::stopped()) return;
    if (!rule) continue;
    // Each rule holds its own copy of the ranges, so many rules over a long list multiply them.
    if (!rules::charge(imp, ranges.size())) {
      imp.ctx.warn("some conditional formats were dropped to keep the workbook within its size limit");
      return;
    }
    // A missing priority becomes 0, which sorts first on writing. The place is recorded right
    // after the rule is added, so the two lists grow in step.
    conds.push_back(CondFormat{ranges, std::move(*rule), r.attr_u32("priority").value_or(0), r.flag("stopIfTrue", false)});
    if (rule_of) rule_of->push_back(at);
  }
}

std::string cfvo_xml(const CfValueKind& kind) {
  return std::visit(
      [](const auto& k) -> std::string {
        using T = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<T, CfValueKind::Min>) return "<cfvo type=\"min\"/>";
        else if constexpr (std::is_same_v<T, CfValueKind::Max>) return "<cfvo type=\"max\"/>";
        else if constexpr (std::is_same_v<T, CfValueKind::Number>) return "<cfvo type=\"num\" val=\"" + xml::num(k.value) + "\"/>";
        else if constexpr (std::is_same_v<T, CfValueKind::Percent>)
          return "<cfvo type=\"percent\" val=\"" + xml::num(k.value) + "\"/>";
        else if constexpr (std::is_same_v<T, CfValueKind::Percentile>)
          return "<cfvo type=\"percentile\" val=\"" + xml::num(k.value) + "\"/>";
        else return "<cfvo type=\"formula\" val=\"" + xml::esc_attr(fmla::text_to_file(k.text)) + "\"/>";
      },
      kind.variant());
}

std::string cf_rule_xml(const CondFormat& cond, std::uint32_t priority, std::vector<Style>& dxfs) {
  // The formulas are written relative to this cell; A1 stands in when the rule has no ranges.
  const std::string cell = cond.ranges.empty() ? std::string("A1") : cond.ranges[0].start.a1();
  const std::string stop = cond.stop_if_true ? " stopIfTrue=\"1\"" : "";
  const std::string prio = std::to_string(priority);
  const CfRule::Variant& v = cond.rule.variant();
  if (const auto* cs = std::get_if<CfRule::ColorScale>(&v)) {
    std::string s = "<cfRule type=\"colorScale\" priority=\"" + prio + "\"" + stop + "><colorScale>";
    // Two passes, because the element wants all its thresholds before the first color.
    for (const auto& stop_ : cs->stops) s += cfvo_xml(stop_.first);
    for (const auto& stop_ : cs->stops) s += "<color " + color_attrs(stop_.second) + "/>";
    return s + "</colorScale></cfRule>";
  }
  if (const auto* db = std::get_if<CfRule::DataBar>(&v)) {
    std::string s = "<cfRule type=\"dataBar\" priority=\"" + prio + "\"" + stop + "><dataBar";
    if (!db->show_value) s += " showValue=\"0\"";
    s += ">" + cfvo_xml(db->min) + cfvo_xml(db->max) + "<color ";
    // An automatic color is written as a fixed rgb value.
    s += db->color.is_auto() ? std::string("rgb=\"FF638EC6\"") : color_attrs(db->color);
    return s + "/></dataBar></cfRule>";
  }
  if (const auto* is = std::get_if<CfRule::IconSet>(&v)) {
    std::string s = "<cfRule type=\"iconSet\" priority=\"" + prio + "\"" + stop + "><iconSet iconSet=\"" +
                    xml::esc_attr(is->set) + "\"";
    if (is->reverse) s += " reverse=\"1\"";
    if (!is->show_value) s += " showValue=\"0\"";
    s += ">";
    const std::size_t n = icon_count(is->set);
    const std::vector<CfValueKind> defaults = default_icon_thresholds(is->set);
    // The number of thresholds has to equal the number of icons. For a set of three, three are
    // written as they are, two get the set's first default in front, and any other count is
    // replaced by the defaults.
    if (is->thresholds.size() == n) {
      for (const auto& t : is->thresholds) s += cfvo_xml(t);
    } else if (is->thresholds.size() + 1 == n) {
      s += cfvo_xml(defaults.front());
      for (const auto& t : is->thresholds) s += cfvo_xml(t);
    } else {
      for (const auto& t : defaults) s += cfvo_xml(t);
    }
    return s + "</iconSet></cfRule>";
  }
  const Styled p = styled_parts(v, cell);
  // A rule without a style still gets a dxfId, that of the default style.
  const std::uint32_t dxf = dxf_id(dxfs, p.style ? *p.style : Style::default_ref());
  return "<cfRule type=\"" + std::string(p.type) + "\" dxfId=\"" + std::to_string(dxf) + "\" priority=\"" + prio +
         "\"" + stop + p.attrs + ">" + p.formulas + "</cfRule>";
}

std::string cond_formats_xml(std::span<const CondFormat> conds, std::vector<Style>& dxfs) {
  // With no kept content, no unlinked extension rules take part in the priority order; only the
  // main elements are returned.
  return cf_kept::write(conds, nullptr, dxfs, &cf_rule_xml).main;
}

}  // namespace cf_file

namespace read {

void read_conditional_formatting(SheetIn& in, const El& el, std::string_view text, cf_kept::ExtensionRules& ext) {
  // An element that has neither sqref nor rules passes without a warning, and read_cf then adds
  // nothing.
  if (!el.attr("sqref") && el.child("cfRule")) {
    in.imp.ctx.warn("sheet \"" + in.sheet.name + "\": a conditional format that names no cells (no sqref) was dropped");
    return;
  }
  // The sheet may already hold rules from earlier elements, so the new ones are addressed from
  // this offset.
  const std::size_t first = in.sheet.cond_formats.size();
  std::vector<std::size_t> rule_of;
  // Comparing this counter before and after the read shows whether parsing these formulas made use
  // of a renamed table.
  const std::uint64_t renamed_before = ReadTableRenames::uses();
  cf_file::read_cf(in.imp, el, in.sheet.cond_formats, &rule_of);
  if (work::stopped()) {
    in.fatal = budget_stop();
    return;
  }
  // Rules naming a table the import renamed are written from the model: as written they name
  // the old name.
  if (text.empty() || ReadTableRenames::uses() != renamed_before) return;
  // The rules as written are made once their formulas are read, so that a formula's text is not
  // held once more while it is parsed; they and the rules' snapshots take about twice the
  // element's size, which is asked of the budget first.
  if (ReadBudget::allocate(2 * text.size())) {
    in.fatal = budget_stop();
    return;
  }
  std::vector<std::string> rules = cf_kept::rule_texts(text, in.text);
  // Entry i of rule_of belongs to the i-th rule added and names its place among the element's
  // rules: with {0,2}, the second new rule gets text 2. No place occurs twice, so each text is
  // moved at most once.
  for (std::size_t i = 0; i < rule_of.size(); ++i) {
    CondFormat& cond = in.sheet.cond_formats[first + i];
    if (rule_of[i] < rules.size()) cond.kept = cf_kept::kept_rule(cond, std::move(rules[rule_of[i]]), ext);
  }
}

void keep_extension_rules(SheetIn& in, cf_kept::ExtensionRules& ext) {
  // Has to run after the sheet's last conditionalFormatting element was read; a rule whose partner
  // comes later would still count as unlinked.
  std::vector<std::string> lone = ext.take_lone();
  if (lone.empty()) return;
  // Rules only the extension holds (other icon sets, references to other sheets) are not shown,
  // but kept for saving.
  if (!in.text) {
    in.imp.ctx.warn("some Rediz 2010 conditional format extensions were skipped");
    return;
  }
  in.imp.ctx.warn("sheet \"" + in.sheet.name +
                  "\": some Rediz 2010 conditional format extensions are not shown; they are kept for saving");
  // Their slots are found once the import's table names are known (take_sheet_text).
  for (std::string& x : lone) in.text->set_aside.cells.extension_rules.emplace_back(std::move(x));
}

}  // namespace read

namespace write {
namespace {

// A rule's formula texts, each through `name` (none: the text stays); whether one changed.
template <class Name>
bool name_rule_texts(CfRule& rule, Name&& name) {
  bool changed = false;
  // An empty result from name leaves the text alone and does not count as a change.
  const auto one = [&](std::string& text) {
    if (auto named = name(text)) {
      text = std::move(*named);
      changed = true;
    }
  };
  // Numbers, percentages and the two ends hold no text to rename, so only formula thresholds are
  // passed on.
  const auto threshold = [&](CfValueKind& k) {
    if (auto* f = std::get_if<CfValueKind::Formula>(&k.variant())) one(f->text);
  };
  // The kinds not listed hold no formula in the model; their formulas are generated on writing.
  std::visit(
      [&](auto& r) {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, CfRule::CellIs>) {
          one(r.a);
          if (r.b) one(*r.b);
        } else if constexpr (std::is_same_v<T, CfRule::Expression>) {
          one(r.formula);
        } else if constexpr (std::is_same_v<T, CfRule::ColorScale>) {
          for (auto& stop : r.stops) threshold(stop.first);
        } else if constexpr (std::is_same_v<T, CfRule::DataBar>) {
          threshold(r.min);
          threshold(r.max);
        } else if constexpr (std::is_same_v<T, CfRule::IconSet>) {
          for (auto& t : r.thresholds) threshold(t);
        }
      },
      rule.variant());
  return changed;
}

// The rules as a file holds them: a rule written for a cell of a table reads its columns by
// structured references that files always give the table's name. `named` holds the copies when
// one changed.
std::span<const CondFormat> with_tables_named(const Sheet& sheet, std::vector<CondFormat>& named) {
  // The result views either the sheet's own list or named, so the caller must keep both alive
  // while using it.
  if (sheet.tables.empty()) return sheet.cond_formats;
  for (std::size_t i = 0; i < sheet.cond_formats.size(); ++i) {
    const CondFormat& cond = sheet.cond_formats[i];
    if (cond.ranges.empty()) continue;
    // The top-left cell of the first range decides which table the rule belongs to; the other
    // ranges are not looked at.
    const Table* t = sheet.table_at(cond.ranges.front().start.row, cond.ranges.front().start.col);
    if (!t) continue;
    // The change is made on a copy, so saving leaves the sheet's rules as they are.
    CondFormat copy = cond;
    if (!name_rule_texts(copy.rule, [&](std::string_view text) { return fmla::with_table_named(text, t->name); }))
      continue;
    // The whole list is copied at the first change only, so a sheet with nothing to rename costs
    // no copy, and index i means the same rule in both lists.
    if (named.empty()) named = sheet.cond_formats;
    named[i] = std::move(copy);
  }
  if (named.empty()) return sheet.cond_formats;
  return named;
}

}  // namespace

void cond_formats_xml(SheetOut& so, std::string& s) {
  // Declared outside the call because the span handed to write may point into it.
  std::vector<CondFormat> named;
  cf_kept::Written w = cf_kept::write(with_tables_named(so.sheet, named), so.sheet.kept.get(), so.out.dxfs, &cf_file::cf_rule_xml);
  // Without room the rules are not appended at all, so s never ends in half an element.
  if (room_to_append(s, w.main.size())) s += w.main;
  // The extension entry belongs in the worksheet's extension list, not next to these elements, so
  // it is handed on through so.
  so.cf_extension = std::move(w.extension);
}

}  // namespace write
}  // namespace quorvane
