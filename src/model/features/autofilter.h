// AutoFilter and FilterCriterion: a filtered block and the criteria of its columns; the filter
// entry (column offset, criterion) is shared with tables.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/cell_ref.h"
#include "json/json.h"
#include "model/color.h"

namespace quorvane {

// The alternatives of FilterCriterion, spelled FilterCriterion::Name through the aliases in the class.
namespace filter_criterion {

// Texts shown, compared without regard to ASCII letter case; blanks keeps empty cells too.
struct Values {
  std::vector<std::string> values;
  bool blanks = false;
  bool operator==(const Values&) const = default;
};
// (operator, value) conditions: "=", "<>", ">", ">=", "<", "<=", "beginsWith", "endsWith",
// "contains", "notContains"; any other operator lets every row pass.
struct Custom {
  std::pair<std::string, std::string> a;
  std::optional<std::pair<std::string, std::string>> b;
  bool and_ = false;  // JSON key "and"
  bool operator==(const Custom&) const = default;
};
struct Top10 {
  bool bottom = false;
  bool percent = false;
  std::uint32_t count = 10;
  bool operator==(const Top10&) const = default;
};
struct AboveAverage {
  bool above = true;  // false: below the average
  bool operator==(const AboveAverage&) const = default;
};
struct FillColor {
  Color color;
  bool operator==(const FillColor&) const = default;
};
struct FontColor {
  Color color;
  bool operator==(const FontColor&) const = default;
};
struct Icon {
  std::string set;
  std::optional<std::uint32_t> id;
  bool operator==(const Icon&) const = default;
};

}  // namespace filter_criterion

class FilterCriterion {
 public:
  using Values = filter_criterion::Values;
  using Custom = filter_criterion::Custom;
  using Top10 = filter_criterion::Top10;
  using AboveAverage = filter_criterion::AboveAverage;
  using FillColor = filter_criterion::FillColor;
  using FontColor = filter_criterion::FontColor;
  using Icon = filter_criterion::Icon;
  using Variant = std::variant<Values, Custom, Top10, AboveAverage, FillColor, FontColor, Icon>;

  FilterCriterion() = default;
  template <class T>
    requires std::is_constructible_v<Variant, T&&>
  FilterCriterion(T&& v) : v_(std::forward<T>(v)) {}

  const Variant& variant() const { return v_; }
  Variant& variant() { return v_; }

  bool operator==(const FilterCriterion&) const = default;

 private:
  Variant v_;
};

// A column offset from the first column of the owning range, and its criterion; [col, criterion].
using FilterEntry = std::pair<std::uint32_t, FilterCriterion>;

struct AutoFilter {
  RangeRef range;  // header row first
  std::vector<FilterEntry> criteria;

  bool operator==(const AutoFilter&) const = default;
};

JsonStatus read_json(JsonReader& r, FilterCriterion& out);
void write_json(JsonWriter& w, const FilterCriterion& c);
Json to_json(const FilterCriterion& c);

JsonStatus read_json(JsonReader& r, AutoFilter& out);
void write_json(JsonWriter& w, const AutoFilter& f);
Json to_json(const AutoFilter& f);

}  // namespace quorvane
