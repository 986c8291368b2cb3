// The built program on workbooks holding kinds of content a plain save once dropped without a word
// (tests/cli/fixtures/kept_kinds, made by make_books.py there): a diagram's parts, the rich-value
// types part, a VBA project's signatures, a document task naming a threaded comment, a Strict
// file's settings and the workbook's custom views. A save keeps each as read (the parts reached by
// the same relationships hold the same bytes), `run` keeps them through an edit, and `check` lists
// no untold drop.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "formats/ns_well_formed.h"
#include "formats/package/package.h"
#include "formats/test_files.h"
#include "json/json_reader.h"
#include "program.h"

namespace quorvane::cli {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using testing::Outcome;
using testing::run_program;

std::string fixture(const std::string& name) {
  return std::string(QV_SOURCE_DIR) + "/tests/cli/fixtures/kept_kinds/" + name;
}

// The part a relationship of that kind (the last segment of its type) leads to from `from`, and
// the relationship's id; none when the package or the relationship is missing.
struct Reached {
  std::string part;
  std::string id;
};
std::optional<Reached> reached(Package& pkg, const std::string& from, const std::string& kind) {
  ReadReport report;
  auto rels = pkg.rels(from, report);
  if (!rels) return std::nullopt;
  for (const Rel& r : *rels)
    if (r.kind == kind && !r.external) return Reached{r.target, r.id};
  return std::nullopt;
}

std::string bytes_of(Package& pkg, const std::string& part) {
  auto text = pkg.read(part);
  return text && *text ? **text : std::string("(missing)");
}

// A part reached from the same part by the same kind of relationship, in the file read and in the
// file saved.
struct SameBytes {
  std::string from;
  std::string kind;
};

struct Case {
  std::string file;
  std::string saved_as;             // the saved file's extension
  std::vector<SameBytes> same;      // parts the save copies byte for byte
  std::map<std::string, std::vector<std::string>> holds;  // saved part → texts it holds
};

std::vector<Case> cases() {
  return {
      {"diagram.xlsx",
       ".xlsx",
       {{"xl/drawings/drawing1.xml", "diagramLayout"},
        {"xl/drawings/drawing1.xml", "diagramQuickStyle"},
        {"xl/drawings/drawing1.xml", "diagramColors"},
        {"xl/drawings/drawing1.xml", "diagramDrawing"}},
       {{"xl/drawings/drawing1.xml", {"<dgm:relIds", "name=\"Diagram 1\""}}}},
      {"rich_types.xlsx",
       ".xlsx",
       {{"xl/workbook.xml", "rdRichValueTypes"}},
       {{"xl/worksheets/sheet1.xml", {"<c r=\"C1\" t=\"e\" vm=\"1\"><v>#VALUE!</v></c>"}}}},
      {"vba_signed.xlsm",
       ".xlsm",
       {{"xl/workbook.xml", "vbaProject"},
        {"xl/vbaProject.bin", "vbaProjectSignature"},
        {"xl/vbaProject.bin", "vbaProjectSignatureAgile"},
        {"xl/vbaProject.bin", "vbaProjectSignatureV3"}},
       {}},
      {"doc_tasks.xlsx",
       ".xlsx",
       {{"xl/workbook.xml", "documenttask"}},
       // The task names the thread by its id: the thread keeps it, and the note names it too.
       {{"xl/threadedComments/threadedComment1.xml", {"id=\"{BBBBBBBB-0000-4000-8000-000000000001}\""}},
        {"xl/comments1.xml", {"<author>tc={BBBBBBBB-0000-4000-8000-000000000001}</author>"}}}},
      {"strict_kept.xlsx",
       ".xlsx",
       {},
       // Written in the transitional form, at their places.
       {{"xl/workbook.xml",
         {"<calcPr calcId=\"191029\"/><customWorkbookViews><customWorkbookView name=\"Audit\" "
          "guid=\"{6F1C2A10-1111-4222-8333-444455556666}\" windowWidth=\"1000\" windowHeight=\"700\" "
          "activeSheetId=\"1\"/></customWorkbookViews><webPublishing allowPng=\"1\" dpi=\"120\" "
          "codePage=\"65001\"/></workbook>"}},
        {"xl/worksheets/sheet1.xml",
         {"</sheetData><phoneticPr fontId=\"1\" type=\"Hiragana\" alignment=\"center\"/><pageMargins",
          "<webPublishItems count=\"1\"><webPublishItem id=\"7\" divId=\"Book_7\" sourceType=\"range\" "
          "sourceRef=\"A1:B1\" destinationFile=\"C:\\pages\\s.htm\"/></webPublishItems></worksheet>"}}}},
      {"vml_shapes.xlsx", ".xlsx", {{"xl/worksheets/sheet1.xml", "vmlDrawing"}}, {}},
      {std::string(QV_CORPUS_DIR) + "/../fixtures/saves-7/book_custom_views.xlsx",
       ".xlsx",
       {},
       {{"xl/workbook.xml",
         {"<customWorkbookViews><customWorkbookView name=\"Review\" guid=\"{1B2C3D4E-0000-4000-8000-000000000001}\" "
          "windowWidth=\"1200\" windowHeight=\"800\" activeSheetId=\"1\"/></customWorkbookViews>"}}}},
  };
}

std::string path_of(const Case& c) { return c.file.find('/') == std::string::npos ? fixture(c.file) : c.file; }

TEST(KeptKindsProgram, APlainSaveKeepsWhatEachFixtureHolds) {
  test::TempDir dir;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.file);
    const std::string in = path_of(c);
    const std::string source = test::read_file(in);
    ASSERT_FALSE(source.empty()) << "missing " << in;
    const std::string out = dir.file("saved" + c.saved_as);
    const Outcome o = run_program({"convert", in, out});
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string saved = test::read_file(out);
    EXPECT_EQ(test::ns_faults(saved), (std::map<std::string, std::string>{}));
    auto read = Package::open(source);
    auto back = Package::open(saved);
    ASSERT_TRUE(read && back);
    for (const SameBytes& s : c.same) {
      SCOPED_TRACE(s.kind);
      const auto was = reached(*read, s.from, s.kind);
      const auto now = reached(*back, s.from, s.kind);
      ASSERT_TRUE(was && now);
      EXPECT_EQ(bytes_of(*back, now->part), bytes_of(*read, was->part));
    }
    for (const auto& [part, texts] : c.holds) {
      const std::string text = bytes_of(*back, part);
      for (const std::string& t : texts) EXPECT_NE(text.find(t), std::string::npos) << part << ": " << text;
    }
  }
}

// The diagram's data part names the drawing of the diagram by an id of the drawing part's own
// relationships, which the save numbers anew (rId15 in the file, rId5 saved): it follows.
TEST(KeptKindsProgram, ADiagramsDataNamesItsDrawingByTheIdSaved) {
  test::TempDir dir;
  const std::string out = dir.file("diagram.xlsx");
  ASSERT_EQ(run_program({"convert", fixture("diagram.xlsx"), out}).status, 0);
  const std::string saved = test::read_file(out);
  auto back = Package::open(saved);
  ASSERT_TRUE(back);
  const auto shown = reached(*back, "xl/drawings/drawing1.xml", "diagramDrawing");
  const auto data = reached(*back, "xl/drawings/drawing1.xml", "diagramData");
  ASSERT_TRUE(shown && data);
  EXPECT_NE(shown->id, "rId15");
  EXPECT_NE(bytes_of(*back, data->part).find("relId=\"" + shown->id + "\""), std::string::npos)
      << bytes_of(*back, data->part);
  const std::string original = test::read_file(fixture("diagram.xlsx"));
  auto read = Package::open(original);
  ASSERT_TRUE(read);
  std::string expected = bytes_of(*read, "xl/diagrams/data1.xml");
  expected.replace(expected.find("relId=\"rId15\""), 13, "relId=\"" + shown->id + "\"");
  EXPECT_EQ(bytes_of(*back, data->part), expected);
}

// Through an edit: a row inserted above moves what names cells (the published range, the thread's
// cell) and keeps the rest as read.
TEST(KeptKindsProgram, AnEditKeepsThemToo) {
  test::TempDir dir;
  struct Road {
    std::string file;
    std::string part;
    std::vector<std::string> texts;
  };
  const Road roads[] = {
      {"strict_kept.xlsx", "xl/worksheets/sheet1.xml",
       {"<phoneticPr fontId=\"1\" type=\"Hiragana\" alignment=\"center\"/>", "sourceRef=\"A2:B2\""}},
      {"strict_kept.xlsx", "xl/workbook.xml", {"<customWorkbookView name=\"Audit\"", "<webPublishing allowPng=\"1\""}},
      {"doc_tasks.xlsx", "xl/threadedComments/threadedComment1.xml",
       {"ref=\"A2\"", "id=\"{BBBBBBBB-0000-4000-8000-000000000001}\""}},
      {"diagram.xlsx", "xl/drawings/drawing1.xml", {"<xdr:row>2</xdr:row>", "<dgm:relIds"}},
      {"rich_types.xlsx", "xl/_rels/workbook.xml.rels", {"relationships/rdRichValueTypes\""}},
  };
  for (const Road& r : roads) {
    SCOPED_TRACE(r.file + " " + r.part);
    const std::string out = dir.file("edited.xlsx");
    const Outcome o =
        run_program({"run", "--in", fixture(r.file), "--out", out, "--quiet", "--cmd", R"(home.insertRows={"rows":"1:1"})"});
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string saved = test::read_file(out);
    auto back = Package::open(saved);
    ASSERT_TRUE(back);
    const std::string text = bytes_of(*back, r.part);
    for (const std::string& t : r.texts) EXPECT_NE(text.find(t), std::string::npos) << text;
  }
}

// A copied sheet's thread cannot take the ids the original keeps: two threads of one id would
// leave a document task naming either.
TEST(KeptKindsProgram, ACopiedThreadTakesIdsOfItsOwn) {
  test::TempDir dir;
  const std::string out = dir.file("copied.xlsx");
  const Outcome o = run_program(
      {"run", "--in", fixture("doc_tasks.xlsx"), "--out", out, "--quiet", "--cmd", R"(sheet.move={"to":1,"copy":true})"});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string saved = test::read_file(out);  // the package views these bytes
  auto back = Package::open(saved);
  ASSERT_TRUE(back);
  const std::string read_id = "id=\"{BBBBBBBB-0000-4000-8000-000000000001}\"";
  const std::string first = bytes_of(*back, "xl/threadedComments/threadedComment1.xml");
  const std::string second = bytes_of(*back, "xl/threadedComments/threadedComment2.xml");
  EXPECT_NE(first.find(read_id), std::string::npos) << first;
  EXPECT_EQ(second.find(read_id), std::string::npos) << second;
  EXPECT_NE(second.find("<threadedComment ref=\"A1\""), std::string::npos) << second;
}

TEST(KeptKindsProgram, CheckListsNoUntoldDrop) {
  std::vector<std::string> files;
  for (const Case& c : cases()) files.push_back(path_of(c));
  files.push_back(fixture("rich_entity.xlsx"));
  files.push_back(fixture("vml_unnamed.xlsx"));
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    ASSERT_FALSE(test::read_file(file).empty()) << "missing " << file;
    const Outcome r = run_program({"check", "--json", file});
    const auto doc = parse_json(r.out);
    ASSERT_TRUE(doc) << r.out << r.err;
    const Json& rt = *doc->get("files")->as_array()->at(0).get("roundTrip");
    for (const Json& d : *rt.get("dropped")->as_array()) EXPECT_EQ(*d.get("told"), Json(true)) << d.dump();
    for (const Json& name : *rt.get("differing")->as_array()) EXPECT_NE(name, Json("untold")) << rt.dump();
  }
}

// Saved as a type that holds no macros, the project goes and its signatures with it, and the
// warning says both.
TEST(KeptKindsProgram, SignaturesLeftOutWithTheProjectAreNamed) {
  test::TempDir dir;
  const std::string out = dir.file("plain.xlsx");
  const std::string line =
      "Warning: macros (VBA project) and their signatures were left out: this file type cannot hold them; save as "
      ".xlsm to keep them\n";
  const Outcome convert = run_program({"convert", fixture("vba_signed.xlsm"), out});
  EXPECT_EQ(convert.status, 0) << convert.err;
  EXPECT_NE(convert.err.find(line), std::string::npos) << convert.err;
  const Outcome run = run_program({"run", "--in", fixture("vba_signed.xlsm"), "--out", out});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find(line), std::string::npos) << run.err;
  const std::string saved = test::read_file(out);  // the package views these bytes
  auto back = Package::open(saved);
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->has("xl/vbaProject.bin"));
  EXPECT_FALSE(back->has("xl/_rels/vbaProject.bin.rels"));
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::cli
