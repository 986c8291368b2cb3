// The text pool of the sheet readers: which columns keep being looked up, and what is shared.
#include "formats/xlsx/cells/inline_text_pool.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace quorvane {
namespace {

// After its trial a column keeps being looked up while at least one text in 64 was found: texts
// joined from a few columns repeat rarely at first and often later, and must still be shared. A
// column of ids stops, and a text too long to share is never shared.
TEST(TextPool, ColumnsThatRepeatRarelyAtFirstKeepSharing) {
  struct Case {
    const char* what;
    std::uint32_t repeat_every;  // every so many texts of the trial repeat the first; 0: none
    bool shared_after_trial;
  } cases[] = {
      {"ids", 0, false},
      {"one in 100 repeats", 100, false},
      {"one in 40 repeats", 40, true},
      {"one in 10 repeats", 10, true},
  };
  read::TextPool pool;
  std::uint32_t col = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string prefix = "c" + std::to_string(col) + "-";
    const auto first = pool.get(prefix + "0", col);
    for (std::uint32_t i = 1; i < 4096; ++i) {
      const bool repeat = c.repeat_every && i % c.repeat_every == 0;
      const auto text = pool.get(repeat ? prefix + "0" : prefix + std::to_string(i), col);
      ASSERT_EQ(*text, repeat ? prefix + "0" : prefix + std::to_string(i));
      if (repeat) ASSERT_EQ(text, first) << i;
    }
    const auto again = pool.get(prefix + "0", col);
    EXPECT_EQ(*again, prefix + "0");
    EXPECT_EQ(again == first, c.shared_after_trial);
    ++col;
  }
  const std::string long_text(read::TextPool::max_length + 1, 'x');
  const auto a = pool.get(std::string(long_text), col), b = pool.get(std::string(long_text), col);
  EXPECT_EQ(*a, long_text);
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace quorvane
