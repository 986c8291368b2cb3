// How a line of source cells continues when it is extended: the five kinds of pattern, their
// detection, and the fill lists, number splits and month arithmetic they rest on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/cell_ref.h"
#include "core/date.h"
#include "core/value.h"
#include "model/cell.h"

namespace quorvane {

struct Workbook;

// One source cell of a line: where it is and what is stored there (null when nothing is).
struct SourceCell {
  CellRef at;
  const Cell* cell = nullptr;
};

struct Pattern {
  struct Copy {};
  struct Linear {
    double last = 0;
    double first = 0;
    double step = 0;
  };
  struct TextNumber {
    std::string prefix;
    std::string suffix;
    std::int64_t last = 0;
    std::int64_t first = 0;
    std::int64_t step = 0;
    std::uint32_t width = 1;
  };
  struct List {
    std::vector<std::string> words;
    std::size_t last = 0;
    std::size_t first = 0;
    std::int64_t step = 1;
    bool all_capitals = false;
    bool no_capitals = false;
  };
  struct Months {
    double last = 0;
    double first = 0;
    std::int64_t step = 0;
  };

  std::variant<Copy, Linear, TextNumber, List, Months> kind;

  // The pattern of a line's source cells (at least one), in order from the top or left.
  static Pattern detect(std::span<const SourceCell> cells, const Workbook& wb);

  // The value of the k-th new cell counted outwards from the source (k = 0 is the neighbour),
  // forwards (down or right) or backwards; none when the new cell takes its source's value.
  std::optional<Value> value(bool forwards, std::uint64_t k, DateSystem sys) const;
};

namespace fill {

// A text around its last run of ASCII digits.
struct NumSplit {
  std::string prefix;
  std::int64_t number = 0;
  std::string suffix;
  std::uint32_t width = 1;  // the run's length when it starts with "0", else 1
};

// None when the text has no digits or its last run does not fit a signed 64-bit integer.
std::optional<NumSplit> split_num(std::string_view text);

// The workbook's custom lists in their order, then days, months and quarters.
std::vector<std::vector<std::string>> lists(const std::vector<std::vector<std::string>>& custom);

// The serial `months` whole months after `serial` (time of day dropped), its day clamped to the
// new month's length; none when the serial or the result is no date, or on overflow.
std::optional<double> add_months_clamped(DateSystem sys, double serial, std::int64_t months);

// A computed number as stored: 15 significant digits (halves away from zero), +0 for zero,
// "#NUM!" when not finite.
Value rounded_value(double x);

}  // namespace fill
}  // namespace quorvane
