// Validation: what may be entered into a set of cells, with its input prompt and error alert.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell_ref.h"
#include "json/json.h"
#include "model/features/cf_values.h"

namespace quorvane {

enum class ValidationKind : std::uint8_t { Any, Whole, Decimal, List, Date, Time, TextLength, Custom };
enum class ErrorStyle : std::uint8_t { Stop, Warning, Information };

std::span<const std::string_view> json_variant_names(ValidationKind);
std::span<const std::string_view> json_variant_names(ErrorStyle);
// The printable name of an alert's severity, the same as its JSON name.
std::string_view label(ErrorStyle s);

struct Validation {
  std::vector<RangeRef> ranges;  // the first range's top-left cell is the base of f1 and f2
  ValidationKind kind = ValidationKind::Any;
  CfOperator op = CfOperator::Between;  // kept but ignored by Any, List and Custom
  std::string f1;
  std::optional<std::string> f2;
  bool allow_blank = true;
  bool in_cell_dropdown = true;
  std::string input_title;
  std::string input_message;
  bool show_input = true;
  std::string error_title;
  std::string error_message;
  ErrorStyle error_style = ErrorStyle::Stop;
  bool show_error = true;

  bool operator==(const Validation&) const = default;
};

JsonStatus read_json(JsonReader& r, Validation& out);
void write_json(JsonWriter& w, const Validation& v);
Json to_json(const Validation& v);

}  // namespace quorvane
