// scripts/package_links.py, which sweeps files through `run` and looks inside every saved package
// for links that name nothing: it finds each kind of broken link in a package the program saved
// and then broke by hand (and none in the package as saved), and its sweep over a small folder
// saves each file plainly and after every edit, finds no link the program broke, sets apart one
// the original already had, and resumes from its records without running the program again.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "../formats/test_files.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

std::string python() {
  for (const char* p : {"/usr/bin/python3", "python3"})
    if (test::run(std::string(p) + " -c 'import zipfile, re' 2>/dev/null").status == 0) return p;
  return {};
}

std::string script() { return std::string(QV_SOURCE_DIR) + "/scripts/package_links.py"; }

// Two sheets holding what links inside a package: a table on each, charts and a shape in one
// drawing, threaded comments with a reply and notes on both, a PivotTable, a defined name, a
// hyperlink, a validation list and a formula naming the first sheet from the second.
constexpr const char* book_script =
    R"steps(cell.set={"cell":"A1","input":"Region"}
cell.set={"cell":"B1","input":"Sales"}
cell.set={"cell":"C1","input":"Cost"}
cell.set={"cell":"A2","input":"North"}
cell.set={"cell":"B2","input":"10"}
cell.set={"cell":"C2","input":"4"}
cell.set={"cell":"A3","input":"South"}
cell.set={"cell":"B3","input":"20"}
cell.set={"cell":"C3","input":"7"}
insert.table={"range":"A1:C3","name":"Sales"}
insert.chart={"range":"A1:C3","type":"column","at":"H2"}
insert.shape={"kind":"rectangle","at":"H20","text":"box"}
review.newComment={"cell":"E2","text":"first thread"}
review.replyComment={"cell":"E2","text":"a reply"}
review.newNote={"cell":"E3","text":"a note"}
home.insertSheet={"name":"Second"}
sheet.activate={"sheet":"Second"}
cell.set={"cell":"A1","input":"=SUM(Sheet1!B2:B3)"}
cell.set={"cell":"F1","input":"Key"}
cell.set={"cell":"F2","input":"1"}
insert.table={"range":"F1:F2","name":"Other"}
review.newComment={"cell":"B2","text":"second thread"}
review.newNote={"cell":"B3","text":"second note"}
insert.link={"cell":"C1","target":"Sheet1!A1"}
data.validation={"range":"D1:D5","type":"list","formula1":"=Sheet1!$A$2:$A$3"}
formulas.defineName={"name":"Amounts","refersTo":"=Sheet1!$B$2:$B$3"}
sheet.activate={"sheet":"Sheet1"}
insert.pivotTable={"source":"Sheet1!$A$1:$C$3","destination":"Sheet1!K20","rows":["Region"],"values":["Sales"]}
)steps";

// Copies a package with one part changed: a regular expression replaced (every match when the
// count is 0), or the part left out. Cases come one a line: name, part, pattern, replacement.
constexpr const char* break_script = R"py(import re, sys, zipfile
src, cases, out = sys.argv[1:4]
for line in open(cases, encoding="utf-8").read().splitlines():
    name, part, pattern, repl, count = line.split("\t")
    zin = zipfile.ZipFile(src)
    with zipfile.ZipFile(out + "/" + name + ".xlsx", "w", zipfile.ZIP_DEFLATED) as zout:
        changed = False
        for info in zin.infolist():
            data = zin.read(info)
            if info.filename == part:
                if pattern == "<gone>":
                    changed = True
                    continue
                new = re.sub(pattern.encode(), repl.encode(), data, count=int(count))
                changed = new != data
                data = new
            zout.writestr(info, data)
    print(name, "changed" if changed else "unchanged")
)py";

std::string make_book(const test::TempDir& dir, const std::string& name) {
  const std::string steps = dir.file("book.jsonl");
  test::write_file(steps, book_script);
  const std::string out = dir.file(name);
  const test::Run r = test::run(std::string(QV_CLI_PATH) + " run --quiet --script " + steps + " --out " + out + " 2>&1");
  EXPECT_EQ(r.status, 0) << r.out;
  return out;
}

struct Break {
  const char* name;
  const char* part;
  const char* pattern;
  const char* replacement;
  int count;
  const char* finding;  // what the check prints for it
};

TEST(PackageLinksProgram, FindsEachKindOfBrokenLinkInASavedPackage) {
  const std::string py = python();
  if (py.empty()) GTEST_SKIP() << "no python3";
  test::TempDir dir;
  const std::string book = make_book(dir, "book.xlsx");
  const test::Run clean = test::run(py + " " + script() + " --check " + book + " 2>&1");
  EXPECT_EQ(clean.status, 0) << clean.out;
  EXPECT_EQ(clean.out, "");

  const Break cases[] = {
      {"target", "xl/tables/table1.xml", "<gone>", "", 1, "rels-target table table1.xml"},
      {"type", "[Content_Types].xml", R"(<Default Extension="rels"[^>]*>)", "", 1, "content-type .rels (_rels/.rels)"},
      {"type_orphan", "[Content_Types].xml", "</Types>", R"(<Override PartName="/xl/gone.xml" ContentType="a/b"/></Types>)",
       1, "content-type-orphan gone.xml"},
      {"rel_id", "xl/worksheets/sheet1.xml", R"(<drawing r:id="[^"]*")", R"(<drawing r:id="rId99")", 1,
       "rel-id r:id=rId99 (xl/worksheets/sheet1.xml)"},
      {"rel_dup", "xl/worksheets/_rels/sheet1.xml.rels", R"(Id="rId2")", R"(Id="rId1")", 1, "dup-rel-id rId1"},
      {"sheet_id", "xl/workbook.xml", R"(sheetId="2")", R"(sheetId="1")", 1, "dup-sheetId 1"},
      {"table_id", "xl/tables/table2.xml", R"((<table [^>]*?) id="\d+")", R"(\1 id="1")", 1, "dup-table-id 1"},
      {"table_name", "xl/tables/table2.xml", R"(displayName="[^"]*")", R"(displayName="SALES")", 1, "dup-table-name sales"},
      {"drawing_id", "xl/drawings/drawing1.xml", R"(<xdr:cNvPr id="\d+")", R"(<xdr:cNvPr id="2")", 0, "dup-cNvPr 2"},
      {"vml_block", "xl/drawings/vmlDrawing2.vml", R"(data="2")", R"(data="1")", 1, "dup-vml-idmap 1"},
      {"vml_shape", "xl/drawings/vmlDrawing2.vml", "_x0000_s2049", "_x0000_s1025", 0, "dup-vml-shape _x0000_s1025"},
      {"thread_id", "xl/threadedComments/threadedComment2.xml", R"(id="\{00000001-)", R"(id="{00000000-)", 1,
       "dup-threaded-id {00000000-0000-4000-8001-000000000001}"},
      {"thread_parent", "xl/threadedComments/threadedComment1.xml", R"(parentId="\{[^}]*\}")",
       R"(parentId="{0000000A-0000-4000-8001-000000000009}")", 1, "threaded-parent {0000000A-"},
      {"thread_person", "xl/threadedComments/threadedComment1.xml", R"(personId="\{[^}]*\}")",
       R"(personId="{0000000B-0000-4000-8002-000000000000}")", 1, "threaded-person {0000000B-"},
      {"pivot_cache", "xl/pivotTables/pivotTable1.xml", R"(cacheId="\d+")", R"(cacheId="7")", 1, "pivot-cache-ref 7"},
      {"name", "xl/workbook.xml", R"(>Sheet1!\$B\$2)", ">Gone!$B$2", 1, "sheet-name definedName Amounts names 'Gone'"},
      {"name_scope", "xl/workbook.xml", R"(<definedName name="Amounts")", R"(<definedName name="Amounts" localSheetId="5")",
       1, "sheet-name localSheetId 5 of Amounts"},
      {"name_twice", "xl/workbook.xml", R"((<definedName [^<]*</definedName>))", R"(\1\1)", 1,
       "dup-defined-name amounts scope None"},
      {"link", "xl/worksheets/sheet2.xml", R"(location="Sheet1!)", R"(location="Gone!)", 1, "sheet-name hyperlink names 'Gone'"},
      {"series", "xl/charts/chart1.xml", R"(<c:f>Sheet1!)", "<c:f>'Gone Away'!", 0,
       "sheet-name chart series names 'Gone Away'"},
      {"validation", "xl/worksheets/sheet2.xml", R"(<formula1>Sheet1!)", "<formula1>Gone!", 1,
       "sheet-name validation names 'Gone'"},
      {"formula", "xl/worksheets/sheet2.xml", R"(SUM\(Sheet1!)", "SUM(Gone!", 1, "sheet-name cell formula names 'Gone'"},
      {"other_book", "xl/worksheets/sheet2.xml", R"(SUM\(Sheet1!)", "SUM([3]Sheet1!", 1,
       "external-index cell formula names book [3] of 0"},
  };
  // What names no missing sheet, however it is spelled: a quoted 3-D span, an error, a text, a
  // quoted name in another letter case.
  const Break whole[] = {
      {"span", "xl/worksheets/sheet2.xml", R"(SUM\(Sheet1!)", "SUM('Sheet1:Second'!", 1, ""},
      {"error", "xl/worksheets/sheet2.xml", R"(SUM\(Sheet1!B2:B3\))", R"(SUM(#REF!)&"Gone!A1")", 1, ""},
      {"quoted", "xl/worksheets/sheet2.xml", R"(location="Sheet1!)", R"(location="'sheet1'!)", 1, ""},
  };
  std::string lines;
  for (const Break& b : whole) {
    lines += std::string(b.name) + "\t" + b.part + "\t" + b.pattern + "\t" + b.replacement + "\t" +
             std::to_string(b.count) + "\n";
  }
  for (const Break& b : cases)
    lines += std::string(b.name) + "\t" + b.part + "\t" + b.pattern + "\t" + b.replacement + "\t" +
             std::to_string(b.count) + "\n";
  test::write_file(dir.file("cases.tsv"), lines);
  test::write_file(dir.file("break.py"), break_script);
  const test::Run made = test::run(py + " " + dir.file("break.py") + " " + book + " " + dir.file("cases.tsv") + " " +
                                   dir.path() + " 2>&1");
  ASSERT_EQ(made.status, 0) << made.out;
  for (const Break& b : whole) {
    SCOPED_TRACE(b.name);
    EXPECT_NE(made.out.find(std::string(b.name) + " changed"), std::string::npos) << made.out;
    const test::Run r = test::run(py + " " + script() + " --check " + dir.file(std::string(b.name) + ".xlsx") + " 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
  }
  for (const Break& b : cases) {
    SCOPED_TRACE(b.name);
    EXPECT_NE(made.out.find(std::string(b.name) + " changed"), std::string::npos) << made.out;
    const test::Run r = test::run(py + " " + script() + " --check " + dir.file(std::string(b.name) + ".xlsx") + " 2>&1");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(b.finding), std::string::npos) << r.out;
  }
}

TEST(PackageLinksProgram, SweepSavesEachFileAfterEveryEditAndBreaksNoLink) {
  const std::string py = python();
  if (py.empty()) GTEST_SKIP() << "no python3";
  test::TempDir dir;
  const std::string folder = dir.file("books");
  std::filesystem::create_directories(folder);
  make_book(dir, "books/book.xlsx");
  // A book whose validation already names a sheet it does not have: the program keeps that as it
  // read it, which is not its fault.
  test::write_file(dir.file("cases.tsv"),
                   "had_broken\txl/worksheets/sheet2.xml\t<formula1>Sheet1!\t<formula1>Gone!\t1\n");
  test::write_file(dir.file("break.py"), break_script);
  const test::Run made = test::run(py + " " + dir.file("break.py") + " " + dir.file("books/book.xlsx") + " " +
                                   dir.file("cases.tsv") + " " + folder + " 2>&1");
  ASSERT_EQ(made.status, 0) << made.out;
  test::write_file(dir.file("books/plain.csv"), "a,b\n1,=A2+1\n");

  const std::string sweep = " " + folder + " --work " + dir.file("work") + " --jobs 2 2>&1";
  const test::Run r = test::run(py + " " + script() + " " + std::string(QV_CLI_PATH) + sweep);
  EXPECT_EQ(r.status, 0) << r.out;
  // Two books of two sheets, saved plainly and after each of nine edits; the text, after six.
  EXPECT_NE(r.out.find("files: 3 swept, 3 opened, 0 refused"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("saves: 27 checked, 0 failed, 0 edits the program refused"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("broken by the program: 0 links in 0 files"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  sheet-name: 1 in 1 files: had_broken.xlsx\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("inherited (broken in the original too): "), std::string::npos) << r.out;
  // The hyperlink to the first sheet keeps its text when that sheet is renamed or deleted.
  EXPECT_NE(r.out.find("hyperlinks left naming a renamed or deleted sheet, as written: "), std::string::npos) << r.out;

  // A second run finds every file's record and runs nothing: a program that cannot run is not
  // asked.
  const test::Run again = test::run(py + " " + script() + " /nonexistent/program" + sweep);
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_EQ(again.out, r.out);
}

// A program that saves as the real one does and then breaks its copy: the name's reference becomes
// "#REF!" and the first table's part goes. The sweep lays both at the program's door and fails.
constexpr const char* breaking_program = R"py(import re, subprocess, sys, zipfile
real, args = sys.argv[1], sys.argv[2:]
done = subprocess.run([real] + args)
out = args[args.index("--out") + 1]
parts = {}
with zipfile.ZipFile(out) as z:
    for info in z.infolist():
        parts[info.filename] = z.read(info)
parts.pop("xl/tables/table1.xml", None)
parts["xl/workbook.xml"] = re.sub(rb">[^<>]*!\$B\$2:\$B\$3<", b">#REF!<", parts["xl/workbook.xml"])
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
    for name, data in parts.items():
        z.writestr(name, data)
sys.exit(done.returncode)
)py";

TEST(PackageLinksProgram, SweepLaysWhatASaveBrokeAtTheProgramsDoor) {
  const std::string py = python();
  if (py.empty()) GTEST_SKIP() << "no python3";
  test::TempDir dir;
  std::filesystem::create_directories(dir.file("books"));
  make_book(dir, "books/book.xlsx");
  test::write_file(dir.file("breaking.py"), breaking_program);
  const std::string program = dir.file("breaking");
  test::write_file(program, "#!/bin/sh\nexec " + py + " " + dir.file("breaking.py") + " " + std::string(QV_CLI_PATH) +
                                " \"$@\"\n");
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  const test::Run r = test::run(py + " " + script() + " " + program + " " + dir.file("books") + " --work " +
                                dir.file("work") + " --jobs 2 2>&1");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("book.xlsx [plain]: ref-written definedName Amounts (1 more)"), std::string::npos) << r.out;
  // A rename keeps a reference: a "#REF!" more there is the save's too; an edit that deletes the
  // sheet may rightly write one.
  EXPECT_NE(r.out.find("book.xlsx [renameSheet]: ref-written definedName Amounts"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("book.xlsx [deleteSheet]: ref-written"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("book.xlsx [copySheet]: rels-target table table1.xml"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("broken by the program: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  ref-written: 3 in 1 files: book.xlsx\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  rels-target: 10 in 1 files: book.xlsx\n"), std::string::npos) << r.out;
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
