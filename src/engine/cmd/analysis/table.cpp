// The analysis family's command row and the dispatch to the tools.
#include "engine/cmd/analysis/analysis.h"

#include <string>

#include "core/text.h"
#include "engine/cmd/analysis/readers.h"
#include "engine/cmd/analysis/report.h"
#include "engine/cmd/analysis/tools.h"
#include "engine/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::analysis {
namespace {

struct ToolRow {
  std::string_view id;
  std::string_view label;
  Tool fill;
};

// The order of the tool list and of matching.
constexpr ToolRow tools[] = {
    // id                    label                                            fill
    {"anovaSingle",          "Anova: Single Factor",                          anova_single},
    {"correlation",          "Correlation",                                   correlation_tool},
    {"covariance",           "Covariance",                                    covariance_tool},
    {"descriptive",          "Descriptive Statistics",                        descriptive},
    {"exponentialSmoothing", "Exponential Smoothing",                         exponential_smoothing},
    {"fTest",                "F-Test Two-Sample for Variances",               f_test},
    {"histogram",            "Histogram",                                     histogram},
    {"movingAverage",        "Moving Average",                                moving_average},
    {"rankPercentile",       "Rank and Percentile",                           rank_percentile},
    {"regression",           "Regression",                                    regression},
    {"tTestPaired",          "t-Test: Paired Two Sample for Means",           t_test_paired},
    {"tTestEqual",           "t-Test: Two-Sample Assuming Equal Variances",   t_test_equal},
    {"tTestUnequal",         "t-Test: Two-Sample Assuming Unequal Variances", t_test_unequal},
};

const ToolRow* tool_named(std::string_view text) {
  const std::string want = norm(text);
  for (const ToolRow& t : tools)
    if (norm(t.id) == want || norm(t.label) == want) return &t;
  return nullptr;
}

Json tool_list() {
  JsonArray list;
  for (const ToolRow& t : tools) {
    JsonObject o;
    o.set("id", Json(t.id));
    o.set("label", Json(t.label));
    list.push_back(Json(std::move(o)));
  }
  JsonObject out;
  out.set("tools", Json(std::move(list)));
  return Json(std::move(out));
}

constexpr MenuPath analysis_menu{{"Data", "Analysis"}};

// Every parameter is read by the tools' own readers, so the rows only say what each holds and the
// faults come in the order the tools meet them: the ranges are texts ("Data!A1:A20"), and the
// flags and numbers take texts too ("4%" as 4, "TRUE" as a flag), so they stay as given.
constexpr Param args[] = {
    param::text("tool"),             param::text("range"),  param::text("input"),
    param::text("range1"),    param::text("range2"), param::any("labels"),
    param::text("groupedBy"),        param::text("output"), param::text("outputRange"),
    param::text("outputTo"),         param::text("newSheet"),      param::any("overwrite"),
    param::any("alpha"),             param::any("hypothesizedDifference"), param::any("difference"),
    param::any("interval"),          param::any("damping"),        param::any("standardErrors"),
    param::any("summary"),           param::any("confidence"),     param::any("kthLargest"),
    param::any("kthSmallest"),       param::text("bins"),   param::text("binRange"),
    param::any("pareto"),            param::any("cumulative"),     param::text("inputY"),
    param::text("y"),         param::text("inputX"), param::text("x"),
    param::any("constantZero"),      param::any("residuals"),      param::any("standardizedResiduals"),
    param::any("normalProbability"),
};

constexpr std::string_view params_text =
    "{tool: anovaSingle|correlation|covariance|descriptive|exponentialSmoothing|fTest|histogram|movingAverage|"
    "rankPercentile|regression|tTestPaired|tTestEqual|tTestUnequal (or the tool's label), output?: \"E1\" (top-left of "
    "the report; default a new sheet), newSheet?: name, outputTo?: range|newSheet (picks between the two), overwrite?: "
    "bool (else non-empty output cells are refused), labels?: bool (first row/column holds names), groupedBy?: "
    "columns|rows, …tool params} — range tools take `range`; descriptive: summary? (default true), confidence?: 95, "
    "kthLargest?, kthSmallest?; histogram: bins?: range (default evenly spaced), pareto?, cumulative?; regression: "
    "inputY, inputX, constantZero?, confidence?: 95, residuals?, standardizedResiduals?, normalProbability?; "
    "movingAverage: interval? (3), standardErrors?; exponentialSmoothing: damping? (0.3), standardErrors?; t-tests and "
    "fTest: range1, range2, alpha? (0.05), hypothesizedDifference? (0); anovaSingle: alpha?. Writes static values. No "
    "`tool` → {tools} (the menu opens the dialog).";

constexpr CommandSpec table[] = {
    //  id                      label              available needs     args  run  record                menu           params       shortcut
    row("data.analysisToolPak", "Data Analysis…", has_doc,  no_needs, args, run, Record::JournalUndo, analysis_menu, params_text, ""),
};

}  // namespace

std::span<const CommandSpec> specs() { return table; }

Reply run(Session& s, const Params& p) {
  const auto text = p.text("tool");
  if (!text || trim(*text).empty()) {
    s.requests.push_back(UiRequest{UiRequest::Dialog{"analysisToolPak", Json::object()}});
    return tool_list();
  }
  const std::string_view name = trim(*text);
  const ToolRow* tool = tool_named(name);
  if (!tool) return Err{p.bad("unknown tool `" + std::string(name) + "`")};
  auto grid = tool->fill(s, p);
  if (!grid) return Err{std::move(grid).error()};
  return write_report(s, p, tool->id, *grid);
}

}  // namespace quorvane::cmd::analysis
