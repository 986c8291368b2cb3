// The tables of a workbook by name, ASCII letter case ignored: one look-up for each structured
// reference a recalculation evaluates, however many tables the workbook holds.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/text.h"
#include "model/workbook.h"

namespace quorvane::calc {

class TableNames {
 public:
  // Of two tables of one name (a damaged file), the first in sheet order, as Workbook::table.
  explicit TableNames(const Workbook& wb) {
    for (std::size_t s = 0; s < wb.sheets.size(); ++s) {
      const auto& tables = wb.sheets[s]->tables;
      for (std::size_t t = 0; t < tables.size(); ++t) by_name_.try_emplace(tables[t].name, TableAt{s, t});
    }
  }

  std::optional<TableAt> find(std::string_view name) const {
    const auto it = by_name_.find(name);
    if (it == by_name_.end()) return std::nullopt;
    return it->second;
  }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const {
      std::size_t h = 14695981039346656037ull;
      for (char c : s) h = (h ^ static_cast<unsigned char>(ascii_lower(c))) * 1099511628211ull;
      return h;
    }
  };
  struct Same {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return iequals_ascii(a, b); }
  };
  std::unordered_map<std::string, TableAt, Hash, Same> by_name_;
};

}  // namespace quorvane::calc
