// Splitting, joining and field-name conversion of header and footer texts.
#include "engine/print/header_footer.h"

#include "core/text.h"

namespace quorvane::print {
namespace {

struct Field {
  std::string_view name;
  char code;
};
constexpr Field fields[] = {
    {"&[Page]", 'P'}, {"&[Pages]", 'N'}, {"&[Date]", 'D'}, {"&[Time]", 'T'},
    {"&[Path]", 'Z'}, {"&[File]", 'F'},  {"&[Tab]", 'A'},  {"&[Picture]", 'G'},
};

}  // namespace

std::array<std::string, 3> split_header_footer(std::string_view text) {
  text = first_chars(text, max_header_footer_read);
  std::array<std::string, 3> out;
  std::size_t current = 1;
  // "&" and the characters that decide what it means are ASCII, so a byte walk keeps every
  // multi-byte character whole in the section it belongs to.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '&') {
      out[current] += c;
      continue;
    }
    if (i + 1 == text.size()) break;
    const char next = text[i + 1];
    if (next == '"') {
      const std::size_t close = text.find('"', i + 2);
      const std::size_t end = close == std::string_view::npos ? text.size() : close + 1;
      out[current].append(text.substr(i, end - i));
      i = end - 1;
      continue;
    }
    switch (ascii_upper(next)) {
      case 'L': current = 0; break;
      case 'C': current = 1; break;
      case 'R': current = 2; break;
      default: out[current].append(text.substr(i, 2)); break;
    }
    ++i;
  }
  return out;
}

std::string join_header_footer(const std::array<std::string, 3>& sections) {
  static constexpr std::string_view markers[] = {"&L", "&C", "&R"};
  std::string out;
  for (std::size_t i = 0; i < 3; ++i) {
    if (sections[i].empty()) continue;
    out += markers[i];
    out += sections[i];
  }
  return out;
}

std::string fields_to_codes(std::string_view text) {
  text = first_chars(text, max_header_footer_read);
  std::string out;
  out.reserve(text.size() + 1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '&') {
      out += c;
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '&') {
      out += "&&";
      ++i;
      continue;
    }
    const std::string_view rest = text.substr(i);
    const Field* hit = nullptr;
    for (const Field& f : fields)
      // "&[Page]" is not a prefix of "&[Pages]", so the first match is the only one.
      if (rest.starts_with(f.name)) hit = &f;
    if (hit) {
      out += '&';
      out += hit->code;
      i += hit->name.size() - 1;
    } else if (i + 1 == text.size()) {
      out += "&&";
    } else {
      out += '&';
    }
  }
  return out;
}

}  // namespace quorvane::print
