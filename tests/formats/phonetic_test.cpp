// Readings (furigana) stored with shared texts: composed from their runs, read from .xls and
// .xlsx shared strings alike.
#include "common/corpus.h"
#include "formats/xlsx/cells/phonetic.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "formats/xls/records.h"
#include "formats/xls/xls_read.h"
#include "formats/xlsx/xlsx_read.h"

namespace quorvane {
namespace {

using xlsx_detail::compose_reading;
using xlsx_detail::PhoneticKind;
using xlsx_detail::PhoneticRun;

// Texts, runs and readings of a workbook saved by the desktop application.
TEST(Phonetic, ComposeReplacesRunsAndConvertsTheRest) {
  struct Case {
    const char* text;
    std::vector<PhoneticRun> runs;
    PhoneticKind kind;
    const char* want;
  };
  const Case cases[] = {
      {"吉田浩平", {{0, 2, "ヨシダ"}, {2, 4, "コウヘイ"}}, PhoneticKind::Katakana, "ヨシダコウヘイ"},
      {"私は今アメリカで働いています。", {{0, 1, "ワタシ"}, {2, 3, "イマ"}, {8, 9, "ハタラ"}}, PhoneticKind::Katakana,
       "ワタシハイマアメリカデハタライテイマス。"},
      {"ひらがなのみ", {}, PhoneticKind::Katakana, "ヒラガナノミ"},
      {"ﾊﾝｶｸｶﾀｶﾅﾉﾐ", {}, PhoneticKind::Katakana, "ハンカクカタカナノミ"},
      {"ﾊﾞﾋﾟｳﾞﾄﾞ", {}, PhoneticKind::Katakana, "バピヴド"},
      {"ＡＢＣ１２３", {}, PhoneticKind::Katakana, "ＡＢＣ１２３"},
      {"句読点。、「」・", {{0, 3, "クトウテン"}}, PhoneticKind::Katakana, "クトウテン。、「」・"},
      {"英数字との混合(123456789)第２弾", {{0, 3, "エイスウジ"}, {5, 7, "コンゴウ"}, {18, 19, "ダイ"}, {20, 21, "ダン"}},
       PhoneticKind::Katakana, "エイスウジトノコンゴウ(123456789)ダイ２ダン"},
      {"カタカナとひらがな", {}, PhoneticKind::Hiragana, "かたかなとひらがな"},
      {"カタカナとひらがな", {}, PhoneticKind::AsTyped, "カタカナとひらがな"},
      // A run out of order or past the text is left out; a pair counts two units.
      {"𠀋ab", {{2, 3, "X"}, {0, 1, "Y"}, {3, 9, "Z"}}, PhoneticKind::AsTyped, "𠀋Xb"},
  };
  for (const Case& c : cases) EXPECT_EQ(compose_reading(c.text, c.runs, c.kind), c.want) << c.text;
}

TEST(Phonetic, BlockOfALegacyString) {
  // reserved 1, size, font 0, properties 1 (full-width katakana), 1 run, base length 2,
  // 3 phonetic characters, then the run (0, 0, 2).
  const std::u16string phon = u"カンジ";
  std::string block;
  auto put16 = [&](unsigned v) { block.push_back(char(v & 0xFF)), block.push_back(char(v >> 8)); };
  put16(1), put16(10 + 2 * 3 + 6), put16(0), put16(1), put16(1), put16(2), put16(3);
  for (char16_t u : phon) put16(u);
  put16(0), put16(0), put16(2);
  EXPECT_EQ(xls::phonetic_reading(block, "漢字です"), "カンジデス");
  EXPECT_EQ(xls::phonetic_reading(block.substr(0, 10), "漢字"), "");
  EXPECT_EQ(xls::phonetic_reading("", "漢字"), "");
}

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Phonetic, ReadFromLegacyAndXmlSharedStrings) {
  const std::filesystem::path root = QV_CORPUS_DIR;
  const auto xls = root / "libreoffice_test-files/calc/function/phonetic.xls";
  const auto xlsx = root / "test_files/phonetic_text.xlsx";
  if (!std::filesystem::exists(xls) || !std::filesystem::exists(xlsx)) QV_CORPUS_MISSING("corpus not present");
  auto a = read_xls(slurp(xls));
  ASSERT_TRUE(a.has_value());
  ASSERT_TRUE(a->first.phonetic_texts);
  const auto& ra = *a->first.phonetic_texts;
  EXPECT_EQ(ra.at("東京都港区赤坂２丁目"), "トウキョウトミナトクアカサカ２チョウメ");
  EXPECT_EQ(ra.at("ﾊﾝｶｸﾄゼンカクノカタカナ"), "ハンカクトゼンカクノカタカナ");
  EXPECT_FALSE(ra.contains("Original Text"));  // a reading equal to its text is not kept
  auto b = read_xlsx(slurp(xlsx));
  ASSERT_TRUE(b.has_value());
  ASSERT_TRUE(b->first.phonetic_texts);
  EXPECT_EQ(b->first.phonetic_texts->at("漢字"), "カンジ");
  EXPECT_EQ(b->first.phonetic_texts->at("漢字withColor"), "カンジwithColor");
}

}  // namespace
}  // namespace quorvane
