// Stacking order of a sheet's floating objects, and a new order given to them.
#include "model/sheet_stacking.h"

#include <algorithm>
#include <limits>

namespace quorvane {
namespace {

template <class T>
std::vector<std::uint32_t> places_of(const std::vector<T>& list) {
  std::vector<std::uint32_t> out;
  out.reserve(list.size());
  for (const T& o : list) out.push_back(o.stack);
  return out;
}

// The list's objects ordered by their new places; the sort is stable, so equal places keep order.
template <class T>
void sort_by_place(std::vector<T>& list) {
  std::stable_sort(list.begin(), list.end(), [](const T& a, const T& b) { return a.stack < b.stack; });
}

}  // namespace

std::vector<Stacked> stacking_order(const Sheet& sheet) {
  const std::vector<std::uint32_t> lists[stack_lists] = {places_of(sheet.images), places_of(sheet.charts),
                                                         places_of(sheet.shapes), places_of(sheet.kept_drawing)};
  return stacking_order(lists);
}

void restack(Sheet& sheet, std::span<const Stacked> order) {
  std::uint32_t place = 0;
  for (const Stacked& at : order) {
    if (place != std::numeric_limits<std::uint32_t>::max()) ++place;
    switch (static_cast<StackList>(at.list)) {
      case StackList::Images:
        if (at.index < sheet.images.size()) sheet.images[at.index].stack = place;
        break;
      case StackList::Charts:
        if (at.index < sheet.charts.size()) sheet.charts[at.index].stack = place;
        break;
      case StackList::Shapes:
        if (at.index < sheet.shapes.size()) sheet.shapes[at.index].stack = place;
        break;
      case StackList::Kept:
        if (at.index < sheet.kept_drawing.size()) sheet.kept_drawing[at.index].stack = place;
        break;
    }
  }
  sort_by_place(sheet.images);
  sort_by_place(sheet.charts);
  sort_by_place(sheet.shapes);
  sort_by_place(sheet.kept_drawing);
}

}  // namespace quorvane
