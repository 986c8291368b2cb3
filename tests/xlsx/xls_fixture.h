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
