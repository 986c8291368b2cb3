// PDF number, string and run-length encodings.
#include "pdf/encode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/num.h"
#include "core/text.h"

namespace quorvane::pdf {
namespace {

constexpr double max_number = 10'000'000.0;

struct AnsiRow {
  char32_t c;
  std::uint8_t byte;
};
// The 0x80 to 0x9F row of WinAnsiEncoding: the characters that do not keep their own code.
constexpr AnsiRow ansi_row[] = {
    {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
    {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
    {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
    {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
    {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F},
};

}  // namespace

std::string n(double value) {
  if (!std::isfinite(value)) return "0";
  // Whole thousandths as an integer, so the text is exact and never shows binary noise.
  const auto k = saturating_cast<long long>(std::round(std::clamp(value, -max_number, max_number) * 1000.0));
  const unsigned long long mag = static_cast<unsigned long long>(k < 0 ? -k : k);
  std::string out = k < 0 ? "-" : "";
  out += std::to_string(mag / 1000);
  unsigned long long frac = mag % 1000;
  if (frac == 0) return k < 0 && mag == 0 ? "0" : out;
  char digits[4] = {static_cast<char>('0' + frac / 100), static_cast<char>('0' + frac / 10 % 10),
                    static_cast<char>('0' + frac % 10), 0};
  std::string_view d(digits, 3);
  while (d.back() == '0') d.remove_suffix(1);
  out += '.';
  out += d;
  return out;
}

std::string rgb_op(render::Rgba color, Paint paint) {
  return n(color.r / 255.0) + " " + n(color.g / 255.0) + " " + n(color.b / 255.0) +
         (paint == Paint::Fill ? " rg" : " RG");
}

std::uint8_t win_ansi(char32_t c) {
  if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) return static_cast<std::uint8_t>(c);
  if (c == '\t') return 0x20;
  for (const AnsiRow& r : ansi_row)
    if (r.c == c) return r.byte;
  return '?';
}

std::string pdf_string(std::string_view utf8) {
  std::string out = "(";
  out.reserve(utf8.size() + 2);
  for (std::size_t i = 0; i < utf8.size();) {
    const auto d = utf8_decode(utf8, i);
    i += d.len;
    const std::uint8_t b = win_ansi(d.cp);
    if (b == '(' || b == ')' || b == '\\') {
      out += '\\';
      out += static_cast<char>(b);
    } else if (b > 126) {
      out += '\\';
      out += static_cast<char>('0' + (b >> 6));
      out += static_cast<char>('0' + ((b >> 3) & 7));
      out += static_cast<char>('0' + (b & 7));
    } else {
      out += static_cast<char>(b);
    }
  }
  out += ')';
  return out;
}

namespace {

// The runs and literals of `bytes` appended to `out`, a container of bytes or of chars.
template <class Out>
void encode_runs(std::span<const std::uint8_t> bytes, Out& out) {
  using Byte = typename Out::value_type;
  out.reserve(bytes.size() + bytes.size() / 128 + 2);
  const std::size_t size = bytes.size();
  const auto triple_at = [&](std::size_t j) {
    return j + 2 < size && bytes[j] == bytes[j + 1] && bytes[j] == bytes[j + 2];
  };
  std::size_t i = 0;
  while (i < size) {
    if (i + 1 < size && bytes[i + 1] == bytes[i]) {
      std::size_t run = 2;
      while (run < 128 && i + run < size && bytes[i + run] == bytes[i]) ++run;
      out.push_back(static_cast<Byte>(257 - run));
      out.push_back(static_cast<Byte>(bytes[i]));
      i += run;
      continue;
    }
    std::size_t end = i + 1;
    while (end < size && end - i < 128 && !triple_at(end)) ++end;
    out.push_back(static_cast<Byte>(end - i - 1));
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.begin() + static_cast<std::ptrdiff_t>(end));
    i = end;
  }
  out.push_back(static_cast<Byte>(128));
}

}  // namespace

std::vector<std::uint8_t> run_length(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> out;
  encode_runs(bytes, out);
  return out;
}

std::string run_length_text(std::span<const std::uint8_t> bytes) {
  std::string out;
  encode_runs(bytes, out);
  // Kept as long as the document lives: without the room reserved for bytes that do not repeat.
  out.shrink_to_fit();
  return out;
}

}  // namespace quorvane::pdf
