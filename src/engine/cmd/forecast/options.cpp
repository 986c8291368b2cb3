// Reading the forecast sheet's options.
#include "engine/cmd/forecast/options.h"

#include <charconv>
#include <cmath>
#include <string>

#include "core/text.h"
#include "engine/typed/params.h"
#include "json/json.h"

namespace quorvane::cmd::forecast {
namespace {

constexpr std::uint32_t max_season = 8'760;

// `seasonality` is "auto" or a number (which may come as text).
Result<std::uint32_t, EngineError> season_code(const Params& p) {
  // "auto" is tested first because number() would refuse it as not numeric. Absent, null or blank
  // also yields 1, the code for detecting the season.
  const Json* raw = p.json("seasonality");
  const std::string* text = raw ? raw->as_string() : nullptr;
  if (text && ascii_lower(trim(*text)) == "auto") return 1u;
  auto given = number(p, "seasonality");
  if (!given) return Err{std::move(given).error()};
  if (!*given) return 1u;
  const double x = **given;
  // Only whole numbers pass, so "12" gives 12 and 2.5 is refused. The check also makes the cast
  // below exact.
  if (!(x >= 0 && x <= max_season && x == std::floor(x)))
    return Err{p.bad("`seasonality` is \"auto\", 0 (none) or a season length from 2 to 8,760")};
  return static_cast<std::uint32_t>(x);
}

std::uint32_t completion_code(const Params& p) {
  // The enum values are the formula codes themselves, so the cast needs no table and renumbering
  // the enum would change the formulas.
  return static_cast<std::uint32_t>(p.choice<Completion>("fillMissing").value_or(Completion::Interpolate));
}

// Average, the default, is written as none.
std::optional<std::uint32_t> aggregation_code(const Params& p) {
  const auto a = p.choice<Aggregation>("aggregate");
  if (!a || *a == Aggregation::Average) return std::nullopt;
  return static_cast<std::uint32_t>(*a);
}

}  // namespace

// The arguments are positional. Completion is written even at its default because aggregation has
// to come third: season 12, zeros and sum give "12,0,7".
std::string ForecastOptions::text() const {
  std::string out = std::to_string(season) + "," + std::to_string(completion);
  if (aggregation) out += "," + std::to_string(*aggregation);
  return out;
}

Result<std::optional<double>, EngineError> number(const Params& p, std::string_view name) {
  const Json* v = p.json(name);
  if (!v || v->is_null()) return std::optional<double>();
  const EngineError not_number = p.bad("`" + std::string(name) + "` is not a number");
  if (v->is_number()) {
    const double x = *v->as_f64();
    if (!std::isfinite(x)) return Err{not_number};
    return std::optional<double>(x);
  }
  const std::string* text = v->as_string();
  if (!text) return Err{not_number};
  std::string_view rest = trim(*text);
  if (rest.empty()) return std::optional<double>();
  while (rest.ends_with('%')) rest.remove_suffix(1);
  // The second trim handles a space before the sign: "95 %" loses the sign, then the space, and
  // reads as 95.
  rest = trim(rest);
  double x = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), x);
  // from_chars stops at the first character it cannot use, so the end must be compared to refuse
  // "12abc". It also accepts "inf" and "nan", which the finite test turns away. A lone "%" is left
  // empty and refused.
  if (rest.empty() || ec != std::errc() || end != rest.data() + rest.size() || !std::isfinite(x)) return Err{not_number};
  return std::optional<double>(x);
}

// Stops at the first bad option, so the order of the reads decides which message the user sees.
Result<ForecastOptions, EngineError> read_options(const Params& p) {
  ForecastOptions o;
  auto season = season_code(p);
  if (!season) return Err{std::move(season).error()};
  o.season = *season;
  o.completion = completion_code(p);
  o.aggregation = aggregation_code(p);
  o.interval = p.flag("confidenceInterval").value_or(true);
  // The confidence is read only when the bounds are wanted, so a bad level does not block a sheet
  // without them.
  if (o.interval) {
    auto level = number(p, "confidence");
    if (!level) return Err{std::move(level).error()};
    if (*level) {
      // 95 and 0.95 both mean ninety-five percent.
      const double x = **level >= 1 ? **level / 100 : **level;
      // Because 1 and above count as percentages, 1 becomes 0.01, while 100 becomes 1 and is
      // refused, as is 0.
      if (!(x > 0 && x < 1)) return Err{p.bad("`confidence` is between 0 and 1 (or 0 and 100%)")};
      o.confidence = x;
    }
  }
  // An absent choice compares unequal to Column, which makes the line chart the default.
  o.column_chart = p.choice<ForecastChart>("chart") == ForecastChart::Column;
  o.statistics = p.flag("statistics").value_or(false);
  return o;
}

}  // namespace quorvane::cmd::forecast
