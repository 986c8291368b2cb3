// UTF-8 checking, lossy repair and UTF-16 conversion used by the XML layer and the ZIP reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::xlsx_detail {

// Length of the well-formed UTF-8 sequence at s[i], or 0 when it is ill-formed; `prefix` then
// receives the length of its maximal well-formed prefix (at least 1), the unit that one U+FFFD
// replaces, and `incomplete` whether the input simply ended inside the sequence.
std::size_t utf8_seq(std::string_view s, std::size_t i, std::size_t* prefix = nullptr,
                     bool* incomplete = nullptr);

struct Utf8Fault {
  std::size_t index = 0;  // byte where the fault starts
  std::size_t len = 0;    // bytes of the bad sequence; 0 when the input ended inside it
};

// The first fault of the text, or none when all of it is well-formed.
std::optional<Utf8Fault> utf8_first_fault(std::string_view s);
// "invalid utf-8 sequence of 1 bytes from index 3" / "incomplete utf-8 byte sequence from index 3".
std::string utf8_fault_text(const Utf8Fault& f);

void append_cp(std::string& out, char32_t cp);
// Appends s with every ill-formed sequence replaced by U+FFFD.
void append_lossy(std::string& out, std::string_view s);
std::string lossy(std::string_view s);

// UTF-16 to UTF-8; an odd last byte is ignored and unpaired surrogates become U+FFFD.
std::string utf16_to_utf8(std::string_view bytes, bool big_endian);

// Decodes the code point at s[i] (s well-formed there); advances i.
char32_t next_cp(std::string_view s, std::size_t& i);

}  // namespace quorvane::xlsx_detail
