// Sparkline: a small chart drawn inside one cell from a range of values.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell_ref.h"
#include "json/json.h"
#include "model/color.h"

namespace quorvane {

enum class SparklineKind : std::uint8_t { Line, Column, WinLoss };

std::span<const std::string_view> json_variant_names(SparklineKind);

struct SparklineGroupAsRead;

// The group a sparkline was read in. It is no part of what the sparkline is: sparklines equal in
// all else are equal whatever their groups.
struct SparklineOrigin {
  std::shared_ptr<const SparklineGroupAsRead> group;
  bool operator==(const SparklineOrigin&) const { return true; }
};

struct Sparkline {
  CellRef cell;
  std::string source;  // reference text (B2:F2 or Data!B2:F2), stored unchanged
  SparklineKind kind = SparklineKind::Line;
  Color color;  // Auto: the writers' and printer's own series colour
  bool markers = false;
  SparklineOrigin origin;

  bool operator==(const Sparkline&) const = default;
};

// A group of sparklines as a file wrote it: its settings (colours of the high, low, first, last
// and negative points, the axis, how empty cells show) apply to all its sparklines. While the
// group's sparklines stay as read, a save writes the group as the file did.
struct SparklineGroupAsRead {
  std::string xml;                 // the group element as written, made self-contained
  std::vector<Sparkline> members;  // the sparklines read from it, in order, without origins
};

JsonStatus read_json(JsonReader& r, Sparkline& out);
void write_json(JsonWriter& w, const Sparkline& s);
Json to_json(const Sparkline& s);

}  // namespace quorvane
