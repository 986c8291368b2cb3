// Anchor and AnchorMode: where a floating object hangs over the grid and how it follows its cells.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/cell_ref.h"
#include "json/json.h"

namespace quorvane {

enum class AnchorMode : std::uint8_t {
  MoveAndSize,  // moves with its top-left cell and stretches with the lines it spans
  MoveOnly,     // moves with its top-left cell, keeps offsets and size
  Absolute,     // unaffected by inserted or deleted lines
};

std::span<const std::string_view> json_variant_names(AnchorMode);

// Lengths in sheet pixels. The record imposes no range: negative or huge numbers are kept.
struct Anchor {
  CellRef cell;
  float dx = 0;
  float dy = 0;
  float width = 0;
  float height = 0;
  AnchorMode mode = AnchorMode::MoveAndSize;

  bool operator==(const Anchor&) const = default;
};

// {"cell", "dx", "dy", "width", "height", "mode"}; a missing "mode" reads as MoveAndSize.
JsonStatus read_json(JsonReader& r, Anchor& out);
void write_json(JsonWriter& w, const Anchor& a);
Json to_json(const Anchor& a);

}  // namespace quorvane
