// formula::Links: the tables through which legacy formulas reach sheets, names and other
// workbooks, filled by the globals reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvane::xls::formula {

struct SupBook {
  std::vector<std::string> names;  // from the EXTERNNAME records that follow it
  bool is_self = false;
  bool is_addin = false;
};

struct Xti {
  std::uint16_t supbook = 0;
  std::uint16_t first_sheet = 0;
  std::uint16_t last_sheet = 0;
};

struct Links {
  std::vector<std::string> sheet_names;  // every sheet-list entry, skipped sheets included
  std::vector<std::string> name_texts;   // every defined-name record, in file order
  std::vector<SupBook> supbooks;
  std::vector<Xti> xti;
};

}  // namespace quorvane::xls::formula
