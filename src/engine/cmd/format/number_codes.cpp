// Menu names of number formats, and the positional decimal rewrite of a code.
#include "engine/cmd/format/number_codes.h"

#include <cstddef>

namespace quorvane::cmd::format {
namespace {

struct MenuFormat {
  std::string_view name;
  std::string_view code;
};

constexpr MenuFormat menu_formats[] = {
    {"General", "General"},
    {"Number", "0.00"},
    {"Currency", R"("$"#,##0.00)"},
    {"Accounting", accounting_code},
    {"Comma", comma_code},
    {"Short Date", "m/d/yyyy"},
    {"Long Date", "[$-F800]dddd, mmmm dd, yyyy"},
    {"Time", "[$-F400]h:mm:ss AM/PM"},
    {"Percentage", "0.00%"},
    {"Fraction", "# ?/?"},
    {"Scientific", "0.00E+00"},
    {"Text", "@"},
};

constexpr std::size_t none = std::string_view::npos;

bool is_placeholder(char c) { return c == '#' || c == '0' || c == '?'; }

// One section between ";": the digit placeholders outside quotes and brackets decide where a
// decimal goes; everything around them is kept as it is. All the characters looked at are ASCII,
// so byte positions are character boundaries.
void adjust_section(std::string& out, std::string_view section, int step) {
  bool quoted = false, bracketed = false;
  std::size_t last = none, point = none;
  for (std::size_t i = 0; i < section.size(); ++i) {
    const char c = section[i];
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (!quoted && c == '[') bracketed = true;
    if (!quoted && c == ']') bracketed = false;
    if (quoted || bracketed || c == ']') continue;
    if (is_placeholder(c)) {
      last = i;
    } else if (c == '.' && point == none) {
      point = i;
    } else if (c == 'E' || c == 'e') {
      break;  // exponent digits never carry decimals
    }
  }
  if (last == none) {
    out += section;
    return;
  }
  if (step > 0) {
    out += section.substr(0, last + 1);
    out += point != none ? "0" : ".0";
    out += section.substr(last + 1);
    return;
  }
  if (point == none || last < point) {
    out += section;
    return;
  }
  const std::size_t cut = last == point + 1 ? point : last;
  out += section.substr(0, cut);
  out += section.substr(last + 1);
}

}  // namespace

std::string format_code_for(std::string_view name) {
  for (const MenuFormat& m : menu_formats)
    if (m.name == name) return std::string(m.code);
  return std::string(name);
}

std::string adjust_decimals(std::string_view code, const Value& value, int step) {
  if (code == "General") {
    std::size_t shown = 0;
    if (value.is_number()) {
      const std::string text = number_to_text(value.as_number());
      if (const auto dot = text.find('.'); dot != std::string::npos) shown = text.size() - dot - 1;
    }
    const long long digits = static_cast<long long>(shown) + step;
    if (digits <= 0) return "0";
    return "0." + std::string(static_cast<std::size_t>(digits), '0');
  }
  std::string out;
  out.reserve(code.size() + 8);
  std::size_t start = 0;
  for (;;) {
    const std::size_t semi = code.find(';', start);
    adjust_section(out, code.substr(start, semi == none ? none : semi - start), step);
    if (semi == none) break;
    out += ';';
    start = semi + 1;
  }
  return out;
}

}  // namespace quorvane::cmd::format
