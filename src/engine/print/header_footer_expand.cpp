// Expanding header and footer codes for one printed page, and the print date and time.
#include <algorithm>
#include <cmath>

#include "core/clock.h"
#include "core/value.h"
#include "engine/display/display.h"
#include "engine/print/header_footer.h"
#include "model/workbook.h"
#include "numfmt/format.h"

namespace quorvane::print {
namespace {

constexpr double unix_epoch_serial = 25'569.0;  // 1 January 1970 in the 1900 date system
constexpr double before_1970_serial = 46'302.5;
// Serial day numbers of the same date differ by this between the 1900 and 1904 systems.
constexpr double serial_1904_shift = 1'462.0;
constexpr std::size_t max_page_offset_digits = 6;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The ASCII lower-case text of a font description contains `word`.
bool says(std::string_view spec, std::string_view word) { return spec.find(word) != std::string_view::npos; }

}  // namespace

std::array<HfSection, 3> expand_header_footer(std::string_view text, const HfContext& ctx) {
  text = first_chars(text, max_header_footer_read);
  std::array<HfSection, 3> out;
  std::size_t cur = 1;
  // Codes are ASCII, so a byte walk keeps every other character whole.
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c != '&') {
      out[cur].text += c;
      ++i;
      continue;
    }
    if (i + 1 == text.size()) break;
    const char code = text[i + 1];
    i += 2;
    HfSection& sec = out[cur];
    switch (ascii_lower(code)) {
      case 'l': cur = 0; continue;
      case 'c': cur = 1; continue;
      case 'r': cur = 2; continue;
      case 'a': sec.text += ctx.sheet_name; continue;
      case 'd': sec.text += ctx.date_text; continue;
      case 'f': sec.text += ctx.file_name; continue;
      case 't': sec.text += ctx.time_text; continue;
      case 'z': sec.text += ctx.path_text; continue;
      case 'n': sec.text += std::to_string(ctx.page_count); continue;
      case 'b': sec.bold = !sec.bold; continue;
      case 'i': sec.italic = !sec.italic; continue;
      case 'k': i = std::min(i + 6, text.size()); continue;
      case 'p': {
        std::int64_t value = ctx.page_number;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
          std::size_t j = i + 1;
          std::int64_t offset = 0;
          while (j < text.size() && j - (i + 1) < max_page_offset_digits && is_digit(text[j])) {
            offset = offset * 10 + (text[j] - '0');
            ++j;
          }
          if (j > i + 1) {
            value = text[i] == '+' ? value + offset : value - offset;
            i = j;
          }
        }
        sec.text += std::to_string(value);
        continue;
      }
      default:
        break;
    }
    if (code == '&') {
      sec.text += '&';
    } else if (code == '"') {
      const std::size_t close = text.find('"', i);
      const std::string spec = ascii_lower(text.substr(i, close == std::string_view::npos ? std::string_view::npos : close - i));
      if (says(spec, "bold")) sec.bold = true;
      if (says(spec, "italic") || says(spec, "oblique")) sec.italic = true;
      i = close == std::string_view::npos ? text.size() : close + 1;
    } else if (is_digit(code)) {
      int size = code - '0';
      for (int more = 0; more < 2 && i < text.size() && is_digit(text[i]); ++more, ++i) size = size * 10 + (text[i] - '0');
      sec.size = static_cast<float>(std::clamp(size, 1, 409));
    }
    // Any other code (&G, &S, &U, &E, &X, &Y, &O, &H, ...) is dropped with its letter.
  }
  return out;
}

std::pair<std::string, std::string> hf_date_time(const Workbook& wb) {
  const auto ms = unix_now_ms();
  double serial = ms ? *ms / 86'400'000.0 + unix_epoch_serial : before_1970_serial;
  // The clock gives a 1900-system serial; a 1904 workbook counts the same day 1,462 lower, so
  // both systems print the same date.
  if (wb.date_system == DateSystem::D1904) serial -= serial_1904_shift;
  std::string date = format_value(Value::number(std::floor(serial)), display::parsed("m/d/yyyy"), wb.date_system).text;
  std::string time = format_value(Value::number(serial), display::parsed("h:mm AM/PM"), wb.date_system).text;
  return {std::move(date), std::move(time)};
}

}  // namespace quorvane::print
