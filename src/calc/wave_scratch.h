// WaveScratch: the room a recalculation keeps from one wave to the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "calc/quick_form.h"
#include "calc/wave_slots.h"
#include "core/cell_ref.h"
#include "core/value.h"
#include "functions/fn_caches.h"

namespace quorvane::calc {

// Room a recalculation keeps from one wave to the next, so that a large wave keeping its state
// by node id does not map and zero fresh memory each time. A wave takes it while it lives and
// gives its slots back as new (only those it used are cleared).
struct WaveScratch {
  WaveVector<WaveSlot> slots;
  WaveVector<Value> values;  // the slots' values, all empty (or none, while values go into cells)
  WaveVector<const Formula*> formulas;  // the slots' own formulas, all null (or empty)
  WaveVector<std::uint32_t> order;
  OrderState ordering;
  // Arrays of large searched areas (nothing spilled there), cached from one wave to the next with
  // the indexes the criteria and lookups built on them: an edit elsewhere then neither copies
  // such an area again nor indexes it anew. Only the bands the store changed since are read
  // again; a column of formulas gets the values of the wave's due cells put in.
  struct CachedArea {
    std::size_t sheet;
    RangeRef area;
    std::shared_ptr<const Array> array;
    bool formulas = false;  // a cell of the area held a formula when its band was read
    // The stamps of the bands the area spans (0: none stored), taken when the store held
    // exactly the array's values; empty while not known (every band is read again).
    std::vector<std::uint64_t> stamps;
  };
  std::vector<CachedArea> cached_areas;
  // The quick arithmetic of formulas computed by waves that keep it, by node id.
  QuickForms quick_forms;
  // What the worksheet functions built on the arrays the waves handed them (the cached areas'
  // above all, which live from wave to wave), and the criteria texts they read. An index lives
  // as long as its array; the table is swept of the others when a wave ends.
  FnCaches fn_caches;
};

}  // namespace quorvane::calc
