// Which texts a table may bear as its name: one that every formula can write before a bracket
// and read back as that table, and that a saved file keeps as it is.
#pragma once

#include <string_view>

namespace quorvane {

// Why a name cannot name a table; `Usable` when it can.
enum class TableNameFault {
  Usable,
  Cell,     // reads as a cell or a range in either notation ("T1", "A1:B2", "R1C1", "RC")
  Invalid,  // empty, a character a formula or a file cannot hold there, a leading digit, a truth value
};

// A usable name starts with a letter, "_" or "\", holds only letters, digits, "_", "." (and a
// leading "\"), is no truth value and reads as no cell in A1 or R1C1 notation.
TableNameFault table_name_fault(std::string_view name);
inline bool table_name_usable(std::string_view name) { return table_name_fault(name) == TableNameFault::Usable; }

}  // namespace quorvane
