// Protection: the locked and hidden flags of a cell, in force while its sheet is protected.
#pragma once

#include "model/style_hash.h"

namespace quorvane {

struct Protection {
  bool locked = true;
  bool hidden = false;  // hides the formula

  bool operator==(const Protection&) const = default;
  void hash(StyleHasher& h) const {
    h.boolean(locked);
    h.boolean(hidden);
  }
};

}  // namespace quorvane
