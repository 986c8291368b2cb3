// Series and Trendline: what a chart plots, with TrendlineKind and LineDash.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/json.h"
#include "model/color.h"
#include "model/features/chart_kind.h"

namespace quorvane {

class TrendlineKind {
 public:
  struct Linear {
    bool operator==(const Linear&) const = default;
  };
  struct Exponential {
    bool operator==(const Exponential&) const = default;
  };
  struct Logarithmic {
    bool operator==(const Logarithmic&) const = default;
  };
  // Degrees in use are 2 to 6; users clamp, the record keeps what it was given.
  struct Polynomial {
    std::uint8_t order = 2;
    // The degree drawn and written to chart files: order held to 2..6.
    std::uint8_t order_in_use() const { return order < 2 ? 2 : order > 6 ? 6 : order; }
    bool operator==(const Polynomial&) const = default;
  };
  struct Power {
    bool operator==(const Power&) const = default;
  };
  // Periods in use are 2 to 255; users clamp.
  struct MovingAverage {
    std::uint32_t period = 2;
    // The period drawn and written to chart files: period held to 2..255.
    std::uint32_t period_in_use() const { return period < 2 ? 2 : period > 255 ? 255 : period; }
    bool operator==(const MovingAverage&) const = default;
  };
  using Variant = std::variant<Linear, Exponential, Logarithmic, Polynomial, Power, MovingAverage>;

  TrendlineKind() = default;
  template <class T>
    requires std::is_constructible_v<Variant, T&&>
  TrendlineKind(T&& v) : v_(std::forward<T>(v)) {}

  const Variant& variant() const { return v_; }
  Variant& variant() { return v_; }
  // The variant name, with the order or period in parentheses: "Linear", "Polynomial(3)".
  std::string label() const;

  bool operator==(const TrendlineKind&) const = default;

 private:
  Variant v_;
};

enum class LineDash : std::uint8_t {
  Solid,
  Dot,
  Dash,
  LgDash,
  DashDot,
  LgDashDot,
  LgDashDotDot,
  SysDash,
  SysDot,
  SysDashDot,
  SysDashDotDot,
};

std::span<const std::string_view> json_variant_names(LineDash);

struct Trendline {
  TrendlineKind kind;
  std::optional<std::string> name;
  double forward = 0;   // extension past the last point, in horizontal-axis units
  double backward = 0;  // extension before the first point
  std::optional<double> intercept;
  bool display_equation = false;
  bool display_r_squared = false;
  std::optional<Color> color;
  std::optional<float> width;  // points
  std::optional<LineDash> dash;

  bool operator==(const Trendline&) const = default;
};

// Data texts are formulas without "=" (Sheet1!$B$2:$B$7, or an array constant from a file).
struct Series {
  std::optional<std::string> name;
  std::optional<std::string> categories;
  std::string values;
  std::optional<std::string> bubble_sizes;
  std::optional<Color> color;
  bool secondary = false;
  std::optional<ChartKind> kind;  // none or Combo: the chart decides
  bool smooth = false;
  std::vector<Trendline> trendlines;

  bool operator==(const Series&) const = default;
};

JsonStatus read_json(JsonReader& r, TrendlineKind& out);
void write_json(JsonWriter& w, const TrendlineKind& k);
Json to_json(const TrendlineKind& k);

JsonStatus read_json(JsonReader& r, Trendline& out);
void write_json(JsonWriter& w, const Trendline& t);
Json to_json(const Trendline& t);

JsonStatus read_json(JsonReader& r, Series& out);
void write_json(JsonWriter& w, const Series& s);
Json to_json(const Series& s);

}  // namespace quorvane
