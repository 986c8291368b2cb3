// Theme colours and fonts, sheet backgrounds, border drawing, named cell styles, the function
// lists and the commands that stand in for parts of the ribbon.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/cmd/arrange/arrange.h"
#include "engine/cmd/automate/automate.h"
#include "engine/cmd/chart/chart.h"
#include "engine/cmd/data/data_family.h"
#include "engine/cmd/format/format.h"
#include "engine/cmd/formulas/formulas.h"
#include "engine/cmd/insert/specs.h"
#include "engine/cmd/page_layout/page_layout.h"
#include "engine/cmd/inspect.h"
#include "engine/cmd/view/view.h"
#include "session_fixture.h"
#include "picture_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {

using engine_testing::json;
using engine_testing::obj;

// Runs ribbon commands by id and checks what they leave in the workbook, the undo list and the
// requests to the user interface. The fixture supplies run() for calls that succeed, fail() for
// the text of a refusal, and access to the current workbook, sheet and document. Two helpers feed
// the theme tests: one finds a stock palette by its exact name and records a failure when there is
// none, the other builds colour lists of a chosen length. The last test needs no fixture and
// compares the session's command list with the spec tables.
std::array<std::uint32_t, 12> stock(std::string_view name) {
  for (const cmd::page_layout::NamedTheme& t : cmd::page_layout::themes())
    if (t.name == name) return t.colors;
  ADD_FAILURE() << name;
  return {};
}

// The index is written in decimal digits as the last byte of the colour, so entry 11 becomes
// #000011 and reads back as 0x11, not 11.
Json twelve(std::size_t n) {
  JsonArray out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(Json("#0000" + std::string(i < 10 ? "0" : "") + std::to_string(i)));
  return Json(std::move(out));
}

class ThemeCommands : public engine_testing::CommandFixture {
 protected:
  const quorvane::Theme& theme() { return wb().theme; }
};

TEST_F(ThemeCommands, ColoursByNameOrByList) {
  run("pageLayout.themeColors", obj({{"name", "graphite"}}));
  EXPECT_EQ(theme().name, "graphite");
  // The lookup ignores letter case but the name is stored as typed, so the palette is fetched
  // under its listed spelling.
  EXPECT_EQ(theme().colors, stock("Graphite"));
  EXPECT_EQ(fail("pageLayout.themeColors", obj({{"name", "Office"}})),
            "invalid parameters for `pageLayout.theme`: unknown theme `Office`");
  EXPECT_EQ(theme().name, "graphite");

  run("pageLayout.themeColors", obj({{"colors", twelve(12)}}));
  EXPECT_EQ(theme().name, "graphite") << "twelve colours keep the name";
  EXPECT_EQ(theme().colors[11], 0x11u);
  // Eleven colours are no valid list, so the command goes by the current name instead: graphite
  // brings back its palette over the twelve colours set before.
  run("pageLayout.themeColors", obj({{"colors", twelve(11)}}));
  EXPECT_EQ(theme().colors, stock("Graphite")) << "eleven re-apply the named colours";

  // Given both, the list decides the colours and the name is stored too. The bare call below then
  // finds Craft and restores its palette.
  run("pageLayout.themeColors", obj({{"name", "Craft"}, {"colors", twelve(12)}}));
  run("pageLayout.themeColors");
  EXPECT_EQ(theme().colors, stock("Craft")) << "no parameters restore the stock colours";

  // Puts in a name that is not among the stock themes. The eleven colours fall back on the name
  // again, and this time the lookup fails.
  auto copy = std::make_shared<Workbook>(wb());
  copy->theme.name = "From a file";
  doc().wb = copy;
  EXPECT_EQ(fail("pageLayout.themeColors", obj({{"colors", twelve(11)}})),
            "invalid parameters for `pageLayout.theme`: unknown theme `From a file`");
}

TEST_F(ThemeCommands, FontsChangeOnlyWhenGivenAsText) {
  run("pageLayout.themeColors", obj({{"colors", twelve(12)}}));
  // Copied by value, so that the comparisons below are with the state before the fonts command.
  const quorvane::Theme before = theme();
  run("pageLayout.themeFonts", obj({{"major", "Georgia"}, {"minor", 12}}));
  EXPECT_EQ(theme().major_font, "Georgia");
  EXPECT_EQ(theme().minor_font, before.minor_font);
  EXPECT_EQ(theme().colors, before.colors);
  EXPECT_EQ(theme().name, before.name);
  // The call without fonts changes no font but still records one undo step.
  const std::size_t steps = doc().undo.size();
  run("pageLayout.themeFonts");
  EXPECT_EQ(theme().major_font, "Georgia");
  EXPECT_EQ(doc().undo.size(), steps + 1);
  EXPECT_EQ(doc().undo.back().label, "Fonts");
}

TEST_F(ThemeCommands, EffectsAreAcceptedAndChangeNothing) {
  EXPECT_TRUE(run("pageLayout.themeEffects", obj({{"name", "x"}})).is_null());
  EXPECT_TRUE(run("view.arrangeAll").is_null());
  // Undo fails on an empty list, which shows that neither call above recorded a step.
  EXPECT_NE(fail("edit.undo").find("nothing to undo"), std::string::npos);
}

class Background : public engine_testing::CommandFixture {
 protected:
  // Adds a picture to a copy of the extra parameters. These must be an object, since as_object()
  // is dereferenced unchecked.
  Json place(Json extra = Json::object()) {
    JsonObject params = *extra.as_object();
    params.set("base64", test::b64(test::make_png(4, 3)));
    return run("pageLayout.background", Json(std::move(params)));
  }
  std::vector<std::string> alts() {
    std::vector<std::string> out;
    for (const Image& i : sheet().images) out.push_back(i.alt);
    return out;
  }
};

TEST_F(Background, PicturesAtA1MarkedByTheirTextAreAddedAndCleared) {
  run("selection.set", obj({{"cell", "D4"}}));
  // Neither the caller's `alt` and `at` nor the selection at D4 has an effect: the picture lands
  // at A1 under the text "Sheet background", by which a later clear finds it.
  EXPECT_EQ(place(obj({{"alt", "mine"}, {"at", "C3"}})).dump(), R"({"image":1})");
  ASSERT_EQ(sheet().images.size(), 1u);
  EXPECT_EQ(sheet().images[0].anchor.cell, (CellRef{0, 0}));
  run("insert.picture", obj({{"base64", test::b64(test::make_png(2, 2))}, {"alt", "other"}}));
  place();
  EXPECT_EQ(alts(), (std::vector<std::string>{"Sheet background", "other", "Sheet background"}));
  place(obj({{"clear", false}}));
  EXPECT_EQ(sheet().images.size(), 4u) << "clear false inserts";
  // Four pictures stand here, three of them backgrounds. Clearing takes those three by their text
  // and leaves "other".
  EXPECT_TRUE(run("pageLayout.background", obj({{"clear", true}})).is_null());
  EXPECT_EQ(alts(), (std::vector<std::string>{"other"}));
  EXPECT_EQ(doc().undo.back().label, "Background");
  run("pageLayout.background", obj({{"clear", true}}));
  EXPECT_EQ(alts(), (std::vector<std::string>{"other"}));
}

TEST_F(Background, WithoutAPictureTheDialogIsAsked) {
  EXPECT_TRUE(run("pageLayout.background").is_null());
  ASSERT_EQ(s.requests.size(), 1u);
  // get_if gives null for a request of another kind, so the assertion has to come before the
  // fields are read.
  const auto* dialog = std::get_if<UiRequest::Dialog>(&s.requests[0].v);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->name, "insertPicture");
  EXPECT_EQ(dialog->params.dump(), R"({"placement":"overCells"})");
  EXPECT_TRUE(sheet().images.empty());
}

using DrawBorder = engine_testing::CommandFixture;

TEST_F(DrawBorder, EdgesChooseTheLinesDrawnOverTheRange) {
  struct Case {
    Json edge;
    const char* lines;  // B2 top, B2 right, B2 left, B3 top, B3 bottom, as 0 or 1
  };
  // B2's right and B3's top are the inside lines of B2:C3, so an outline leaves them 0 and a grid
  // sets them. "Top" with a capital, a number and a missing edge are all drawn as a grid.
  const Case cases[] = {
      {Json("top"), "10000"},    {Json("bottom"), "00001"}, {Json("left"), "00100"},
      {Json("outline"), "10101"}, {Json("grid"), "11111"},  {Json("Top"), "11111"},
      {Json(5), "11111"},         {Json(), "11111"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge.dump());
    // Lines left by the case before would otherwise count as drawn.
    s.documents.clear();
    s.new_workbook();
    JsonObject params{{"range", "B2:C3"}, {"style", "thick"}};
    if (!c.edge.is_null()) params.set("edge", c.edge);
    run("home.drawBorder", Json(std::move(params)));
    auto line = [&](std::string_view a1, const BorderLine quorvane::Borders::*side) {
      const Cell* at = cell(a1);
      return at && (wb().styles.get(at->style).borders.*side).style != BorderStyle::None ? '1' : '0';
    };
    // The order must match that of Case::lines.
    const std::string drawn = {line("B2", &quorvane::Borders::top), line("B2", &quorvane::Borders::right),
                               line("B2", &quorvane::Borders::left), line("B3", &quorvane::Borders::top),
                               line("B3", &quorvane::Borders::bottom)};
    EXPECT_EQ(drawn, c.lines);
    EXPECT_EQ(doc().undo.back().label, "Draw Border");
  }
}

using CellStyles = engine_testing::CommandFixture;

TEST_F(CellStyles, NamesAreUniqueWithoutCaseAndTheStyleComesFromTheCellItsRowOrTheDefault) {
  set("A1", "5");
  run("home.bold", obj({{"range", "A1"}, {"on", true}}));
  EXPECT_EQ(run("home.newCellStyle", obj({{"name", "Accent Box"}, {"fromCell", "A1"}})).dump(), R"({"name":"Accent Box"})");
  run("home.newCellStyle", obj({{"name", "Plain"}, {"fromCell", "D9"}}));
  // The same name in other letters replaces the first entry and goes to the end, hence two styles
  // with Plain now in front.
  run("home.newCellStyle", obj({{"name", "accent box"}, {"fromCell", "A1"}}));
  ASSERT_EQ(wb().cell_styles.size(), 2u);
  EXPECT_EQ(wb().cell_styles[0].first, "Plain");
  EXPECT_EQ(wb().cell_styles[0].second, Style());
  EXPECT_EQ(wb().cell_styles[1].first, "accent box");
  EXPECT_TRUE(wb().cell_styles[1].second.font.bold);
  EXPECT_EQ(doc().undo.back().label, "New Cell Style");

  run("home.italic", obj({{"range", "7:7"}, {"on", true}}));
  run("selection.set", obj({{"cell", "E7"}}));
  run("home.newCellStyle", obj({{"name", "row"}}));
  EXPECT_TRUE(wb().cell_styles.back().second.font.italic) << "an empty cell in a styled row takes the row's style";

  add_sheet("Other");
  EXPECT_EQ(fail("home.newCellStyle", obj({{"name", "x"}, {"fromCell", "Other!A1"}})),
            "invalid parameters for `cell`: `Other!A1` for `fromCell` names a sheet other than the one this command "
            "works on");
  EXPECT_EQ(fail("home.newCellStyle", obj({{"fromCell", "A1"}})), "invalid parameters for `home.newCellStyle`: missing `name`");
}

using FunctionLists = engine_testing::CommandFixture;

TEST_F(FunctionLists, RecentlyUsedWalksTheEnteredFormulasNewestFirst) {
  EXPECT_EQ(run("formulas.recentlyUsed").dump(), "[]");
  set("A1", "=SUM(1,2)");
  set("A2", "=IF(MAX(1,2)>1,AVERAGE(1,2),0)");
  set("A3", "hello");
  // Entries run from newest to oldest, but the names of one formula keep their written order, so
  // IF, MAX and AVERAGE of A2 precede SUM of A1. The text in A3 adds nothing.
  EXPECT_EQ(run("formulas.recentlyUsed").dump(), R"(["IF","MAX","AVERAGE","SUM"])");
  // Formulas written by this command do not count as entered: ABS is missing from the next list.
  run("range.setValues", obj({{"range", "B1"}, {"values", json(R"x([["=ABS(1)"]])x")}}));
  set("A4", "==ROUND(PI(),2");  // does not parse: skipped
  set("A5", "LEN(\"x\")");     // no "=", but a call
  EXPECT_EQ(run("formulas.recentlyUsed").dump(), R"(["LEN","IF","MAX","AVERAGE","SUM"])");
  // The list stops after the entry that brings it to ten names, keeping all of that entry's.
  set("A6", "=ACOS(1)+ASIN(1)+ATAN(1)+COS(1)+SIN(1)+TAN(1)+EXP(1)+LN(1)+INT(1)");
  // A6 gives nine names and LEN makes ten, so the formula in A2 is not reached.
  EXPECT_EQ(run("formulas.recentlyUsed").dump(),
            R"(["ACOS","ASIN","ATAN","COS","SIN","TAN","EXP","LN","INT","LEN"])");
  set("A7", "=IF(1,ABS(1),ROUND(1,0))");
  // A7 gives three names and A6 nine more. Twelve is past ten, so the walk ends before LEN.
  EXPECT_EQ(run("formulas.recentlyUsed").dump(),
            R"(["IF","ABS","ROUND","ACOS","ASIN","ATAN","COS","SIN","TAN","EXP","LN","INT"])");
}

TEST_F(FunctionLists, MenusListTheirCategory) {
  const std::string statistical = run("formulas.moreFunctions").dump();
  EXPECT_NE(statistical, "[]");
  // A number is no category text, so the default list comes back. An empty text does count as a
  // category and finds nothing.
  EXPECT_EQ(run("formulas.moreFunctions", obj({{"category", 7}})).dump(), statistical);
  EXPECT_EQ(run("formulas.functions", obj({{"category", "Statistical"}})).dump(), statistical);
  EXPECT_EQ(run("formulas.moreFunctions", obj({{"category", ""}})).dump(), "[]");
  EXPECT_EQ(told(), "[]");
  EXPECT_EQ(run("formulas.lookupReference").dump(), run("formulas.moreFunctions", obj({{"category", "Lookup"}})).dump());
  for (const char* menu : {"formulas.financial", "formulas.logical", "formulas.text", "formulas.dateTime",
                           "formulas.mathTrig"}) {
    const Json list = run(menu);
    ASSERT_TRUE(list.as_array() && !list.as_array()->empty()) << menu;
  }
  EXPECT_EQ(run("home.addIns").dump(), R"({"addIns":[],"hint":"Use quorvane-cli mcp or Automate › scripts"})");
}

TEST_F(FunctionLists, UseInFormulaAsksForInCellEditingWithTheName) {
  EXPECT_TRUE(run("formulas.useInFormula", obj({{"name", "TaxRate"}})).is_null());
  ASSERT_EQ(s.requests.size(), 1u);
  const auto* edit = std::get_if<UiRequest::BeginEdit>(&s.requests[0].v);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text, "=TaxRate");
  EXPECT_TRUE(doc().undo.empty());
  EXPECT_EQ(fail("formulas.useInFormula"), "invalid parameters for `formulas.useInFormula`: missing `name`");
  EXPECT_EQ(s.requests.size(), 1u);
}

// The rows of the ribbon's other tabs stand after the inspect rows, each run in its order, where
// callers have always found them in the list.
TEST(RibbonRows, StandAfterTheInspectRowsInTheirOrder) {
  Session s;
  std::vector<std::string> ids;
  for (const CommandInfo& c : s.commands()) ids.push_back(c.id);
  // Gives ids.size() for an id that is not listed, hence the bounds check before positions are
  // compared.
  auto at = [&](std::string_view id) { return std::find(ids.begin(), ids.end(), id) - ids.begin(); };
  std::ptrdiff_t last_inspect = 0;
  for (const CommandSpec& spec : cmd::inspect::specs()) last_inspect = std::max(last_inspect, at(spec.id));
  std::ptrdiff_t previous = last_inspect;
  using Run = std::span<const CommandSpec> (*)();
  // The order of this array is the order under test; `previous` carries over from one run to the
  // next, so the runs must also adjoin.
  constexpr Run runs[] = {cmd::chart::design_specs,     cmd::arrange::specs,        cmd::view::window_specs,
                          cmd::insert::table_tool_specs, cmd::data::import_specs,    cmd::automate::specs,
                          cmd::insert::checkbox_specs,   cmd::page_layout::theme_specs, cmd::format::style_specs,
                          cmd::formulas::library_specs};
  std::size_t count = 0;
  for (Run run : runs)
    for (const CommandSpec& spec : run()) {
      const std::ptrdiff_t here = at(spec.id);
      ASSERT_LT(here, static_cast<std::ptrdiff_t>(ids.size())) << spec.id;
      EXPECT_EQ(here, previous + 1) << spec.id;
      previous = here;
      ++count;
    }
  // A row missing from both a run and the command list would pass the position checks; the total
  // catches it.
  EXPECT_EQ(count, 57u);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
