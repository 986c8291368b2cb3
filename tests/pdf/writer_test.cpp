// The PDF writer: the file layout byte for byte, the encodings, and every page operation.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../common/pdf_tools.h"
#include "pdf/document.h"
#include "pdf/encode.h"

namespace quorvane::pdf {
namespace QV_UNITY_ID {

// Builds small documents in memory and compares the bytes they produce. Drawing calls take
// coordinates from the top left and append operators to the page's content string, with y turned
// over because PDF counts from the bottom. Finishing consumes the document and lays out the
// objects, the cross-reference table and the trailer, so page references must not be used after
// it. The encoding tests check numbers, strings and run lengths on their own, and the last test
// writes a file with many operations to disk for validation and text extraction.
std::string text_of(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Finds the first match. If there is none, the caller's + 1 wraps npos round to 0, which equals no
// expected offset.
std::size_t offset_of(const std::string& file, const std::string& what) { return file.find(what); }

TEST(PdfWriter, OneRectangleFileByteForByte) {
  PdfDoc doc;
  Page& p = doc.add_page(100, 50);
  p.fill_rect(10, 10, 20, 5, Rgba{255, 0, 0, 255});
  // The lower edge is at 50 - 10 - 5 = 35, measured from the bottom of the page.
  EXPECT_EQ(p.content, "1 0 0 rg\n10 35 20 5 re f\n");
  const std::string file = text_of(std::move(doc).finish());
  // The table starts at 414; its 9-byte head, six 20-byte entries and 66 bytes of trailer bring
  // the file to 609.
  EXPECT_EQ(file.size(), 609u);
  EXPECT_EQ(file.substr(0, 15), "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
  const std::size_t want[] = {15, 64, 121, 187, 261};
  for (int i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    // The leading newline ties the match to the start of a line, and + 1 steps over it to the
    // object's first digit. Object 1 begins at 15, right after the 9-byte version line and the
    // 6-byte binary comment.
    EXPECT_EQ(offset_of(file, "\n" + std::to_string(i) + " 0 obj\n") + 1, want[i - 1]);
  }
  EXPECT_NE(file.find("3 0 obj\n<< /Producer (Quorvane PDF) /Creator (Quorvane) >>\nendobj\n"), std::string::npos);
  EXPECT_NE(file.find("5 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 50] /Resources << /ProcSet [/PDF "
                      "/Text /ImageB /ImageC] /Font << >> >> /Contents 4 0 R >>\nendobj\n"),
            std::string::npos);
  // The length counts the final newline of the content: 9 + 16 = 25. No other newline is put
  // before endstream.
  EXPECT_NE(file.find("4 0 obj\n<< /Length 25 >>\nstream\n1 0 0 rg\n10 35 20 5 re f\nendstream\nendobj\n"),
            std::string::npos);
  // Table entries must be exactly 20 bytes, so the space before each newline is part of the
  // format.
  EXPECT_NE(file.find("xref\n0 6\n0000000000 65535 f \n0000000015 00000 n \n"), std::string::npos);
  EXPECT_TRUE(file.ends_with("trailer\n<< /Size 6 /Root 1 0 R /Info 3 0 R >>\nstartxref\n414\n%%EOF\n"));
}

TEST(PdfWriter, EmptyDocumentAndFontNumbering) {
  // A document without pages still gets one of the default size, hence the same six table entries
  // as a file with one page.
  std::string file = text_of(PdfDoc().finish());
  EXPECT_NE(file.find("/MediaBox [0 0 612 792]"), std::string::npos);
  EXPECT_NE(file.find("/Size 6 "), std::string::npos);

  PdfDoc doc;
  doc.info.title = "Budget (draft)";
  doc.info.author = "Zoë";
  doc.add_page(200, 100).text(1, 2, 10, Font::Helvetica, Rgba{}, "Hi");
  file = text_of(std::move(doc).finish());
  // Fonts are numbered after the three fixed objects and before the page's content and the page
  // itself, which moves the page from 5 to 6.
  EXPECT_NE(file.find("4 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"),
            std::string::npos);
  EXPECT_NE(file.find("<< /Type /Pages /Kids [6 0 R] /Count 1 >>"), std::string::npos);
  EXPECT_NE(file.find("/Font << /F1 4 0 R >>"), std::string::npos);
  EXPECT_NE(file.find("/Size 7 "), std::string::npos);
  // Parentheses are escaped, and ë, 0xEB in WinAnsi, is written in octal as 353.
  EXPECT_NE(file.find("/Title (Budget \\(draft\\)) /Author (Zo\\353) >>"), std::string::npos);
}

TEST(PdfEncode, Numbers) {
  struct Case {
    double v;
    const char* want;
  } cases[] = {
      {3, "3"},          {0.1, "0.1"},      {2.0625, "2.063"},   {-2.0625, "-2.063"},
      {-0.0004, "0"},    {-0.0, "0"},       {-0.5, "-0.5"},      {12.25, "12.25"},
      {-0.001, "-0.001"}, {2e7, "10000000"}, {-3e9, "-10000000"}, {std::numeric_limits<double>::infinity(), "0"},
      {std::nan(""), "0"}, {1.0 / 3, "0.333"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(n(c.v), c.want);
  }
  // Channels are divided by 255, so 128 gives 0.502. Alpha has no effect on the operator.
  EXPECT_EQ(rgb_op(Rgba{255, 128, 0, 7}, Paint::Fill), "1 0.502 0 rg");
  EXPECT_EQ(rgb_op(Rgba{0, 0, 0, 255}, Paint::Stroke), "0 0 0 RG");
}

// Bytes above ASCII come out as three octal digits: € is 0x80, so 200. A tab becomes a space;
// other control characters and those outside WinAnsi become a question mark.
TEST(PdfEncode, StringsInWinAnsi) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"(a\\b)", "(\\(a\\\\b\\))"},
      {"café", "(caf\\351)"},
      {"中", "(?)"},
      {"a\tb\x01", "(a b?)"},
      {"€ – ™ Ÿ", "(\\200 \\226 \\231 \\237)"},
      {"\x7f", "(?)"},
      {"", "()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(pdf_string(c.in), c.want);
  }
}

// A length byte up to 127 announces that many literals plus one; from 129 up it repeats the next
// byte 257 minus that many times; 128 ends the data. A pair is a run at the start ({2, 2, 3}) but
// stays among literals once one is open ({1, 2, 2, 3}), where splitting would cost bytes. Three
// equal bytes do end the literal.
TEST(PdfEncode, RunLength) {
  using Bytes = std::vector<std::uint8_t>;
  struct Case {
    Bytes in;
    Bytes want;
  } cases[] = {
      {{7, 7, 7, 7}, {253, 7, 128}},
      {{2, 2, 3}, {255, 2, 0, 3, 128}},
      {{1, 2, 2, 3}, {3, 1, 2, 2, 3, 128}},
      {{1, 2, 2, 2}, {0, 1, 254, 2, 128}},
      {{}, {128}},
  };
  for (const Case& c : cases) EXPECT_EQ(run_length(c.in), c.want);
  // Runs and literals stop at 128 bytes.
  const Bytes same(300, 9);
  // 300 splits into 128 + 128 + 44, with length bytes 257 - 128 = 129 and 257 - 44 = 213.
  EXPECT_EQ(run_length(same), (Bytes{129, 9, 129, 9, 213, 9, 128}));
  Bytes mixed(130);
  for (std::size_t i = 0; i < mixed.size(); ++i) mixed[i] = static_cast<std::uint8_t>(i);
  const Bytes got = run_length(mixed);
  // Two length bytes and the end mark come on top of the 130 literals. The second length byte, at
  // index 129, announces the two left over.
  ASSERT_EQ(got.size(), 130u + 3u);
  EXPECT_EQ(got[0], 127);
  EXPECT_EQ(got[129], 1);
}

TEST(PdfWriter, PageOperationsWriteTheirPieces) {
  PdfDoc doc;
  Page& p = doc.add_page(100, 100);
  // Ten entries go in and eight come out, with the negative one raised to 0.
  const float dash[] = {1, -2, 3, 4, 5, 6, 7, 8, 9, 10};
  p.stroke_line_dashed(0, 0, 10, 10, 0.5, Rgba{}, dash);
  EXPECT_EQ(p.content, "0 0 0 RG\n0.5 w [1 0 3 4 5 6 7 8] 0 d\n0 100 m 10 90 l S\n");
  p.content.clear();
  const Point pts[] = {{0, 0}, {10, 20}};
  // An empty dash is still written as [] so that a pattern set by an earlier line does not carry
  // over.
  p.polyline(pts, 1, Rgba{}, {});
  EXPECT_EQ(p.content, "0 0 0 RG\n1 w [] 0 d 1 j\n0 100 m 10 80 l  S\n");
  p.content.clear();
  p.polygon(pts, Rgba{255, 255, 255, 255}, Stroke{Rgba{}, 2});
  EXPECT_EQ(p.content, "1 1 1 rg\n0 0 0 RG\n2 w [] 0 d 1 j\n0 100 m 10 80 l h B\n");
  p.content.clear();
  // Four curves starting at the right-hand point. The control points lie 0.5523 of the radius from
  // the axis, so 50 + 5.523 = 55.523.
  p.circle(50, 50, 10, std::nullopt, Stroke{Rgba{}, 1});
  EXPECT_EQ(p.content,
            "0 0 0 RG\n1 w [] 0 d\n60 50 m 60 55.523 55.523 60 50 60 c 44.477 60 40 55.523 40 50 c 40 44.477 44.477 40 "
            "50 40 c 55.523 40 60 44.477 60 50 c h S\n");
  p.content.clear();
  // A negative width becomes 0 and the clip is still written: leaving it out would let later
  // drawing show where nothing should.
  p.clip_rect(1, 2, -3, 4);
  // The size stops at 10000. A quarter turn gives the matrix 0 -1 1 0, so the text runs down the
  // page. The name F10 comes from the face, not from the order of use, as this is the page's first
  // text.
  p.text_rotated(10, 20, 20000, Font::CourierBold, Rgba{}, "x", std::acos(-1.0) / 2);
  EXPECT_EQ(p.content, "1 94 0 4 re W n\nBT\n0 0 0 rg\n/F10 10000 Tf\n0 -1 1 0 10 80 Tm\n(x) Tj\nET\n");
  p.content.clear();
  // Skipped: nothing to draw, no area, no paint.
  p.fill_rect(0, 0, 0, 5, Rgba{});
  p.polyline(std::span<const Point>(pts, 1), 1, Rgba{}, {});
  p.polygon(pts, std::nullopt, std::nullopt);
  p.circle(1, 1, 0, Rgba{}, std::nullopt);
  p.text(1, 1, 0, Font::Helvetica, Rgba{}, "x");
  p.text(1, 1, 9, Font::Helvetica, Rgba{}, "");
  // With no save open, a restore writes nothing; a stray Q would make the content invalid.
  p.restore();
  EXPECT_EQ(p.content, "");
  // Skipped text must not mark its font as used either.
  EXPECT_FALSE(p.fonts_used[0]);
  // Saves left open are closed by finish.
  p.save();
  p.save();
  p.restore();
  EXPECT_EQ(p.depth, 1u);
  const std::string file = text_of(std::move(doc).finish());
  EXPECT_NE(file.find("stream\nq\nq\nQ\nQ\nendstream"), std::string::npos);
}

// Finite sides are held between 3 and 14400, while NaN and infinity take the default side instead
// of the nearest limit.
TEST(PdfWriter, PageSizesAreClamped) {
  PdfDoc doc;
  doc.add_page(1, 20000);
  doc.add_page(std::nanf(""), std::numeric_limits<float>::infinity());
  const std::string file = text_of(std::move(doc).finish());
  EXPECT_NE(file.find("/MediaBox [0 0 3 14400]"), std::string::npos);
  EXPECT_NE(file.find("/MediaBox [0 0 612 792]"), std::string::npos);
}

TEST(PdfWriter, ContentStopsAtTheBound) {
  PdfDoc doc;
  Page& p = doc.add_page(100, 100);
  // The bound is tested before an operation, not after it, so one drawn exactly at the bound goes
  // past it and the next is dropped. Saves are written regardless, which keeps the q and Q
  // operators paired.
  p.content.assign(max_content, ' ');
  p.fill_rect(0, 0, 1, 1, Rgba{});  // still at the bound: drawn
  const std::size_t after = p.content.size();
  p.fill_rect(0, 0, 1, 1, Rgba{});
  p.save();
  EXPECT_EQ(p.content.size(), after + 2);  // only the save
}

// White RGBA pixels, opaque except for the last, whose alpha is the final byte. The count must be
// at least 1, because back() needs a byte to change.
std::vector<std::uint8_t> pixels(std::uint32_t count, std::uint8_t alpha_of_last) {
  std::vector<std::uint8_t> px(std::size_t{count} * 4, 255);
  px.back() = alpha_of_last;
  return px;
}

TEST(PdfWriter, SoftMaskOnlyForTransparentPictures) {
  PdfDoc opaque;
  opaque.add_page(100, 100).image_rgba(0, 0, 10, 10, pixels(4, 255), 2, 2);
  std::string file = text_of(std::move(opaque).finish());
  EXPECT_EQ(file.find("/SMask"), std::string::npos);
  // Without alpha, four pixels are twelve equal bytes: one run with length byte 257 - 12 = 245
  // (0xF5), the value 0xFF and the end mark.
  EXPECT_NE(file.find("4 0 obj\n<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
                      "/BitsPerComponent 8 /Filter /RunLengthDecode /Length 3 >>\nstream\n\xF5\xFF\x80\nendstream"),
            std::string::npos);
  EXPECT_NE(file.find("/Contents 5 0 R"), std::string::npos);

  PdfDoc clear;
  Page& p = clear.add_page(100, 100);
  // One transparent pixel is enough for a mask. It takes the number after its picture, so the
  // content moves from object 5 to 6.
  p.image_rgba(0, 0, 10, 10, pixels(4, 0), 2, 2);
  p.image_rgba(0, 0, 10, 10, pixels(3, 255), 2, 2);  // too few bytes
  p.image_rgba(0, 0, 0, 10, pixels(4, 255), 2, 2);   // no area
  EXPECT_EQ(p.images.size(), 1u);
  EXPECT_EQ(p.content, "q 10 0 0 10 0 90 cm /Im1 Do Q\n");
  file = text_of(std::move(clear).finish());
  EXPECT_NE(file.find("/SMask 5 0 R"), std::string::npos);
  EXPECT_NE(file.find("5 0 obj\n<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray"),
            std::string::npos);
  EXPECT_NE(file.find("/Contents 6 0 R"), std::string::npos);
  EXPECT_NE(file.find("/XObject << /Im1 4 0 R >>"), std::string::npos);
}

TEST(PdfWriter, EveryOperationFaceAndPictureMakesAValidFile) {
  PdfDoc doc;
  doc.info.title = "All operations";
  for (int page = 0; page < 2; ++page) {
    Page& p = doc.add_page(page == 0 ? 612 : 842, page == 0 ? 792 : 595);
    p.save();
    p.clip_rect(10, 10, 500, 500);
    p.fill_rect(20, 20, 100, 50, Rgba{200, 10, 10, 255});
    p.rect_stroke(20, 20, 100, 50, 1.5, Rgba{0, 0, 255, 255});
    p.stroke_line(0, 0, 300, 300, 0.25, Rgba{});
    const float dash[] = {3, 2};
    p.stroke_line_dashed(0, 300, 300, 0, 1, Rgba{0, 128, 0, 255}, dash);
    const Point pts[] = {{100, 100}, {150, 180}, {200, 120}, {250, 190}};
    p.polyline(pts, 2, Rgba{10, 20, 30, 255}, dash);
    p.polygon(pts, Rgba{255, 255, 0, 255}, Stroke{Rgba{}, 1});
    p.polygon(pts, Rgba{0, 255, 255, 255}, std::nullopt);
    p.polygon(pts, std::nullopt, Stroke{Rgba{}, 1});
    p.circle(300, 300, 40, Rgba{128, 0, 128, 255}, Stroke{Rgba{}, 1});
    p.circle(300, 300, 20, std::nullopt, Stroke{Rgba{}, 1});
    p.restore();
    // Goes through the twelve faces by number. The parentheses, é and € make each line depend on
    // escaping and encoding as well.
    for (int f = 0; f < 12; ++f) {
      p.text(30, 400 + f * 14, 11, static_cast<Font>(f), Rgba{}, "Face (" + std::to_string(f) + ") café €");
    }
    p.text_rotated(500, 600, 14, Font::Helvetica, Rgba{}, "Turned", 0.5);
    p.image_rgba(400, 50, 64, 32, pixels(64 * 32, 255), 64, 32);
    // 16 by 16 pixels drawn at twice that size, with a mask, so the picture is scaled too.
    p.image_rgba(400, 100, 32, 32, pixels(16 * 16, 0), 16, 16);
  }
  const std::string path = pdf_testing::temp_pdf("all_operations.pdf");
  pdf_testing::write_bytes(path, std::move(doc).finish());
  pdf_testing::expect_valid_pdf(path);
  const std::string text = pdf_testing::pdf_text(path);
  // Looks for the last face's line, which must come back from the file with é and € intact.
  EXPECT_NE(text.find("Face (11) café €"), std::string::npos) << text;
  std::remove(path.c_str());
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::pdf
