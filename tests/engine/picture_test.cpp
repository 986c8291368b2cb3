// "insert.picture": placements, sources, the dialog request, floating sizes and media types, and
// the checks a picture in a cell passes before it is stored.
#include <fstream>
#include <string>
#include <variant>

#include <unistd.h>

#include <gtest/gtest.h>

#include "picture_fixture.h"
#include "sheet_fixture.h"

namespace quorvane::test {
namespace {

class Picture : public SheetBook {
 protected:
  std::string insert(const std::string& params) { return outcome("insert.picture", params); }
  std::string floating(const std::string& bytes, const std::string& extra = "") {
    return insert(R"({"base64":")" + b64(bytes) + "\"" + extra + "}");
  }
  std::string in_cell(const std::string& bytes, const std::string& extra = "") {
    return insert(R"({"placement":"cell","base64":")" + b64(bytes) + "\"" + extra + "}");
  }
  const Image& image(std::size_t i = 0) { return wb().sheet(0).images.at(i); }
  std::string refusal(std::string_view text) { return "error: invalid parameters for `insert.picture`: " + std::string(text); }
  std::string last_dialog() {
    if (s.requests.empty()) return "";
    const auto* d = std::get_if<UiRequest::Dialog>(&s.requests.back().v);
    return d ? d->name + " " + d->params.dump() : "";
  }
};

TEST_F(Picture, FloatingSizeIsScaledToAtMost640Wide) {
  EXPECT_EQ(floating(png_header(1280, 720)), R"({"image":1})");
  EXPECT_EQ(image().anchor, (Anchor{CellRef{0, 0}, 0, 0, 640, 360, AnchorMode::MoveOnly}));
  EXPECT_EQ(image().mime, "image/png");
  EXPECT_EQ(floating(png_header(300, 200)), R"({"image":2})");
  EXPECT_EQ(image(1).anchor.width, 300);
  EXPECT_EQ(image(1).anchor.height, 200);
  EXPECT_EQ(floating(png_header(1280, 720), R"(,"width":100,"at":"Sheet1!C4","mode":"two cell","alt":"a")"),
            R"({"image":3})");
  EXPECT_EQ(image(2).anchor, (Anchor{CellRef{3, 2}, 0, 0, 100, 360, AnchorMode::MoveAndSize}));
  EXPECT_EQ(image(2).alt, "a");
  EXPECT_EQ(floating(png_header(10, 10), R"(,"width":0,"height":-4)"), R"({"image":4})");
  EXPECT_EQ(image(3).anchor.width, 0);
  EXPECT_EQ(image(3).anchor.height, -4);
  EXPECT_EQ(doc().undo.back().label, "Picture");
}

TEST_F(Picture, FloatingMediaTypeAndUnknownSizes) {
  const std::string gif("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 13);
  EXPECT_EQ(floating(gif), R"({"image":1})");
  EXPECT_EQ(image().mime, "image/jpeg");
  EXPECT_EQ(image().anchor.width, 320);
  EXPECT_EQ(image().anchor.height, 240);
  EXPECT_EQ(floating(gif, R"(,"mime":"image/gif")"), R"({"image":2})");
  EXPECT_EQ(image(1).mime, "image/gif");
  EXPECT_EQ(std::string(image(1).data->begin(), image(1).data->end()), gif);
}

TEST_F(Picture, FloatingBytesMustBeAPicture) {
  EXPECT_EQ(floating("-----BEGIN PRIVATE KEY-----\nMII..."), refusal("the data is not a picture in a known format"));
  EXPECT_TRUE(wb().sheet(0).images.empty());
  EXPECT_TRUE(doc().undo.empty());
}

TEST_F(Picture, PlacementSourceAndDialog) {
  EXPECT_EQ(insert(R"({"placement":"Cell","base64":"!"})"), refusal("placement must be cell or overCells"));
  EXPECT_EQ(insert(R"({"placement":5,"base64":")" + b64(png_header(2, 2)) + "\"}"), R"({"image":1})");
  EXPECT_EQ(insert(R"({"base64":"@@"})"), refusal("invalid base64"));
  EXPECT_EQ(insert("{}"), "null");
  EXPECT_EQ(last_dialog(), R"(insertPicture {"placement":"overCells"})");
  EXPECT_EQ(insert(R"({"placement":"cell"})"), "null");
  EXPECT_EQ(last_dialog(), R"(insertPicture {"placement":"cell"})");
  EXPECT_EQ(wb().sheet(0).images.size(), 1u);
  // base64 wins; the path is never read.
  EXPECT_EQ(insert(R"({"path":"/no/such/file","base64":")" + b64(png_header(2, 2)) + "\"}"), R"({"image":2})");
  EXPECT_EQ(insert(R"({"path":"/no/such/file"})"), "error: /no/such/file: No such file or directory");
}

TEST_F(Picture, FloatingByteLimit) {
  std::string bytes = png_header(4, 4);
  bytes.resize(std::size_t{64} << 20, '\0');
  const std::string path = ::testing::TempDir() + "qv_picture_limit_" + std::to_string(::getpid()) + ".png";
  { std::ofstream(path, std::ios::binary) << bytes; }
  EXPECT_EQ(insert(R"({"path":")" + path + "\"}"), R"({"image":1})");
  { std::ofstream(path, std::ios::binary) << bytes << 'x'; }
  // Refused by its size on disk, before it is read.
  EXPECT_EQ(insert(R"({"path":")" + path + "\"}"), refusal("image larger than 64 MB"));
  EXPECT_EQ(insert(R"({"placement":"cell","path":")" + path + "\"}"), refusal("cell pictures must be at most 16 MiB"));
  std::remove(path.c_str());
  EXPECT_EQ(wb().sheet(0).images.size(), 1u);
}

TEST_F(Picture, CellPictureReplacesTheValueAndKeepsTheStyle) {
  put(0, "C3", "5");
  put(0, "D1", "=C3+1");
  EXPECT_EQ(in_cell(make_png(1, 1), R"(,"at":"$C$3","alt":"dot","mode":"absolute","mime":"x/y")"),
            R"({"cell":"C3","placement":"cell"})");
  const Sheet& sh = wb().sheet(0);
  const auto& pic = sh.cell_pictures.at(CellRef{2, 2});
  EXPECT_EQ(pic->mime, "image/png");
  EXPECT_EQ(pic->alt, "dot");
  EXPECT_EQ(sh.input_text(2, 2), "");
  EXPECT_EQ(value(0, "D1"), value(0, "C3"));  // dependents recalculated on the picture cell
  EXPECT_TRUE(sh.images.empty());
  EXPECT_EQ(in_cell(make_jpeg(8, 8), R"(,"at":"A1")"), R"({"cell":"A1","placement":"cell"})");
  EXPECT_EQ(wb().sheet(0).cell_pictures.size(), 2u);
  EXPECT_EQ(wb().sheet(0).cell_pictures.at(CellRef{0, 0})->mime, "image/jpeg");
}

TEST_F(Picture, CellChecksInOrder) {
  const std::string gif("GIF89a\x01\x00\x01\x00", 10);
  const std::string limited = refusal("cell pictures are limited to 8192 pixels per side and 16 million pixels");
  EXPECT_EQ(in_cell("plain text"), refusal("choose a valid PNG or JPEG picture"));
  EXPECT_EQ(in_cell(gif), refusal("cell pictures support PNG and JPEG"));
  EXPECT_EQ(in_cell(std::string("\x89PNG\r\n\x1a\n", 8)), refusal("invalid image dimensions"));
  EXPECT_EQ(in_cell(png_header(8192, 1954)), limited);
  EXPECT_EQ(in_cell(png_header(8193, 1)), limited);
  EXPECT_EQ(in_cell(png_header(8192, 1953)), refusal("picture cannot be decoded within the 64 MiB limit"));
  const std::string whole = make_png(20, 20);
  EXPECT_EQ(in_cell(whole.substr(0, whole.size() - 20)), refusal("picture cannot be decoded within the 64 MiB limit"));
  EXPECT_EQ(in_cell(whole, R"(,"at":"Sheet1!B2")"), refusal("invalid cell address"));
  EXPECT_TRUE(wb().sheet(0).cell_pictures.empty());
  EXPECT_TRUE(doc().undo.empty());
}

TEST_F(Picture, LargestCellPictureDecodes) {
  EXPECT_EQ(in_cell(make_png(8192, 1953), R"(,"at":"B2")"), R"({"cell":"B2","placement":"cell"})");
}

TEST_F(Picture, CellPictureLandsOnTheMergeTopLeft) {
  change([](Workbook& b) { b.sheet_mut(0)->merges.push_back(*RangeRef::parse("B2:D4")); });
  EXPECT_EQ(in_cell(make_png(2, 2), R"(,"at":"C3")"), R"({"cell":"B2","placement":"cell"})");
  EXPECT_TRUE(wb().sheet(0).cell_pictures.contains(CellRef{1, 1}));
}

TEST_F(Picture, LockedCellOnAProtectedSheetIsRefused) {
  change([](Workbook& b) { b.sheet_mut(0)->protection = SheetProtection{}; });
  EXPECT_EQ(in_cell(make_png(2, 2), R"(,"at":"A1")"), "error: The cell you're trying to change is on a protected sheet.");
  EXPECT_TRUE(wb().sheet(0).cell_pictures.empty());
  // Floating pictures touch no cell.
  EXPECT_EQ(floating(png_header(2, 2)), R"({"image":1})");
}

}  // namespace
}  // namespace quorvane::test
