// The built program saving what it did not change as the file wrote it: table references without
// the table's name (the shared fixture sref.xlsx), single-cell dynamic-array formulas over a
// function it does not compute and over CELL with their flags (dyn.xlsx), and drawings reached
// through relationships alone or whose picture names a missing part. Every saved file is read back
// by a namespace-aware parser (Python's ElementTree).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/corpus.h"
#include "program.h"

namespace quorvane::cli {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using testing::run_program;
using testing::slurp;
using testing::temp_path;

// Lists what a reader sees of the formulas, tables and drawings of each sheet: every formula cell
// with its "cm" mark, its formula's attributes and text; the formulas of its tables' columns; its
// drawing elements, and per drawing the anchors and what each picture shows.
constexpr const char* reader_script = R"(
import sys, zipfile, posixpath, xml.etree.ElementTree as ET
M = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
R = '{http://schemas.openxmlformats.org/officeDocument/2006/relationships}'
P = '{http://schemas.openxmlformats.org/package/2006/relationships}'
X = '{http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing}'
A = '{http://schemas.openxmlformats.org/drawingml/2006/main}'
z = zipfile.ZipFile(sys.argv[1])
names = set(z.namelist())
def rels(part):
    d, f = posixpath.split(part)
    path = posixpath.join(d, '_rels', f + '.rels')
    out = {}
    if path in names:
        for r in ET.fromstring(z.read(path)).iter(P + 'Relationship'):
            t = r.get('Target')
            if r.get('TargetMode') != 'External':
                t = t[1:] if t.startswith('/') else posixpath.normpath(posixpath.join(d, t))
            out[r.get('Id')] = (r.get('Type').rsplit('/', 1)[-1], t)
    return out
book = rels('xl/workbook.xml')
for s in ET.fromstring(z.read('xl/workbook.xml')).iter(M + 'sheet'):
    part = book[s.get(R + 'id')][1]
    root = ET.fromstring(z.read(part))
    for c in root.iter(M + 'c'):
        f = c.find(M + 'f')
        if f is None:
            continue
        words = [c.get('r')] + (['cm'] if c.get('cm') is not None else [])
        words += [k + '=' + f.get(k) for k in ('t', 'aca', 'ref', 'ca') if f.get(k) is not None]
        print(' '.join(words + [f.text or '']))
    print('drawing elements', len(root.findall(M + 'drawing')))
    for kind, target in sorted(rels(part).values()):
        if kind == 'table':
            t = ET.fromstring(z.read(target))
            for col in t.iter(M + 'tableColumn'):
                for k in ('calculatedColumnFormula', 'totalsRowFormula'):
                    e = col.find(M + k)
                    if e is not None:
                        print(t.get('name'), col.get('name'), k, e.text)
        elif kind == 'drawing':
            d = ET.fromstring(z.read(target))
            drawn = rels(target)
            print('anchors', sum(1 for a in d if a.tag.endswith('Anchor')))
            for p in d.iter(X + 'pic'):
                embed = p.find('.//' + A + 'blip').get(R + 'embed')
                print('picture', 'no image' if embed is None else
                      'image' if drawn.get(embed, ('', ''))[1] in names else 'names a missing part')
)";

// The python that has openpyxl (the fixtures' script needs it), or none.
std::string openpyxl_python() {
  for (const char* p : {"/usr/bin/python3", "python3"})
    if (std::system((std::string(p) + " -c 'import openpyxl' >/dev/null 2>&1").c_str()) == 0) return p;
  return {};
}

class PlainSaveProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    py_ = openpyxl_python();
    if (py_.empty()) GTEST_SKIP() << "no python with openpyxl";
    dir_ = temp_path("plain_save5") + "/";
    std::filesystem::create_directories(dir_);
    std::ofstream(dir_ + "read.py") << reader_script;
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // The shared fixtures of this round, made from the corpus; false when they cannot be.
  bool fixtures() {
    const std::string corpus = QV_CORPUS_DIR;
    const std::string gen = corpus + "/../fixtures/saves-5/gen.py";
    if (!std::filesystem::exists(gen)) return false;
    return std::system((py_ + " " + gen + " " + corpus + " " + dir_ + " > " + dir_ + "gen.txt 2>&1").c_str()) == 0;
  }
  std::string read_back(const std::string& file) {
    const std::string out = dir_ + "listing.txt";
    EXPECT_EQ(std::system((py_ + " " + dir_ + "read.py " + file + " > " + out + " 2>&1").c_str()), 0) << slurp(out);
    return slurp(out);
  }
  // Runs `python -c` over a package: `code` sees `src` and `out` (the paths) and zipfile.
  void rewrite(const std::string& src, const std::string& out, const std::string& edit) {
    const std::string script = dir_ + "edit.py";
    std::ofstream(script) << "import sys, zipfile\nsrc, out = sys.argv[1], sys.argv[2]\n"
                             "with zipfile.ZipFile(src) as zi, zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as zo:\n"
                             "    for it in zi.infolist():\n"
                             "        d = zi.read(it.filename)\n"
                          << edit << "        zo.writestr(it, d)\n";
    ASSERT_EQ(std::system((py_ + " " + script + " " + src + " " + out).c_str()), 0);
  }
  // `check` finds the file unchanged by a round trip.
  void expect_round_trip_keeps(const std::string& file) {
    auto o = run_program({"check", file});
    EXPECT_NE(o.out.find("round trip: 0 of 1 files differ"), std::string::npos) << o.out << o.err;
  }

  std::string py_;
  std::string dir_;
};

// Cells of the table keep the short form the file gave them and the long one; a formula copied out
// of the table names it, one copied inside keeps its form.
TEST_F(PlainSaveProgram, TableReferencesKeepTheFormTheFileGaveThem) {
  if (!fixtures()) QV_CORPUS_MISSING("the saves-5 fixtures could not be made: " + slurp(dir_ + "gen.txt"));
  const std::string in = dir_ + "sref.xlsx", out = dir_ + "sref_out.xlsx";
  auto o = run_program({"convert", in, out});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string as_read =
      "F1 SUM(Sales[Qty])\n"
      "C2 [Qty]*2\n"
      "D2 Sales[[#This Row],[Qty]]*3\n"
      "C3 [Qty]*2\n"
      "D3 Sales[[#This Row],[Qty]]*3\n"
      "drawing elements 0\n";
  EXPECT_EQ(read_back(in), as_read);
  EXPECT_EQ(read_back(out), as_read);
  expect_round_trip_keeps(in);

  const std::string copied = dir_ + "sref_copied.xlsx";
  o = run_program({"run", "--in", in, "--cmd", R"(edit.copy={"range":"C2"})", "--cmd", R"(edit.paste={"at":"H2"})",
                   "--cmd", R"(edit.copy={"range":"C2"})", "--cmd", R"(edit.paste={"at":"C3"})", "--out", copied,
                   "--print", "C2:H3", "--formulas", "--csv", "--quiet"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "=[Qty]*2,=Sales[@Qty]*3,,,,=Sales[Qty]*2\n=[Qty]*2,=Sales[@Qty]*3,,,,\n");
  EXPECT_EQ(read_back(copied),
            "F1 SUM(Sales[Qty])\n"
            "C2 [Qty]*2\n"
            "D2 Sales[[#This Row],[Qty]]*3\n"
            "H2 Sales[Qty]*2\n"
            "C3 [Qty]*2\n"
            "D3 Sales[[#This Row],[Qty]]*3\n"
            "drawing elements 0\n");

  // A calculated column written the short way fills a row inserted inside the table the same way,
  // computed as its neighbours are (the row's own Qty, not the column spilled), and the table's
  // part, written anew for its new size, keeps it.
  const std::string calculated = dir_ + "sref_calculated.xlsx", inserted = dir_ + "sref_inserted.xlsx";
  rewrite(in, calculated,
          "        if it.filename == 'xl/tables/table1.xml': d = d.replace(b'<tableColumn id=\"3\" name=\"Twice\"/>', "
          "b'<tableColumn id=\"3\" name=\"Twice\"><calculatedColumnFormula>[Qty]*2</calculatedColumnFormula>"
          "</tableColumn>')\n");
  o = run_program({"run", "--in", calculated, "--cmd", R"(home.insertRows={"rows":"3:3"})", "--cmd",
                   R"(cell.set={"cell":"B3","input":"5"})", "--out", inserted, "--print", "C2:C4", "--csv", "--quiet"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "2\n10\n4\n");
  EXPECT_EQ(read_back(inserted),
            "F1 SUM(Sales[Qty])\n"
            "C2 [Qty]*2\n"
            "D2 Sales[[#This Row],[Qty]]*3\n"
            "C3 [Qty]*2\n"
            "C4 [Qty]*2\n"
            "D4 Sales[[#This Row],[Qty]]*3\n"
            "drawing elements 0\n"
            "Sales Twice calculatedColumnFormula [Qty]*2\n");
}

// Single-cell dynamic-array formulas keep their array form, "cm", "aca" and "ca" whatever they call;
// typed over, a formula is written as the program writes a new one.
TEST_F(PlainSaveProgram, DynamicArrayFormulasKeepTheirFormAndFlags) {
  if (!fixtures()) QV_CORPUS_MISSING("the saves-5 fixtures could not be made: " + slurp(dir_ + "gen.txt"));
  const std::string in = dir_ + "dyn.xlsx", out = dir_ + "dyn_out.xlsx";
  auto o = run_program({"convert", in, out});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string as_read = read_back(in);
  EXPECT_NE(as_read.find("E6 cm t=array aca=1 ref=E6 ca=1 IFERROR(XYZ(1),\"caught\")\n"), std::string::npos) << as_read;
  EXPECT_NE(as_read.find("E7 cm t=array ref=E7 CELL(\"row\",A3)\n"), std::string::npos) << as_read;
  EXPECT_EQ(read_back(out), as_read);
  expect_round_trip_keeps(in);

  const std::string typed = dir_ + "dyn_typed.xlsx";
  o = run_program({"run", "--in", in, "--cmd", R"j(cell.set={"cell":"E6","input":"=IFERROR(XYZ(2),\"caught\")"})j", "--out",
                   typed, "--quiet"});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string after = read_back(typed);
  EXPECT_NE(after.find("E6 IFERROR(XYZ(2),\"caught\")\n"), std::string::npos) << after;
  EXPECT_NE(after.find("E7 cm t=array ref=E7 CELL(\"row\",A3)\n"), std::string::npos) << after;
}

// A drawing the sheet reaches through its relationships alone keeps its three objects, and so does
// one whose picture's relationship leads to "NULL": the picture is told and kept without an image.
TEST_F(PlainSaveProgram, DrawingsKeepTheirObjects) {
  const std::string three = dir_ + "three.xlsx";
  // A one-pixel PNG, a rectangle and a text box.
  const std::string png =
      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC";
  auto o = run_program({"run", "--cmd", R"(insert.picture={"base64":")" + png + R"(","mime":"image/png","at":"B2"})",
                        "--cmd", R"(insert.shape={"kind":"rectangle","at":"D2"})", "--cmd",
                        R"(insert.textBox={"at":"F2","text":"hi"})", "--out", three, "--quiet"});
  ASSERT_EQ(o.status, 0) << o.err;

  const std::string unnamed = dir_ + "unnamed.xlsx";
  rewrite(three, unnamed,
          "        if it.filename == 'xl/worksheets/sheet1.xml': d = d.replace(b'<drawing r:id=\"rId1\"/>', b'')\n");
  EXPECT_EQ(read_back(unnamed), "drawing elements 0\nanchors 3\npicture image\n");
  o = run_program({"convert", unnamed, dir_ + "unnamed_out.xlsx"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(read_back(dir_ + "unnamed_out.xlsx"), "drawing elements 1\nanchors 3\npicture image\n");
  expect_round_trip_keeps(unnamed);

  const std::string lost = dir_ + "null_picture.xlsx";
  rewrite(three, lost,
          "        if it.filename == 'xl/drawings/_rels/drawing1.xml.rels': d = d.replace(b'../media/image1.png', "
          "b'NULL')\n");
  EXPECT_EQ(read_back(lost), "drawing elements 1\nanchors 3\npicture names a missing part\n");
  o = run_program({"convert", lost, dir_ + "null_out.xlsx"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.err.find("Warning: missing picture xl/drawings/NULL\n"), std::string::npos) << o.err;
  EXPECT_EQ(read_back(dir_ + "null_out.xlsx"), "drawing elements 1\nanchors 3\npicture no image\n");
  expect_round_trip_keeps(lost);
}

}  // namespace
}  // namespace quorvane::cli
