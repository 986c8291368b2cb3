// Sparkline: a small chart drawn inside one cell from a range of values.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/cell_ref.h"
#include "json/json.h"
#include "model/color.h"

namespace quorvane {

enum class SparklineKind : std::uint8_t { Line, Column, WinLoss };

std::span<const std::string_view> json_variant_names(SparklineKind);

struct Sparkline {
  CellRef cell;
  std::string source;  // reference text (B2:F2 or Data!B2:F2), stored unchanged
  SparklineKind kind = SparklineKind::Line;
  Color color;  // Auto: the writers' and printer's own series colour
  bool markers = false;

  bool operator==(const Sparkline&) const = default;
};

JsonStatus read_json(JsonReader& r, Sparkline& out);
void write_json(JsonWriter& w, const Sparkline& s);
Json to_json(const Sparkline& s);

}  // namespace quorvane
