// Pictures decoded for printing: every PNG colour type and depth and interlaced files come out as
// RGBA, large pictures are averaged down to fit, and the limits hold.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

#include "engine/image/decode.h"
#include "picture_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {

using image::decode_rgba;
using image::fit_within;
using image::Limits;
using image::Size;

// The first number caps memory in bytes, 64 MiB here, and the second the longest side in pixels.
// Both are far above the small pictures below, so a refusal under these limits comes from the data
// itself.
constexpr Limits roomy{64u << 20, 8192};

// libpng hands over the file in pieces. The I/O pointer is the string given to `png_set_write_fn`,
// so that string has to outlive the write struct.
void append_png(png_structp png, png_bytep data, png_size_t n) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}
// An empty function rather than null: given null, libpng falls back to its own flush, which would
// treat the string pointer as a `FILE*`.
void no_flush(png_structp) {}

// A PNG whose every sample is `value` (as many bytes per sample as the depth needs).
std::string uniform_png(std::uint32_t w, std::uint32_t h, int color_type, int depth, bool interlaced,
                        std::uint8_t value) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, append_png, no_flush);
  png_set_IHDR(png, info, w, h, depth, color_type, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[1] = {{value, value, value}};
  // The palette has to be set before `png_write_info`, which writes it out ahead of the pixels.
  if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, 1);
  png_write_info(png, info);
  const int channels = color_type == PNG_COLOR_TYPE_RGB ? 3 : color_type == PNG_COLOR_TYPE_RGBA ? 4
                       : color_type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
  // Bits per row rounded up to whole bytes: 40 RGB pixels of 16 bits are 1920 bits, so 240 bytes.
  const std::size_t row_bytes = (std::size_t{w} * channels * depth + 7) / 8;
  // Palette samples are indexes, and the palette has the single entry 0; `value` is already the
  // colour of that entry.
  const std::uint8_t fill = color_type == PNG_COLOR_TYPE_PALETTE ? 0 : value;
  std::vector<png_byte> row(row_bytes, fill);
  // Every row pointer names the same buffer, as all rows are equal. `png_write_image` makes the
  // repeated passes an interlaced file needs.
  std::vector<png_bytep> rows(h, row.data());
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

TEST(PrintPixels, FitWithinKeepsProportions) {
  struct Case {
    Size in;
    std::uint32_t mw, mh;
    Size want;
  } cases[] = {
      {{100, 50}, 200, 200, {100, 50}},  // already fits
      {{2000, 1000}, 400, 400, {400, 200}},
      {{1000, 2000}, 400, 400, {200, 400}},
      {{9000, 10}, 100, 100, {100, 1}},    // never below one pixel
      {{50, 50}, 0, 0, {1, 1}},            // limits of 0 count as 1
  };
  // The tighter side sets the factor for both: 2000 x 1000 in 400 x 400 shrinks by 5 to 400 x 200.
  // For 9000 x 10 the height would come to about 0.1, so it is raised to 1.
  for (const Case& c : cases) {
    const Size got = fit_within(c.in, c.mw, c.mh);
    EXPECT_EQ(got.width, c.want.width) << c.in.width << "x" << c.in.height;
    EXPECT_EQ(got.height, c.want.height);
  }
}

TEST(PrintPixels, EveryPngKindBecomesRgba) {
  struct Case {
    const char* name;
    int type, depth;
    bool interlaced;
    std::uint8_t value;
    // Types without alpha must come out opaque, at 255. Where there is alpha it equals the colour,
    // and 100 staying 100 shows that colours are not multiplied by it.
    std::array<std::uint8_t, 4> want;
  } cases[] = {
      {"rgb", PNG_COLOR_TYPE_RGB, 8, false, 200, {200, 200, 200, 255}},
      {"rgba", PNG_COLOR_TYPE_RGBA, 8, false, 100, {100, 100, 100, 100}},
      {"grey", PNG_COLOR_TYPE_GRAY, 8, false, 50, {50, 50, 50, 255}},
      {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, 70, {70, 70, 70, 70}},
      {"16 bits", PNG_COLOR_TYPE_RGB, 16, false, 0x80, {0x80, 0x80, 0x80, 255}},
      {"palette", PNG_COLOR_TYPE_PALETTE, 8, false, 33, {33, 33, 33, 255}},
      {"interlaced", PNG_COLOR_TYPE_RGB, 8, true, 90, {90, 90, 90, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto px = decode_rgba(uniform_png(40, 30, c.type, c.depth, c.interlaced, c.value), roomy, 100, 100);
    ASSERT_TRUE(px);
    EXPECT_EQ(px->width, 40u);
    EXPECT_EQ(px->height, 30u);
    EXPECT_EQ(px->source.width, 40u);
    ASSERT_EQ(px->rgba.size(), 40u * 30 * 4);
    // Row 15, column 20, four bytes a pixel: offset 2480. An odd row is filled only by the last
    // Adam7 pass, so the interlaced case fails here if passes are left out.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(px->rgba[(15 * 40 + 20) * 4 + k], c.want[k]) << k;
    // Shrunk, the average of a uniform picture is the same colour.
    const auto small = decode_rgba(uniform_png(40, 30, c.type, c.depth, c.interlaced, c.value), roomy, 8, 8);
    ASSERT_TRUE(small);
    // 40 x 30 in 8 x 8 is bound by its width: a fifth of each side gives 8 x 6.
    EXPECT_EQ(small->width, 8u);
    EXPECT_EQ(small->height, 6u);
    EXPECT_EQ(small->rgba[0], c.want[0]);
  }
}

TEST(PrintPixels, JpegsShrinkThroughTheDecoderAndLimitsHold) {
  const std::string jpeg = test::make_jpeg(1600, 800);
  const auto px = decode_rgba(jpeg, roomy, 150, 150);
  ASSERT_TRUE(px);
  EXPECT_EQ(px->width, 150u);
  EXPECT_EQ(px->height, 75u);
  // `source` keeps the size before shrinking, while `width` and `height` describe the pixels
  // returned.
  EXPECT_EQ(px->source.width, 1600u);
  EXPECT_EQ(px->rgba[3], 255);
  EXPECT_TRUE(decode_rgba(test::make_jpeg(64, 64, true), roomy, 32, 32));  // progressive

  EXPECT_FALSE(decode_rgba(test::make_png(100, 10), Limits{64u << 20, 99}, 50, 50));  // past the side limit
  // As RGBA the picture needs 100 * 100 * 4 = 40000 bytes, well over the 4096 allowed, though its
  // sides are within 8192.
  EXPECT_FALSE(decode_rgba(test::make_png(100, 100), Limits{4096, 8192}, 50, 50));    // past the memory
  const std::string png = test::make_png(64, 64);
  // A file cut in half must give no result at all, not a picture with its lower part blank.
  EXPECT_FALSE(decode_rgba(png.substr(0, png.size() / 2), roomy, 64, 64));            // truncated
  EXPECT_FALSE(decode_rgba(jpeg.substr(0, jpeg.size() / 2), roomy, 64, 64));
  EXPECT_FALSE(decode_rgba("GIF89a", roomy, 64, 64));
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
