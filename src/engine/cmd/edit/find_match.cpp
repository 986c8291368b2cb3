// The Find pattern language, the cell-text test and the case-insensitive substitution.
#include "engine/cmd/edit/find_match.h"

#include <cstdint>
#include <optional>
#include <type_traits>


#include "core/text.h"

namespace quorvane::edit {
namespace {

bool is_ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// U+03A3 GREEK CAPITAL LETTER SIGMA: the one letter whose lower case depends on its neighbours.
constexpr std::string_view capital_sigma = "\xCE\xA3";

void decode(std::string_view s, std::u32string& out) {
  out.clear();
  for (char32_t c : CodePoints(s)) out.push_back(c);
}

// The single-backtrack matcher over any sequence of characters.
template <class Items, class Text>
bool run(const Items& p, const Text& t) {
  const std::size_t m = p.size(), n = t.size();
  std::size_t i = 0, j = 0;
  bool starred = false;
  std::size_t star_j = 0, star_i = 0;
  while (i < n) {
    if (j < m && !p[j].escaped && p[j].cp == U'?') {
      ++i;
      ++j;
    } else if (j < m && !p[j].escaped && p[j].cp == U'*') {
      starred = true;
      star_j = j;
      star_i = i;
      ++j;
    } else if (j < m && p[j].cp == static_cast<char32_t>(static_cast<std::make_unsigned_t<typename Text::value_type>>(t[i]))) {
      ++i;
      ++j;
    } else {
      if (!starred) return false;
      i = ++star_i;
      j = star_j + 1;
    }
  }
  while (j < m && !p[j].escaped && p[j].cp == U'*') ++j;
  return j == m;
}

bool has_wild(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

}  // namespace

Pattern::Pattern(std::string_view pattern) {
  std::size_t i = 0;
  while (i < pattern.size()) {
    Utf8Char u = utf8_decode(pattern, i);
    i += u.len;
    bool escaped = false;
    if (u.cp == U'~') {
      if (i >= pattern.size()) break;  // a final "~" escapes nothing
      u = utf8_decode(pattern, i);
      i += u.len;
      escaped = true;
    }
    if (u.cp >= 0x80) ascii_ = false;
    items_.push_back(Item{u.cp, escaped});
  }
}

bool Pattern::match(std::string_view text) const {
  if (ascii_ && is_ascii(text)) return run(items_, text);
  thread_local std::u32string chars;
  decode(text, chars);
  return run(items_, chars);
}

bool wildcard(std::string_view text, std::string_view pattern) { return Pattern(pattern).match(text); }

Matcher::Matcher(std::string_view what, bool match_case, bool whole_cell)
    : word_(match_case ? std::string(what) : lower_text(what)),
      pattern_(whole_cell ? word_ : "*" + word_ + "*"),
      match_case_(match_case),
      whole_cell_(whole_cell),
      wild_(has_wild(word_)) {}

bool Matcher::test(std::string_view cell_text) const {
  thread_local std::string lowered;
  std::string_view text = cell_text;
  if (!match_case_) {
    if (is_ascii(cell_text)) {
      lowered.assign(cell_text);
      for (char& c : lowered) c = ascii_lower(c);
    } else {
      lowered = lower_text(cell_text);
    }
    text = lowered;
  }
  if (wild_) return pattern_.match(text);
  if (whole_cell_) return text == word_;
  return text.find(word_) != std::string_view::npos;
}

bool matches(std::string_view cell_text, std::string_view what, bool match_case, bool whole_cell) {
  return Matcher(what, match_case, whole_cell).test(cell_text);
}

std::string replace_exact(std::string_view text, std::string_view what, std::string_view with) {
  if (what.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  for (std::size_t hit; (hit = text.find(what, from)) != std::string_view::npos; from = hit + what.size()) {
    out.append(text.substr(from, hit - from));
    out.append(with);
  }
  out.append(text.substr(from));
  return out;
}

std::string replace_ci(std::string_view text, std::string_view what, std::string_view with) {
  const std::string word = lower_text(what);
  if (word.empty()) return replace_exact(text, what, with);
  if (is_ascii(text)) {
    // One byte is one character on both sides, so positions carry over unchanged.
    thread_local std::string low;
    low.assign(text);
    for (char& c : low) c = ascii_lower(c);
    if (low.find(word) == std::string::npos) return std::string(text);
    std::string out;
    out.reserve(text.size() + with.size());
    std::size_t done = 0;
    for (std::size_t hit; (hit = low.find(word, done)) != std::string::npos; done = hit + word.size()) {
      out.append(text.substr(done, hit - done));
      out.append(with);
    }
    out.append(text.substr(done));
    return out;
  }

  // The lower-cased text built character by character, remembering where each character of
  // the original starts in it; `at` maps a lower-cased offset back to its character.
  std::string low;
  low.reserve(text.size());
  std::vector<std::size_t> from;  // original byte offset of each character, plus the end
  std::vector<std::int32_t> at;
  std::size_t i = 0;
  while (i < text.size()) {
    at.resize(low.size() + 1, -1);
    at[low.size()] = static_cast<std::int32_t>(from.size());
    from.push_back(i);
    const Utf8Char u = utf8_decode(text, i);
    char32_t mapped[3];
    const int n = lower_full(u.cp, mapped);
    for (int k = 0; k < n; ++k) utf8_append(low, mapped[k]);
    i += u.len;
  }
  at.resize(low.size() + 1, -1);
  at[low.size()] = static_cast<std::int32_t>(from.size());
  from.push_back(text.size());
  // A capital sigma's two lower forms have one length, so the whole-text mapping lines up.
  if (text.find(capital_sigma) != std::string_view::npos) {
    if (auto whole = icu_lower(text); whole && whole->size() == low.size()) low = std::move(*whole);
  }

  std::string out;
  out.reserve(text.size());
  std::size_t done = 0;  // original bytes copied so far
  for (std::size_t pos = 0, hit; (hit = low.find(word, pos)) != std::string::npos;) {
    const std::size_t end = hit + word.size();
    if (at[hit] < 0 || at[end] < 0) {  // would split a character's lower-case form
      pos = hit + 1;
      continue;
    }
    const std::size_t first = from[static_cast<std::size_t>(at[hit])];
    out.append(text.substr(done, first - done));
    out.append(with);
    done = from[static_cast<std::size_t>(at[end])];
    pos = end;
  }
  out.append(text.substr(done));
  return out;
}

}  // namespace quorvane::edit
