// UTF-8 checking, lossy repair and UTF-16 conversion.
#include "formats/package/utf8.h"

namespace quorvane::xlsx_detail {

// Reads s[i] without a bounds check, so i must be below s.size(). On success `prefix` and
// `incomplete` are left untouched; callers look at them only after a 0.
std::size_t utf8_seq(std::string_view s, std::size_t i, std::size_t* prefix, bool* incomplete) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  std::size_t need = 0;
  // Bounds for the second byte alone; later bytes take the full 0x80 to 0xBF. Narrowing them per
  // lead byte rejects bad values without decoding.
  unsigned char lo = 0x80, hi = 0xBF;
  if (c < 0x80) return 1;
  // C0 and C1 are left out because they could only spell code points below 0x80, which have a
  // one-byte form.
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c == 0xE0) {
    // A second byte below A0 would be an overlong form of a code point under 0x800.
    need = 2, lo = 0xA0;
  } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
    need = 2;
  } else if (c == 0xED) {
    // ED 9F BF is U+D7FF; a higher second byte would encode a surrogate.
    need = 2, hi = 0x9F;
  } else if (c == 0xF0) {
    need = 3, lo = 0x90;
  } else if (c >= 0xF1 && c <= 0xF3) {
    need = 3;
  } else if (c == 0xF4) {
    // F4 8F BF BF is U+10FFFF, the last code point.
    need = 3, hi = 0x8F;
  } else {
    if (prefix) *prefix = 1;
    if (incomplete) *incomplete = false;
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) {
      // The k bytes before the missing one were all accepted: E2 82 at the end of the text gives
      // prefix 2.
      if (prefix) *prefix = k;
      if (incomplete) *incomplete = true;
      return 0;
    }
    const unsigned char d = b(i + k);
    const unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (d < l || d > h) {
      if (prefix) *prefix = k;
      if (incomplete) *incomplete = false;
      return 0;
    }
  }
  return need + 1;
}

std::optional<Utf8Fault> utf8_first_fault(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t prefix = 1;
    bool incomplete = false;
    const std::size_t n = utf8_seq(s, i, &prefix, &incomplete);
    if (n == 0) return Utf8Fault{i, incomplete ? 0 : prefix};
    i += n;
  }
  return std::nullopt;
}

std::string utf8_fault_text(const Utf8Fault& f) {
  if (f.len == 0) return "incomplete utf-8 byte sequence from index " + std::to_string(f.index);
  return "invalid utf-8 sequence of " + std::to_string(f.len) + " bytes from index " +
         std::to_string(f.index);
}

// Surrogates and values past U+10FFFF are replaced first, so what is appended is always
// well-formed.
void append_cp(std::string& out, char32_t cp) {
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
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

void append_lossy(std::string& out, std::string_view s) {
  std::size_t i = 0, run = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t prefix = 1;
    const std::size_t n = utf8_seq(s, i, &prefix);
    if (n) {
      i += n;
      continue;
    }
    // Well-formed bytes are copied a run at a time, from `run` up to the fault. For 61 E2 82 62
    // this appends "a", then one U+FFFD for the two bytes E2 82, and the next run starts at "b".
    out.append(s.substr(run, i - run));
    append_cp(out, 0xFFFD);
    i += prefix;
    run = i;
  }
  out.append(s.substr(run));
}

std::string lossy(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  append_lossy(out, s);
  return out;
}

std::string utf16_to_utf8(std::string_view bytes, bool big_endian) {
  std::string out;
  out.reserve(bytes.size());
  const std::size_t units = bytes.size() / 2;
  auto unit = [&](std::size_t k) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[2 * k]);
    const auto b = static_cast<unsigned char>(bytes[2 * k + 1]);
    return big_endian ? (char32_t(a) << 8 | b) : (char32_t(b) << 8 | a);
  };
  for (std::size_t k = 0; k < units; ++k) {
    const char32_t u = unit(k);
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
      const char32_t v = unit(k + 1);
      if (v >= 0xDC00 && v <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        append_cp(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
        ++k;
        continue;
      }
    }
    // Only this unit is consumed, so a unit after an unpaired high surrogate is still decoded by
    // itself.
    append_cp(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
  }
  return out;
}

char32_t next_cp(std::string_view s, std::size_t& i) {
  const auto c = static_cast<unsigned char>(s[i]);
  std::size_t n = utf8_seq(s, i);
  if (n == 0) {
    // Moving on by one byte keeps a caller's loop from standing still.
    ++i;
    return 0xFFFD;
  }
  char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
  for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += n;
  return cp;
}

}  // namespace quorvane::xlsx_detail
