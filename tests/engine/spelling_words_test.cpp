// The word rules of spelling and the thesaurus over small word sets built by the tests: reading
// a word list, cutting words, the known-word test, suggestions and related words.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/cmd/spelling/words.h"

namespace quorvane::cmd::spelling {
namespace {

using Words = std::vector<std::string>;

// Copies the views into owned strings so they compare with a Words list. The text they view must
// still be alive at the call.
Words as_strings(const std::vector<std::string_view>& v) { return Words(v.begin(), v.end()); }

const WordSet& small_set() {
  // Built on the first call and then shared, so the tests may only read it.
  static const WordSet set = words_from_text(
      "cat\nbake\ncity\ncategory\ncats\ncut\ncot\ncart\nact\nrunning\nrunnier\nrunnion\nrunning-board\n"
      "runnings\nrun\nhat\nbat\nchat\n");
  return set;
}

TEST(SpellingWords, ReadingAWordList) {
  // One text holds the awkward lines: CRLF endings, blanks around a word, an empty line and a
  // capital outside ASCII.
  const WordSet set = words_from_text("Apple\r\n  pear \t\n\nÉCOLE\r\nα\rβ\n");
  EXPECT_TRUE(set.contains("apple"));
  EXPECT_TRUE(set.contains("pear"));
  EXPECT_TRUE(set.contains(""));  // an empty line adds the empty word
  EXPECT_TRUE(set.contains("école"));
  EXPECT_TRUE(set.contains("α\rβ"));  // a CR not before LF stays
  EXPECT_FALSE(set.contains("Apple"));
  // The line cap: everything past 2,000,000 lines is ignored.
  std::string many;
  many.reserve(2 * max_lines + 8);
  // The same word fills the cap, so the set stays tiny while the count reaches max_lines. The cap
  // therefore counts lines, not distinct words, and "zz" is the first line past it.
  for (std::size_t i = 0; i < max_lines; ++i) many += "a\n";
  many += "zz\n";
  const WordSet capped = words_from_text(many);
  EXPECT_TRUE(capped.contains("a"));
  EXPECT_FALSE(capped.contains("zz"));
}

TEST(SpellingWords, FirstUtf8PathWins) {
  const auto dir = std::filesystem::temp_directory_path() / "qv_spelling_paths";
  std::filesystem::create_directories(dir);
  // The path arrays below hold only views, so these strings need names that outlive them.
  const std::string bad = (dir / "bad").string(), good = (dir / "good").string(), missing = (dir / "none").string();
  // E9 opens a multi-byte UTF-8 sequence that the newline cannot continue, so the file is not
  // UTF-8. The temporary stream closes at the end of the statement, which puts the bytes on disk
  // before the read.
  std::ofstream(bad, std::ios::binary) << "caf\xE9\n";
  std::ofstream(good, std::ios::binary) << "dog\n";
  const std::string_view paths[] = {missing, bad, good};
  const WordSet set = words_from_paths(paths);
  EXPECT_TRUE(set.contains("dog"));
  // A size of one also shows that the LF ending the last line adds no empty word.
  EXPECT_EQ(set.size(), 1u);
  const std::string_view none[] = {missing, bad};
  EXPECT_TRUE(words_from_paths(none).empty());
  std::filesystem::remove_all(dir);
}

TEST(SpellingWords, CuttingAndSkipping) {
  // An apostrophe stays only between letters, and a digit cuts: x2y gives x and y.
  EXPECT_EQ(as_strings(cut_words("rock'n'roll, 'quoted' x2y DON'T")),
            (Words{"rock'n'roll", "quoted", "x", "y", "DON'T"}));
  // The curly apostrophe U+2019 cuts like any other sign, and a run of straight ones alone gives
  // no word.
  EXPECT_EQ(as_strings(cut_words("café don\xE2\x80\x99t ''' a-b")), (Words{"café", "don", "t", "a", "b"}));
  EXPECT_TRUE(cut_words("12 + 3").empty());
  struct Case {
    const char* word;
    bool checked;
  };
  const Case cases[] = {{"NASA", false}, {"a", false}, {"café", false}, {"DON'T", true}, {"Hello", true},
                        {"x", false},    {"OK", false}, {"ok", true}};
  for (const Case& c : cases) EXPECT_EQ(worth_checking(c.word), c.checked) << c.word;
}

TEST(SpellingWords, KnownWords) {
  const std::vector<std::string> none;
  for (const char* w : {"cats", "baked", "baker", "cities", "Cat", "CAT", "bakes", "cat's"})
    EXPECT_TRUE(known(small_set(), none, w)) << w;
  // "ats" fails because taking off the s leaves "at", which is not in the set.
  for (const char* w : {"dogs", "ats", "bak", "catly'", "frobnix"}) EXPECT_FALSE(known(small_set(), none, w)) << w;
  const std::vector<std::string> custom = {"frobnix"};
  EXPECT_TRUE(known(small_set(), custom, "Frobnix"));
  EXPECT_TRUE(known(small_set(), custom, "frobNix"));
  EXPECT_FALSE(known(small_set(), custom, "frobnixes"));  // endings are tried on the set only
}

TEST(SpellingWords, Suggestions) {
  EXPECT_EQ(suggestions(small_set(), "cta"), (Words{"cat"}));
  EXPECT_EQ(suggestions(small_set(), "Cxt"), (Words{"Cat", "Cot", "Cut"}));
  // One edit reaches each: a replaced by r or h gives cart or chat, and an a dropped gives cat.
  EXPECT_EQ(suggestions(small_set(), "caat"), (Words{"cart", "cat", "chat"}));
  EXPECT_TRUE(suggestions(small_set(), "zzzzq").empty());
  // At most six, in byte order.
  const WordSet many = words_from_text("ab\nac\nad\nae\naf\nag\nah\n");
  EXPECT_EQ(suggestions(many, "a"), (Words{"ab", "ac", "ad", "ae", "af", "ag"}));
}

TEST(SpellingWords, RelatedWords) {
  EXPECT_TRUE(related_words(small_set(), "at").empty());
  const Words cat = related_words(small_set(), "cat");
  EXPECT_EQ(cat, (Words{"cats"}));  // "category" is five bytes longer
  // "runnier" shares only "runni" with the word, so a full prefix is not required. The word itself
  // is left out, and so is "running-board", six bytes longer.
  EXPECT_EQ(related_words(small_set(), "Running"), (Words{"runnier", "runnings", "runnion"}));
  WordSet empty;
  EXPECT_TRUE(related_words(empty, "running").empty());
  std::string list;
  for (char c = 'a'; c <= 'y'; ++c) list += std::string("stem") + c + "\n";
  const Words twenty = related_words(words_from_text(list), "stems");
  // Of the 25 words "stems" itself is left out. The first 20 of the rest run from a to u without
  // s, so "stemu" is last. The size is asserted because front and back need a filled list.
  ASSERT_EQ(twenty.size(), 20u);
  EXPECT_EQ(twenty.front(), "stema");
  EXPECT_EQ(twenty.back(), "stemu");
}

}  // namespace
}  // namespace quorvane::cmd::spelling
