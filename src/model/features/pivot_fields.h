// The field records of a pivot table: row and column fields, value fields, item filters and
// calculated fields, with their enumerations. Every key has a default when read.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"

namespace quorvane {

enum class PivotSort : std::uint8_t { Asc, Desc, None };
enum class PivotDateGroup : std::uint8_t { None, Years, Quarters, Months, Days };
enum class PivotFunc : std::uint8_t {
  Sum,
  Count,
  Average,
  Max,
  Min,
  Product,
  CountNumbers,
  StdDev,
  StdDevP,
  Var,
  VarP,
};
enum class PivotShowAs : std::uint8_t {
  Normal,
  PercentOfGrandTotal,
  PercentOfColumnTotal,
  PercentOfRowTotal,
  RunningTotal,
  Rank,
};

std::span<const std::string_view> json_variant_names(PivotSort);
std::span<const std::string_view> json_variant_names(PivotDateGroup);
std::span<const std::string_view> json_variant_names(PivotFunc);
std::span<const std::string_view> json_variant_names(PivotShowAs);

// Field names are matched against the source's header texts without regard to ASCII case.
struct PivotField {
  std::string source_col;
  PivotSort sort = PivotSort::Asc;
  PivotDateGroup date_group = PivotDateGroup::None;
  std::vector<std::string> collapsed_items;  // item labels whose detail is hidden

  bool operator==(const PivotField&) const = default;
};

struct PivotValue {
  std::string source_col;  // a source column, else a calculated field's name
  PivotFunc func = PivotFunc::Sum;
  std::string name;  // caption
  PivotShowAs show_as = PivotShowAs::Normal;
  std::optional<std::string> number_format;

  bool operator==(const PivotValue&) const = default;
};

struct PivotFilter {
  std::string source_col;
  std::optional<std::vector<std::string>> selected;  // none: every item; empty: no item

  bool operator==(const PivotFilter&) const = default;
};

struct PivotCalcField {
  std::string name;
  std::string formula;  // with a leading "=" as the commands store it

  bool operator==(const PivotCalcField&) const = default;
};

JsonStatus read_json(JsonReader& r, PivotField& out);
void write_json(JsonWriter& w, const PivotField& f);
Json to_json(const PivotField& f);

JsonStatus read_json(JsonReader& r, PivotValue& out);
void write_json(JsonWriter& w, const PivotValue& v);
Json to_json(const PivotValue& v);

JsonStatus read_json(JsonReader& r, PivotFilter& out);
void write_json(JsonWriter& w, const PivotFilter& f);
Json to_json(const PivotFilter& f);

JsonStatus read_json(JsonReader& r, PivotCalcField& out);
void write_json(JsonWriter& w, const PivotCalcField& f);
Json to_json(const PivotCalcField& f);

}  // namespace quorvane
