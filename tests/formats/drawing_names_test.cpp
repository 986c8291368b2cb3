// What a reader sees of a picture is the model's: names, titles, hidden flags, crops and one
// stacking order over pictures and shapes, read from a drawing, saved, and carried through the
// JSON workbook and back.
#include <gtest/gtest.h>

#include <string>

#include "model/sheet_stacking.h"
#include "model/workbook_json.h"
#include "picture_book.h"
#include "rules_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

const std::string red = std::string("\x89PNG\r\n\x1a\n", 8) + "red";
const std::string blue = std::string("\x89PNG\r\n\x1a\n", 8) + "blue";

// The objects of the sheet bottom to top, by name.
std::string stacked(const Sheet& sheet) {
  std::string out;
  for (const Stacked& at : stacking_order(sheet)) {
    if (!out.empty()) out += ", ";
    switch (static_cast<StackList>(at.list)) {
      case StackList::Images: out += sheet.images[at.index].name; break;
      case StackList::Shapes: out += sheet.shapes[at.index].name; break;
      case StackList::Charts: out += sheet.charts[at.index].name; break;
      case StackList::Kept: out += "(kept)"; break;
    }
  }
  return out;
}

// The names the saved drawing gives its objects, in the order it lists them.
std::string names_in(const std::string& drawing) {
  std::string out;
  for (std::size_t at = drawing.find("name=\""); at != std::string::npos; at = drawing.find("name=\"", at + 1)) {
    if (at > 0 && drawing[at - 1] != ' ') continue;
    const std::size_t v = at + 6;
    if (!out.empty()) out += ", ";
    out += drawing.substr(v, drawing.find('"', v) - v);
  }
  return out;
}

void expect_as_in_the_file(const Sheet& sheet) {
  ASSERT_EQ(sheet.images.size(), 2u);
  ASSERT_EQ(sheet.shapes.size(), 1u);
  const Image& r = sheet.images[0];
  const Image& b = sheet.images[1];
  EXPECT_EQ(r.name, "Red Logo");
  EXPECT_EQ(r.alt, "red");
  EXPECT_FALSE(r.hidden);
  EXPECT_FALSE(r.crop);
  EXPECT_EQ(b.name, "Blue Logo");
  EXPECT_EQ(b.title, "Blue");
  EXPECT_TRUE(b.hidden);
  EXPECT_EQ(b.crop, (Crop{10'000, 0, 20'000, 0}));
  EXPECT_EQ(sheet.shapes[0].name, "Note Box");
  EXPECT_EQ(stacked(sheet), "Red Logo, Note Box, Blue Logo");
}

TEST(DrawingNames, ReadIntoTheModel) {
  const Workbook wb = test::open_book(test::picture_book(red, blue));
  expect_as_in_the_file(wb.sheet(0));
  EXPECT_EQ(wb.sheet(0).images[1].anchor, (Anchor{CellRef{5, 3}, 0, 0, 128, 40, AnchorMode::MoveAndSize}));
}

TEST(DrawingNames, SavedAsReadAndFromTheModel) {
  const Workbook wb = test::open_book(test::picture_book(red, blue));
  const std::string drawing = test::part_of(test::save_book(wb), "xl/drawings/drawing1.xml");
  EXPECT_EQ(names_in(drawing), "Red Logo, Note Box, Blue Logo");
  EXPECT_NE(drawing.find("title=\"Blue\" hidden=\"1\""), std::string::npos) << drawing;
  EXPECT_NE(drawing.find("<a:srcRect l=\"10000\" r=\"20000\"/>"), std::string::npos) << drawing;

  // Changed in the model: the element as read takes the new values, and nothing else changes.
  Workbook changed = wb;
  Image& b = changed.sheet_mut(0)->images[1];
  b.name = "Sky";
  b.hidden = false;
  b.crop = Crop{0, 5'000, 0, 0};
  changed.sheet_mut(0)->images[0].crop = Crop{1, 2, 3, 4};
  const std::string after = test::part_of(test::save_book(changed), "xl/drawings/drawing1.xml");
  EXPECT_EQ(names_in(after), "Red Logo, Note Box, Sky");
  EXPECT_NE(after.find("hidden=\"0\""), std::string::npos) << after;
  EXPECT_NE(after.find("<a:srcRect t=\"5000\"/>"), std::string::npos) << after;
  EXPECT_NE(after.find("r:embed=\"rId1\"/><a:srcRect l=\"1\" t=\"2\" r=\"3\" b=\"4\"/><a:stretch>"), std::string::npos)
      << after;
  const Workbook back = test::open_book(test::save_book(changed));
  EXPECT_EQ(back.sheet(0).images, changed.sheet(0).images);

  // Written from the model alone (no element as read), the same comes back.
  Workbook fresh = wb;
  for (Image& img : fresh.sheet_mut(0)->images) img.kept = {};
  for (Shape& sh : fresh.sheet_mut(0)->shapes) sh.kept = {};
  expect_as_in_the_file(test::open_book(test::save_book(fresh)).sheet(0));
}

TEST(DrawingNames, ThroughTheJsonWorkbookAndBack) {
  const Workbook wb = test::open_book(test::picture_book(red, blue));
  const std::string json = write_workbook_json(wb);
  EXPECT_NE(json.find("\"name\": \"Red Logo\""), std::string::npos);
  auto read = read_workbook_json(json);
  ASSERT_TRUE(read) << read.error();
  expect_as_in_the_file(read->sheet(0));
  EXPECT_EQ(read->sheet(0).images, wb.sheet(0).images);
  const Workbook back = test::open_book(test::save_book(*read));
  expect_as_in_the_file(back.sheet(0));
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(back.sheet(0).images[i].anchor, wb.sheet(0).images[i].anchor);

  // A picture without the new keys (an older file) reads as unnamed, shown, uncropped, unplaced.
  Workbook plain;
  Image img;
  img.id = 9;
  img.mime = "image/png";
  plain.sheet_mut(0)->images.push_back(img);
  const std::string old = write_workbook_json(plain);
  const std::string image = old.substr(old.find("\"images\""));
  const std::string picture = image.substr(0, image.find(']'));
  for (const char* key : {"\"name\"", "\"title\"", "\"hidden\"", "\"crop\"", "\"stack\""})
    EXPECT_EQ(picture.find(key), std::string::npos) << key << picture;
  auto again = read_workbook_json(old);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->sheet(0).images, plain.sheet(0).images);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
