// The binary record layer of XLSB parts: a byte cursor, strict UTF-16 strings and the record
// stream with its extension blocks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "formats/package/io_error.h"
#include "formats/package/read_budget.h"

namespace quorvane::xlsb {

// Limits of one import; the texts of the too-large errors carry no "XLSB: " lead.
inline constexpr std::uint64_t max_records = 5'000'000;         // per part
inline constexpr std::uint64_t max_cells = 1'000'000;           // per workbook
inline constexpr std::uint64_t max_text_bytes = 67'108'864;     // decoded UTF-8, per workbook
inline constexpr std::size_t max_sheets = 1'024;
inline constexpr std::size_t max_merges = 100'000;              // per sheet
// Cell texts and shared strings are read whole, however long, since their record holds them all:
// the read of the workbook then cuts each to what a cell holds, with a warning, as for every
// other format, rather than refusing the workbook.
inline constexpr std::uint32_t max_read_text = 0xFFFF'FFFEu;    // UTF-16 units
inline constexpr std::size_t max_open_blocks = 64;

// The error of malformed content: "XLSB: " and the message.
IoError invalid(std::string_view message);

// What one read has stored so far, over every part of the package.
struct Budget {
  std::uint64_t cells = 0;
  std::uint64_t text_bytes = 0;

  // Counts one stored cell, or fails once the workbook's cell limit is passed.
  Result<void, IoError> add_cell();
  // Counts decoded text, or fails once the workbook's text limit is passed.
  Result<void, IoError> add_text(std::size_t utf8_bytes);
};

// A cursor over a record payload. Every read fails with "truncated record or string" when too
// few bytes are left.
class Bytes {
 public:
  explicit Bytes(std::string_view data) : data_(data) {}

  std::size_t left() const { return data_.size(); }
  Result<std::string_view, IoError> take(std::size_t n);
  Result<std::uint8_t, IoError> u8();
  Result<std::uint16_t, IoError> u16();
  Result<std::uint32_t, IoError> u32();
  Result<double, IoError> f64();
  // A UTF-16 text of at most `max_units` code units, decoded into `out`. With `nullable`, the
  // count 0xFFFFFFFF gives false (no string) and leaves `out` empty.
  Result<bool, IoError> string(std::uint32_t max_units, bool nullable, std::string& out);
  // The end of a record's fields: any byte left over is a fault.
  Result<void, IoError> finish() const;

 private:
  std::string_view data_;
};

// A rich string (text, optional formatting runs and phonetic text) reduced to its text, of any
// length its record holds. Reads
// to the end of the payload when phonetic text is present, so the caller's finish() holds.
Result<void, IoError> rich_string(Bytes& in, std::string& out);

// Strict UTF-16LE to UTF-8: an unpaired surrogate fails with "invalid UTF-16 string".
Result<void, IoError> utf16_to_utf8_strict(std::string_view bytes, std::string& out);

struct Record {
  std::uint16_t type = 0;
  std::string_view payload;
};

// The records of one part, with extension blocks (future-record and alternate-content) skipped
// whole. The part's bytes are borrowed for the reader's life.
class Records {
 public:
  Records(std::string_view part, ReadReport& report) : cursor_(part), report_(report) {}

  // The next record outside every extension block, or none at the part's end.
  Result<std::optional<Record>, IoError> next();
  // Called at the part's end record with its payload size: a payload or any byte after it fails.
  Result<void, IoError> end(std::size_t payload_size) const;

 private:
  Result<void, IoError> open_block(const Record& r);
  Result<void, IoError> close_block(const Record& r);

  std::vector<std::uint16_t> open_;  // the record type that closes each open block
  std::string_view cursor_;
  std::uint64_t count_ = 0;
  ReadReport& report_;
  ReadBudget budget_;
};

}  // namespace quorvane::xlsb
