// Font family choice, character folding and text widths over the standard faces.
#include "pdf/fonts.h"

#include <string>

#include "core/text.h"

namespace quorvane::pdf {
namespace {

constexpr std::string_view mono_words[] = {"courier", "consolas", "mono", "menlo", "lucida console",
                                           "cousine", "code", "typewriter"};
constexpr std::string_view serif_words[] = {"times", "cambria", "georgia", "garamond", "serif",
                                            "book", "palatino", "baskerville", "tinos", "caladea"};

bool contains_any(std::string_view text, std::span<const std::string_view> words) {
  for (std::string_view w : words)
    if (text.find(w) != std::string_view::npos) return true;
  return false;
}

struct FoldRow {
  char32_t c;
  char to;
};
// Characters outside ASCII measured as a look-alike.
constexpr FoldRow fold_rows[] = {
    {0x00A0, ' '}, {0x00A1, '!'}, {0x00A2, '0'}, {0x00A3, '0'}, {0x00A4, '0'}, {0x00A5, '0'}, {0x2013, '0'},
    {0x20AC, '0'}, {0x00A6, '|'}, {0x00AA, '*'}, {0x00B0, '*'}, {0x00B2, '*'}, {0x00B3, '*'}, {0x00B9, '*'},
    {0x00BA, '*'}, {0x00AB, '<'}, {0x00BB, '<'}, {0x2039, '<'}, {0x203A, '<'}, {0x00B7, '.'}, {0x2022, '.'},
    {0x00BF, '?'}, {0x00C6, 'W'}, {0x0152, 'W'}, {0x00C7, 'C'}, {0x00D0, 'D'}, {0x00D1, 'N'}, {0x00D7, '+'},
    {0x00F7, '+'}, {0x00DD, 'Y'}, {0x0178, 'Y'}, {0x00DE, 'P'}, {0x00DF, 'b'}, {0x00E6, 'm'}, {0x0153, 'm'},
    {0x00E7, 'c'}, {0x00F0, 'o'}, {0x00F1, 'n'}, {0x00FD, 'y'}, {0x00FF, 'y'}, {0x00FE, 'p'}, {0x0160, 'S'},
    {0x0161, 's'}, {0x017D, 'Z'}, {0x017E, 'z'}, {0x2018, '\''}, {0x2019, '\''}, {0x201A, '\''}, {0x201C, '"'},
    {0x201D, '"'}, {0x201E, '"'},
};

struct FoldSpan {
  char32_t first, last;
  char to;
};
// Runs of accented letters that share their base letter.
constexpr FoldSpan fold_spans[] = {
    {0x00C0, 0x00C5, 'A'}, {0x00C8, 0x00CB, 'E'}, {0x00CC, 0x00CF, 'I'}, {0x00D2, 0x00D6, 'O'},
    {0x00D8, 0x00D8, 'O'}, {0x00D9, 0x00DC, 'U'}, {0x00E0, 0x00E5, 'a'}, {0x00E8, 0x00EB, 'e'},
    {0x00EC, 0x00EF, 'i'}, {0x00F2, 0x00F6, 'o'}, {0x00F8, 0x00F8, 'o'}, {0x00F9, 0x00FC, 'u'},
};

bool is_times(Font face) { return face >= Font::TimesRoman && face <= Font::TimesBoldItalic; }

}  // namespace

const std::array<std::uint16_t, 95>* ascii_widths(Font face) {
  switch (face) {
    case Font::Helvetica:
    case Font::HelveticaOblique:
      return &metrics::helvetica_widths;
    case Font::HelveticaBold:
    case Font::HelveticaBoldOblique:
      return &metrics::helvetica_bold_widths;
    case Font::TimesRoman:
    case Font::TimesItalic:
      return &metrics::times_roman_widths;
    case Font::TimesBold:
    case Font::TimesBoldItalic:
      return &metrics::times_bold_widths;
    default:
      return nullptr;  // Courier
  }
}

Family family_for(std::string_view font_name) {
  const std::string name = ascii_lower(font_name);
  if (contains_any(name, mono_words)) return Family::Courier;
  if (contains_any(name, serif_words)) return name.find("sans") != std::string::npos ? Family::Helvetica : Family::Times;
  return Family::Helvetica;
}

Font face_of(Family family, bool bold, bool italic) {
  return static_cast<Font>(static_cast<int>(family) * 4 + (bold ? 1 : 0) + (italic ? 2 : 0));
}

namespace metrics {

std::optional<char> fold(char32_t c) {
  for (const FoldRow& r : fold_rows)
    if (r.c == c) return r.to;
  for (const FoldSpan& s : fold_spans)
    if (c >= s.first && c <= s.last) return s.to;
  return std::nullopt;
}

}  // namespace metrics

std::uint32_t char_units(Font face, char32_t c) {
  const auto* table = ascii_widths(face);
  if (!table) return 600;
  if (c >= 0x20 && c <= 0x7E) return (*table)[c - 0x20];
  if (c == 0x2014 || c == 0x2026 || c == 0x2030 || c == 0x2122) return 1000;
  if (auto f = metrics::fold(c); f && *f >= 0x20 && *f <= 0x7E) return (*table)[static_cast<std::size_t>(*f - 0x20)];
  return is_times(face) ? 500 : 556;
}

std::uint64_t text_units(Font face, std::string_view text) {
  const auto* table = ascii_widths(face);
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    // Plain ASCII, the common case, without decoding.
    if (b >= 0x20 && b <= 0x7E && table) {
      sum += (*table)[b - 0x20];
      ++i;
      continue;
    }
    const auto d = utf8_decode(text, i);
    i += d.len;
    sum += char_units(face, d.cp);
  }
  return sum;
}

float text_width(Font face, float size, std::string_view text) {
  return size * static_cast<float>(text_units(face, text)) / 1000.0f;
}

float PdfMeasure::text_width(std::string_view text, float size, Font face) const {
  return pdf::text_width(face, size, text);
}

}  // namespace quorvane::pdf
