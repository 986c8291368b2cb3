// The text form of a selection.
#include "engine/selection.h"

namespace quorvane {

std::string Selection::text() const {
  std::string out;
  for (const RangeRef& r : ranges) {
    if (!out.empty()) out += ',';
    out += r.a1();
  }
  return out;
}

}  // namespace quorvane
