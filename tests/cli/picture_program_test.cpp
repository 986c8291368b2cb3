// The built program with pictures: a floating picture re-anchored, a picture in a cell and a
// corpus picture moved, each saved and read back.
#include <gtest/gtest.h>

#include <string>

#include "program.h"

namespace quorvane::cli {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using testing::run_program;
using testing::slurp;
using testing::temp_path;

// The insert takes this text as the picture's bytes, and the first test expects a 640 by 360 box
// from it, half of 1280 by 720 each way.
constexpr const char* header_1280x720 = "iVBORw0KGgoAAAANSUhEUgAABQAAAALQCAIAAABAH0oB";
// 96 base64 characters with two of padding make 96 / 4 * 3 - 2 = 70 bytes, the count the cell test
// expects back.
constexpr const char* dot_png =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==";

// Drops spaces and newlines so that searches don't depend on how the JSON is laid out. Those
// inside quoted values go too, so a searched text must hold none.
std::string squeeze(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ' && c != '\n') out += c;
  return out;
}

TEST(ProgramPictures, FloatingPictureIsScaledAndReAnchored) {
  const std::string book = temp_path("floating.json");
  // Commands run in order within one session, so the second can name the picture by id 1, which
  // the first reports.
  auto o = run_program({"run", "--cmd", std::string(R"(insert.picture={"base64":")") + header_1280x720 + "\"}",
                        "--cmd", R"(object.setAnchorMode={"kind":"image","id":1,"mode":"dont move or size with cells"})",
                        "--out", book});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("{\"command\":\"insert.picture\",\"result\":{\"image\":1}}\n"
                       "{\"command\":\"object.setAnchorMode\",\"result\":{\"mode\":\"absolute\"}}\n"),
            std::string::npos)
      << o.out;
  const std::string saved = squeeze(slurp(book));
  // The long mode phrase is echoed as "absolute" and saved as "Absolute".
  EXPECT_NE(saved.find(R"("width":640.0,"height":360.0,"mode":"Absolute"})"), std::string::npos) << saved;
  // The insert names no MIME type, so the program supplies it.
  EXPECT_NE(saved.find(R"("mime":"image/png")"), std::string::npos);
}

TEST(ProgramPictures, CellPictureSurvivesAnXlsxRoundTrip) {
  const std::string book = temp_path("cell_picture.xlsx");
  auto o = run_program({"run", "--cmd",
                        std::string(R"(insert.picture={"placement":"cell","at":"C3","base64":")") + dot_png + "\"}",
                        "--out", book});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find(R"({"command":"insert.picture","result":{"cell":"C3","placement":"cell"}})"), std::string::npos)
      << o.out;
  // A second run sees only what the xlsx file holds.
  auto back = run_program({"run", "--in", book, "--cmd", R"(cell.get={"cell":"C3"})"});
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_NE(back.out.find(R"("input":"")"), std::string::npos) << back.out;
  EXPECT_NE(back.out.find(R"("picture":{"alt":"","bytes":70,"mime":"image/png"})"), std::string::npos) << back.out;
}

TEST(ProgramPictures, MovedCorpusPictureKeepsItsNewAnchor) {
  const std::string source = std::string(QV_CORPUS_DIR) + "/xlnt/tests/data/14_images.xlsx";
  const std::string moved = temp_path("moved.xlsx");
  const std::string json = temp_path("moved.json");
  auto o = run_program({"run", "--in", source, "--cmd",
                        R"(object.move={"kind":"image","id":1,"at":"D5","dx":3,"width":50})", "--out", moved});
  ASSERT_EQ(o.status, 0) << o.err;
  // Converting the saved xlsx, not the source, shows that the move went through the file.
  auto c = run_program({"convert", moved, json});
  ASSERT_EQ(c.status, 0) << c.err;
  const std::string saved = squeeze(slurp(json));
  // Rows and columns count from zero here: D5 is row 4, col 3. The command set dx and width, but
  // not dy, height or mode.
  EXPECT_NE(saved.find(R"("anchor":{"cell":{"row":4,"col":3},"dx":3.0,"dy":20.0,"width":50.0,"height":32.0,"mode":"MoveOnly"})"),
            std::string::npos)
      << saved.substr(0, 2000);
}

}  // namespace
}  // namespace quorvane::cli
