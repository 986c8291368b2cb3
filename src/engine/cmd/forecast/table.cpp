// The forecast family's command row.
#include "engine/cmd/forecast/forecast.h"

#include "engine/cmd/forecast/options.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::forecast {
namespace {

constexpr MenuPath forecast_menu{{"Data", "Forecast"}};

// Blanks and letter case are ignored in these words.
constexpr auto fill_words = choices<Completion>({{Completion::Interpolate, "interpolate"}, {Completion::Zeros, "zeros"}});
constexpr Synonym fill_spellings[] = {{"interpolation", "interpolate"}, {"zero", "zeros"}};
constexpr auto aggregate_words = choices<Aggregation>({
    {Aggregation::Average, "average"},
    {Aggregation::Count, "count"},
    {Aggregation::CountA, "counta"},
    {Aggregation::Max, "max"},
    {Aggregation::Median, "median"},
    {Aggregation::Min, "min"},
    {Aggregation::Sum, "sum"},
});
constexpr auto chart_words = choices<ForecastChart>({{ForecastChart::Line, "line"}, {ForecastChart::Column, "column"}});

// The numbers may come as texts ("95%", "auto" for the season, a date for the end), so those
// stay as given and the handler reads them; a number of another JSON type is refused there.
constexpr Param args[] = {
    param::sheet_range("timeline"), param::sheet_range("values"), param::sheet_range("range"), param::any("end"),
    param::any("periods"),    param::flag("confidenceInterval"), param::any("confidence"), param::any("seasonality"),
    param::word("fillMissing", fill_words)
        .loosely()
        .with_synonyms(fill_spellings)
        .refusing("`fillMissing` is interpolate or zeros, not `{}`", Quote::TrimmedLowered),
    param::word("aggregate", aggregate_words).loosely().refusing("unknown `aggregate`: `{}`", Quote::TrimmedLowered),
    param::flag("statistics"),
    param::word("chart", chart_words).loosely().refusing("`chart` is line or column, not `{}`", Quote::TrimmedLowered),
};

constexpr std::string_view params_text =
    "{timeline?: \"A2:A25\", values?: \"B2:B25\" (default: the first two columns of `range`, the selection or the "
    "current region; a text first cell is the header), end?: timeline value or date text | periods?: n (default: a "
    "third of the history, at least 1; ≤10,000 and history × periods ≤ 500,000; history ≤ 10,000 rows), "
    "confidenceInterval?: bool (default true), confidence?: 0.95 or 95, seasonality?: \"auto\" | 0 (none) | 2–8,760, "
    "fillMissing?: interpolate|zeros, aggregate?: average|count|counta|max|median|min|sum, statistics?: bool, chart?: "
    "line|column} → {sheet, table, chart, history, periods}. Inserts a sheet before the active one: timeline, values, "
    "Forecast (FORECAST.ETS), Lower/Upper Confidence Bound (FORECAST.ETS.CONFINT), optional FORECAST.ETS.STAT table, "
    "and a chart.";

constexpr CommandSpec table[] = {
    //  id                    label             available needs     args  run             record                menu           params       shortcut
    row("data.forecastSheet", "Forecast Sheet", has_doc,  Need::Structure, args, forecast_sheet, Record::JournalUndo, forecast_menu, params_text, ""),
};

}  // namespace

std::span<const CommandSpec> specs() { return table; }

}  // namespace quorvane::cmd::forecast
