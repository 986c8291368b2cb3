// A worksheet part of an XLSB package: rows, cell values (saved results for formulas) and merges.
#include "formats/xlsb/parts.h"

#include <bit>
#include <cmath>

namespace quorvane::xlsb {
namespace {

// Builds one Sheet from the records of a worksheet part. worksheet() checks the begin and end
// records and gives the rest to SheetReader, which keeps the current row, the last column and
// whether the sheet data is open. A row header must precede its cells, and rows and columns must
// strictly rise, so a position can't be filled twice. Formula cells give their saved result while
// their tokens are skipped. Text read from cells and stored cells are charged to the import's
// shared Budget.
enum : std::uint16_t {
  row_header = 0,
  cell_blank = 1,
  cell_rk = 2,
  cell_error = 3,
  cell_bool = 4,
  cell_real = 5,
  cell_text = 6,
  cell_shared = 7,
  formula_text = 8,
  formula_number = 9,
  formula_bool = 10,
  formula_error = 11,
  cell_rich_text = 62,
  begin_sheet = 129,
  end_sheet = 130,
  begin_sheet_data = 145,
  end_sheet_data = 146,
  merge_cell = 176,
};

constexpr std::uint32_t max_row = 1'048'575;
constexpr std::uint32_t max_col = 16'383;
constexpr std::uint32_t max_row_spans = 16;
constexpr std::uint32_t max_formula_tokens = 16'384;

// Relies on the cell types filling 1 to 11 without a gap, with rich text apart at 62; the row
// header, 0, stays outside.
bool is_cell(std::uint16_t type) { return (type >= cell_blank && type <= formula_error) || type == cell_rich_text; }

Result<double, IoError> rk_number(std::uint32_t rk) {
  double x;
  if (rk & 2) {
    // A signed 30-bit integer above two flag bits. 4938 (1234 * 4 + 2) gives 1234, and the signed
    // shift turns 0xFFFFFFFE into -1.
    x = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    // The other form holds the top 30 bits of a double, with the flag bits masked out and the rest
    // zero: 0x3FF00000 gives 1.0.
    x = std::bit_cast<double>(std::uint64_t{rk & 0xFFFFFFFCu} << 32);
  }
  // The lowest bit applies to both forms: 4939 gives 12.34 and 0x3FF00001 gives 0.01.
  if (rk & 1) x /= 100;
  if (!std::isfinite(x)) return Err{invalid("nonfinite RK number")};
  return x;
}

Result<CellError, IoError> error_code(std::uint8_t code) {
  switch (code) {
    case 0x00: return CellError::Null;
    case 0x07: return CellError::Div0;
    case 0x0F: return CellError::Value;
    case 0x17: return CellError::Ref;
    case 0x1D: return CellError::Name;
    case 0x24: return CellError::Num;
    case 0x2A: return CellError::NA;
    case 0x2B: return CellError::GettingData;
    default: return Err{invalid("unknown cell error code")};
  }
}

// The formula that follows a saved result: flags, tokens and extra data, all passed over.
Result<void, IoError> skip_formula(Bytes& in) {
  auto flags = in.u16();
  if (!flags) return Err{flags.error()};
  auto tokens = in.u32();
  if (!tokens) return Err{tokens.error()};
  // At least one token byte is required, whereas the extra data below may be empty and is limited
  // just by what the payload holds.
  if (*tokens < 1 || *tokens > max_formula_tokens) return Err{invalid("invalid formula token length")};
  auto rgce = in.take(*tokens);
  if (!rgce) return Err{rgce.error()};
  auto extra = in.u32();
  if (!extra) return Err{extra.error()};
  auto rgcb = in.take(*extra);
  if (!rgcb) return Err{rgcb.error()};
  return {};
}

// Holds the state of one sheet between records. It borrows the strings, budget and report, which
// must outlive it, and take() moves the sheet out, so it is the last call. An error leaves the
// state part-way, and worksheet() then gives up the reader.
class SheetReader {
 public:
  SheetReader(std::string_view name, const SharedStrings& strings, Budget& budget, ReadReport& report)
      : sheet_(name), strings_(strings), budget_(budget), report_(report) {}

  Result<void, IoError> record(const Record& r);
  bool data_seen() const { return data_seen_; }
  bool data_open() const { return data_open_; }
  Sheet take() { return std::move(sheet_); }

 private:
  Result<void, IoError> row(std::string_view payload);
  Result<void, IoError> cell(const Record& r);
  Result<Value, IoError> value(std::uint16_t type, Bytes& in);
  Result<void, IoError> merge(std::string_view payload);

  Sheet sheet_;
  const SharedStrings& strings_;
  Budget& budget_;
  ReadReport& report_;
  bool data_seen_ = false;
  bool data_open_ = false;
  std::optional<std::uint32_t> row_;
  std::optional<std::uint32_t> last_col_;
  std::string text_;
};

Result<void, IoError> SheetReader::record(const Record& r) {
  if (is_cell(r.type)) return cell(r);
  switch (r.type) {
    case row_header: return row(r.payload);
    case begin_sheet_data:
      if (data_seen_) return Err{invalid("duplicate worksheet data")};
      // data_seen_ outlasts the block and so bars a second one; data_open_ tells rows, cells and
      // merges whether they are in a legal place.
      data_seen_ = data_open_ = true;
      return Bytes(r.payload).finish();
    case end_sheet_data:
      if (!data_open_) return Err{invalid("unexpected worksheet data end")};
      data_open_ = false;
      return Bytes(r.payload).finish();
    case merge_cell: return merge(r.payload);
    default: return {};
  }
}

Result<void, IoError> SheetReader::row(std::string_view payload) {
  if (!data_open_) return Err{invalid("row outside worksheet data")};
  Bytes in(payload);
  auto index = in.u32();
  if (!index) return Err{index.error()};
  // Row indexes count from 0 and must rise, though gaps are fine: 0, 4, 9 passes and 0, 4, 4
  // fails.
  if (*index > max_row || (row_ && *index <= *row_)) return Err{invalid("row is out of bounds or unordered")};
  auto fixed = in.take(9);
  if (!fixed) return Err{fixed.error()};
  auto spans = in.u32();
  if (!spans) return Err{spans.error()};
  if (*spans > max_row_spans) return Err{invalid("too many row spans")};
  // Spans are passed over, 8 bytes each. A row without spans has 4 + 9 + 4 = 17 payload bytes, and
  // one with two spans has 33.
  auto span_bytes = in.take(std::size_t{*spans} * 8);
  if (!span_bytes) return Err{span_bytes.error()};
  auto done = in.finish();
  if (!done) return Err{done.error()};
  row_ = *index;
  // Columns start again in each row; without this, a row beginning left of the previous row's last
  // cell would be refused.
  last_col_.reset();
  return {};
}

Result<Value, IoError> SheetReader::value(std::uint16_t type, Bytes& in) {
  switch (type) {
    case cell_blank: return Value::empty();
    case cell_rk: {
      auto rk = in.u32();
      if (!rk) return Err{rk.error()};
      auto x = rk_number(*rk);
      if (!x) return Err{x.error()};
      return Value::number(*x);
    }
    case cell_real:
    case formula_number: {
      auto x = in.f64();
      if (!x) return Err{x.error()};
      // Infinities and NaN are valid bit patterns of a double, so they have to be refused
      // explicitly.
      if (!std::isfinite(*x)) return Err{invalid("nonfinite numeric value")};
      return Value::number(*x);
    }
    case cell_error:
    case formula_error: {
      auto code = in.u8();
      if (!code) return Err{code.error()};
      auto e = error_code(*code);
      if (!e) return Err{e.error()};
      return Value::error(*e);
    }
    case cell_bool:
    case formula_bool: {
      auto b = in.u8();
      if (!b) return Err{b.error()};
      if (*b > 1) return Err{invalid("invalid boolean value")};
      return Value::boolean(*b == 1);
    }
    case cell_shared: {
      auto index = in.u32();
      if (!index) return Err{index.error()};
      if (*index >= strings_.size()) return Err{invalid("shared-string index is out of bounds")};
      // The text was charged when the table was read, so using it again costs a cell but no text.
      return Value::text(strings_[*index]);
    }
    // cell() runs only for types that pass is_cell(), so what arrives here is plain text, rich
    // text or a formula's text result. A new cell type would land here too unless it gets its own
    // case.
    default: {
      if (type == cell_rich_text) {
        auto read = rich_string(in, text_);
        if (!read) return Err{read.error()};
      } else {
        auto read = in.string(max_read_text, false, text_);
        if (!read) return Err{read.error()};
      }
      auto counted = budget_.add_text(text_.size());
      if (!counted) return Err{counted.error()};
      // Moving out of text_ is fine, since both string readers clear it before they fill it.
      return Value::text(std::move(text_));
    }
  }
}

Result<void, IoError> SheetReader::cell(const Record& r) {
  if (!data_open_) return Err{invalid("cell outside worksheet data")};
  if (!row_) return Err{invalid("cell before row header")};
  Bytes in(r.payload);
  auto col = in.u32();
  if (!col) return Err{col.error()};
  auto style = in.take(4);
  if (!style) return Err{style.error()};
  if (*col > max_col || (last_col_ && *col <= *last_col_)) return Err{invalid("column is out of bounds or unordered")};
  // Set for blank cells as well, so a blank and a value in the same column of a row still fail as
  // unordered.
  last_col_ = *col;
  auto v = value(r.type, in);
  if (!v) return Err{v.error()};
  // The range covers the four formula types, 8 to 11. The formula follows the result, so value()
  // must run first for finish() to hold.
  if (r.type >= formula_text && r.type <= formula_error) {
    auto skipped = skip_formula(in);
    if (!skipped) return Err{skipped.error()};
  }
  auto done = in.finish();
  if (!done) return Err{done.error()};
  // Blank cells are fully checked but not stored, and do not use up the cell limit.
  if (v->is_empty()) return {};
  auto counted = budget_.add_cell();
  if (!counted) return Err{counted.error()};
  sheet_.cells.set(*row_, *col, Cell(std::move(*v)));
  return {};
}

Result<void, IoError> SheetReader::merge(std::string_view payload) {
  // Merges may stand before or after the sheet data, but not within it.
  if (data_open_) return Err{invalid("merge inside worksheet data")};
  Bytes in(payload);
  std::uint32_t v[4];
  for (std::uint32_t& x : v) {
    auto read = in.u32();
    if (!read) return Err{read.error()};
    x = *read;
  }
  auto done = in.finish();
  if (!done) return Err{done.error()};
  // The record gives both rows and then both columns, while RangeRef takes corners: 0, 1, 0, 2
  // becomes RangeRef(0, 0, 1, 2), or A1:C2.
  const auto [first_row, last_row, first_col, last_col] = v;
  // Testing the last row and column against the limits is enough, because the first ones may not
  // exceed them. A bad range costs a warning, but a payload of the wrong size has already failed
  // the import.
  if (last_col > max_col || last_row > max_row || last_row < first_row || last_col < first_col) {
    report_.warn("Invalid XLSB merged ranges were skipped.");
    return {};
  }
  if (sheet_.merges.size() >= max_merges) return Err{IoError::too_large("XLSB exceeds 100000 merges")};
  sheet_.merges.push_back(RangeRef(first_row, first_col, last_row, last_col));
  return {};
}

}  // namespace

Result<Sheet, IoError> worksheet(std::string_view part, std::string_view name, const SharedStrings& strings,
                                 Budget& budget, ReadReport& report) {
  Records records(part, report);
  auto first = records.next();
  if (!first) return Err{first.error()};
  if (!*first || (*first)->type != begin_sheet || !(*first)->payload.empty())
    return Err{invalid("missing part begin record")};
  SheetReader reader(name, strings, budget, report);
  for (;;) {
    auto next = records.next();
    if (!next) return Err{next.error()};
    if (!*next) return Err{invalid("missing worksheet end record")};
    const Record& r = **next;
    // Must be caught before reader.record(), which ignores types it doesn't know and would let the
    // loop run on to the missing-end error.
    if (r.type == end_sheet) {
      if (!reader.data_seen() || reader.data_open()) return Err{invalid("incomplete worksheet data")};
      auto ended = records.end(r.payload.size());
      if (!ended) return Err{ended.error()};
      return reader.take();
    }
    auto ok = reader.record(r);
    if (!ok) return Err{ok.error()};
  }
}

}  // namespace quorvane::xlsb
