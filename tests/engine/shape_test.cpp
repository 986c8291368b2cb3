// Shapes, text boxes and icons: kinds, the defaults of each kind, colours, sizes, and editing a
// text box's text.
#include <string>

#include <gtest/gtest.h>

#include "sheet_fixture.h"

namespace quorvane::test {
namespace {

class Shapes : public SheetBook {
 protected:
  const Shape& shape(std::size_t i) { return wb().sheet(0).shapes.at(i); }
  // Needs at least one shape. New shapes go to the end of the list, so this is the one the latest
  // command made.
  const Shape& last() { return wb().sheet(0).shapes.back(); }
  std::string refusal(std::string_view command, std::string_view text) {
    return "error: invalid parameters for `" + std::string(command) + "`: " + std::string(text);
  }
};

TEST_F(Shapes, KindsAreReadExactly) {
  const std::pair<const char*, ShapeKind> cases[] = {
      {R"({"kind":"oval"})", ShapeKind::Ellipse},          {R"({"kind":"ellipse"})", ShapeKind::Ellipse},
      {R"({"kind":"Oval"})", ShapeKind::Rectangle},        {R"({"kind":"star"})", ShapeKind::Rectangle},
      {R"({"kind":5})", ShapeKind::Rectangle},             {"{}", ShapeKind::Rectangle},
      {R"({"kind":"roundedRectangle"})", ShapeKind::RoundedRectangle},
      {R"({"kind":"triangle"})", ShapeKind::Triangle},     {R"({"kind":"arrow"})", ShapeKind::Arrow},
      {R"({"kind":"textBox"})", ShapeKind::TextBox},
  };
  // Ids count up from 1, one for each insertion, so the running number gives the expected id, also
  // for kinds that fell back to a rectangle.
  std::uint32_t id = 0;
  for (const auto& [params, kind] : cases) {
    const std::string answer = outcome("insert.shape", params);
    // The closing brace is left off because two endings follow: a bare brace, or a brace and the
    // warning. The warning is compared by its start alone, as `rfind` at position 0 tests a
    // prefix. A `kind` that is missing or not a string gives a rectangle without a warning.
    const std::string made = R"({"shape":)" + std::to_string(++id);
    // A kind it does not know makes a rectangle, and says so.
    if (std::string_view(params) == R"({"kind":"Oval"})" || std::string_view(params) == R"({"kind":"star"})")
      EXPECT_EQ(answer.rfind(made + R"(} told ["unknown kind `)", 0), 0u) << answer;
    else
      EXPECT_EQ(answer, made + "}");
    EXPECT_EQ(last().kind, kind) << params;
  }
  EXPECT_EQ(doc().undo.back().label, "Shapes");
}

TEST_F(Shapes, DefaultsPerKind) {
  ASSERT_TRUE(run("insert.shape", R"({"kind":"oval","at":"B2","text":"x"})"));
  EXPECT_EQ(last().anchor, (Anchor{CellRef{1, 1}, 0, 0, 144, 96, AnchorMode::MoveAndSize}));
  EXPECT_EQ(last().fill, Color::theme(4));
  EXPECT_EQ(last().line, Color::theme(4, -250));
  EXPECT_EQ(last().text, "x");
  EXPECT_EQ(last().format, ShapeFormat{});
  ASSERT_TRUE(run("insert.shape", R"({"kind":"line"})"));
  EXPECT_EQ(last().anchor.width, 144);
  EXPECT_EQ(last().anchor.height, 0);
  ASSERT_TRUE(run("insert.shape", R"({"kind":"line","height":50,"width":-10,"mode":"absolute"})"));
  EXPECT_EQ(last().anchor, (Anchor{CellRef{0, 0}, 0, 0, -10, 50, AnchorMode::Absolute}));
  EXPECT_EQ(outcome("insert.textBox", R"({"kind":"ellipse"})"), refusal("insert.textBox", "unknown parameter `kind`"));
  // The refused call used up no id: one oval and two lines came before, so the text box is 4.
  EXPECT_EQ(outcome("insert.textBox", "{}"), R"({"shape":4})");
  EXPECT_EQ(last().kind, ShapeKind::TextBox);
  EXPECT_EQ(last().fill, Color::rgb(0xFFFFFF));
  EXPECT_EQ(last().line, Color::rgb(0x808080));
  EXPECT_EQ(doc().undo.back().label, "Text Box");
}

TEST_F(Shapes, Colours) {
  ASSERT_TRUE(run("insert.shape", R"({"fill":"none","line":"#GG0000"})"));
  // `none` gives the automatic colour. The line's text is not hexadecimal, yet the command does
  // not fail: the line gets its default colour.
  EXPECT_EQ(last().fill, Color::auto_());
  EXPECT_EQ(last().line, Color::theme(4, -250));
  ASSERT_TRUE(run("insert.shape", R"({"fill":{"theme":5,"tint":0.4},"line":"#00FF00"})"));
  EXPECT_EQ(last().fill, Color::theme(5, 400));
  EXPECT_EQ(last().line, Color::rgb(0x00FF00));
}

TEST_F(Shapes, SizesNoFloatHoldsAreRefused) {
  // The largest float is about 3.4e38. 1e300 lies beyond it, and so does -1e39 by magnitude, so
  // both are refused.
  EXPECT_EQ(outcome("insert.shape", R"({"width":1e300})"), refusal("insert.shape", "`width` is too large"));
  EXPECT_EQ(outcome("insert.textBox", R"({"height":-1e39})"), refusal("insert.textBox", "`height` is too large"));
  EXPECT_EQ(outcome("insert.shape", R"({"at":"nowhere"})"), refusal("cell", "invalid cell reference `nowhere` for `at`"));
  EXPECT_TRUE(wb().sheet(0).shapes.empty());
}

TEST_F(Shapes, Icons) {
  EXPECT_EQ(outcome("insert.icons", R"({"at":"B2","size":2})"), R"({"shape":1})");
  EXPECT_EQ(last().kind, ShapeKind::Icon);
  // Icon sizes are clamped instead of refused: 2 becomes 8 here, while 5000 and even 1e308 become
  // 1000 below.
  EXPECT_EQ(last().anchor, (Anchor{CellRef{1, 1}, 4, 4, 8, 8, AnchorMode::MoveAndSize}));
  EXPECT_EQ(last().text, "check");
  EXPECT_EQ(last().fill, Color::theme(1));
  EXPECT_EQ(last().line, Color::auto_());
  ASSERT_TRUE(run("insert.icons", R"({"size":5000,"name":"","color":"#FF0000"})"));
  EXPECT_EQ(last().anchor.width, 1000);
  EXPECT_EQ(last().anchor.height, 1000);
  // An empty name is kept as given; the default `check` is for a missing name.
  EXPECT_EQ(last().text, "");
  EXPECT_EQ(last().fill, Color::rgb(0xFF0000));
  ASSERT_TRUE(run("insert.icons", R"({"size":1e308,"name":"unicorn"})"));
  EXPECT_EQ(last().anchor.width, 1000);
  EXPECT_EQ(last().text, "unicorn");
  EXPECT_EQ(doc().undo.back().label, "Icons");
}

TEST_F(Shapes, IdsFollowEveryObjectOfTheWorkbook) {
  // Images and shapes draw their ids from one series: an image with id 7 makes the next shape 8
  // and the text box after it 9.
  change([](Workbook& b) {
    Image image;
    image.id = 7;
    b.sheet_mut(0)->images.push_back(image);
  });
  EXPECT_EQ(outcome("insert.shape"), R"({"shape":8})");
  EXPECT_EQ(outcome("insert.textBox"), R"({"shape":9})");
}

class TextBoxText : public Shapes {
 protected:
  void SetUp() override {
    // The base set-up has to run first, as the commands need its workbook. The text box then gets
    // id 1 and index 0, and the icon id 2, which the tests below rely on.
    Shapes::SetUp();
    ASSERT_TRUE(run("insert.textBox", R"({"text":"old"})"));
    ASSERT_TRUE(run("insert.icons"));
  }
};

TEST_F(TextBoxText, ReplacesTheText) {
  EXPECT_EQ(outcome("shape.setText", R"({"id":1,"text":"new"})"), "null");
  EXPECT_EQ(shape(0).text, "new");
  EXPECT_EQ(doc().undo.back().label, "Edit Text Box");
  // Setting the text the box already has succeeds but adds no undo step.
  const std::size_t steps = doc().undo.size();
  EXPECT_EQ(outcome("shape.setText", R"({"id":1,"text":"new"})"), "null");
  EXPECT_EQ(doc().undo.size(), steps);
}

TEST_F(TextBoxText, LengthCountsCharacters) {
  std::string astral;
  // Each round adds one character of four UTF-8 bytes, which would be two units in UTF-16. The
  // 131,068 bytes pass while 32,768 one-byte letters are refused, so the limit counts characters.
  for (int i = 0; i < 32767; ++i) astral += "\xF0\x9F\x98\x80";
  EXPECT_EQ(outcome("shape.setText", R"({"id":1,"text":")" + astral + "\"}"), "null");
  EXPECT_EQ(outcome("shape.setText", R"({"id":1,"text":")" + std::string(32768, 'a') + "\"}"),
            refusal("shape.setText", "`text` is longer than 32,767 characters"));
}

TEST_F(TextBoxText, RefusalsInStepOrder) {
  const std::string_view cmd = "shape.setText";
  EXPECT_EQ(outcome(cmd, R"({"id":4294967296,"text":"x"})"), refusal(cmd, "`id` must be a text box id"));
  EXPECT_EQ(outcome(cmd, R"({"id":1.0,"text":"x"})"), refusal(cmd, "`id` must be a text box id"));
  // Both parameters are wrong and the id is reported, so it is checked before the text.
  EXPECT_EQ(outcome(cmd, R"({"id":-1,"text":5})"), refusal(cmd, "`id` must be a text box id"));
  EXPECT_EQ(outcome(cmd, R"({"id":1,"text":5})"), refusal(cmd, "`text` must be a string"));
  EXPECT_EQ(outcome(cmd, R"({"id":9,"text":"x"})"), refusal(cmd, "no such text box"));
  EXPECT_EQ(outcome(cmd, R"({"id":2,"text":"x"})"), refusal(cmd, "the shape is not a text box"));
  change([](Workbook& b) { b.sheet_mut(0)->protection = SheetProtection{}; });
  // The text is the one already there, which otherwise succeeds without a change; the refusal
  // shows that protection is checked before that.
  EXPECT_EQ(outcome(cmd, R"({"id":1,"text":"old"})"),
            "error: The cell or chart you're trying to change is on a protected sheet.");
  EXPECT_EQ(shape(0).text, "old");
}

}  // namespace
}  // namespace quorvane::test
