// Stacking order: floating objects of several lists, bottom to top, by the places they hold (a
// sheet's pictures, charts, shapes and kept drawing objects: model/sheet_stacking.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quorvane {

// The sheet's object lists, in the order their objects go when no place decides.
enum class StackList : std::uint8_t { Images, Charts, Shapes, Kept };
inline constexpr std::size_t stack_lists = 4;

// One object: its list and its index there.
struct Stacked {
  std::size_t list = 0;  // a StackList, or an index into the lists given
  std::size_t index = 0;
  bool operator==(const Stacked&) const = default;
};

// Order of the objects of several lists, bottom to top, from each object's place (its `stack`,
// 0 for none). Each list keeps its own order and its objects take the places its objects hold, so
// a list reordered swaps places among its own objects; objects without a place go on top, unless
// a placed object of their list follows them. Ties go by list, then index.
// A sheet's order (its lists as StackList says) is model/sheet_stacking.h's.
std::vector<Stacked> stacking_order(std::span<const std::vector<std::uint32_t>> places);

}  // namespace quorvane
