// Slicer: a floating panel of buttons that filters one column of a table on the same sheet.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"
#include "model/features/anchor.h"

namespace quorvane {

struct Slicer {
  std::uint32_t id = 0;
  std::string table;    // table name, compared without regard to ASCII case
  std::string column;   // column name as the table spells it
  std::string caption;  // heading above the buttons
  Anchor anchor;
  std::optional<std::vector<std::string>> selected;  // none: no filter; a list: the chosen texts
  std::uint32_t columns = 1;                         // button columns; commands store 1 to 10

  bool operator==(const Slicer&) const = default;
};

JsonStatus read_json(JsonReader& r, Slicer& out);
void write_json(JsonWriter& w, const Slicer& s);
Json to_json(const Slicer& s);

}  // namespace quorvane
