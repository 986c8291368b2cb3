// Row and column entries (LineInfo) and the pixel geometry of one axis of a sheet.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "core/result.h"
#include "json/json.h"
#include "model/style.h"

namespace quorvane {

// The entry of one row or column. The default entry means exactly what no entry means.
struct LineInfo {
  std::optional<float> size;  // pixels; none: the sheet's default size
  bool hidden = false;
  std::uint8_t outline = 0;
  bool collapsed = false;
  std::optional<StyleId> style;  // style of cells that have no stored cell
  bool custom = false;           // size set by hand

  // Sizes compare as numbers, so a NaN size equals nothing.
  friend bool operator==(const LineInfo& a, const LineInfo& b);

  // The JSON object form (sheet_json.h has the same as write_json / read_json).
  void serialize(JsonWriter& w) const;
  static Result<LineInfo, JsonError> deserialize(JsonReader& r);
};

using LineMap = std::map<std::uint32_t, LineInfo>;

// The size a line takes: 0 when hidden, else its own size, else the default.
double effective_size(const LineInfo& info, double default_size);

// Offset of line n: n × default, then each entry before n adds its effective size minus the
// default, in index order. The order matters: float sums depend on it.
double line_offset(std::uint32_t n, double default_size, const LineMap& entries);

// The line under a position along one axis; `limit` is the number of lines of the axis. A
// position on a boundary belongs to the line that starts there; hidden lines are never found.
std::uint32_t line_at(double pos, double default_size, const LineMap& entries, std::uint32_t limit);

// One axis laid out once for many lookups (drawing anchors, printing). Its answers are
// bit-for-bit those of line_offset and line_at: offsets come from prefix sums only when every
// partial sum is exact, so that no order of addition can change them; otherwise they are
// summed in the same order as line_offset does.
class LineLayout {
 public:
  LineLayout(const LineMap& entries, float default_size, std::uint32_t limit);

  double offset(std::uint32_t n) const;
  std::uint32_t line_at(double pos) const;

 private:
  std::uint32_t after_entries(std::uint64_t e, double f, double pos) const;

  double d_;
  std::uint32_t limit_;
  std::vector<std::uint32_t> index_;  // entry indexes, ascending
  std::vector<double> delta_;         // effective size minus the default, per entry
  std::vector<double> prefix_;        // prefix_[k]: sum of the first k deltas (when exact_)
  bool exact_ = false;
  // The walk of line_at does not depend on the position: per entry its top, its bottom, and the
  // first line and offset before it. Two thresholds per entry, top then bottom.
  std::vector<double> thresholds_;
  std::vector<std::uint64_t> gap_first_;
  std::vector<double> gap_offset_;
  std::uint64_t end_first_ = 0;
  double end_offset_ = 0;
  bool monotone_ = false;
};

}  // namespace quorvane
