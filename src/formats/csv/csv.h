// Delimited text (comma- or tab-separated): decoding, reading into a one-sheet workbook, writing one sheet.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "core/date.h"
#include "core/result.h"
#include "formats/package/io_error.h"
#include "model/sheet.h"
#include "model/workbook.h"

namespace quorvane {

// How read_csv reads. Four one-byte fields, in this order.
struct CsvOptions {
  DateSystem date_system = DateSystem::D1900;
  bool typed = true;            // every field through typed input; clear: every field is text
  std::uint8_t delimiter = 0;   // 0: detect among comma, semicolon and TAB
  std::uint8_t quote = 0;       // 0: the double quote
};

// Reading limits. The whole file is decoded in memory, so its size is capped; the cell count
// is capped too, since a file of one-character fields would otherwise cost far more memory
// than its bytes.
inline constexpr std::uint64_t csv_max_bytes = 268'435'456;  // 256 MiB
inline constexpr std::uint64_t csv_max_cells = 16'000'000;
// The writer's output cap: a sheet whose used range spans the whole grid would otherwise give
// gigabytes of delimiters.
inline constexpr std::uint64_t csv_max_output = 1'073'741'824;  // 1 GiB

// The bytes as UTF-8 text: a UTF-8 or UTF-16 byte-order mark decides, else valid UTF-8 is
// taken as it is, else every byte is a Windows-1252 character.
std::string decode_text(std::string_view bytes);
// The same without copying text that needs no decoding: the result views `bytes` itself when
// they are UTF-8 already (after any byte-order mark), else `storage`, which then holds the text.
std::string_view decode_text(std::string_view bytes, std::string& storage);

// The delimiter detection gives for decoded text when the caller names none (0x2C, 0x3B or 0x09).
std::uint8_t detect_delimiter(std::string_view text, std::uint8_t quote);

// A workbook of one sheet, "Sheet1", whose csv_delimiter is the delimiter used. Records and
// fields the grid cannot hold are dropped and counted in the report's warnings.
Result<std::pair<Workbook, ReadReport>, IoError> read_csv(std::string_view bytes, const CsvOptions& options);

// The text to write for the cell at (row, column).
using CsvTextFn = std::function<std::string(std::uint32_t row, std::uint32_t col)>;
// The same text appended to `field`, which comes empty; its room is kept from cell to cell, so
// that writing a sheet allocates nothing per cell.
using CsvFieldFn = std::function<void(std::string& field, std::uint32_t row, std::uint32_t col)>;

// The sheet's used range as delimited text: UTF-8 without a byte-order mark, CR LF after every
// row, a field quoted when it holds the delimiter, a double quote, CR or LF. A delimiter of 0
// is the comma. A sheet with no used range gives no bytes. Fails only when the output would
// pass csv_max_output.
Result<std::string, IoError> write_csv(const Sheet& sheet, std::uint8_t delimiter, const CsvTextFn& text);
Result<std::string, IoError> write_csv(const Sheet& sheet, std::uint8_t delimiter, const CsvFieldFn& text);
// Where the text goes a piece at a time.
using CsvSinkFn = std::function<Result<void, IoError>(std::string_view piece)>;
// The same text handed to `sink` in pieces of about a mebibyte, so that it is never whole in
// memory; gives its size. A failure of the sink ends the writing with its error.
Result<std::uint64_t, IoError> write_csv(const Sheet& sheet, std::uint8_t delimiter, const CsvFieldFn& text,
                                         const CsvSinkFn& sink);

// The text a cell shows under its style's number format (a spilled value where the cell holds
// nothing of its own); empty for an empty cell. The fallback for callers that have no display
// text of their own.
std::string csv_cell_text(const Workbook& book, const Sheet& sheet, std::uint32_t row, std::uint32_t col);

// write_csv with csv_cell_text as the text function.
Result<std::string, IoError> write_csv(const Workbook& book, const Sheet& sheet, std::uint8_t delimiter);

}  // namespace quorvane
