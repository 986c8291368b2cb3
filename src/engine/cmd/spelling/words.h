// The word set that spelling and the thesaurus consult, and the word rules they share: cutting
// a text into words, the words a check passes over, the known-word test, suggestions and
// related words. Everything here takes its word set as a parameter, so callers and tests may
// use their own; only `dictionary` reads the system word list.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <cstdint>
#include <vector>

namespace quorvane::cmd::spelling {

// A set of words held in one buffer, with an open-addressing index: a word list of half a
// million lines becomes three allocations rather than one per word. Never shrinks.
class WordSet {
 public:
  bool contains(std::string_view word) const;
  // False when the word was there already.
  bool insert(std::string_view word);
  std::size_t size() const { return spans_.size(); }
  bool empty() const { return spans_.empty(); }
  // Room for about `words` words without growing the index.
  void reserve(std::size_t words);
  // Calls f(std::string_view) for every word, in the order first inserted.
  template <class F>
  void for_each(F&& f) const {
    for (const Span& s : spans_) f(std::string_view(text_).substr(s.offset, s.length));
  }

 private:
  struct Span {
    std::size_t offset;
    std::size_t length;
  };
  std::string_view word(std::uint32_t index) const {
    return std::string_view(text_).substr(spans_[index].offset, spans_[index].length);
  }
  void grow(std::size_t slots);

  std::string text_;
  std::vector<Span> spans_;
  std::vector<std::uint32_t> slots_;  // index + 1 into spans_, 0 for a free slot; size a power of two
};

// Lines read from a word list before the rest is ignored.
inline constexpr std::size_t max_lines = 2'000'000;
// A word-list file larger than this is passed over rather than read into memory.
inline constexpr std::size_t max_file_bytes = 256u << 20;

// The set from a word list's text: lines at LF (a CR before the LF dropped), each trimmed of
// white space and lower-cased; an empty line gives the empty word; at most max_lines lines.
WordSet words_from_text(std::string_view text);
// The set from the first path that reads as UTF-8 text; empty when none does.
WordSet words_from_paths(std::span<const std::string_view> paths);
// The process-wide set from the system word list, built on first use and never again, even
// when it came out empty.
const WordSet& dictionary();

// The words of a text: runs of alphabetic characters and ASCII apostrophes, apostrophes trimmed
// from both ends. Views into `text`.
std::vector<std::string_view> cut_words(std::string_view text);
// Whether a check looks at the word: two characters or more, not all upper case, ASCII only.
bool worth_checking(std::string_view word);
// Whether the word counts as known: in the set (lower-cased), a custom word (ASCII case
// ignored), or the set's word with one of the plain endings or "ies" for "y".
bool known(const WordSet& set, std::span<const std::string> custom, std::string_view word);
// At most six set words within one edit of the word, in byte order; capitalised when the word is.
std::vector<std::string> suggestions(const WordSet& set, std::string_view word);
// Up to 20 set words sharing the word's stem, in byte order (the thesaurus).
std::vector<std::string> related_words(const WordSet& set, std::string_view word);

}  // namespace quorvane::cmd::spelling
