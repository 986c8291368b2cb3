// Values shared by conditional formats and validations: comparison operators, thresholds,
// colour-scale stops, and the icon count and default thresholds of an icon set.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "json/json.h"
#include "model/color.h"

namespace quorvane {

enum class CfOperator : std::uint8_t {
  Between,
  NotBetween,
  Equal,
  NotEqual,
  Greater,
  Less,
  GreaterOrEqual,
  LessOrEqual,
};

std::span<const std::string_view> json_variant_names(CfOperator);

// One threshold of a colour scale, a data bar or an icon set.
class CfValueKind {
 public:
  struct Min {
    bool operator==(const Min&) const = default;
  };
  struct Max {
    bool operator==(const Max&) const = default;
  };
  struct Number {
    double value = 0;
    bool operator==(const Number&) const = default;
  };
  struct Percent {
    double value = 0;  // 50 means 50 %
    bool operator==(const Percent&) const = default;
  };
  struct Percentile {
    double value = 0;
    bool operator==(const Percentile&) const = default;
  };
  struct Formula {
    std::string text;  // kept as given, a leading "=" included
    bool operator==(const Formula&) const = default;
  };
  using Variant = std::variant<Min, Max, Number, Percent, Percentile, Formula>;

  CfValueKind() = default;  // Min
  template <class T>
    requires std::is_constructible_v<Variant, T&&>
  CfValueKind(T&& v) : v_(std::forward<T>(v)) {}

  const Variant& variant() const { return v_; }
  Variant& variant() { return v_; }

  bool operator==(const CfValueKind&) const = default;

 private:
  Variant v_;
};

// A colour-scale stop: the threshold and the colour the scale reaches there.
using CfStop = std::pair<CfValueKind, Color>;

// 3, 4 or 5, from the leading ASCII digit of an icon-set name (3 when there is none).
std::uint32_t icon_count(std::string_view set);
// Percent thresholds i * 100 / n, rounded half away from zero, for i from 0 to n - 1.
std::vector<CfValueKind> default_icon_thresholds(std::string_view set);

// How an icon set's threshold list is taken, with n = icon_count(set): n entries (the first
// unused), n - 1 entries (the lower bounds of icons 2 to n), or any other count standing for the
// defaults. icon_lower_bounds gives the n - 1 bounds of icons 2 to n that the evaluator uses;
// icon_file_thresholds the n thresholds a file carries, the first being Percent 0 when the list
// has only n - 1.
std::vector<CfValueKind> icon_lower_bounds(std::string_view set, std::span<const CfValueKind> thresholds);
std::vector<CfValueKind> icon_file_thresholds(std::string_view set, std::span<const CfValueKind> thresholds);

// "Min", "Max", {"Number": x}, {"Percent": x}, {"Percentile": x}, {"Formula": text}.
JsonStatus read_json(JsonReader& r, CfValueKind& out);
void write_json(JsonWriter& w, const CfValueKind& v);
Json to_json(const CfValueKind& v);

}  // namespace quorvane
