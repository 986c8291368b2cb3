// The analysis family's command row and the dispatch to the tools.
#include "engine/cmd/analysis/analysis.h"

#include <string>

#include "core/text.h"
#include "engine/cmd/analysis/readers.h"
#include "engine/cmd/analysis/report.h"
#include "engine/cmd/analysis/tools.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::analysis {
namespace {

// Describes the analysis command to the rest of the engine and routes each call to a tool. The
// args rows define the accepted parameters, and the choice tables turn their words into enum
// values. run() takes the chosen ToolId, finds its ToolRow, lets the row's function build a Grid
// from the session and parameters, and hands that grid to write_report. Without a tool it asks for
// the dialog and answers with the tool list instead. A new tool needs an enumerator, an entry in
// tool_ids and a row in tools, and the help text should name it.
enum class ToolId : std::uint8_t {
  AnovaSingle, Correlation, Covariance, Descriptive, ExponentialSmoothing, FTest, Histogram,
  MovingAverage, RankPercentile, Regression, TTestPaired, TTestEqual, TTestUnequal,
};

// The tools by id, in the order of the tool list and of matching.
constexpr auto tool_ids = choices<ToolId>({
    {ToolId::AnovaSingle, "anovaSingle"},
    {ToolId::Correlation, "correlation"},
    {ToolId::Covariance, "covariance"},
    {ToolId::Descriptive, "descriptive"},
    {ToolId::ExponentialSmoothing, "exponentialSmoothing"},
    {ToolId::FTest, "fTest"},
    {ToolId::Histogram, "histogram"},
    {ToolId::MovingAverage, "movingAverage"},
    {ToolId::RankPercentile, "rankPercentile"},
    {ToolId::Regression, "regression"},
    {ToolId::TTestPaired, "tTestPaired"},
    {ToolId::TTestEqual, "tTestEqual"},
    {ToolId::TTestUnequal, "tTestUnequal"},
});

// Ties an id to the label shown to users and the function that computes the report. The function
// returns a grid or an error and does no placing itself, which lets write_report serve all the
// tools alike.
struct ToolRow {
  ToolId id;
  std::string_view label;
  Tool fill;
};

// The order here is the order in which tool_list answers. A label whose letters differ from its
// id, such as "Moving Average" next to "movingAverage" with its space, is also spelled out in
// tool_labels, so a changed label should be changed there too; "Correlation" needs no entry, as
// its letters already match the id.
constexpr ToolRow tools[] = {
    // id                            label                                            fill
    {ToolId::AnovaSingle,           "Anova: Single Factor",                          anova_single},
    {ToolId::Correlation,           "Correlation",                                   correlation_tool},
    {ToolId::Covariance,            "Covariance",                                    covariance_tool},
    {ToolId::Descriptive,           "Descriptive Statistics",                        descriptive},
    {ToolId::ExponentialSmoothing,  "Exponential Smoothing",                         exponential_smoothing},
    {ToolId::FTest,                 "F-Test Two-Sample for Variances",               f_test},
    {ToolId::Histogram,             "Histogram",                                     histogram},
    {ToolId::MovingAverage,         "Moving Average",                                moving_average},
    {ToolId::RankPercentile,        "Rank and Percentile",                           rank_percentile},
    {ToolId::Regression,            "Regression",                                    regression},
    {ToolId::TTestPaired,           "t-Test: Paired Two Sample for Means",           t_test_paired},
    {ToolId::TTestEqual,            "t-Test: Two-Sample Assuming Equal Variances",   t_test_equal},
    {ToolId::TTestUnequal,          "t-Test: Two-Sample Assuming Unequal Variances", t_test_unequal},
};

// A linear search by id, so the rows may be reordered without affecting which function runs.
const ToolRow& tool_row(ToolId id) {
  for (const ToolRow& t : tools)
    if (t.id == id) return t;
  // Reached only if an enumerator has no row in tools. Each of the present ones has a row, so a
  // new ToolId needs its own, or it would run the first tool.
  return tools[0];
}


// Builds {"tools": [{"id", "label"}, ...]}. The ids come from tool_ids, the same table the tool
// parameter is matched against, so a caller can send back an id from this list as it stands.
Json tool_list() {
  JsonArray list;
  for (const ToolRow& t : tools) {
    JsonObject o;
    o.set("id", Json(tool_ids[t.id]));
    o.set("label", Json(t.label));
    list.push_back(Json(std::move(o)));
  }
  JsonObject out;
  out.set("tools", Json(std::move(list)));
  return Json(std::move(out));
}

constexpr MenuPath analysis_menu{{"Data", "Analysis"}};

// The tools by id, their labels standing for them; letters and digits alone are compared, so
// "t-test paired two sample for means" names a tool too.
constexpr Synonym tool_labels[] = {
    {"Anova: Single Factor", "anovaSingle"},
    {"Descriptive Statistics", "descriptive"},
    {"Exponential Smoothing", "exponentialSmoothing"},
    {"F-Test Two-Sample for Variances", "fTest"},
    {"Moving Average", "movingAverage"},
    {"Rank and Percentile", "rankPercentile"},
    {"t-Test: Paired Two Sample for Means", "tTestPaired"},
    {"t-Test: Two-Sample Assuming Equal Variances", "tTestEqual"},
    {"t-Test: Two-Sample Assuming Unequal Variances", "tTestUnequal"},
};
// The first word of each pair is the enum value the tools see, the second the text a caller gives.
constexpr auto groupings = choices<Grouping>({{Grouping::Columns, "columns"}, {Grouping::Rows, "rows"}});
// Needed because an unknown word counts as columns: without this entry "row" would silently group
// by columns.
constexpr Synonym grouping_spellings[] = {{"row", "rows"}};
// These two values steer choose_target and report_needs. With neither present, the output
// parameter decides, so "absent" is a third state that both functions handle.
constexpr auto output_places = choices<OutputTo>({{OutputTo::Range, "range"}, {OutputTo::NewSheet, "newSheet"}});

// Flags and numbers take the texts callers type ("4%" as 4, "TRUE" as a flag); the ranges are
// texts ("Data!A1:A20") that each tool reads in its own order.
constexpr Param args[] = {
    param::word("tool", tool_ids).by_letters().with_synonyms(tool_labels).refusing("unknown tool `{}`", Quote::Trimmed),
    param::text("range").alias("input"),
    param::text("range1"),
    param::text("range2"),
    param::flag("labels").lenient(),
    // Only "rows" groups by rows; any other word means the columns.
    param::word("groupedBy", groupings).or_(Grouping::Columns).folded().with_synonyms(grouping_spellings).unknown_as_default(),
    param::text("output").alias("outputRange"),
    // Any other word leaves the choice to `output`.
    param::word("outputTo", output_places).folded().unknown_as_default().telling("left the place to `output`"),
    param::text("newSheet"),
    param::flag("overwrite").lenient(),
    param::number("alpha").lenient(),
    param::number("hypothesizedDifference").alias("difference").lenient(),
    param::number("interval").lenient(),
    param::number("damping").lenient(),
    param::flag("standardErrors").lenient(),
    param::flag("summary").lenient(),
    param::number("confidence").lenient(),
    param::number("kthLargest").lenient(),
    param::number("kthSmallest").lenient(),
    param::text("bins").alias("binRange"),
    param::flag("pareto").lenient(),
    param::flag("cumulative").lenient(),
    param::text("inputY").alias("y"),
    param::text("inputX").alias("x"),
    param::flag("constantZero").lenient(),
    param::flag("residuals").lenient(),
    param::flag("standardizedResiduals").lenient(),
    param::flag("normalProbability").lenient(),
};

// The help text repeats defaults that are set in the tools' own code, such as 95 for the
// regression's confidence, 3 for the moving average's interval and 0.3 for the damping factor.
// Nothing ties the two together at compile time, so change them in both places. The same holds for
// the tool ids and parameter names listed here.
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

// The fixed needs are empty because they depend on the parameters: report_needs asks for an
// unprotected structure only when the report would add a sheet. The command itself requires an
// open document and is recorded as one that can be undone.
constexpr CommandSpec table[] = {
    //  id                      label              available needs     args  run  record                menu           params       shortcut
    row("data.analysisToolPak", "Data Analysis…", has_doc,  no_needs, args, run, Record::JournalUndo, analysis_menu, params_text, "").needing(report_needs),
};

}  // namespace

// The table has static storage, so the returned span stays valid for the whole run of the program.
std::span<const CommandSpec> specs() { return table; }

// Computes first and writes last: the tool's function gets the session as const, so an error from
// it returns before write_report has changed the document.
Reply run(Session& s, const Params& p) {
  const auto chosen = p.choice<ToolId>("tool");
  if (!chosen) {
    // Queues a request for the dialog on the session and still returns the list, so a caller
    // without a user interface gets a usable answer from the same call.
    s.requests.push_back(UiRequest{UiRequest::Dialog{"analysisToolPak", Json::object()}});
    return tool_list();
  }
  const ToolRow& tool = tool_row(*chosen);
  auto grid = tool.fill(s, p);
  if (!grid) return Err{std::move(grid).error()};
  // Passes the id's text rather than the label, so the "tool" field of the reply matches the ids
  // given by tool_list.
  return write_report(s, p, tool_ids[tool.id], *grid);
}

}  // namespace quorvane::cmd::analysis
