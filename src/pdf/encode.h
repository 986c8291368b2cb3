// The text and byte encodings of PDF files: content-stream numbers, colour operators, literal
// strings in WinAnsiEncoding, and run-length-encoded image data.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chart/prim.h"

namespace quorvane::pdf {

// A number for content streams: clamped to ±10,000,000, rounded to thousandths (halves away from
// zero), without trailing zeros or point; "0" for infinities and NaN (2.0625 gives "2.063").
std::string n(double value);

// "{r} {g} {b} rg" (fill) or "... RG" (stroke), each component over 255; alpha is not used.
enum class Paint : std::uint8_t { Fill, Stroke };
std::string rgb_op(render::Rgba color, Paint paint);

// The WinAnsiEncoding byte of a character; "?" for one the encoding lacks (TAB prints as space).
std::uint8_t win_ansi(char32_t c);

// A literal string "(...)": each character through win_ansi, "(", ")" and "\" escaped, bytes
// above 126 as three octal digits.
std::string pdf_string(std::string_view utf8);

// Bytes for the RunLengthDecode filter, ending with the end-of-data byte 128.
std::vector<std::uint8_t> run_length(std::span<const std::uint8_t> bytes);
// The same bytes as text, ready to be a piece of the file.
std::string run_length_text(std::span<const std::uint8_t> bytes);

}  // namespace quorvane::pdf
