// UTF-8 iteration and validation, Unicode character classes, trimming and case mapping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

inline constexpr char32_t replacement_char = 0xFFFD;

// One decoded code point: `len` bytes were consumed (at least 1 unless at the end).
// An ill-formed sequence decodes to U+FFFD with `valid` false and `len` covering its
// maximal well-formed prefix, so lossy decoding agrees with the usual substitution practice.
struct Utf8Char {
  char32_t cp = 0;
  std::uint8_t len = 0;
  bool valid = false;
};

// Decodes the code point starting at byte `pos` (pos < s.size()).
Utf8Char utf8_decode(std::string_view s, std::size_t pos);
// True when the whole text is well-formed UTF-8 (no surrogates, no overlongs, at most U+10FFFF).
bool utf8_valid(std::string_view s);
// The text with every ill-formed sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);
// Appends the UTF-8 encoding of a code point; surrogates and values above U+10FFFF append U+FFFD.
void utf8_append(std::string& out, char32_t cp);
std::string utf8_encode(char32_t cp);
// Number of code points (an ill-formed sequence counts as one).
std::size_t utf8_length(std::string_view s);
// The first `count` code points of a text (an ill-formed sequence counts as one): sheet names,
// labels and header texts cut to their limits.
std::string_view first_chars(std::string_view s, std::size_t count);
// Number of UTF-16 code units: two for a code point outside the Basic Multilingual Plane, one for
// any other (an ill-formed sequence counts as one).
std::size_t utf16_length(std::string_view s);
// The longest start of a text that holds at most `units` UTF-16 code units; a code point that
// takes two units is never split.
std::string_view first_utf16_units(std::string_view s, std::size_t units);

// Range over the code points of a text: `for (char32_t c : CodePoints(s))`.
class CodePoints {
 public:
  explicit CodePoints(std::string_view s) : s_(s) {}
  class Iter {
   public:
    Iter(std::string_view s, std::size_t pos) : s_(s), pos_(pos) { load(); }
    char32_t operator*() const { return cur_.cp; }
    // Byte offset of the current code point and its encoded length.
    std::size_t offset() const { return pos_; }
    std::size_t length() const { return cur_.len; }
    Iter& operator++() {
      pos_ += cur_.len;
      load();
      return *this;
    }
    bool operator==(const Iter& o) const { return pos_ == o.pos_; }

   private:
    void load() { cur_ = pos_ < s_.size() ? utf8_decode(s_, pos_) : Utf8Char{}; }
    std::string_view s_;
    std::size_t pos_;
    Utf8Char cur_;
  };
  Iter begin() const { return Iter(s_, 0); }
  Iter end() const { return Iter(s_, s_.size()); }

 private:
  std::string_view s_;
};

// Unicode White_Space property.
bool is_white_space(char32_t cp);
// Unicode Alphabetic property.
bool is_alphabetic(char32_t cp);
// Numeric characters: general categories Nd, Nl and No.
bool is_numeric(char32_t cp);

// Strip Unicode White_Space from both ends, the start or the end.
std::string_view trim(std::string_view s);
std::string_view trim_start(std::string_view s);
std::string_view trim_end(std::string_view s);

// Full case mappings of one code point, with no context rules (so a lone capital sigma
// always lower-cases to U+03C3). Writes up to 3 code points into `out`, returns how many.
int lower_full(char32_t cp, char32_t out[3]);
int upper_full(char32_t cp, char32_t out[3]);
// The lower-case mapping taken straight from ICU's string function; slower, for checking.
int lower_full_slow(char32_t cp, char32_t out[3]);
// The full mapping applied code point by code point over a whole text.
std::string to_lower_full(std::string_view s);
// The same, lowering an ASCII text in its own storage.
std::string to_lower_full(std::string&& s);
// Full lower-casing of a whole text, as ICU maps it in the root locale: a capital sigma at the
// end of a word takes its final form; every other character maps as to_lower_full maps it.
std::string lower_text(std::string_view s);
// ICU's whole-text lower-casing alone; none when ICU fails.
std::optional<std::string> icu_lower(std::string_view s);
std::string to_upper_full(std::string_view s);

// ASCII-only case helpers for keywords and identifiers; other bytes are left alone.
inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
inline char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
std::string ascii_lower(std::string_view s);
std::string ascii_upper(std::string_view s);
bool iequals_ascii(std::string_view a, std::string_view b);
bool starts_with_ascii_ci(std::string_view s, std::string_view prefix);
bool ends_with_ascii_ci(std::string_view s, std::string_view suffix);

}  // namespace quorvane
