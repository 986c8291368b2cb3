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
#include "model/kept/kept.h"
#include "model/kept/slots.h"

namespace quorvane {

enum class SparklineKind : std::uint8_t { Line, Column, WinLoss };

std::span<const std::string_view> json_variant_names(SparklineKind);

struct SparklineGroupAsRead;

// What a sparkline group's element says of each of its sparklines.
struct SparklineLook {
  SparklineKind kind = SparklineKind::Line;
  Color color;
  bool markers = false;
  bool operator==(const SparklineLook&) const = default;
};

struct Sparkline {
  CellRef cell;
  std::string source;  // reference text (B2:F2 or Data!B2:F2), stored unchanged
  SparklineKind kind = SparklineKind::Line;
  Color color;  // Auto: the writers' and printer's own series colour
  bool markers = false;
  // The group it was read in, beside its look then (model/kept/kept.h): it stays in the group while its
  // look is the group's.
  Kept<SparklineLook, std::shared_ptr<const SparklineGroupAsRead>> kept;

  SparklineLook look() const { return SparklineLook{kind, color, markers}; }

  bool operator==(const Sparkline&) const = default;
};

// A group of sparklines as a file wrote it: its settings (colours of the high, low, first, last
// and negative points, the axis, how empty cells show) apply to all its sparklines. While the
// group's sparklines stay as read, a save writes the group as the file did.
struct SparklineGroupAsRead {
  KeptText xml;                    // the group element as written, made self-contained; its date axis a slot
  std::vector<Sparkline> members;  // the sparklines read from it, in order
};

JsonStatus read_json(JsonReader& r, Sparkline& out);
void write_json(JsonWriter& w, const Sparkline& s);
Json to_json(const Sparkline& s);

}  // namespace quorvane
