// The codec between kept markup as written and plain slot values.
#include "model/kept/codec.h"

#include <cstdint>

namespace quorvane::codec {
namespace {

// Turns escaped XML text into plain text and back, one string at a time and with no shared state.
// On the way in, plain scans for references and resolve decodes each one, passing numeric ones to
// append_utf8. On the way out, written escapes for the place that the caller names, and quote_at
// can work that place out from the markup around a value. Bad input raises no error: a reference
// that resolve refuses stays in the text as it was.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The text an entity or character reference `name` (between "&" and ";") stands for, appended;
// false for a name that is neither, or a code point XML cannot hold.
bool resolve(std::string_view name, std::string& out) {
  if (name == "amp") return out += '&', true;
  if (name == "lt") return out += '<', true;
  if (name == "gt") return out += '>', true;
  if (name == "quot") return out += '"', true;
  if (name == "apos") return out += '\'', true;
  if (name.size() < 2 || name[0] != '#') return false;
  std::string_view digits = name.substr(1);
  std::uint32_t base = 10;
  if (digits[0] == 'x') {
    digits.remove_prefix(1);
    base = 16;
  }
  // Eight digits at most keep cp within 32 bits, even for FFFFFFFF. A longer reference is refused
  // even when it is only padded with zeros, and "&#x;" fails here for having no digits.
  if (digits.empty() || digits.size() > 8) return false;
  std::uint32_t cp = 0;
  for (const char c : digits) {
    std::uint32_t d;
    if (c >= '0' && c <= '9') {
      d = static_cast<std::uint32_t>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      d = static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      d = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return false;
    }
    cp = cp * base + d;
    if (cp > 0x10FFFF) return false;
  }
  // Surrogates are refused because append_utf8 would encode them as three bytes that are not valid
  // UTF-8.
  if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  append_utf8(out, cp);
  return true;
}

// U+FFFE and U+FFFF (EF BF BE, EF BF BF) are not XML characters.
bool nonchar_at(std::string_view s, std::size_t i) {
  return i + 2 < s.size() && static_cast<unsigned char>(s[i]) == 0xEF && static_cast<unsigned char>(s[i + 1]) == 0xBF &&
         (static_cast<unsigned char>(s[i + 2]) == 0xBE || static_cast<unsigned char>(s[i + 2]) == 0xBF);
}

}  // namespace

std::string plain(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == '&') {
      // The nearest ";" may belong to a later reference. In "a & b &lt; c" the first "&" yields
      // the name " b &lt", which fails, so only that "&" is copied and the scan still meets "&lt;"
      // afterwards.
      const std::size_t end = s.find(';', i);
      if (end != std::string_view::npos && resolve(s.substr(i + 1, end - i - 1), out)) {
        i = end + 1;
        continue;
      }
    }
    // Resolved text is never scanned again, so "&amp;lt;" gives "&lt;" and not "<".
    out += s[i++];
  }
  return out;
}

std::string written(std::string_view text, Quote where) {
  const bool attr = where != Quote::Text;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto u = static_cast<unsigned char>(text[i]);
    switch (u) {
      case '&': out += "&amp;"; continue;
      case '<': out += "&lt;"; continue;
      case '>': out += "&gt;"; continue;
      case '\r': out += "&#13;"; continue;  // raw, it would be read back as a line feed
      default: break;
    }
    if (u == '"' && where == Quote::Double) {
      out += "&quot;";
    } else if (u == '\'' && where == Quote::Single) {
      out += "&apos;";
    } else if (u == '\t' || u == '\n') {
      if (attr) {
        out += u == '\t' ? "&#9;" : "&#10;";
      } else {
        out += static_cast<char>(u);
      }
    } else if (u < 0x20) {
      // not an XML character: left out
    } else if (nonchar_at(text, i)) {
      // With the loop's own step this passes all three bytes of the character.
      i += 2;
    } else {
      out += static_cast<char>(u);
    }
  }
  return out;
}

Quote quote_at(std::string_view markup, std::size_t at) {
  // An offset equal to the size is valid, as for an empty value at the very end, because only the
  // byte before it is read.
  if (at == 0 || at > markup.size()) return Quote::Text;
  if (markup[at - 1] == '"') return Quote::Double;
  if (markup[at - 1] == '\'') return Quote::Single;
  return Quote::Text;
}

}  // namespace quorvane::codec
