// What one save keeps of the slicers and timelines kept from a file: the state the save's book-wide
// tables hold (sheets/book_io.h), decided and used by the slicers' writer (slicers/slicer_kept.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "model/workbook.h"

namespace quorvane::slicer_kept {

// What one save keeps: the caches whose PivotTables and tables are all written, and are written
// as read where a cache names a PivotTable's cache items.
struct Plan {
  std::set<std::string> alive;    // cache names, lower-cased
  std::set<std::string> used;     // caches some written slicer or timeline names, lower-cased
  std::set<std::string> written;  // slicer and timeline names written so far, lower-cased
  std::uint32_t slicer_parts = 0;  // the numbers of the parts written, raised by one before use
  std::uint32_t timeline_parts = 0;
  std::uint32_t slicer_caches = 0;
  std::uint32_t timeline_caches = 0;
  // Decides whether a PivotTable read from a file is saved as it was read.
  using AsRead = bool (*)(const Workbook& book, std::size_t sheet, const PivotTable& table);
  void decide(const Workbook& book, AsRead as_read);
};

}  // namespace quorvane::slicer_kept
