// DocState: one open document, with its snapshots, calculation state, selections and undo history.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/state/calc_port.h"
#include "engine/state/selection.h"
#include "model/workbook.h"

namespace quorvane {

using WorkbookSnapshot = std::shared_ptr<const Workbook>;

// One undo or redo step: the command's label and the state from before it.
struct HistoryEntry {
  std::string label;
  Selection selection;
  WorkbookSnapshot wb;
  // What the snapshot keeps alive beyond the state after it (engine/state/history_bytes.h).
  std::uint64_t bytes = 0;
};

namespace names {
class NameUses;
}

class DocState {
 public:
  // A new document: the workbook recalculated in full and held as both the current and the
  // last-saved snapshot, the selection at the active sheet's stored active cell.
  DocState(Workbook wb, std::optional<std::string> path, std::string name,
           std::unique_ptr<CalcPort> calc = make_calc());

  std::unique_ptr<CalcPort> calc;
  Selection selection;
  std::vector<HistoryEntry> undo;  // oldest first, at most max_undo
  std::vector<HistoryEntry> redo;
  std::string name;
  std::vector<Selection> sheet_selections;
  std::vector<std::pair<std::string, std::string>> unlocked_ranges;  // (sheet name, range title)
  std::optional<std::string> path;
  WorkbookSnapshot wb;
  WorkbookSnapshot saved;
  std::uint64_t edit_count = 1;
  std::uint64_t uid = 0;
  // Which formulas mention each name, per sheet, worked out when a name changes (made then).
  std::shared_ptr<names::NameUses> name_uses;

  static constexpr std::size_t max_undo = 100;

  bool dirty() const { return wb != saved; }
  // The file name of the path when it has one, else the name.
  std::string display_title() const;
  // Makes another sheet active, keeping each sheet's selection; never makes a clean document dirty.
  void wb_switch_sheet(std::size_t index);
};

}  // namespace quorvane
