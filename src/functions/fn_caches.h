// FnCaches and CachingCtx: the room a host keeps for the functions it calls, and a host of
// plain values that keeps it.
#pragma once

#include <memory>

#include "functions/array_index.h"
#include "functions/criteria.h"
#include "functions/fn_spec.h"

namespace quorvane {

// What a host keeps for the functions it calls, from one call to the next: the indexes of the
// arrays it hands them and the criteria texts they read.
struct FnCaches {
  IndexTable indexes;
  CriteriaTexts criteria_texts;
};

// FixedCtx's answers with caches of its own, for callers that call functions over the same
// arrays again and again as a recalculation does (tests of the indexed paths, benchmarks).
class CachingCtx final : public Ctx {
 public:
  DateSystem date_system() const override { return DateSystem::D1900; }
  double now_serial() override { return 0.0; }
  double random() override { return 0.5; }
  ArrayIndex* index_for(const std::shared_ptr<const Array>& array) override { return caches.indexes.index_for(array); }
  CriteriaTexts* criteria_texts() override { return &caches.criteria_texts; }

  FnCaches caches;
};

}  // namespace quorvane
