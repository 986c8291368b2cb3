// Line reading with a memory bound, across reads of any size.
#include "mcp/line_io.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

// Checks that lines come out the same however the input is cut up. read_all feeds a text in reads
// of `chunk` bytes through a reader with the given buffer size and collects status and text as
// Read values, which the tests compare as whole lists.
struct Read {
  LineStatus status;
  std::string line;
  bool operator==(const Read&) const = default;
};

std::vector<Read> read_all(const std::string& text, std::size_t chunk, std::size_t buffer, std::size_t max) {
  TextSource source(text, chunk);
  BufferedLineIn in(source, buffer);
  std::vector<Read> out;
  std::string line;
  // Bounds the loop, so a reader that never reports the end cannot hang the test.
  for (int guard = 0; guard < 100; ++guard) {
    auto st = in.read_line(line, max);
    EXPECT_TRUE(st);
    if (!st || *st == LineStatus::End) break;
    // The text is kept only for a complete line; for an overlong one the status alone is compared.
    out.push_back({*st, *st == LineStatus::Line ? line : std::string()});
  }
  return out;
}

TEST(BufferedLineIn, SplitsLinesWhateverTheReadSizes) {
  // The carriage return stays in the line, and the last line counts without a line feed.
  const std::string text = "abc\n\nlonger line here\r\n12345\nlast";
  const std::vector<Read> want = {{LineStatus::Line, "abc"},
                                  {LineStatus::Line, ""},
                                  {LineStatus::Line, "longer line here\r"},
                                  {LineStatus::Line, "12345"},
                                  {LineStatus::Line, "last"}};
  for (std::size_t chunk : {1u, 2u, 3u, 7u, 64u}) {
    for (std::size_t buffer : {1u, 4u, 8192u}) {
      SCOPED_TRACE(std::to_string(chunk) + "/" + std::to_string(buffer));
      EXPECT_EQ(read_all(text, chunk, buffer, 100), want);
    }
  }
}

TEST(BufferedLineIn, LimitIsExactAndAnOverlongLineIsSkippedToItsEnd) {
  for (std::size_t chunk : {1u, 3u, 64u}) {
    SCOPED_TRACE(chunk);
    // With a limit of 5, `12345` passes and `123456` does not. Skipping stops at its line feed, so
    // `ok` is read whole.
    EXPECT_EQ(read_all("12345\n123456\nok\n1234567", chunk, 4, 5),
              (std::vector<Read>{{LineStatus::Line, "12345"},
                                 {LineStatus::TooLong, ""},
                                 {LineStatus::Line, "ok"},
                                 {LineStatus::TooLong, ""}}));
  }
  // Empty input is the end at once, not one empty line.
  EXPECT_TRUE(read_all("", 1, 4, 5).empty());
}

}  // namespace
}  // namespace quorvane
