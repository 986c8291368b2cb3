// Defined names: the name rule, defining, editing and renaming, deleting and the Name Manager.
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "common/corpus.h"
#include "engine/cmd/formulas/formulas.h"
#include "session_fixture.h"

namespace quorvane {
namespace {

using engine_testing::HeadlessFixture;
using engine_testing::obj;

// Checks the rule for valid names directly, then defines, renames, deletes and lists names by
// command and reads the workbook back. State that the tests do not build by command, such as
// hidden names, array formulas or text that does not parse, is put in by copying the workbook,
// changing the copy and assigning it to doc().wb. That adds no undo step or journal entry and
// computes nothing, so a test that needs values from such cells must recalculate itself.
TEST(NameRule, AcceptsAndRefuses) {
  // XFE1 lies one column past XFD, A1048577 one row past the last, A0 has no row and ABCD1 has too
  // many letters. None is a cell, so each may be a name.
  for (const char* ok : {"Sales_2024", "_x", "\\q", "a.b", "Tax?", "a1b", "XFE1", "R1X", "A1048577", "A0", "ABCD1",
                         "Rate", "CX", "Größe", "数量", "x²"}) {
    EXPECT_TRUE(cmd::formulas::valid_name(ok)) << ok;
  }
  // Cell references are refused in either case and with "$", and so are the R1C1 forms, down to a
  // lone R or C. The last entry is not valid UTF-8.
  for (const char* bad : {"", "1st", "A1", "xfd5", "$A$1", "R", "C", "RC", "R2C3", "rc2", "r", "R1", "C25", "x-y", "a b",
                          "?x", ".a", "x\xff"}) {
    EXPECT_FALSE(cmd::formulas::valid_name(bad)) << bad;
  }
  // 255 is the longest length accepted, 256 the first refused.
  EXPECT_TRUE(cmd::formulas::valid_name(std::string(255, 'a')));
  EXPECT_FALSE(cmd::formulas::valid_name(std::string(256, 'a')));
  // Bytes count, not characters: 128 two-byte letters are 256 bytes.
  std::string wide;
  for (int i = 0; i < 128; ++i) wide += "é";
  EXPECT_FALSE(cmd::formulas::valid_name(wide));
}

class Names : public HeadlessFixture {
 protected:
  Json define(Json params) { return run("formulas.defineName", std::move(params)); }
  std::string names() { return run("formulas.nameManager").dump(); }
  // Defining or renaming puts its entry at the end, so this is the name just written. The list
  // must not be empty.
  const DefinedName& last_name() { return wb().names.back(); }
};

TEST_F(Names, DefineStoresTheFormulaRelativeToA1) {
  EXPECT_EQ(define(obj({{"name", "Rate"}, {"refersTo", "=0.2"}})).dump(), R"x({"name":"Rate","refersTo":"=0.2"})x");
  EXPECT_EQ(define(obj({{"name", "List"}, {"refersTo", "==Sheet1!$A$1:$A$10"}})).dump(),
            R"x({"name":"List","refersTo":"=Sheet1!$A$1:$A$10"})x");
  run("selection.set", obj({{"range", "B2"}}));
  // From B2, A1 is one row up and one column left. Stored as seen from A1, that step wraps around
  // the sheet to its last cell, XFD1048576.
  EXPECT_EQ(define(obj({{"name", "Left"}, {"refersTo", "=A1"}})).dump(),
            R"x({"name":"Left","refersTo":"=XFD1048576"})x");
  run("selection.set", obj({{"range", "B5"}}));
  EXPECT_EQ(define(obj({{"name", "Up"}, {"refersTo", "=A4"}})).get("refersTo")->dump(), R"x("=XFD1048576")x");
  EXPECT_EQ(define(obj({{"name", "Fixed"}, {"refersTo", "=$A$4"}})).get("refersTo")->dump(), R"x("=$A$4")x");
  // From B5, the column A is one to the left and wraps to XFD, row $4 is fixed, and B5 itself
  // becomes A1.
  EXPECT_EQ(define(obj({{"name", "Mixed"}, {"refersTo", "=sum(A$4:B5)"}})).get("refersTo")->dump(),
            R"x("=SUM(XFD$4:A1)")x");
}

TEST_F(Names, DefineFromTheSelection) {
  auto copy = std::make_shared<Workbook>(*doc().wb);
  // The space in the sheet name makes the stored reference need quotes.
  copy->sheet_mut(0)->name = "Q1 Data";
  doc().wb = copy;
  run("selection.set", obj({{"range", "B2:C5"}}));
  EXPECT_EQ(define(obj({{"name", "Block"}})).dump(), R"x({"name":"Block","refersTo":"='Q1 Data'!$B$2:$C$5"})x");
  run("selection.set", obj({{"range", "D7"}}));
  // A refersTo that is not text counts as absent, so the selection is used; one cell gives a
  // single reference, not a range.
  EXPECT_EQ(define(obj({{"name", "One"}, {"refersTo", 5}})).get("refersTo")->dump(), R"x("='Q1 Data'!$D$7")x");
}

TEST_F(Names, DefineRefusals) {
  add_sheet("Other");
  EXPECT_EQ(fail("formulas.defineName", obj({{"name", "A1"}, {"refersTo", "=1"}})),
            "The name that you entered is not valid.");
  EXPECT_EQ(fail("formulas.defineName", obj({{"name", "x"}, {"refersTo", "=1+"}})), "There's a problem with this formula.");
  // The scope is looked up as a sheet name, so "workbook" is refused like any unknown sheet.
  // Workbook scope is had by leaving scope out.
  EXPECT_EQ(fail("formulas.defineName", obj({{"name", "x"}, {"scope", "workbook"}})),
            "invalid parameters for `formulas.defineName`: no such sheet");
  EXPECT_EQ(fail("formulas.defineName", obj({{"name", "x"}, {"oldName", "Nope"}})),
            "invalid parameters for `formulas.defineName`: no such name to edit");
  // Both the old scope and the old name are unknown here; the scope is reported first.
  EXPECT_EQ(fail("formulas.defineName", obj({{"name", "x"}, {"oldName", "Nope"}, {"oldScope", "Missing"}})),
            "invalid parameters for `formulas.defineName`: no such sheet");
  define(obj({{"name", "Rate"}, {"refersTo", "=1"}}));
  define(obj({{"name", "Tax"}, {"refersTo", "=2"}}));
  // Names clash regardless of case, so TAX meets the existing Tax.
  EXPECT_EQ(fail("formulas.defineName", obj({{"name", "TAX"}, {"oldName", "Rate"}, {"refersTo", "=1"}})),
            "The name entered already exists. Enter a unique name.");
  // The same name in another scope is another entry.
  define(obj({{"name", "Tax"}, {"oldName", "Rate"}, {"scope", "other"}, {"refersTo", "=1"}}));
  EXPECT_EQ(wb().names.size(), 2u);
  // The edited entry moved to the end, and its scope is the zero-based index of Other, found
  // although the text was lower case.
  EXPECT_EQ(last_name().scope, std::optional<std::size_t>(1));
  // Without a name: the dialog, nothing else.
  const auto before = doc().wb;
  // Run with execute rather than headless so that the queued dialog request can be inspected.
  ASSERT_TRUE(s.execute("formulas.defineName", Json::object()));
  ASSERT_EQ(s.requests.size(), 1u);
  EXPECT_EQ(std::get<UiRequest::Dialog>(s.requests[0].v).name, "defineName");
  EXPECT_EQ(doc().wb, before);
}

TEST_F(Names, DefiningAgainReplacesAndMovesToTheEnd) {
  define(obj({{"name", "Rate"}, {"refersTo", "=1"}, {"comment", "old"}}));
  define(obj({{"name", "Other"}, {"refersTo", "=2"}}));
  auto copy = std::make_shared<Workbook>(*doc().wb);
  copy->names[0].hidden = true;
  doc().wb = copy;
  EXPECT_EQ(names(), R"x([{"comment":"","name":"Other","refersTo":"=2","scope":"Workbook","value":2.0}])x");
  define(obj({{"name", "RATE"}, {"refersTo", "=3"}}));
  ASSERT_EQ(wb().names.size(), 2u);
  // The match ignores case and the new entry takes over nothing from the old one: the spelling is
  // the new one, the comment is empty and the name is visible again.
  EXPECT_EQ(last_name(), (DefinedName{"RATE", std::nullopt, "3", "", false}));
  EXPECT_EQ(doc().undo.back().label, "Define Name");
}

TEST_F(Names, RenamingRewritesEveryFormulaThatUsesTheName) {
  add_sheet("Local");
  set("A1", "0.2");
  define(obj({{"name", "Growth"}, {"refersTo", "=Sheet1!$A$1"}}));
  // Local gets its own Growth, which hides the workbook's for formulas on that sheet.
  define(obj({{"name", "Growth"}, {"scope", "Local"}, {"refersTo", "=5"}}));
  define(obj({{"name", "Twice"}, {"refersTo", "=growth*2"}}));
  set("B1", "=Growth*B2");
  set("B2", "=GROWTH+1");
  set("B3", "=\"Growth\"&1");
  set("B4", "=sum(1,2)");
  auto copy = std::make_shared<Workbook>(*doc().wb);
  // Row 4, column 1 is B5. Its text does not parse, so there is no tree to rewrite and the rename
  // has to leave it as it stands.
  copy->sheet_mut(0)->set_cell(4, 1, Cell::with_formula(Formula::unparsed("Growth+(")));
  Formula array("Growth*{1,2}");
  // The array formula covers B6:C6; renaming must change its text and keep this range.
  array.array = RangeRef(5, 1, 5, 2);
  copy->sheet_mut(0)->set_cell(5, 1, Cell::with_formula(std::move(array)));
  copy->sheet_mut(1)->set_cell(0, 0, Cell::with_formula(Formula("Growth*2")));
  doc().wb = copy;
  // The cells above were placed without the calculator knowing, so everything is computed once
  // before the rename.
  doc().calc->recalc_all(*copy);

  define(obj({{"name", "GrowthRate"}, {"oldName", "Growth"}, {"refersTo", "=Sheet1!$A$1"}}));
  EXPECT_EQ(input("B1"), "=GrowthRate*B2");
  EXPECT_EQ(input("B2"), "=GrowthRate+1");
  EXPECT_EQ(input("B3"), "=\"Growth\"&1");
  EXPECT_EQ(input("B4"), "=SUM(1,2)");  // typed lower case, canonical already; not touched
  EXPECT_EQ(input("B5"), "=Growth+(");
  ASSERT_TRUE(sheet().cell(5, 1)->formula->array);
  EXPECT_EQ(sheet().cell(5, 1)->formula->text(), "GrowthRate*{1,2}");
  EXPECT_EQ(*sheet().cell(5, 1)->formula->array, RangeRef(5, 1, 5, 2));
  // The sheet with its own Growth keeps it; the name formula follows.
  EXPECT_EQ(input("A1", 1), "=Growth*2");
  // Local's own Growth is 5, so the cell still gives 5*2.
  EXPECT_EQ(shown("A1", 1), "10");
  // The renamed entry went to the end, which leaves Local's Growth at index 0 and Twice at index
  // 1.
  EXPECT_EQ(wb().names[1].formula, "GrowthRate*2");
  EXPECT_EQ(shown("B2"), "1.2");

  // Only the letter case: no formula changes.
  define(obj({{"name", "GROWTHRATE"}, {"oldName", "GrowthRate"}, {"refersTo", "=Sheet1!$A$1"}}));
  // The formula may keep its older spelling because names are looked up without regard to case.
  EXPECT_EQ(input("B1"), "=GrowthRate*B2");

  // Undo brings back the old names and formulas in one step.
  run("edit.undo", obj({{"steps", 2}}));
  // Two steps take back the change of case and the rename before it.
  EXPECT_EQ(input("B1"), "=Growth*B2");
}

// A filled column shares one tree; renaming gives every copy its own text and value, and copies
// of a shape without the name keep their formulas.
TEST_F(Names, RenamingReachesEveryCopyOfAFilledFormula) {
  set("A1", "1");
  set("A2", "2");
  set("A40", "40");
  define(obj({{"name", "Rate"}, {"refersTo", "=0.5"}}));
  // The input is written for B1 and shifts down the column, so B40 reads A40.
  run("range.fill", obj({{"range", "B1:B40"}, {"input", "=Rate*A1"}}));
  run("range.fill", obj({{"range", "C1:C40"}, {"input", "=A1+$B$2"}}));
  // C10 stands for the C column, whose formula does not mention Rate. It is taken before the
  // rename to be compared afterwards.
  const auto kept = sheet().cell(9, 2)->formula;
  define(obj({{"name", "TaxRate"}, {"oldName", "Rate"}, {"refersTo", "=0.25"}}));
  // The new rate of 0.25 turns B2 from 1 into 0.5. The C cells keep their formulas but still need
  // new values: C1 is 1+0.5 and C40 is 40+0.5.
  const struct {
    std::string_view cell, input, value;
  } want[] = {{"B1", "=TaxRate*A1", "0.25"}, {"B2", "=TaxRate*A2", "0.5"}, {"B40", "=TaxRate*A40", "10"},
              {"C1", "=A1+$B$2", "1.5"},     {"C40", "=A40+$B$2", "40.5"}};
  for (const auto& w : want) {
    EXPECT_EQ(input(w.cell), w.input) << w.cell;
    EXPECT_EQ(shown(w.cell), w.value) << w.cell;
  }
  EXPECT_EQ(sheet().cell(9, 2)->formula, kept);
}

TEST_F(Names, RenamingASheetNameStaysOnItsSheet) {
  add_sheet("Local");
  define(obj({{"name", "Rate"}, {"refersTo", "=1"}}));
  define(obj({{"name", "Rate"}, {"scope", "Local"}, {"refersTo", "=2"}}));
  define(obj({{"name", "Uses"}, {"refersTo", "=Rate+1"}}));
  set("A1", "=Rate");
  auto copy = std::make_shared<Workbook>(*doc().wb);
  copy->sheet_mut(1)->set_cell(0, 0, Cell::with_formula(Formula("Rate*3")));
  doc().wb = copy;
  // oldScope picks which of the two Rates is edited, and scope keeps the result on Local instead
  // of moving it to the workbook.
  define(obj({{"name", "LocalRate"}, {"oldName", "Rate"}, {"oldScope", "Local"}, {"scope", "Local"}, {"refersTo", "=2"}}));
  EXPECT_EQ(input("A1"), "=Rate");
  EXPECT_EQ(input("A1", 1), "=LocalRate*3");
  // Workbook names follow too; the workbook's own Rate stays.
  EXPECT_EQ(wb().names[0].formula, "1");
  // LocalRate is now last, so index 0 is the workbook's Rate and index 1 is Uses.
  EXPECT_EQ(wb().names[1].formula, "LocalRate+1");
}

TEST_F(Names, RenamingFollowsIntoValidationsAndConditionalFormats) {
  set("A1", "x");
  set("A2", "y");
  define(obj({{"name", "Items"}, {"refersTo", "=Sheet1!$A$1:$A$2"}}));
  auto copy = std::make_shared<Workbook>(*doc().wb);
  Sheet& sh = *copy->sheet_mut(0);
  Validation list;
  list.ranges = {RangeRef(0, 3, 9, 3)};
  list.kind = ValidationKind::List;
  // In a list rule the leading "=" marks a formula. The copy below without it is a plain list of
  // items, where the word Items is data and must survive the rename.
  list.f1 = "=Items";
  Validation literal = list;
  literal.f1 = "Items,Other";
  Validation whole = list;
  whole.kind = ValidationKind::Whole;
  // The operands of a whole-number rule are formulas even without "=", so both are rewritten, and
  // lower case matches too.
  whole.f1 = "COUNTA(items)";
  whole.f2 = "Items";
  sh.validations = {list, literal, whole};
  CondFormat cf;
  cf.ranges = {RangeRef(0, 0, 1, 0)};
  // The expression of a conditional format is likewise a formula without "=".
  cf.rule = CfRule::Expression{"COUNTIF(Items,A1)>1", Style{}};
  sh.cond_formats = {cf};
  doc().wb = copy;

  define(obj({{"name", "Choices"}, {"oldName", "Items"}, {"refersTo", "=Sheet1!$A$1:$A$2"}}));
  const Sheet& after = sheet();
  EXPECT_EQ(after.validations[0].f1, "=Choices");
  EXPECT_EQ(after.validations[1].f1, "Items,Other");
  EXPECT_EQ(after.validations[2].f1, "COUNTA(Choices)");
  EXPECT_EQ(after.validations[2].f2, std::optional<std::string>("Choices"));
  EXPECT_EQ(std::get<CfRule::Expression>(after.cond_formats[0].rule.variant()).formula, "COUNTIF(Choices,A1)>1");
  // The stored text already begins with "=", so two are sent and the extra one is dropped. Getting
  // both items back shows that the rewritten rule still finds its cells.
  EXPECT_EQ(run("formulas.evaluate", obj({{"formula", "=" + after.validations[0].f1}})).dump(),
            R"x([["x"],["y"]])x");
}

TEST_F(Names, DeleteByScope) {
  add_sheet("Local");
  define(obj({{"name", "Rate"}, {"refersTo", "=1"}}));
  define(obj({{"name", "Rate"}, {"scope", "Local"}, {"refersTo", "=2"}}));
  define(obj({{"name", "Keep"}, {"refersTo", "=3"}}));
  // The refusals are told apart: no name given, a name that does not exist, and a scope that is no
  // sheet.
  EXPECT_EQ(fail("formulas.deleteName"), "invalid parameters for `formulas.deleteName`: missing `name`");
  EXPECT_EQ(fail("formulas.deleteName", obj({{"name", "Nope"}})), "invalid parameters for `formulas.deleteName`: no such name");
  EXPECT_EQ(fail("formulas.deleteName", obj({{"name", "Rate"}, {"scope", "Gone"}})),
            "invalid parameters for `formulas.deleteName`: no such sheet");
  set("A1", "=Rate");
  EXPECT_TRUE(run("formulas.deleteName", obj({{"name", "rate"}, {"scope", "Local"}})).is_null());
  EXPECT_EQ(wb().names.size(), 2u);
  // Only Local's entry is gone, so A1 on the first sheet still reads the workbook's Rate.
  EXPECT_EQ(shown("A1"), "1");
  run("formulas.deleteName", obj({{"name", "RATE"}}));
  EXPECT_EQ(wb().names.size(), 1u);
  // Deleting a name leaves the formulas that use it as written; only their value turns into
  // #NAME?.
  EXPECT_EQ(input("A1"), "=Rate");
  EXPECT_EQ(shown("A1"), "#NAME?");
  define(obj({{"name", "Rate"}, {"refersTo", "=1"}}));
  define(obj({{"name", "Rate"}, {"scope", "Local"}, {"refersTo", "=2"}}));
  run("formulas.deleteName", obj({{"name", "Rate"}}));
  // Without a scope, the entries of that name go in all scopes: Keep and the two Rates make three,
  // and only Keep is left.
  EXPECT_EQ(wb().names.size(), 1u);
}

TEST_F(Names, NameManagerListsVisibleNamesWithValues) {
  add_sheet("Local");
  set("A1", "7");
  define(obj({{"name", "Here"}, {"refersTo", "=A1"}, {"comment", "the first cell"}}));
  define(obj({{"name", "Broken"}, {"refersTo", "=#REF!"}}));
  // ROW() gives 1 where the list evaluates names, so the value shown is 2.
  define(obj({{"name", "Mine"}, {"scope", "Local"}, {"refersTo", "=ROW()+1"}}));
  auto copy = std::make_shared<Workbook>(*doc().wb);
  // A hidden name, which the listing below leaves out.
  copy->names.push_back(DefinedName{"_zq_scenarios", std::nullopt, "\"[]\"", "", true});
  // No sheet has index 9. The name is still listed and its scope is shown as Workbook.
  copy->names.push_back(DefinedName{"Lost", 9, "1", "", false});
  doc().wb = copy;
  EXPECT_EQ(names(),
            R"x([{"comment":"the first cell","name":"Here","refersTo":"=A1","scope":"Workbook","value":7.0},)x"
            R"x({"comment":"","name":"Broken","refersTo":"=#REF!","scope":"Workbook","value":{"error":"#REF!"}},)x"
            R"x({"comment":"","name":"Mine","refersTo":"=ROW()+1","scope":"Local","value":2.0},)x"
            R"x({"comment":"","name":"Lost","refersTo":"=1","scope":"Workbook","value":1.0}])x");
  EXPECT_EQ(s.journal.size(), 4u);  // the three definitions and the cell; not the listing
}

TEST(NamesCorpus, RenameRespectsSheetShadowing) {
#ifdef QV_CORPUS_DIR
  const std::filesystem::path file =
      std::filesystem::path(QV_CORPUS_DIR) / "IronCalc/xlsx/tests/calc_tests/defined_names.xlsx";
  if (!std::filesystem::exists(file)) QV_CORPUS_MISSING("corpus file missing");
  Session s;
  ASSERT_TRUE(s.execute("file.open", Json(JsonObject{{"path", file.string()}})));
  auto r = s.execute_headless("formulas.defineName", Json(JsonObject{{"name", "Two"}, {"oldName", "NC_2"},
                                                                    {"refersTo", "=NamedCells!$B$6"}}));
  ASSERT_TRUE(r) << r.error().text();
  // Taken after the rename because an edit replaces the workbook object; an earlier reference
  // would show the old formulas.
  const Workbook& wb = *s.documents[s.active].wb;
  const Sheet& named = wb.sheet(*wb.sheet_index("NamedCells"));
  EXPECT_EQ(named.cell(12, 1)->input_text(), "=Two");
  // Only the renamed part of the sum changes, and the next check shows that the cell still
  // computes.
  EXPECT_EQ(named.cell(15, 1)->input_text(), "=NC_1+Two");
  EXPECT_EQ(named.value(15, 1).display(), "3");
  const Sheet& local = wb.sheet(*wb.sheet_index("Local shadowing"));
  // This sheet has its own NC_2, so renaming the workbook's name must not reach its formulas.
  EXPECT_EQ(local.cell(2, 1)->input_text(), "=NC_2");
#else
  QV_CORPUS_MISSING("no corpus");
#endif
}

}  // namespace
}  // namespace quorvane
