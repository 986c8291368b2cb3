// Builds small BIFF8 workbook streams for the legacy reader's tests: records, the globals with
// their sheet list, the worksheet substreams, and the compound file around them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cfb_fixture.h"

namespace quorvane::test::biff {

inline std::string u16(std::uint32_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
inline std::string u32(std::uint32_t v) { return u16(v & 0xFFFF) + u16(v >> 16); }
inline std::string f64(double x) {
  std::string s(8, '\0');
  std::memcpy(s.data(), &x, 8);
  return s;
}
inline std::string u8(std::uint32_t v) { return std::string(1, static_cast<char>(v & 0xFF)); }

inline std::string rec(std::uint16_t type, const std::string& body) {
  return u16(type) + u16(static_cast<std::uint32_t>(body.size())) + body;
}
inline std::string bof(std::uint16_t type, std::uint16_t version = 0x0600) {
  return rec(0x0809, u16(version) + u16(type) + std::string(12, '\0'));
}
inline std::string eof() { return rec(0x000A, ""); }

// A 16-bit-count string with one-byte characters.
inline std::string str16(const std::string& s) { return u16(static_cast<std::uint32_t>(s.size())) + u8(0) + s; }

inline std::string number(std::uint16_t row, std::uint16_t col, std::uint16_t xf, double x) {
  return rec(0x0203, u16(row) + u16(col) + u16(xf) + f64(x));
}
inline std::string rk(std::uint16_t row, std::uint16_t col, std::uint16_t xf, std::uint32_t word) {
  return rec(0x027E, u16(row) + u16(col) + u16(xf) + u32(word));
}
inline std::string label(std::uint16_t row, std::uint16_t col, const std::string& text, std::uint16_t xf = 15) {
  return rec(0x0204, u16(row) + u16(col) + u16(xf) + str16(text));
}
inline std::string label_sst(std::uint16_t row, std::uint16_t col, std::uint32_t index, std::uint16_t xf = 15) {
  return rec(0x00FD, u16(row) + u16(col) + u16(xf) + u32(index));
}
inline std::string blank(std::uint16_t row, std::uint16_t col, std::uint16_t xf) {
  return rec(0x0201, u16(row) + u16(col) + u16(xf));
}
inline std::string sst(const std::vector<std::string>& strings, std::uint32_t declared) {
  std::string body = u32(declared) + u32(declared);
  for (const std::string& s : strings) body += str16(s);
  return rec(0x00FC, body);
}
inline std::string format(std::uint16_t index, const std::string& code) { return rec(0x041E, u16(index) + str16(code)); }
inline std::string xf(std::uint16_t fmt) { return rec(0x00E0, u16(0) + u16(fmt) + std::string(16, '\0')); }
// The 16 XF records that make XF 15 the ordinary cell format (number format 0).
inline std::string default_xfs() {
  std::string out;
  for (int i = 0; i < 16; ++i) out += xf(0);
  return out;
}

struct SheetSpec {
  std::string name;
  std::string body;  // the records between the worksheet BOF and EOF
  std::uint8_t kind = 0;
  std::uint8_t state = 0;
  std::uint16_t bof_type = 0x0010;
};

// The globals (BOF, `globals`, the sheet list, EOF) followed by each sheet's substream.
inline std::string stream(const std::string& globals, const std::vector<SheetSpec>& sheets) {
  auto boundsheet = [](std::uint32_t pos, const SheetSpec& s) {
    return rec(0x0085, u32(pos) + u8(s.state) + u8(s.kind) + u8(static_cast<std::uint32_t>(s.name.size())) + u8(0) + s.name);
  };
  std::size_t globals_size = bof(5).size() + globals.size() + eof().size();
  for (const SheetSpec& s : sheets) globals_size += boundsheet(0, s).size();
  std::string head = bof(5) + globals;
  std::string tail;
  std::uint32_t pos = static_cast<std::uint32_t>(globals_size);
  for (const SheetSpec& s : sheets) {
    head += boundsheet(pos, s);
    const std::string sub = bof(s.bof_type) + s.body + eof();
    tail += sub;
    pos += static_cast<std::uint32_t>(sub.size());
  }
  return head + eof() + tail;
}

// Large streams need 4096-byte sectors (version 4): the builder writes no DIFAT sectors.
inline std::string file(const std::string& workbook_stream, const char* name = "Workbook", std::uint16_t major = 3) {
  return build_cfb({{name, workbook_stream}}, {.major = major}).bytes;
}

// A file with one sheet "Sheet1" holding the records, after the default cell formats.
inline std::string one_sheet(const std::string& body, const std::string& globals = default_xfs()) {
  return file(stream(globals, {{"Sheet1", body}}));
}

}  // namespace quorvane::test::biff

namespace quorvane::test::biff {

// A FORMULA record with a number as its saved result.
inline std::string formula(std::uint16_t row, std::uint16_t col, const std::string& rgce, double cached = 0,
                           const std::string& extra = "") {
  return rec(0x0006, u16(row) + u16(col) + u16(15) + f64(cached) + u16(0) + u32(0) +
                         u16(static_cast<std::uint32_t>(rgce.size())) + rgce + extra);
}
// A FORMULA record whose saved result is a text that follows in a STRING record.
inline std::string text_formula(std::uint16_t row, std::uint16_t col, const std::string& rgce) {
  return rec(0x0006, u16(row) + u16(col) + u16(15) + std::string("\0\0\0\0\0\0\xFF\xFF", 8) + u16(0) + u32(0) +
                         u16(static_cast<std::uint32_t>(rgce.size())) + rgce);
}
// The token that points a cell at the shared or array formula anchored at (row, col).
inline std::string exp_token(std::uint16_t row, std::uint16_t col) { return u8(1) + u16(row) + u16(col); }
inline std::string shrfmla(std::uint16_t r1, std::uint16_t r2, std::uint8_t c1, std::uint8_t c2, const std::string& rgce) {
  return rec(0x04BC, u16(r1) + u16(r2) + u8(c1) + u8(c2) + u8(0) + u8(10) + u16(static_cast<std::uint32_t>(rgce.size())) +
                         rgce);
}
inline std::string array_rec(std::uint16_t r1, std::uint16_t r2, std::uint8_t c1, std::uint8_t c2, const std::string& rgce) {
  return rec(0x0221, u16(r1) + u16(r2) + u8(c1) + u8(c2) + std::string(6, '\0') +
                         u16(static_cast<std::uint32_t>(rgce.size())) + rgce);
}
// A NAME record: options, name, scope (0: workbook) and formula tokens.
inline std::string name_rec(std::uint16_t options, const std::string& name, std::uint16_t scope, const std::string& rgce) {
  return rec(0x0018, u16(options) + u8(0) + u8(static_cast<std::uint32_t>(name.size())) +
                         u16(static_cast<std::uint32_t>(rgce.size())) + u16(0) + u16(scope) + u32(0) + u8(0) + name + rgce);
}
// B1:B10 holding one shared formula that adds 1 to the cell on their left.
inline std::string shared_b1_b10() {
  const std::string refn_left = u8(0x2C) + u16(0) + u16(0xC000 | 0xFF);  // one column left
  const std::string plus_one = refn_left + u8(0x1E) + u16(1) + u8(0x03);
  std::string body;
  for (std::uint16_t r = 0; r < 10; ++r) body += number(r, 0, 15, r + 1);
  body += formula(0, 1, exp_token(0, 1), 2) + shrfmla(0, 9, 1, 1, plus_one);
  for (std::uint16_t r = 1; r < 10; ++r) body += formula(r, 1, exp_token(0, 1), r + 2);
  return body;
}

}  // namespace quorvane::test::biff
