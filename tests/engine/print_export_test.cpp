// "file.exportPdf", "file.print" and saving to a .pdf path; page rendering's header, footer,
// numbering and document information as they land in the file.
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "../common/pdf_tools.h"
#include "engine/cmd/print/handlers.h"
#include "engine/bus/command.h"
#include "engine/file/file_bytes.h"
#include "engine/print/render.h"
#include "engine/typed/params.h"
#include "model/sheet.h"
#include "view_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {

using view_testing::json;
using view_testing::obj;
using view_testing::ViewFixture;

// Member names in the order the object holds them. Tests compare the whole list, so an unexpected
// member such as warnings fails them too. The value must be a JSON object, since the pointer is
// dereferenced unchecked.
std::vector<std::string> keys(const Json& j) {
  std::vector<std::string> out;
  for (const auto& m : *j.as_object()) out.push_back(m.first);
  return out;
}

// Binary mode keeps the byte count equal to the reported one. A file that cannot be opened reads
// as empty, which then fails the caller's comparison.
std::string read_all(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {};
  std::string out;
  char buf[4096];
  std::size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, got);
  std::fclose(f);
  return out;
}

// The print options a print row reads from these parameters.
Result<print::PrintOptions, EngineError> print_options(std::string_view params, std::string_view id = "file.print") {
  // One session serves all calls. The command is only looked up and its parameters read; it is
  // never run, so nothing is printed.
  static Session s;
  const Json given = parse_json(params).value();
  auto p = read_params(s, *find_command(id), given);
  if (!p) return Err{p.error()};
  return cmd::print::print_options(*p);
}

TEST(PrintOptions, ReadsSheetsRangeAndFit) {
  // An empty range or fit means the option was not given. Values of the wrong type, a blank range
  // and parameters that are not an object all count as not given, while a sheet prefix and dollar
  // signs are dropped from a range.
  struct Case {
    const char* params;
    bool all;
    std::optional<RangeRef> range;
    std::optional<bool> fit;
  } cases[] = {
      {R"({})", false, std::nullopt, std::nullopt},
      {R"({"sheets":"all","fitToPage":true})", true, std::nullopt, true},
      {R"({"sheets":"workbook"})", true, std::nullopt, std::nullopt},
      {R"({"sheets":3,"fitToPage":"yes"})", false, std::nullopt, std::nullopt},
      {R"({"range":"   "})", false, std::nullopt, std::nullopt},
      {R"({"range":"Data!B2:D9","fitToPage":false})", false, RangeRef::parse("B2:D9"), false},
      {R"({"range":" $A:$C "})", false, RangeRef::parse("A:C"), std::nullopt},
      {R"([1,2])", false, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    auto o = print_options(c.params);
    ASSERT_TRUE(o) << o.error().text();
    EXPECT_EQ(o->all_sheets, c.all);
    EXPECT_EQ(o->range, c.range);
    EXPECT_EQ(o->fit_to_page, c.fit);
  }
}

// Both parameters are wrong in the first call, and the error names sheets, so that one is checked
// first. The capitals show that the match is case-sensitive.
TEST(PrintOptions, RefusesBadSheetsBeforeBadRange) {
  auto o = print_options(R"({"sheets":"ALL","range":"B2:"})");
  ASSERT_FALSE(o);
  EXPECT_EQ(o.error().text(), "invalid parameters for `file.print`: `sheets` must be active or all, not `ALL`");
  // The message quotes the range trimmed of its outer spaces but with its sheet prefix, and names
  // the command that was asked for.
  o = print_options(R"({"range":" Data!B2: "})", "file.printPreview");
  ASSERT_FALSE(o);
  EXPECT_EQ(o.error().text(), "invalid parameters for `file.printPreview`: not a range: `Data!B2:`");
}

class PrintExport : public ViewFixture {
 protected:
  // No sheet is named here, so a test that fills another sheet activates it first.
  void set(std::string_view a1, std::string_view input) {
    run("cell.set", obj({{"cell", Json(a1)}, {"input", Json(input)}}));
  }
  // The name is recorded before anything is written, so TearDown removes the file even when an
  // assertion ends the test early.
  std::string path(const std::string& name) {
    const std::string p = pdf_testing::temp_pdf(name);
    made.push_back(p);
    return p;
  }
  void TearDown() override {
    for (const std::string& p : made) std::remove(p.c_str());
  }
  std::vector<std::string> made;
};

// A missing, an empty and a non-string path all count as no path: the file comes back in the
// answer instead.
TEST_F(PrintExport, WithoutAPathAnswersBase64) {
  set("A1", "Hello");
  for (const char* params : {"{}", R"({"path":""})", R"({"path":5})"}) {
    SCOPED_TRACE(params);
    const Json r = run("file.exportPdf", json(params));
    EXPECT_EQ(keys(r), (std::vector<std::string>{"base64", "bytes", "pages"}));
    // The bytes member counts the decoded file, not the longer base64 text.
    const auto bytes = io::base64_decode(*r.get("base64")->as_string());
    ASSERT_TRUE(bytes);
    EXPECT_EQ(Json(static_cast<std::uint64_t>(bytes->size())), *r.get("bytes"));
    EXPECT_TRUE(bytes->starts_with("%PDF-1.7\n"));
    EXPECT_EQ(*r.get("pages"), Json(1));
  }
}

TEST_F(PrintExport, HeaderFooterAndInformationInTheFile) {
  set("A1", "Hello");
  // &L and &R open the left and right sections, &A gives the sheet name, &P the page number and &N
  // the page count. One sheet with one page therefore prints Sheet1 and Page 1 of 1.
  run("pageLayout.pageSetup", json(R"({"header":"&L&A&RPage &P of &N"})"));
  const std::string file = path("h.pdf");
  const Json r = run("file.exportPdf", obj({{"path", Json(file)}}));
  // Given a path, an export leaves base64 out; file.print returns it either way.
  EXPECT_EQ(keys(r), (std::vector<std::string>{"bytes", "pages", "path"}));
  const std::string bytes = read_all(file);
  EXPECT_EQ(*r.get("bytes"), Json(static_cast<std::uint64_t>(bytes.size())));
  EXPECT_NE(bytes.find("/Producer (Quorvane PDF) /Creator (Quorvane) /Title (Book1)"), std::string::npos);
  pdf_testing::expect_valid_pdf(file);
  const std::string text = pdf_testing::pdf_text(file);
  for (const char* want : {"Hello", "Sheet1", "Page 1 of 1"}) EXPECT_NE(text.find(want), std::string::npos) << want;
}

TEST_F(PrintExport, PrintAnswersBase64AndPath) {
  const std::string file = path("p.pdf");
  const Json r = run("file.print", obj({{"path", Json(file)}}));
  EXPECT_EQ(keys(r), (std::vector<std::string>{"base64", "bytes", "pages", "path"}));
  EXPECT_EQ(io::base64_decode(*r.get("base64")->as_string()), read_all(file));
  EXPECT_EQ(keys(run("file.print", json("{}"))), (std::vector<std::string>{"base64", "bytes", "pages"}));
  EXPECT_EQ(fail("file.print", R"({"sheets":"some"})"),
            "invalid parameters for `file.print`: `sheets` must be active or all, not `some`");
}

// The parent folder is not created on demand. The error starts with the full path, and the folder
// must still be absent afterwards.
TEST_F(PrintExport, AMissingFolderFailsAndWritesNothing) {
  const std::string dir = pdf_testing::temp_pdf("missing_dir");
  const std::string file = dir + "/x.pdf";
  for (const char* id : {"file.exportPdf", "file.print"}) {
    SCOPED_TRACE(id);
    auto r = s.execute_headless(id, obj({{"path", Json(file)}}));
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().text().starts_with(file + ": ")) << r.error().text();
    EXPECT_FALSE(std::filesystem::exists(dir));
  }
}

// Writing a PDF is an export, not a save: the document stays dirty and takes no path, through
// file.saveAs and file.save alike. The odd capitals in the name show that the extension matches in
// any case.
TEST_F(PrintExport, SavingToPdfKeepsPathAndDirtyState) {
  set("A1", "x");
  ASSERT_TRUE(doc().dirty());
  // Counted after the edit and before the exports, so any undo step they added would show in the
  // later comparison.
  const std::size_t steps = doc().undo.size();
  const std::string file = path("x.Pdf");
  const Json r = run("file.saveAs", obj({{"path", Json(file)}}));
  EXPECT_EQ(keys(r), (std::vector<std::string>{"bytes", "pages", "path"}));
  EXPECT_TRUE(doc().dirty());
  EXPECT_EQ(doc().path, std::nullopt);
  EXPECT_TRUE(read_all(file).starts_with("%PDF-1.7"));
  run("file.save", obj({{"path", Json(file)}}));
  EXPECT_TRUE(doc().dirty());
  // Journaled, never undoable.
  run("file.exportPdf", json("{}"));
  run("file.print", json("{}"));
  EXPECT_EQ(doc().undo.size(), steps);
  ASSERT_GE(s.journal.size(), 2u);
  EXPECT_EQ(s.journal[s.journal.size() - 2].id, "file.exportPdf");
  EXPECT_EQ(s.journal.back().id, "file.print");
}

// A default page holds 45 whole rows, so 60 rows make two pages and 100 rows make three, five in
// all. Numbering does not restart: the second sheet begins on page 3 of 5.
TEST_F(PrintExport, PageNumbersRunAcrossSheets) {
  set("A1", "a");
  set("A60", "b");
  add_sheet("Second");
  run("sheet.activate", json(R"({"sheet":"Second"})"));
  set("A1", "c");
  set("A100", "d");
  for (const char* sheet : {"Sheet1", "Second"}) {
    run("pageLayout.pageSetup", obj({{"sheet", Json(sheet)}, {"footer", Json("&P of &N")}}));
  }
  const std::string file = path("five.pdf");
  const Json r = run("file.exportPdf", obj({{"path", Json(file)}, {"sheets", Json("all")}}));
  EXPECT_EQ(*r.get("pages"), Json(5));
  const std::string text = pdf_testing::pdf_text(file);
  std::vector<std::string> pages;
  std::size_t start = 0;
  // Each page's text ends with a form feed, the last one included, so anything after the final
  // feed is not counted as a page.
  for (std::size_t ff; (ff = text.find('\f', start)) != std::string::npos; start = ff + 1)
    pages.push_back(text.substr(start, ff - start));
  ASSERT_EQ(pages.size(), 5u);
  EXPECT_NE(pages[2].find("3 of 5"), std::string::npos) << pages[2];
  EXPECT_NE(pages[2].find("c"), std::string::npos);
}

// At 45 rows a page, 100,000 rows would need 2,223 pages; the print stops at 2,000 and says so in
// one warning.
TEST_F(PrintExport, WarnsWhenThePageLimitCuts) {
  set("A1", "a");
  set("A100000", "b");
  const Json r = run("file.print", json("{}"));
  EXPECT_EQ(*r.get("pages"), Json(2000));
  ASSERT_NE(r.get("warnings"), nullptr);
  EXPECT_EQ(r.get("warnings")->as_array()->size(), 1u);
  // With nothing cut there is no warnings member at all, rather than an empty list.
  EXPECT_EQ(run("file.exportPdf", json(R"({"range":"A1:A10"})")).get("warnings"), nullptr);
}

// Of the two other sheets only Second has content. Empty would not print in any case, so the note
// counts one.
TEST_F(PrintExport, NamesTheSheetsAPrintOfTheActiveSheetLeavesOut) {
  set("A1", "a");
  add_sheet("Second");
  add_sheet("Empty");
  run("sheet.activate", json(R"({"sheet":"Second"})"));
  set("A1", "b");
  run("sheet.activate", json(R"({"sheet":"Sheet1"})"));
  const auto warnings = [&](std::string_view id, std::string_view params) {
    const Json r = run(id, json(params));
    return r.get("warnings") ? r.get("warnings")->dump() : std::string("none");
  };
  const std::string note = R"(["only the active sheet, `Sheet1`, was printed; 1 other sheet was left out"])";
  EXPECT_EQ(warnings("file.exportPdf", "{}"), note);
  // A range alone does not choose sheets, so the note still appears.
  EXPECT_EQ(warnings("file.print", R"({"range":"A1:B2"})"), note);
  // Sheets chosen by name leave nothing out unasked.
  EXPECT_EQ(warnings("file.exportPdf", R"({"sheets":"active"})"), "none");
  EXPECT_EQ(warnings("file.exportPdf", R"({"sheets":"all"})"), "none");
  // A hidden sheet would not print either.
  run("sheet.hide", json(R"({"sheet":"Second"})"));
  EXPECT_EQ(warnings("file.exportPdf", "{}"), "none");
}

// The content of the file as text; streams are not compressed, so drawing operators show.
std::string rendered(const Workbook& wb, const std::vector<print::SheetLayout>& layouts, std::string_view title = "T") {
  // A failed render gives an empty string, so any search for expected text in it fails.
  const auto r = print::render_pdf(wb, layouts, title, "");
  if (!r) return {};
  const auto bytes = r->file.joined();
  return std::string(bytes.begin(), bytes.end());
}

// When no sheet has content, the active one is still laid out, so the tests here can render an
// empty workbook.
std::vector<print::SheetLayout> all_layouts(const Workbook& wb) {
  print::PrintOptions all;
  all.all_sheets = true;
  return print::layouts(wb, all);
}

TEST(PrintRender, HeaderAndFooterPlacement) {
  Workbook wb;
  PrintSettings& ps = wb.sheet_mut(0)->print;
  // PDF measures y from the bottom of the page, so the header's baseline is 792 − 21.6 − 9.6 =
  // 760.8.
  ps.header = "&L&12Title&R   ";
  ps.footer = "&C&100a\nb\nc";
  const std::string file = rendered(wb, all_layouts(wb));
  // Header: the left margin, baseline 0.8 × size below the header margin (21.6 + 9.6).
  EXPECT_NE(file.find("/F1 12 Tf\n1 0 0 1 50.4 760.8 Tm\n(Title) Tj"), std::string::npos);
  // Footer: size capped at 72, the last line 0.22 × size above the footer margin, earlier
  // lines stacked upward by 1.2 × size; each line centred on its own width.
  EXPECT_NE(file.find("/F1 72 Tf\n1 0 0 1 288 37.44 Tm\n(c) Tj"), std::string::npos);
  // Two lines above the last: 37.44 + 2 × 86.4 = 210.24. The letter a is 40.032 points wide at
  // this size, so centring on 306 starts it at 285.984.
  EXPECT_NE(file.find("/F1 72 Tf\n1 0 0 1 285.984 210.24 Tm\n(a) Tj"), std::string::npos);
  EXPECT_EQ(file.find("(   )"), std::string::npos);  // a blank section draws nothing
}

TEST(PrintRender, FirstAndEvenPagesTakeTheirOwnTexts) {
  Workbook wb;
  wb.sheet_mut(0)->set_value(0, 0, Value::number(1));
  wb.sheets.push_back(Workbook::share(Sheet("Second")));
  Sheet& second = *wb.sheet_mut(1);
  second.set_value(0, 0, Value::number(1));
  // Row 60 lies past the 45 rows of one page, which gives this sheet a second page, page 3 of the
  // document.
  second.set_value(59, 0, Value::number(2));
  second.print.header = "ODD";
  second.print.even_header = "EVEN";
  second.print.different_odd_even = true;
  // Page 2 of the document is the second sheet's first page: even.
  std::string file = rendered(wb, all_layouts(wb));
  EXPECT_NE(file.find("(EVEN) Tj"), std::string::npos);
  EXPECT_NE(file.find("(ODD) Tj"), std::string::npos);
  // The first-page text goes by the sheet's own first page and wins over odd and even. Page 2 now
  // takes FIRST and page 3 stays odd, so EVEN is not drawn.
  wb.sheet_mut(1)->print.different_first = true;
  wb.sheet_mut(1)->print.first_header = "FIRST";
  file = rendered(wb, all_layouts(wb));
  EXPECT_NE(file.find("(FIRST) Tj"), std::string::npos);
  EXPECT_EQ(file.find("(EVEN) Tj"), std::string::npos);
  EXPECT_NE(file.find("(ODD) Tj"), std::string::npos);
}

TEST(PrintRender, DocumentInformationAndEmptyInput) {
  Workbook wb;
  wb.props.author = "Ann";
  std::string file = rendered(wb, all_layouts(wb), "Report.xlsx");
  EXPECT_NE(file.find("/Title (Report.xlsx) /Author (Ann) >>"), std::string::npos);
  // A title in the workbook's properties replaces the one passed in, which serves only while that
  // property is empty.
  wb.props.title = "Quarterly";
  file = rendered(wb, all_layouts(wb), "Report.xlsx");
  EXPECT_NE(file.find("/Title (Quarterly)"), std::string::npos);

  // Without layouts the result reports zero pages, yet the file itself still holds one.
  const auto none = print::render_pdf(wb, {}, "x", "");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->pages, 0u);
  const auto none_bytes = none->file.joined();
  EXPECT_NE(std::string(none_bytes.begin(), none_bytes.end()).find("/Count 1"), std::string::npos);
  // A layout of a sheet that no longer exists is skipped.
  auto layouts = all_layouts(wb);
  layouts[0].sheet = 7;
  EXPECT_EQ(print::render_pdf(wb, layouts, "x", "")->pages, 0u);
}

TEST(PrintRender, HeadingsAndCentring) {
  Workbook wb;
  wb.sheet_mut(0)->set_value(0, 0, Value::text("x"));
  PrintSettings& ps = wb.sheet_mut(0)->print;
  ps.headings = true;
  ps.center_h = true;
  const std::string file = rendered(wb, all_layouts(wb));
  // Content of one column plus the row headings (17 px) is 81 px = 60.75 points wide; centred
  // in 511.2 points the headings start at 50.4 + 225.225.
  EXPECT_NE(file.find("0.949 0.949 0.949 rg\n275.625 723 12.75 15 re f"), std::string::npos);  // corner
  EXPECT_NE(file.find("0.627 0.627 0.627 RG\n0.3 w [] 0 d\n275.625 723 12.75 15 re S"), std::string::npos);
  // The cell holds only x, so the A and the 1 must come from the column and row headings.
  EXPECT_NE(file.find("(A) Tj"), std::string::npos);
  EXPECT_NE(file.find("(1) Tj"), std::string::npos);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
