// What the globals reader hands the worksheet reader: the sheet list, shared strings, styles
// by XF number and the formula links; and the worksheet reader itself.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/package/io_error.h"
#include "formats/xls/links.h"
#include "formats/xls/records.h"
#include "model/font.h"
#include "model/sheet.h"
#include "model/style_table.h"

namespace quorvane::xls {

struct BoundSheet {
  std::string name;
  std::uint32_t position = 0;
  Visibility visibility = Visibility::Visible;
  std::uint8_t kind = 0;  // 0 worksheet, 1 macro sheet, 2 chart, 6 VBA module
};

// One defined-name record.
struct Lbl {
  std::string name;
  std::string rgce;
  std::string extra;
  bool builtin = false;
  std::uint8_t builtin_code = 0;
  std::uint16_t sheet_index = 0;  // 0: workbook scope; n: the n-th sheet-list entry
  bool hidden = false;
  bool is_macro = false;
};

struct Globals {
  std::vector<BoundSheet> sheets;
  std::vector<std::uint16_t> xf_formats;
  std::vector<std::shared_ptr<const std::string>> sst;
  std::map<std::string, std::string, std::less<>> readings;  // phonetic readings, by text
  formula::Links links;
  std::vector<Lbl> labels;
  std::map<std::uint16_t, std::string> formats;
  bool damaged_formats = false;  // a FORMAT record's text ran past its end
  std::optional<Font> default_font;  // the first FONT record's, which unstyled cells show
  bool date1904 = false;
};

// A stored number as a cell value: infinities and NaNs become #NUM!, negative zero becomes 0.
Value number(double x);
// An RK number (a compressed number of cell and filter records) as a cell value.
Value rk_value(std::uint32_t rk);

// One worksheet substream into a sheet; none when the substream is no worksheet.
IoResult<std::optional<Sheet>> worksheet(std::string_view stream, const BoundSheet& entry, Budget& budget,
                                         const Globals& globals, const std::vector<StyleId>& xf_styles,
                                         ReadReport& report);

// The shared-string table of one SST record.
// Readings stored with the strings go to `readings` (the first reading of a text stays).
IoResult<std::vector<std::shared_ptr<const std::string>>> shared_strings(
    Cursor& c, Budget& budget, std::map<std::string, std::string, std::less<>>& readings);
// One NAME record.
IoResult<Lbl> label(Cursor& c);

}  // namespace quorvane::xls
