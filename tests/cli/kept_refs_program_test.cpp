// Through `run`: references inside content kept as read follow an edit into the saved file (the
// roads one by one: tests/engine/kept_refs_edit_test.cpp).
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/corpus.h"
#include "engine/kept_refs_fixture.h"
#include "formats/package/package.h"
#include "program.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using cli::testing::run_program;
using cli::testing::slurp;
using cli::testing::temp_path;

// The part of the file the commands save, opened from `parts`.
std::string saved_part(const test::Parts& parts, const std::vector<std::string>& commands, const std::string& part) {
  const std::string in = temp_path("kept_refs_in.xlsx");
  const std::string out = temp_path("kept_refs_out.xlsx");
  {
    std::ofstream f(in, std::ios::binary);
    f << test::zip_parts(parts);
  }
  std::vector<std::string> args = {"run", "--in", in, "--quiet"};
  for (const std::string& c : commands) {
    args.push_back("--cmd");
    args.push_back(c);
  }
  args.push_back("--out");
  args.push_back(out);
  const auto o = run_program(args);
  EXPECT_EQ(o.status, 0) << o.err;
  // The package reads from these bytes: they outlive it.
  const std::string bytes = slurp(out);
  auto pkg = Package::open(bytes);
  std::remove(in.c_str());
  std::remove(out.c_str());
  if (!pkg) return "(no package)";
  auto text = pkg->read(part);
  return text && *text ? **text : "(missing)";
}

TEST(KeptRefsProgram, LinkedTextAndDateAxesFollowAnEditIntoTheFile) {
  const std::string rows = R"(home.insertRows={"sheet":"Sheet1","rows":"2:3"})";
  EXPECT_NE(saved_part(test::kept_refs_parts(), {rows}, "xl/drawings/drawing1.xml").find("textlink=\"$A$14\""),
            std::string::npos);
  EXPECT_NE(saved_part(test::kept_refs_parts(), {rows}, "xl/worksheets/sheet1.xml").find("<xm:f>Sheet1!A22:A26</xm:f>"),
            std::string::npos);
}

// A copied sheet takes its embedded object along: the object under a shape number of its own,
// its embedding copied whole, and the drawing's stand-in for it naming the copy's shape; the
// source keeps its own. Nothing is told as not copied.
TEST(KeptRefsProgram, ACopyTakesItsEmbeddedObjectsAlong) {
  const std::string file = std::string(QV_CORPUS_DIR) + "/poi/test-data/spreadsheet/58325_lt.xlsx";
  if (!std::ifstream(file)) QV_CORPUS_MISSING("no 58325_lt.xlsx");
  const std::string out = temp_path("kept_refs_ole_copy.xlsx");
  const auto o = run_program({"run", "--in", file, "--cmd", R"(sheet.move={"to":1,"copy":true})", "--out", out});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out.find("were not copied"), std::string::npos) << o.out;
  EXPECT_EQ(o.err.find("were not copied"), std::string::npos) << o.err;

  const std::string bytes = slurp(out);
  auto pkg = Package::open(bytes);
  ASSERT_TRUE(pkg);
  const auto text = [&](const std::string& name) {
    auto t = pkg->read(name);
    return t && *t ? **t : std::string("(missing)");
  };
  const std::string source = text("xl/worksheets/sheet1.xml");
  const std::string copy = text("xl/worksheets/sheet2.xml");
  EXPECT_NE(source.find("shapeId=\"1025\""), std::string::npos);
  EXPECT_NE(copy.find("shapeId=\"2049\""), std::string::npos) << copy.substr(0, 400);
  EXPECT_EQ(copy.find("shapeId=\"1025\""), std::string::npos);
  EXPECT_NE(text("xl/drawings/drawing1.xml").find("spid=\"_x0000_s1025\""), std::string::npos);
  EXPECT_NE(text("xl/drawings/drawing2.xml").find("spid=\"_x0000_s2049\""), std::string::npos);

  // Each sheet's object relationship leads to an embedding of the same bytes, the copy's its own.
  ReadReport report;
  std::vector<std::string> embeddings;
  for (const char* sheet : {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"}) {
    auto rels = pkg->rels(sheet, report);
    ASSERT_TRUE(rels);
    for (const Rel& r : *rels)
      if (r.kind == "oleObject") embeddings.push_back(r.target);
  }
  ASSERT_EQ(embeddings.size(), 2u);
  EXPECT_NE(embeddings[0], embeddings[1]);
  const std::string first = text(embeddings[0]);
  EXPECT_GT(first.size(), 1000u);
  EXPECT_EQ(first, text(embeddings[1]));
  std::remove(out.c_str());
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
