// The texts in which commands refuse a word they do not know, tried through the commands
// themselves: callers and scripts compare these texts, so each is kept word for word, with the
// word shown as the command shows it (some lower-case it, some trim it).
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "session_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using engine_testing::json;

// A table of calls, each with one word its command does not know, is run through a single prepared
// document, and every refusal is compared as a whole text. The table records how each command
// treats the word before showing it: Budget comes back as given, Maximise in lower case,
// Quasi-Newton in lower case without its hyphen, and a tool name without its outer spaces. The
// fixture first builds what the calls refer to, since a command that lacks its chart, report or
// copied cells could refuse for that reason instead of for the word.
struct Case {
  // The command's name as passed to the session. It need not be the one named in the refusal:
  // pivot.subtotals answers with a text that names pivot.layout.
  std::string_view id;
  // The parameters as JSON text, parsed anew for each call. Keeping text instead of a parsed value
  // lets the whole table be constexpr, since the views point at literals that live as long as the
  // program.
  std::string_view params;
  // The complete text expected, including the command's name and the list of known words where the
  // command gives one. Changing a list, a quote mark or the case of the echoed word therefore
  // breaks its row.
  std::string_view refusal;
};

// One call per text; the pivot table, the chart and the clipboard copy of the fixture let each
// command reach its words.
constexpr Case cases[] = {
    {"file.new", R"({"sample":"Budget"})", "invalid parameters for `file.new`: unknown sample `Budget` (budget, sales, grades)"},
    {"edit.goToSpecial", R"({"kind":"Blanks"})", "invalid parameters for `edit.goToSpecial`: unknown kind `Blanks`"},
    {"edit.pasteSpecial", R"({"what":"VALUES"})", "invalid parameters for `edit.pasteSpecial`: unknown `what`: VALUES"},
    {"home.insertCopiedCells", R"({"at":"D4","shift":"left"})",
     "invalid parameters for `home.insertCopiedCells`: unknown `shift`: left (down or right)"},
    {"home.conditionalFormat", R"({"range":"A1","rule":{"operator":"Greater"}})",
     "invalid parameters for `home.conditionalFormat`: unknown operator `Greater`"},
    {"home.conditionalFormat", R"({"range":"A1","rule":{"type":"CellIs"}})",
     "invalid parameters for `home.conditionalFormat`: unknown rule type `CellIs`"},
    {"insert.picture", R"({"placement":"Cell"})", "invalid parameters for `insert.picture`: placement must be cell or overCells"},
    {"object.setAnchorMode", R"({"id":1,"kind":"slicer","mode":"absolute"})",
     "invalid parameters for `object.setAnchorMode`: kind must be chart, image or shape"},
    // A typographic apostrophe is no apostrophe: the mode is none of the three.
    {"object.setAnchorMode", "{\"id\":1,\"kind\":\"chart\",\"mode\":\"don\xE2\x80\x99t move or size\"}",
     "invalid parameters for `object.setAnchorMode`: mode must be moveAndSize, moveOnly or absolute"},
    {"review.allowEditRanges", R"({"action":"Add"})", "invalid parameters for `review.allowEditRanges`: unknown action `Add`"},
    {"pageLayout.headerFooter", R"({"part":"Header"})",
     "invalid parameters for `pageLayout.headerFooter`: `part` must be header or footer, not `Header`"},
    {"pageLayout.headerFooter", R"({"section":"middle"})",
     "invalid parameters for `pageLayout.headerFooter`: `section` must be left, center or right, not `middle`"},
    {"pageLayout.headerFooter", R"({"part":"footer","page":"last"})",
     "invalid parameters for `pageLayout.headerFooter`: `page` must be odd, even or first, not `last`"},
    {"pageLayout.pageSetup", R"({"orientation":"Landscape"})",
     "invalid parameters for `pageLayout.pageSetup`: orientation must be portrait or landscape, not `Landscape`"},
    {"pageLayout.pageSetup", R"({"paper":"A9"})", "invalid parameters for `pageLayout.pageSetup`: unknown paper size `A9`"},
    {"file.printPreview", R"({"sheets":"ALL"})",
     "invalid parameters for `file.printPreview`: `sheets` must be active or all, not `ALL`"},
    {"file.exportPdf", R"({"sheets":"ALL"})", "invalid parameters for `file.exportPdf`: `sheets` must be active or all, not `ALL`"},
    {"file.print", R"({"sheets":"ALL"})", "invalid parameters for `file.print`: `sheets` must be active or all, not `ALL`"},
    {"chart.addElement", R"({"element":"Title"})", "invalid parameters for `chart.addElement`: unknown element `Title`"},
    {"chart.addElement", R"({"element":"trendline","type":"cubic"})",
     "invalid parameters for `chart.addElement`: unknown trendline type `cubic`"},
    {"data.consolidate", R"({"sources":["A1:B2"],"function":"median"})",
     "invalid parameters for `data.consolidate`: unknown function `median`"},
    {"data.solver", R"({"objective":"B10","goal":"Maximise","variables":"B2"})",
     "invalid parameters for `data.solver`: unknown goal `maximise` (max, min or value)"},
    {"data.solver", R"({"objective":"B10","variables":"B2","method":"Quasi-Newton"})",
     "invalid parameters for `data.solver`: unknown method `quasinewton` (grg or simplex)"},
    {"data.solver", R"({"objective":"B10","variables":"B2","constraints":[{"lhs":"B2","op":"<","rhs":3}]})",
     "invalid parameters for `data.solver`: unknown constraint relation `<`"},
    {"data.analysisToolPak", R"({"tool":"  foo bar "})", "invalid parameters for `data.analysisToolPak`: unknown tool `foo bar`"},
    {"data.forecastSheet", R"({"fillMissing":" Skip "})",
     "invalid parameters for `data.forecastSheet`: `fillMissing` is interpolate or zeros, not `skip`"},
    {"data.forecastSheet", R"({"aggregate":"Mode"})", "invalid parameters for `data.forecastSheet`: unknown `aggregate`: `mode`"},
    {"data.forecastSheet", R"({"chart":"Pie"})",
     "invalid parameters for `data.forecastSheet`: `chart` is line or column, not `pie`"},
    {"pivot.addField", R"({"field":"Year","area":"Col"})",
     "invalid parameters for `pivot.addField`: unknown area `col` (rows|columns|values|filters)"},
    {"pivot.addField", R"({"field":"Year","area":"rows","func":"Nope"})",
     "invalid parameters for `pivot.addField`: unknown function `Nope`"},
    {"pivot.removeField", R"({"field":"Year","area":"Nowhere"})",
     "invalid parameters for `pivot.removeField`: unknown area `nowhere` (rows|columns|values|filters)"},
    {"pivot.moveField", R"({"field":"Region","from":"rows","to":"Side"})",
     "invalid parameters for `pivot.moveField`: unknown area `side` (rows|columns|values|filters)"},
    {"pivot.valueSettings", R"({"field":"Sum of Sales","func":"median"})",
     "invalid parameters for `pivot.valueSettings`: unknown function `median`"},
    {"pivot.valueSettings", R"({"field":"Sum of Sales","showAs":"percent of row total"})",
     "invalid parameters for `pivot.valueSettings`: unknown showAs `percent of row total`"},
    {"pivot.layout", R"({"layout":" tabular"})",
     "invalid parameters for `pivot.layout`: unknown layout ` tabular` (compact|outline|tabular)"},
    {"pivot.layout", R"({"subtotals":"Sides"})", "invalid parameters for `pivot.layout`: unknown subtotals `sides` (top|bottom|none)"},
    {"pivot.subtotals", R"({"mode":"Sides"})", "invalid parameters for `pivot.layout`: unknown subtotals `sides` (top|bottom|none)"},
    {"pivot.grandTotals", R"({"mode":"Both"})", "invalid parameters for `pivot.grandTotals`: unknown mode `both` (off|on|rows|columns)"},
    {"pivot.sort", R"({"field":"Region","order":"Up"})", "invalid parameters for `pivot.sort`: unknown order `up` (asc|desc|none)"},
    {"pivot.group", R"({"field":"Year","by":"week"})",
     "invalid parameters for `pivot.group`: unknown grouping `week` (years|quarters|months|days|none)"},
};

// One document serves the whole table, so whatever a row needs has to be set up here, and a
// refused call must not disturb it for the rows that follow.
class WordRefusals : public engine_testing::CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    // The two literals join into one JSON text. It gives a header row and four records, so A1:C5
    // is a complete source for both the chart and the pivot table, with Region, Year and Sales as
    // the field names the pivot rows use.
    run("range.setValues", json(R"({"range":"A1:C5","values":[["Region","Year","Sales"],["East",2023,10],)"
                                R"(["West",2023,20],["East",2024,5],["West",2024,7]]})"));
    // The solver rows name B10 as the objective and B2 as the variable, so B10 holds a formula
    // that really depends on B2.
    run("cell.set", json(R"({"cell":"B10","input":"=B2*2"})"));
    // The chart gives the chart.addElement rows an object to work on, so that the unknown element
    // or trendline type is what they refuse.
    run("insert.chart", json(R"({"range":"A1:C5"})"));
    // Region goes into the rows and Sales into the values, where it becomes the field Sum of Sales
    // that the value settings rows ask for. The report starts at E1, clear of the source in
    // columns A to C, and so covers the E2 selected below.
    run("insert.pivotTable", json(R"({"source":"A1:C5","rows":["Region"],"values":["Sales"],"destination":"E1"})"));
    // The paste special and insert copied cells rows need copied cells waiting before their words
    // what and shift are looked at.
    run("edit.copy", json(R"({"range":"A1:B2"})"));
    // The pivot commands act on the report the active cell is in.
    run("selection.set", json(R"({"range":"E2"})"));
  }
};

// To cover another refusal, add a row to the table; the fixture needs a change only if the new
// command depends on something the document does not yet hold.
TEST_F(WordRefusals, EachCommandRefusesAnUnknownWordInItsOwnText) {
  for (const Case& c : cases) {
    // The loop has a single expectation for all rows, so the trace is what tells a failing row
    // from the others. It shows the parameters too, because several commands appear more than
    // once.
    SCOPED_TRACE(std::string(c.id) + " " + std::string(c.params));
    // An expectation that does not stop the test is used, so one changed text does not hide the
    // rows after it.
    EXPECT_EQ(fail(c.id, json(c.params)), c.refusal);
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
