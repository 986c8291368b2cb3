// The built program with shapes and ink: results of a drawing session, and shapes and converted
// strokes through an XLSX save and reopen.
#include <gtest/gtest.h>

#include <string>

#include "program.h"

namespace quorvane::cli {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using testing::run_program;
using testing::slurp;
using testing::temp_path;

// Runs drawing commands through the program and compares its JSON output, or the workbook reopened
// from XLSX, with fixed text. Commands of one run act on the same workbook, so converting ink
// picks up the stroke drawn before it. squeeze drops spaces and newlines, also inside strings, so
// the expected text does not depend on the JSON's layout.
std::string squeeze(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ' && c != '\n') out += c;
  return out;
}

TEST(ProgramShapes, OvalPenStrokeAndConversion) {
  auto o = run_program({"run", "--cmd", R"(insert.shape={"kind":"oval"})", "--cmd", "draw.pen={}", "--cmd",
                        R"(draw.stroke={"points":[[100,40],[130.5,52],[160,40]]})", "--cmd", "draw.inkToShape={}"});
  ASSERT_EQ(o.status, 0) << o.err;
  // The whole output is compared, one object a line in command order; the pen takes no shape
  // number, so the stroke gets 2.
  EXPECT_EQ(o.out,
            "{\"command\":\"insert.shape\",\"result\":{\"shape\":1}}\n"
            "{\"command\":\"draw.pen\",\"result\":{\"color\":\"\",\"tool\":\"pen\",\"width\":0.0}}\n"
            "{\"command\":\"draw.stroke\",\"result\":{\"shape\":2}}\n"
            "{\"command\":\"draw.inkToShape\",\"result\":{\"kind\":\"Line\"}}\n");
}

TEST(ProgramShapes, ShapesAndConvertedStrokesSurviveXlsx) {
  const std::string book = temp_path("shapes.xlsx");
  const std::string json = temp_path("shapes.json");
  auto o = run_program({"run", "--cmd", R"(insert.shape={"kind":"triangle","at":"B2","fill":"#112233","line":"#445566","text":"t"})",
                        "--cmd", R"(insert.textBox={"text":"note","width":200})", "--cmd",
                        R"(draw.stroke={"points":[[50,0],[100,100],[0,100],[50,0]]})", "--cmd", "draw.inkToShape={}",
                        "--out", book, "--quiet"});
  ASSERT_EQ(o.status, 0) << o.err;
  auto c = run_program({"convert", book, json});
  ASSERT_EQ(c.status, 0) << c.err;
  const std::string saved = squeeze(slurp(json));
  // B2 is row 1, column 1 counted from 0, and colours are saved as one number: #112233 is 17*65536
  // + 34*256 + 51 = 1122867.
  EXPECT_NE(saved.find(R"("kind":"Triangle","anchor":{"cell":{"row":1,"col":1},"dx":0.0,"dy":0.0,"width":144.0,"height":96.0,"mode":"MoveAndSize"},"fill":{"Rgb":1122867},"line":{"Rgb":4478310},"text":"t")"),
            std::string::npos)
      << saved;
  EXPECT_NE(saved.find(R"("kind":"TextBox","anchor":{"cell":{"row":0,"col":0},"dx":0.0,"dy":0.0,"width":200.0,"height":96.0,"mode":"MoveAndSize"},"fill":{"Rgb":16777215},"line":{"Rgb":8421504},"text":"note")"),
            std::string::npos);
  // The closed stroke through (50,0), (100,100) and (0,100) becomes a triangle sized to its
  // bounds, 100 by 100; its empty text tells it from the first one.
  EXPECT_NE(saved.find(R"("kind":"Triangle","anchor":{"cell":{"row":0,"col":0},"dx":0.0,"dy":0.0,"width":100.0,"height":100.0,"mode":"Absolute"},"fill":"Auto","line":{"Rgb":2056137},"text":"")"),
            std::string::npos);
}

}  // namespace
}  // namespace quorvane::cli
