// The worksheet row scanner: the common forms of a "row" element read straight from the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "formats/package/xml_node.h"

namespace quorvane::read {

// What reading a cell needs of its element: the first attribute of each name, the text of its first
// "v", and its inline string. Filled from nodes or by the scanner; views valid while the row is read.
struct CellIn {
  std::optional<std::string_view> r, s, t, vm;
  bool cm = false;
  std::optional<std::string_view> v;
  bool is = false;
  std::string_view is_raw;  // scanned: the inline string's text before _xHHHH_ decoding
  xml::Node is_node;        // from nodes
  // The first "f" child: its character data (references resolved) and the attributes read of it.
  struct Fn {
    bool present = false;
    // The text is a view of `f_text` below: it must follow the cell when the cell moves.
    bool owned = false;
    std::string_view text;
    std::optional<std::string_view> t, ref, si, aca, ca;
    explicit operator bool() const { return present; }
  } f;
  // Scanned formula texts that hold references are resolved here; kept from row to row.
  std::string f_text;
};

// The same parts of a cell built as nodes.
CellIn cell_in(const xml::Node& c);

// Reads a row element whose every part is in the forms files mostly hold: unprefixed "row", "c",
// "v", "f", "is" and "t" elements in that nesting, attributes whose values need no normalising,
// texts without CDATA or carriage returns and without references (but for the five named ones in
// a formula), white space between elements. Anything else (rich text, a comment, a prefixed
// element, odd markup) is declined and left to the node path, which reads it exactly as it reads
// every row, errors and tolerance included.
class RowScan {
 public:
  enum class Outcome { Row, Declined, Short };

  // `text` starts at the row's "<". Short when the text ends before the row does.
  Outcome scan(std::string_view text);
  // Bytes the row took, after Row.
  std::size_t used() const { return used_; }

  std::optional<std::string_view> attr(std::string_view name) const;
  std::span<const CellIn> cells() const { return {cells_.data(), used_cells_}; }

  // A row longer than this is left to the node path, which holds no more than a token at a time.
  static constexpr std::size_t max_row_bytes = 1 << 20;

 private:
  // The parts of the next cell, empty.
  CellIn& next_cell();

  struct Attr {
    std::string_view name, value;
  };
  std::vector<Attr> attrs_;
  // Kept from row to row: a cell's parts are reset one by one rather than made anew.
  std::vector<CellIn> cells_;
  std::size_t used_cells_ = 0;
  std::size_t used_ = 0;
};

}  // namespace quorvane::read
