// Header and footer codes expanded for a page, and the print date and time.
#include <string>

#include <gtest/gtest.h>

#include "core/clock.h"
#include "engine/print/header_footer.h"
#include "model/workbook.h"

namespace quorvane {
namespace QV_UNITY_ID {

using print::HfContext;
using print::HfSection;

// Dates and times come in as ready text, so these tests do not depend on the clock. The page
// number is signed because an offset can take it below zero.
HfContext page(std::int64_t number, std::uint64_t count) {
  HfContext c;
  c.sheet_name = "Sales";
  c.file_name = "Book.xlsx";
  c.path_text = "/data/Book.xlsx";
  c.date_text = "3/5/2026";
  c.time_text = "2:07 PM";
  c.page_number = number;
  c.page_count = count;
  return c;
}

TEST(HeaderFooterCodes, FieldsFillIn) {
  struct Case {
    const char* text;
    // Left, centre and right. Text before any section code goes to the centre. On page 2, "&P-5"
    // gives −3, but an offset needs a sign and a digit, so "&P+x" prints "2+x". It takes at most
    // six digits: "&p-1234567" is 2 − 123456 = −123454 followed by a plain "7".
    std::array<const char*, 3> want;
  } cases[] = {
      {"&L&A&RPage &P of &N", {"Sales", "", "Page 2 of 7"}},
      {"Confidential", {"", "Confidential", ""}},
      {"&F &Z &D &T", {"", "Book.xlsx /data/Book.xlsx 3/5/2026 2:07 PM", ""}},
      {"&P+10|&P-5|&P+x|&P1234567|&p-1234567", {"", "12|-3|2+x|21234567|-1234547", ""}},
      {"&KFF0000Red&K00", {"", "Red", ""}},
      {"&GLogo &S&U&E&X&Y&O&H.", {"", "Logo .", ""}},
      {"a && b&", {"", "a & b", ""}},
      {"&c&lleft&rright", {"left", "", "right"}},
      {"&Léa&Rü", {"éa", "", "ü"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = print::expand_header_footer(c.text, page(2, 7));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(got[i].text, c.want[i]);
  }
}

TEST(HeaderFooterCodes, StyleCodes) {
  struct Case {
    const char* text;
    // Unset when no size code was read. A size takes at most three digits, so "&1000x" is size 100
    // and the text "0x", and the value is held to 1 through 409.
    std::optional<float> size;
    // The state at the end of the section, not of each letter: "&Bx&B" switches bold on and off
    // again and ends plain. A font named Regular does not undo an earlier &B.
    bool bold;
    bool italic;
    const char* shown;
  } cases[] = {
      {"&12Title", 12.0f, false, false, "Title"},
      {"&1000x", 100.0f, false, false, "0x"},
      {"&0", 1.0f, false, false, ""},
      {"&500", 409.0f, false, false, ""},
      {"&\"Arial,Bold\"x", std::nullopt, true, false, "x"},
      {"&B&\"Arial,Regular\"x", std::nullopt, true, false, "x"},
      {"&\"Times,Bold Oblique\"x", std::nullopt, true, true, "x"},
      {"&\"Times,Italic", std::nullopt, false, true, ""},
      {"&B&B", std::nullopt, false, false, ""},
      {"&Bx&B", std::nullopt, false, false, "x"},
      {"&Ix", std::nullopt, false, true, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const HfSection s = print::expand_header_footer(c.text, page(1, 1))[1];
    EXPECT_EQ(s.size, c.size);
    EXPECT_EQ(s.bold, c.bold);
    EXPECT_EQ(s.italic, c.italic);
    EXPECT_EQ(s.text, c.shown);
  }
  // Each section keeps its own style.
  const auto got = print::expand_header_footer("&L&Ba&C&14b&Rc", page(1, 1));
  EXPECT_TRUE(got[0].bold);
  EXPECT_FALSE(got[1].bold);
  EXPECT_EQ(got[1].size, 14.0f);
  EXPECT_EQ(got[2].size, std::nullopt);
}

TEST(HeaderFooterCodes, ReadsOnlyTheFirstTenThousandCharacters) {
  // The ampersand is character 10,000 and the P falls past the limit. The ampersand is then left
  // alone at the end and prints nothing, so no page number 5 appears.
  const std::string text = std::string(9'999, 'x') + "&P";
  EXPECT_EQ(print::expand_header_footer(text, page(5, 9))[1].text, std::string(9'999, 'x'));
}

TEST(HeaderFooterCodes, DateAndTimeInEitherDateSystem) {
  // 14:07 UTC on 5 March 2026.
  const double ms = (20'517.0 * 86'400.0 + 14 * 3'600.0 + 7 * 60.0) * 1'000.0;
  const ScopedClock clock(ms);
  Workbook wb;
  EXPECT_EQ(print::hf_date_time(wb), (std::pair<std::string, std::string>{"3/5/2026", "2:07 PM"}));
  wb.date_system = DateSystem::D1904;
  // The two date systems number days differently, but the printed text must stay the same.
  EXPECT_EQ(print::hf_date_time(wb), (std::pair<std::string, std::string>{"3/5/2026", "2:07 PM"}));
  // This clock is set while the first is still in scope, and the later one counts. Given no time,
  // the result is a fixed date at noon.
  const ScopedClock before_1970(std::nullopt);
  wb.date_system = DateSystem::D1900;
  EXPECT_EQ(print::hf_date_time(wb), (std::pair<std::string, std::string>{"10/7/2026", "12:00 PM"}));
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
