// The picture layer: formats by signature, sizes from headers, and whole decodes that refuse
// damaged or oversized pictures without crashing.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/image/decode.h"
#include "picture_fixture.h"

namespace quorvane::test {
namespace {

using image::Format;

constexpr image::Limits budget{.memory = std::uint64_t{64} << 20, .max_side = 8192};

TEST(PictureDecode, SignaturesInTableOrder) {
  using namespace std::string_view_literals;
  const std::vector<std::pair<std::string_view, Format>> cases = {
      {"\x89PNG\r\n\x1a\nrest"sv, Format::Png}, {"\xFF\xD8\xFF\xE0"sv, Format::Jpeg},
      {"GIF89a.."sv, Format::Gif},             {"GIF87a"sv, Format::Gif},
      {"RIFF\0\0\0\0WEBPVP8"sv, Format::WebP}, {"MM\0*"sv, Format::Tiff},
      {"II*\0"sv, Format::Tiff},               {"DDS |"sv, Format::Dds},
      {"BMxx"sv, Format::Bmp},                 {"\0\0\1\0"sv, Format::Ico},
      {"#?RADIANCE\n"sv, Format::Hdr},         {"\0\0\0\x1c" "ftypavif"sv, Format::Avif},
      {"\x76\x2F\x31\x01"sv, Format::OpenExr}, {"qoif"sv, Format::Qoi},
      {"P6\n"sv, Format::Pnm},                 {"P1"sv, Format::Pnm},
      {"farbfeld"sv, Format::Farbfeld},
  };
  for (const auto& [bytes, format] : cases) EXPECT_EQ(image::sniff(bytes), format) << bytes;
  for (std::string_view other : {""sv, "\x89PNG"sv, "P8"sv, "RIFF\0\0\0\0WAVE"sv, "-----BEGIN PRIVATE KEY-----"sv, "GIF88a"sv})
    EXPECT_FALSE(image::sniff(other)) << other;
}

TEST(PictureDecode, SizesComeFromTheHeaderAlone) {
  const image::Limits open{.memory = std::uint64_t{512} << 20, .max_side = 0};
  auto png = image::read_size(png_header(8193, 1), open);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 8193u);
  EXPECT_EQ(png->height, 1u);
  auto jpeg = image::read_size(make_jpeg(40, 30), open);
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->width, 40u);
  EXPECT_EQ(jpeg->height, 30u);
  EXPECT_FALSE(image::read_size("GIF89a", open));
  EXPECT_FALSE(image::read_size(png_header(0, 5), open));  // a zero side is no PNG
}

TEST(PictureDecode, WholePicturesDecode) {
  EXPECT_TRUE(image::decodes(make_png(1, 1), budget));
  EXPECT_TRUE(image::decodes(make_png(300, 200), budget));
  EXPECT_TRUE(image::decodes(make_jpeg(300, 200), budget));
  EXPECT_TRUE(image::decodes(make_jpeg(300, 200, true), budget));
}

TEST(PictureDecode, DamagedPicturesAreRefused) {
  const std::string png = make_png(64, 64);
  const std::string jpeg = make_jpeg(64, 64);
  EXPECT_FALSE(image::decodes(png_header(64, 64), budget));  // header only: no pixel data
  EXPECT_FALSE(image::decodes(png.substr(0, png.size() / 2), budget));
  EXPECT_FALSE(image::decodes(jpeg.substr(0, jpeg.size() / 2), budget));
  EXPECT_FALSE(image::decodes(jpeg.substr(0, 3), budget));
  std::string flipped = png;
  flipped[40] = static_cast<char>(flipped[40] ^ 0x55);  // inside the compressed data: checksum fails
  EXPECT_FALSE(image::decodes(flipped, budget));
  std::string bad_ihdr = png;
  bad_ihdr[29] = 0x07;  // a crc that no longer matches the header
  EXPECT_FALSE(image::decodes(bad_ihdr, budget));
  EXPECT_FALSE(image::decodes("GIF89a\1\0\1\0", budget));
}

TEST(PictureDecode, LimitsApplyBeforePixelsAreRead) {
  EXPECT_FALSE(image::decodes(make_png(8193, 1), budget));
  EXPECT_FALSE(image::decodes(make_jpeg(8193, 8), budget));
  // A progressive JPEG keeps every coefficient of the frame (about 12 MB here); a baseline one
  // needs a few rows at a time.
  const image::Limits small{.memory = std::uint64_t{8} << 20, .max_side = 8192};
  EXPECT_FALSE(image::decodes(make_jpeg(2000, 2000, true), small));
  EXPECT_TRUE(image::decodes(make_jpeg(2000, 2000), small));
  // A budget too small for the decoder's own tables refuses rather than overrunning.
  EXPECT_FALSE(image::decodes(make_png(64, 64), image::Limits{.memory = 1024, .max_side = 8192}));
}

}  // namespace
}  // namespace quorvane::test
