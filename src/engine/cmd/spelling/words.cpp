// Building the word set and the word rules of spelling and the thesaurus.
#include "engine/cmd/spelling/words.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

#include "core/text.h"

namespace quorvane::cmd::spelling {
namespace {

// Loads a word list into a compact hash set and answers spelling and related-word questions from
// it. words_from_paths picks a file, words_from_text fills the WordSet with lower-cased lines, and
// dictionary() keeps the result for the process. For a text, cut_words yields the pieces,
// worth_checking filters them, known accepts or rejects each one, and suggestions proposes
// repairs. Because the set holds lower case only, known, suggestions and related_words lower-case
// their word before they compare.
constexpr std::array<std::string_view, 3> system_paths = {
    "/usr/share/dict/words", "/usr/share/dict/american-english", "/usr/share/dict/british-english"};
// known() tries each ending on its own and accepts on any hit, so their order affects only the
// speed.
constexpr std::array<std::string_view, 8> endings = {"s", "es", "ed", "ing", "ly", "er", "ers", "'s"};
constexpr std::size_t max_suggestions = 6;
constexpr std::size_t max_related = 20;

bool ascii_only(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// ASCII spaces are stripped first, and the general trim runs only when bytes outside ASCII remain.
std::string_view trim_line(std::string_view s) {
  while (!s.empty() && ascii_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && ascii_space(s.back())) s.remove_suffix(1);
  if (ascii_only(s)) return s;
  return trim(s);
}

// Digits and hyphens are not word characters, so "well-known" is cut into two words, while the
// apostrophe keeps "don't" whole.
bool word_char(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '\'';
  return is_alphabetic(c);
}

bool contains(const WordSet& set, std::string_view w) { return set.contains(w); }

std::size_t hash_of(std::string_view s) { return std::hash<std::string_view>{}(s); }

std::vector<char32_t> code_points(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  for (char32_t c : CodePoints(s)) out.push_back(c);
  return out;
}

std::string encode(const std::vector<char32_t>& cps) {
  std::string out;
  out.reserve(cps.size() + 4);
  for (char32_t c : cps) utf8_append(out, c);
  return out;
}

// The text with its first character upper-cased.
std::string capitalise(std::string_view s) {
  if (s.empty()) return std::string(s);
  const Utf8Char first = utf8_decode(s, 0);
  // Full upper-casing can turn one character into as many as three, hence the buffer size and the
  // loop.
  char32_t mapped[3];
  const int n = upper_full(first.cp, mapped);
  std::string out;
  for (int i = 0; i < n; ++i) utf8_append(out, mapped[i]);
  out.append(s.substr(first.len));
  return out;
}

}  // namespace

// Linear probing over a table whose size is a power of two, so the mask replaces a modulo. A slot
// holds a word's index plus one, and 0 marks a free slot, which ends the search.
bool WordSet::contains(std::string_view w) const {
  if (slots_.empty()) return false;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash_of(w) & mask;; i = (i + 1) & mask) {
    const std::uint32_t at = slots_[i];
    if (at == 0) return false;
    if (word(at - 1) == w) return true;
  }
}

// Growth must come before the probe, since the start slot depends on the table size. With 16 slots
// the eighth word still fits (8 * 2 = 16), and the ninth doubles the table to 32.
bool WordSet::insert(std::string_view w) {
  // The index stays at most half full, so probes stay short and always find a free slot.
  if ((spans_.size() + 1) * 2 > slots_.size()) grow(std::max<std::size_t>(slots_.size() * 2, 16));
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash_of(w) & mask;
  for (; slots_[i] != 0; i = (i + 1) & mask)
    if (word(slots_[i] - 1) == w) return false;
  // The span is recorded before the append because the word begins at the current end of text_.
  // Spans hold offsets, so they stay valid when text_ reallocates.
  spans_.push_back({text_.size(), w.size()});
  text_.append(w);
  slots_[i] = static_cast<std::uint32_t>(spans_.size());
  return true;
}

void WordSet::reserve(std::size_t words) {
  // Doubling from 16 keeps the size a power of two with room for twice the words: 100 words give
  // 256 slots.
  std::size_t slots = 16;
  while (slots < words * 2) slots *= 2;
  if (slots > slots_.size()) grow(slots);
  spans_.reserve(words);
}

// Rebuilds only the index; text_ and spans_ stay as they are. The size passed in must be a power
// of two greater than the word count. The stored words are already distinct, so no comparison is
// needed.
void WordSet::grow(std::size_t slots) {
  slots_.assign(slots, 0);
  const std::size_t mask = slots - 1;
  for (std::uint32_t k = 0; k < spans_.size(); ++k) {
    std::size_t i = hash_of(word(k)) & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = k + 1;
  }
}

WordSet words_from_text(std::string_view text) {
  WordSet set;
  // About nine bytes a line in common lists: reserving from that avoids most rehashing.
  set.reserve(std::min(text.size() / 8 + 16, max_lines));
  std::string buffer;  // the lower-cased line, reused
  std::size_t lines = 0;
  std::size_t pos = 0;
  while (pos <= text.size() && lines < max_lines) {
    std::size_t end = text.find('\n', pos);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (!last && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!(last && line.empty() && lines > 0)) {  // the newline that ends the file opens no line
      const std::string_view word = trim_line(line);
      // Both branches must lower-case as to_lower_full does, or lookups would miss; the ASCII
      // branch avoids a new string for each line.
      if (ascii_only(word)) {
        buffer.assign(word);
        for (char& c : buffer) c = ascii_lower(c);
        set.insert(buffer);
      } else {
        set.insert(to_lower_full(word));
      }
      ++lines;
    }
    if (last) break;
    pos = end + 1;
  }
  return set;
}

// The first file that opens, fits the size limit, reads in full and is valid UTF-8 wins; lists are
// never merged. When none qualifies the set is empty, which check() reports as no dictionary.
WordSet words_from_paths(std::span<const std::string_view> paths) {
  for (std::string_view path : paths) {
    std::ifstream in{std::string(path), std::ios::binary};
    if (!in) continue;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<std::uint64_t>(size) > max_file_bytes) continue;
    in.seekg(0, std::ios::beg);
    std::string text(static_cast<std::size_t>(size), '\0');
    if (!in.read(text.data(), size)) continue;
    if (!utf8_valid(text)) continue;
    return words_from_text(text);
  }
  return {};
}

const WordSet& dictionary() {
  // A local static is initialised on the first call, safely across threads, and later changes to
  // the files are not seen.
  static const WordSet set = words_from_paths(system_paths);
  return set;
}

// The pieces are views into the text, so the text must outlive them. Outer apostrophes are
// stripped and inner ones kept: "'don't'" gives "don't", and a run of apostrophes alone gives
// nothing.
std::vector<std::string_view> cut_words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  bool in_word = false;
  const auto finish = [&](std::size_t end) {
    std::string_view piece = text.substr(start, end - start);
    while (!piece.empty() && piece.front() == '\'') piece.remove_prefix(1);
    while (!piece.empty() && piece.back() == '\'') piece.remove_suffix(1);
    if (!piece.empty()) out.push_back(piece);
  };
  std::size_t pos = 0;
  while (pos < text.size()) {
    const unsigned char b = static_cast<unsigned char>(text[pos]);
    char32_t c = b;
    std::size_t len = 1;
    if (b >= 0x80) {
      const Utf8Char u = utf8_decode(text, pos);
      c = u.valid ? u.cp : 0;  // an ill-formed byte cuts like a sign
      // A step of at least one byte keeps the loop moving even when decoding reports no length.
      len = u.len ? u.len : 1;
    }
    const bool part = c != 0 && word_char(c);
    if (part && !in_word) {
      start = pos;
      in_word = true;
    } else if (!part && in_word) {
      finish(pos);
      in_word = false;
    }
    pos += len;
  }
  // A word that runs to the end of the text has no following sign to close it.
  if (in_word) finish(text.size());
  return out;
}

bool worth_checking(std::string_view word) {
  // Words outside ASCII are never checked, so the length and case tests below may read bytes.
  if (!ascii_only(word) || word.size() < 2) return false;
  // Words all in capitals, such as acronyms, are skipped.
  return !std::all_of(word.begin(), word.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool known(const WordSet& set, std::span<const std::string> custom, std::string_view word) {
  const std::string l = to_lower_full(word);
  if (contains(set, l)) return true;
  // Custom words match only as a whole; the endings below are tried against the word set alone.
  for (const std::string& w : custom)
    if (iequals_ascii(w, word)) return true;
  const std::string_view lv = l;
  for (std::string_view ending : endings) {
    if (!lv.ends_with(ending)) continue;
    const std::string_view stem = lv.substr(0, lv.size() - ending.size());
    // Stems under three characters would accept too much. "making" gives "mak" and then, with the
    // e restored, "make".
    if (utf8_length(stem) < 3) continue;
    if (contains(set, stem)) return true;
    std::string with_e(stem);
    with_e += 'e';
    if (contains(set, with_e)) return true;
  }
  // Covers a final y changed before the ending: "stories" is looked up as "story".
  if (lv.ends_with("ies")) {
    std::string y(lv.substr(0, lv.size() - 3));
    y += 'y';
    if (contains(set, y)) return true;
  }
  return false;
}

// Tries every spelling one edit away: a letter dropped, two neighbours swapped, a letter replaced
// or one inserted. A word of n characters makes 54n + 25 lookups, so 295 for five.
std::vector<std::string> suggestions(const WordSet& set, std::string_view word) {
  const std::vector<char32_t> w = code_points(to_lower_full(word));
  const std::size_t n = w.size();
  std::vector<std::string> found;
  std::vector<char32_t> c;
  const auto try_candidate = [&] {
    std::string text = encode(c);
    if (contains(set, text)) found.push_back(std::move(text));
  };
  // The last round, with i equal to n, only inserts, which appends a letter at the end.
  for (std::size_t i = 0; i <= n; ++i) {
    if (i < n) {
      c = w;
      c.erase(c.begin() + static_cast<std::ptrdiff_t>(i));
      try_candidate();
      if (i + 1 < n) {
        c = w;
        std::swap(c[i], c[i + 1]);
        try_candidate();
      }
      c = w;
      for (char32_t letter = 'a'; letter <= 'z'; ++letter) {
        c[i] = letter;
        try_candidate();
      }
    }
    c = w;
    c.insert(c.begin() + static_cast<std::ptrdiff_t>(i), U'a');
    for (char32_t letter = 'a'; letter <= 'z'; ++letter) {
      c[i] = letter;
      try_candidate();
    }
  }
  // Different edits can reach the same word, as dropping any l of "helllo" does, so duplicates go
  // before the cut. The ones kept are first in byte order, not the closest.
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  if (found.size() > max_suggestions) found.resize(max_suggestions);
  // The search ran in lower case, so the capital is restored here: "Teh" gives "The" if the list
  // has "the".
  if (!word.empty() && u_isUUppercase(static_cast<UChar32>(utf8_decode(word, 0).cp)))
    for (std::string& s : found) s = capitalise(s);
  return found;
}

std::vector<std::string> related_words(const WordSet& set, std::string_view word) {
  const std::string l = to_lower_full(word);
  if (l.size() <= 2) return {};
  const std::size_t n = utf8_length(l);
  // Drops the last two characters but aims for at least three: "running" gives "runni" and "cats"
  // gives "cat". The test on n prevents unsigned wrap-around, since a single character can take
  // more than two bytes.
  const std::size_t stem_chars = std::max<std::size_t>(n >= 2 ? n - 2 : 0, 3);
  // The byte length of the first stem_chars characters (the whole word when it has fewer).
  std::size_t stem_bytes = 0;
  for (std::size_t i = 0; i < stem_chars && stem_bytes < l.size(); ++i) {
    const Utf8Char u = utf8_decode(l, stem_bytes);
    stem_bytes += u.len ? u.len : 1;
  }
  const std::string_view stem = std::string_view(l).substr(0, stem_bytes);
  std::vector<std::string> out;
  set.for_each([&](std::string_view w) {
    // Lengths are compared in bytes, so a match may be at most four bytes longer than the word.
    if (w.size() <= l.size() + 4 && w.starts_with(stem) && w != l) out.emplace_back(w);
  });
  const std::size_t keep = std::min(out.size(), max_related);
  // Only the kept entries need sorting, and that makes the result independent of the order in
  // which the set is walked.
  std::partial_sort(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(keep), out.end());
  out.resize(keep);
  return out;
}

}  // namespace quorvane::cmd::spelling
