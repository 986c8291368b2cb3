// A legacy worksheet's AutoFilter: its buttons and column criteria come in the sheet's own
// records, its range in the workbook's hidden _FilterDatabase name, which is read after every
// sheet.
#pragma once

#include <bitset>
#include <optional>
#include <span>
#include <vector>

#include "formats/xls/reader.h"
#include "formats/xls/records.h"
#include "model/features/autofilter.h"
#include "model/workbook.h"

namespace quorvane::xls {

// The AutoFilter records of one worksheet substream.
class FilterRecords {
 public:
  // AUTOFILTERINFO: the sheet shows filter buttons.
  void buttons() { buttons_ = true; }
  // AUTOFILTER: one column's criterion; a later record for a column already read is ignored.
  void column(const Record& r);
  // The sheet's AutoFilter, its range still to be set from the names (`place_autofilters`);
  // none when the sheet has no filter records.
  std::optional<AutoFilter> take();

 private:
  bool buttons_ = false;
  std::bitset<256> seen_;  // a legacy sheet has 256 columns
  std::vector<FilterEntry> criteria_;
};

// Gives each sheet's AutoFilter the range of its sheet's _FilterDatabase name; a sheet whose
// filter no such name places loses it, since nothing else says which block it filters.
void place_autofilters(const Globals& g, std::span<const std::optional<std::size_t>> sheet_of_entry, Workbook& wb);

}  // namespace quorvane::xls
