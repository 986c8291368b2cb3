// Base64 as the file commands read it, and image sizes from PNG and JPEG headers.
#include "engine/file/file_bytes.h"

#include <string>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

TEST(FileBytes, Base64IsLenientOnlyAboutLayout) {
  const std::string bytes("hello, \x00\xff world", 15);
  const std::string text = io::base64_encode(bytes);
  EXPECT_EQ(io::base64_encode(""), "");
  EXPECT_EQ(io::base64_encode("ab"), "YWI=");
  const std::string spaced = text.substr(0, 4) + " \r\n\t" + text.substr(4);
  for (const std::string& in : {text, spaced, "data:application/octet-stream;base64," + text}) {
    SCOPED_TRACE(in);
    EXPECT_EQ(io::base64_decode(in), bytes);
  }
  EXPECT_EQ(io::base64_decode(text.substr(0, 3) + "*" + text.substr(3)), std::nullopt);
  // Five characters hold 30 bits: three whole bytes, the rest dropped.
  auto five = io::base64_decode("YWJjZ");
  ASSERT_TRUE(five);
  EXPECT_EQ(*five, "abc");
}

TEST(FileBytes, ImageSizes) {
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  png += std::string("\0\0\x02\x80\0\0\x01\xe0", 8);  // 640 x 480
  EXPECT_EQ(io::image_size(png), (std::pair<std::uint32_t, std::uint32_t>{640, 480}));
  EXPECT_EQ(io::image_size(png.substr(0, 20)), std::nullopt);

  // A 0xC4 table segment is skipped; the progressive frame 0xC2 gives the size.
  std::string jpeg("\xff\xd8", 2);
  jpeg += std::string("\xff\xc4\x00\x04\x01\x02", 6);
  jpeg += std::string("\xff\xc2\x00\x11\x08\x01\x2c\x00\xc8\x03", 10);  // height 300, width 200
  EXPECT_EQ(io::image_size(jpeg), (std::pair<std::uint32_t, std::uint32_t>{200, 300}));
  EXPECT_EQ(io::image_size(std::string("\xff\xd8\xff\xc0\x00\x11\x08\x01\x2c\x00\xc8", 11)), std::nullopt);
  EXPECT_EQ(io::image_size("x"), std::nullopt);
  EXPECT_EQ(io::image_size("GIF89a...."), std::nullopt);
}

}  // namespace
}  // namespace quorvane
