// Styles and interning: equality, hashing and the style table's ids.
#include "model/style_table.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

Style bold() {
  Style s;
  s.font.bold = true;
  return s;
}

// Each call starts a new hasher with the same fixed keys. Two results can be compared only because
// of that, as the keys are part of the hash.
std::uint64_t hash_of(const Style& s) {
  StyleHasher h(HashKeys{3, 4});
  s.hash(h);
  return h.finish();
}

TEST(StyleHasher, StreamsAndSeparatesTexts) {
  const std::string data = "the quick brown fox jumps over";
  StyleHasher whole(HashKeys{5, 6});
  whole.bytes(data.data(), data.size());
  // The text is 30 bytes long. Cut 0 makes the first piece empty, 29 leaves one byte for the
  // second, and 7, 8 and 9 fall just before, on and just after an eight-byte boundary. The hash
  // must depend on the bytes alone, not on how calls split them.
  for (std::size_t cut : {0u, 1u, 7u, 8u, 9u, 16u, 29u}) {
    SCOPED_TRACE(cut);
    StyleHasher parts(HashKeys{5, 6});
    parts.bytes(data.data(), cut);
    parts.bytes(data.data() + cut, data.size() - cut);
    EXPECT_EQ(parts.finish(), whole.finish());
  }
  // Both a and b receive the letters abc in all, split in different places, so text() has to make
  // the end of each string count, unlike bytes(). The third hasher takes the same texts as a and
  // differs only in its second key.
  StyleHasher a(HashKeys{5, 6}), b(HashKeys{5, 6}), keyed(HashKeys{5, 7});
  a.text("ab");
  a.text("c");
  b.text("a");
  b.text("bc");
  keyed.text("ab");
  keyed.text("c");
  EXPECT_NE(a.finish(), b.finish());
  EXPECT_NE(a.finish(), keyed.finish());
}

TEST(Style, DefaultStyle) {
  const Style s;
  EXPECT_EQ(s.font.name, "Calibri");
  EXPECT_EQ(s.font.size, 11.0f);
  EXPECT_TRUE(s.font.color.is_auto());
  EXPECT_EQ(s.fill.pattern(), PatternType::None);
  EXPECT_EQ(s.borders.diag_up.style, BorderStyle::None);
  EXPECT_EQ(s.align.v, VAlign::Bottom);
  EXPECT_EQ(s.num_fmt.text(), "General");
  EXPECT_TRUE(s.protection.locked);
  EXPECT_FALSE(s.protection.hidden);
  EXPECT_EQ(s, Style::default_ref());
}

TEST(Style, EqualityAndHashAgree) {
  struct Case {
    std::string_view label;
    void (*change)(Style&);
    // Whether the changed style must still equal a fresh Style.
    bool equal;
  };
  // Equality follows the stored fields, not what would be seen: a colour on a border line that is
  // absent still makes a style differ, and so does explicit black against the automatic colour.
  // Letter case counts in both font names and number formats.
  const Case cases[] = {
      {"same", [](Style&) {}, true},
      {"size 11 and 11.0", [](Style& s) { s.font.size = 11; }, true},
      {"format text shared or copied", [](Style& s) { s.num_fmt = NumFmt("General"); }, true},
      {"format letter case", [](Style& s) { s.num_fmt = NumFmt("general"); }, false},
      {"font name letter case", [](Style& s) { s.font.name = "calibri"; }, false},
      {"size", [](Style& s) { s.font.size = 11.5f; }, false},
      {"black as rgb vs theme", [](Style& s) { s.font.color = Color::rgb(0); }, false},
      {"colour of an absent border line", [](Style& s) { s.borders.left.color = Color::rgb(0xFF); }, false},
      {"diagonal", [](Style& s) { s.borders.diag_down.style = BorderStyle::Thick; }, false},
      {"fill bg", [](Style& s) { s.fill.set_bg(Color::theme(1)); }, false},
      {"rotation", [](Style& s) { s.align.rotation = 255; }, false},
      {"hidden", [](Style& s) { s.protection.hidden = true; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Style s;
    c.change(s);
    EXPECT_EQ(s == Style(), c.equal);
    // Hashes are compared only for equal styles, since unequal ones may collide without breaking
    // the table.
    if (c.equal) {
      EXPECT_EQ(hash_of(s), hash_of(Style()));
    }
  }
  // The two zeros compare equal as floats but have different sign bits. A hash over the raw bits
  // would give equal styles different hashes, and the table could then store both.
  Style neg_zero, zero;
  neg_zero.font.size = -0.0f;
  zero.font.size = 0.0f;
  EXPECT_EQ(neg_zero, zero);
  EXPECT_EQ(hash_of(neg_zero), hash_of(zero));
}

TEST(Style, CopiesShareTheFormatText) {
  Style a;
  a.num_fmt = NumFmt("0.00");
  const Style b = a;
  // The addresses are compared, not the texts: the copy must refer to the same string object.
  EXPECT_EQ(&a.num_fmt.text(), &b.num_fmt.text());
}

TEST(StyleTable, NewTableHoldsTheDefault) {
  StyleTable t;
  EXPECT_EQ(t.size(), 1u);
  EXPECT_EQ(t.get(0), Style());
  // An id past the end gives the default style instead of failing, and the lookup adds nothing to
  // the table.
  EXPECT_EQ(t.get(7), Style());
  EXPECT_EQ(t.intern(Style()), 0u);
  EXPECT_EQ(t.size(), 1u);
}

TEST(StyleTable, InternsEqualStylesOnce) {
  StyleTable t;
  EXPECT_EQ(t.intern(bold()), 1u);
  EXPECT_EQ(t.intern(bold()), 1u);
  Style italic;
  italic.font.italic = true;
  EXPECT_EQ(t.intern(italic), 2u);
  Style lower;
  lower.num_fmt = NumFmt("general");
  EXPECT_EQ(t.intern(lower), 3u);
  Style whole;
  whole.font.size = 11.0f;
  // A style built separately but equal to the default finds id 0, so the table ends with four
  // entries: default, bold, italic and the lower-case format.
  EXPECT_EQ(t.intern(whole), 0u);
  EXPECT_EQ(t.size(), 4u);
  EXPECT_EQ(t.get(1), bold());
}

TEST(StyleTable, DuplicatesInAReadListMapToTheLast) {
  // The default stands at 0, 2 and 3. All the slots are kept, so ids already used by cells stay
  // valid, but looking the style up gives the last one, 3.
  StyleTable t = StyleTable::from_list({Style(), bold(), Style(), Style()});
  EXPECT_EQ(t.intern(Style()), 3u);
  EXPECT_EQ(t.intern(bold()), 1u);
  EXPECT_EQ(t.size(), 4u);
}

TEST(StyleTable, InternRebuildsAnEmptyIndex) {
  std::vector<Style> list(6);
  for (int i = 1; i < 6; ++i) list[i].font.size = float(20 + i);
  StyleTable t = StyleTable::from_list(list);
  // The list holds the default and sizes 21 to 25. The index is not yet filled after from_list, so
  // the first intern must build it before searching; otherwise the last style would be added again
  // as id 6.
  EXPECT_EQ(t.intern(list[5]), 5u);
  EXPECT_EQ(t.size(), 6u);
  t.rebuild_index();
  EXPECT_EQ(t.intern(list[2]), 2u);
}

TEST(StyleTable, EmptyListGivesTheDefaultAndFirstInternTakesZero) {
  StyleTable t = StyleTable::from_list({});
  EXPECT_EQ(t.get(0), Style());
  EXPECT_EQ(t.get(12), Style());
  EXPECT_EQ(t.intern(bold()), 0u);
  // With no entries, get() falls back on the built-in default. Once bold has taken id 0, the same
  // fallback gives bold.
  EXPECT_EQ(t.get(5), bold());
}

TEST(StyleTable, DeriveChangesACopy) {
  StyleTable t;
  const StyleId b = t.derive(0, [](Style& s) { s.font.bold = true; });
  EXPECT_EQ(b, 1u);
  EXPECT_EQ(t.get(0), Style());
  // Past the end derives from style 0.
  EXPECT_EQ(t.derive(99, [](Style& s) { s.font.bold = true; }), 1u);
  // Undoing the change gives a style equal to the default, so derive returns the existing id 0 and
  // adds nothing.
  EXPECT_EQ(t.derive(b, [](Style& s) { s.font.bold = false; }), 0u);
}

TEST(StyleTable, Equality) {
  StyleTable a, b;
  EXPECT_EQ(a, b);  // different hash keys, same pairs
  (void)a.intern(bold());
  EXPECT_NE(a, b);
  (void)b.intern(bold());
  EXPECT_EQ(a, b);
  StyleTable copy = a;
  EXPECT_EQ(copy.intern(bold()), 1u);
  EXPECT_EQ(copy, a);
  // Same list, one index not rebuilt: not equal until it is.
  StyleTable read = StyleTable::from_list(a.styles());
  EXPECT_NE(read, a);
  read.rebuild_index();
  EXPECT_EQ(read, a);
}

}  // namespace
}  // namespace quorvane
