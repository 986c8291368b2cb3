// Every command that changes a kept topic, against a file that carries that topic's markup: the
// workbook is opened, the command runs, the save is read, and the saved markup shows the command's
// change rather than the file's copy. The registry is walked: a command with no row here must say
// why no kept topic reaches it, so a command added later fails until it has one or the other.
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/bus/command.h"
#include "formats/package/package.h"
#include "formats/xlsx/xlsx_read.h"
#include "formats/xlsx/xlsx_write.h"
#include "kept_book.h"
#include "sheet_fixture.h"

namespace quorvane::test {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// Plain pointers are enough because every step here is built from string literals, which outlive
// the tables.
struct Step {
  const char* id;
  // JSON text. The words PICTURE, CHART and SHAPE stand for object ids that are known only once
  // the workbook is loaded; with_ids puts the numbers in just before the command runs.
  const char* params;
};

// One command against one kept topic. `look` names what is checked: a part of the package, or a
// style element of a cell of sheet S ("fill D1", "font F1", "border G1", "xf H1").
struct Row {
  // Used only in the failure trace, to group rows by what they protect; no check depends on it.
  const char* topic;
  Step command;
  // A space decides the reading: "fill D1" is a style element of a cell, while a text without one
  // is the full name of a part in the package. Style elements are looked up on sheet S only, so a
  // change of format on T can't be checked this way.
  std::string look;
  // Each text must occur somewhere in what `look` yields. The match is literal, attribute order
  // and quotes included, so a change in how the writer lays out an element can fail a row although
  // the meaning is the same.
  std::vector<std::string> present;
  // None of these may occur. They are mostly pieces of the file's own markup, such as
  // gradientFill, which would show that the old copy was written in place of the command's result.
  std::vector<std::string> absent;
  // Run in order after the load, and each must succeed or the row stops. A command that appears
  // only here does not count as covered: selection.set and edit.copy serve as steps but are listed
  // in without_rows.
  std::vector<Step> before = {};  // steps that set the scene (not the command under test)
};

const std::string sheet_s = "xl/worksheets/sheet1.xml";
const std::string sheet_t = "xl/worksheets/sheet2.xml";
const std::string sheet_s_rels = "xl/worksheets/_rels/sheet1.xml.rels";
const std::string styles = "xl/styles.xml";
const std::string drawing = "xl/drawings/drawing1.xml";
const std::string chart = "xl/charts/chart1.xml";
const std::string table = "xl/tables/table1.xml";
const std::string notes = "xl/comments1.xml";
const std::string book_part = "xl/workbook.xml";
// Makes T the active sheet, for commands whose parameters name no sheet.
const Step on_t = {"sheet.activate", R"({"sheet":"T"})"};
// Fills the clipboard with the gradient cell, so the paste rows can look for the gradient in C1,
// which starts with the default format.
const Step copy_d1 = {"edit.copy", R"({"range":"D1"})"};
// D11 lies inside the AutoFilter D10:E14. The filter commands that follow name no range, and the
// sheet also has the table's filter on A1:B4, so the selection is what points them at the right
// one.
const Step in_filter = {"selection.set", R"({"range":"D11"})"};

// The rows. Each fault that let the file's copy outvote a command has one (marked "fault").
const std::vector<Row>& rows() {
  // Each entry reads: topic, command, where to look, texts that must be there, texts that must
  // not, and optional steps beforehand. Take the first: home.fillColor sets D1 to white, then
  // "fill D1" must yield a solid pattern with FFFFFFFF and no gradientFill. White is also the
  // gradient's first stop, so a comparison of that colour alone would see no change. Rows with
  // empty first braces check only that something is gone, rows with empty last braces only that
  // something arrived. A command may have several rows, one for each part or topic it touches.
  static const std::vector<Row> all = {
      // Fills: the gradient in D1 and E1.
      {"fills", {"home.fillColor", R"({"range":"D1","color":"#FFFFFF"})"}, "fill D1", {"patternType=\"solid\"", "FFFFFFFF"}, {"gradientFill"}},
      // fault: a solid fill of the gradient's first colour kept the gradient.
      {"fills", {"home.formatCells", R"({"range":"D1","style":{"fill":{"pattern":"Solid","fg":"#FFFFFF"}}})"}, "fill D1", {"patternType=\"solid\"", "FFFFFFFF"}, {"gradientFill"}},
      {"fills", {"home.cellStyle", R"({"range":"D1","name":"Good"})"}, "fill D1", {"patternType=\"solid\""}, {"gradientFill"}},
      {"fills", {"edit.clearFormats", R"({"range":"D1"})"}, "fill D1", {"patternType=\"none\""}, {"gradientFill"}},
      {"fills", {"edit.clearAll", R"({"range":"D1:E1"})"}, "fill E1", {"patternType=\"none\""}, {"gradientFill"}},
      {"fills", {"edit.formatPainter", R"({"apply":"C1"})"}, "fill C1", {"gradientFill"}, {}, {{"selection.set", R"({"range":"D1"})"}, {"edit.formatPainter", "{}"}}},
      {"fills", {"edit.pasteSpecial", R"({"what":"formats","at":"C1"})"}, "fill C1", {"gradientFill"}, {}, {copy_d1}},
      {"fills", {"edit.paste", R"({"at":"C1"})"}, "fill C1", {"gradientFill"}, {}, {copy_d1}},
      {"fills", {"edit.fillRight", R"({"range":"E1:F1"})"}, "fill F1", {"gradientFill"}},
      {"fills", {"edit.fillLeft", R"({"range":"C1:D1"})"}, "fill C1", {"gradientFill"}},
      {"fills", {"edit.fillDown", R"({"range":"D1:D2"})"}, "fill D2", {"gradientFill"}},
      {"fills", {"edit.fillUp", R"({"range":"C1:C2"})"}, "fill C1", {"patternType=\"none\""}, {"gradientFill"}, {{"cell.set", R"({"cell":"C2","input":"y"})"}}},
      {"fills", {"edit.autoFill", R"({"source":"D1","target":"D1:D3","mode":"formats"})"}, "fill D3", {"gradientFill"}},
      {"fills", {"edit.fillSeries", R"({"range":"D1:D3","type":"linear"})"}, "fill D3", {"gradientFill"}, {}, {{"cell.set", R"({"cell":"D1","input":"1"})"}}},
      {"fills", {"home.newCellStyle", R"({"name":"Mine","fromCell":"D1"})"}, "fill D1", {"gradientFill"}},
      // Fonts: the outline in F1 stays beside what the command sets.
      {"fonts", {"home.bold", R"({"range":"F1"})"}, "font F1", {"<b/>", "<outline/>"}, {}},
      {"fonts", {"home.italic", R"({"range":"F1"})"}, "font F1", {"<i/>", "<outline/>"}, {}},
      {"fonts", {"home.underline", R"({"range":"F1"})"}, "font F1", {"<u/>", "<outline/>"}, {}},
      {"fonts", {"home.doubleUnderline", R"({"range":"F1"})"}, "font F1", {"<u val=\"double\"/>"}, {}},
      {"fonts", {"home.strikethrough", R"({"range":"F1"})"}, "font F1", {"<strike/>", "<outline/>"}, {}},
      {"fonts", {"home.superscript", R"({"range":"F1"})"}, "font F1", {"superscript"}, {}},
      {"fonts", {"home.subscript", R"({"range":"F1"})"}, "font F1", {"subscript"}, {}},
      {"fonts", {"home.fontName", R"({"range":"F1","name":"Arial"})"}, "font F1", {"<name val=\"Arial\"/>", "<outline/>"}, {}},
      {"fonts", {"home.fontSize", R"({"range":"F1","size":14})"}, "font F1", {"<sz val=\"14\"/>"}, {}},
      {"fonts", {"home.increaseFontSize", R"({"range":"F1"})"}, "font F1", {"<sz val=\"12\"/>"}, {}},
      {"fonts", {"home.decreaseFontSize", R"({"range":"F1"})"}, "font F1", {"<sz val=\"10\"/>"}, {}},
      {"fonts", {"home.fontColor", R"({"range":"F1","color":"#C00000"})"}, "font F1", {"FFC00000", "<outline/>"}, {}},
      // Borders: the green left line of G1.
      {"borders", {"home.borders", R"({"range":"G1","preset":"none"})"}, "border G1", {}, {"thin"}},
      {"borders", {"home.drawBorder", R"({"range":"G1","edge":"bottom"})"}, "border G1", {"<bottom style=\"thin\""}, {}},
      // Alignment: H1's reading order stays beside what the command sets.
      {"alignment", {"home.alignLeft", R"({"range":"H1"})"}, "xf H1", {"horizontal=\"left\"", "readingOrder=\"2\""}, {}},
      {"alignment", {"home.alignCenter", R"({"range":"H1"})"}, "xf H1", {"horizontal=\"center\""}, {}},
      {"alignment", {"home.alignRight", R"({"range":"H1"})"}, "xf H1", {"horizontal=\"right\""}, {}},
      {"alignment", {"home.justify", R"({"range":"H1"})"}, "xf H1", {"horizontal=\"justify\""}, {}},
      {"alignment", {"home.alignTop", R"({"range":"H1"})"}, "xf H1", {"vertical=\"top\""}, {}},
      {"alignment", {"home.alignMiddle", R"({"range":"H1"})"}, "xf H1", {"vertical=\"center\""}, {}},
      {"alignment", {"home.alignBottom", R"({"range":"H1"})"}, "xf H1", {"readingOrder=\"2\""}, {"vertical=\"top\""}, {{"home.alignTop", R"({"range":"H1"})"}}},
      {"alignment", {"home.wrapText", R"({"range":"H1"})"}, "xf H1", {"wrapText=\"1\""}, {}},
      {"alignment", {"home.shrinkToFit", R"({"range":"H1"})"}, "xf H1", {"shrinkToFit=\"1\""}, {}},
      {"alignment", {"home.increaseIndent", R"({"range":"H1"})"}, "xf H1", {"indent=\"1\""}, {}},
      {"alignment", {"home.decreaseIndent", R"({"range":"H1"})"}, "xf H1", {"readingOrder=\"2\""}, {"indent="}, {{"home.increaseIndent", R"({"range":"H1"})"}}},
      {"alignment", {"home.orientation", R"({"range":"H1","angle":45})"}, "xf H1", {"textRotation=\"45\""}, {}},
      {"alignment", {"home.mergeCenter", R"({"range":"H1:I1"})"}, "xf H1", {"horizontal=\"center\""}, {}},
      // Rules: J1:J5 as written, K1:K5 only in the extension list.
      {"rules", {"home.conditionalFormat", R"({"range":"J1:J5","rule":{"type":"duplicate"}})"}, sheet_s, {"duplicateValues", "operator=\"greaterThan\"", "3Stars"}, {}},
      // fault: clearing the sheet's rules left the rules only the extension list held.
      {"rules", {"home.clearRules", R"({"sheet":true})"}, sheet_s, {}, {"conditionalFormatting", "3Stars"}},
      {"rules", {"home.clearRules", R"({"range":"K2"})"}, sheet_s, {"operator=\"greaterThan\""}, {"3Stars"}},
      {"rules", {"home.manageRules", R"({"delete":0})"}, sheet_s, {"3Stars"}, {"operator=\"greaterThan\""}},
      // Validations.
      {"validations", {"data.validation", R"({"range":"L1:L5","type":"whole","operator":"greater","formula1":"0"})"}, sheet_s, {"type=\"whole\""}, {"yes,no"}},
      {"validations", {"edit.pasteSpecial", R"({"what":"validation","at":"N20"})"}, sheet_s, {"N20"}, {}, {{"edit.copy", R"({"range":"L1"})"}}},
      // Sparklines: the group of M1, its colours as written.
      {"sparklines", {"insert.sparkline", R"({"range":"J1:J5","location":"M2","type":"column"})"}, sheet_s, {"<xm:sqref>M2</xm:sqref>", "type=\"column\"", "FFAA0000"}, {}},
      // Charts: the part of the chart at N1.
      {"charts", {"chart.set", R"({"chart":CHART,"title":"Sales"})"}, chart, {"Sales", "4472C4"}, {}},
      {"charts", {"chart.switchRowColumn", R"({"chart":CHART})"}, chart, {"<c:f>"}, {"S!$J$1:$J$5"}},
      {"charts", {"chart.delete", R"({"chart":CHART})"}, drawing, {"Red Logo"}, {"graphicFrame"}},
      {"charts", {"chart.addElement", R"({"chart":CHART,"element":"title","on":true})"}, chart, {"<c:title>"}, {}},
      {"charts", {"chart.quickLayout", R"({"chart":CHART,"layout":2})"}, chart, {"<c:dLbls>"}, {}},
      {"charts", {"chart.changeColors", R"({"chart":CHART,"colors":["#00FF00"]})"}, chart, {"00FF00"}, {"4472C4"}},
      {"charts", {"chart.selectData", R"({"chart":CHART,"range":"S!K1:K5"})"}, chart, {"S!$K$1:$K$5"}, {"S!$J$1:$J$5"}},
      {"charts", {"chart.changeType", R"({"chart":CHART,"type":"line"})"}, chart, {"<c:lineChart>"}, {"<c:barChart>"}},
      {"charts", {"chart.move", R"({"chart":CHART,"at":"P20"})"}, drawing, {"<xdr:col>15</xdr:col>"}, {}},
      {"charts", {"chart.formatSelection", R"({"chart":CHART,"series":0,"color":"#00FF00"})"}, chart, {"00FF00"}, {"4472C4"}},
      {"charts", {"chart.shapeFill", R"({"chart":CHART,"series":0,"color":"#00FF00"})"}, chart, {"00FF00"}, {"4472C4"}},
      {"charts", {"insert.chart", R"({"range":"J1:J5","type":"bar"})"}, "xl/charts/chart2.xml", {"<c:barDir val=\"bar\"/>"}, {}},
      {"charts", {"insert.recommendedCharts", R"({"range":"J1:J5"})"}, "xl/charts/chart2.xml", {"<c:chart>"}, {}},
      // Filters and sorts: the AutoFilter of D10:E14, its sort and the top-10 cut-off kept.
      // A filter changed is written over the file's: the sort state stays (filtering moves no row),
      // the top-10 cut-off goes with the criterion it belonged to.
      {"filters", {"data.filterBy", R"({"column":"E","values":["9"]})"}, sheet_s, {"<filter val=\"9\"/>", "<sortState"}, {"filterVal"}, {in_filter}},
      {"filters", {"data.clearFilter", "{}"}, sheet_s, {"<autoFilter ref=\"D10:E14\""}, {"top10", "<sortState"}, {in_filter}},
      {"filters", {"data.filter", R"({"range":"D10:E14"})"}, sheet_s, {}, {"<autoFilter", "<sortState"}},
      {"filters", {"data.reapply", "{}"}, sheet_s, {"filterVal=\"8\"", "<sortState"}, {}, {in_filter}},
      {"sorts", {"data.sort", R"({"range":"D10:E14","header":true,"keys":[{"column":"E","order":"asc"}]})"}, sheet_s, {"<autoFilter ref=\"D10:E14\""}, {"<sortState"}},
      // fault: rows found already in order (D ascending) kept the file's sort (D descending).
      {"sorts", {"data.sortAscending", R"({"range":"D10:E14","column":"D"})"}, sheet_s, {"<autoFilter ref=\"D10:E14\""}, {"<sortState"}},
      {"sorts", {"data.sortDescending", R"({"range":"A1:B4","column":"B"})"}, table, {"name=\"People\""}, {"sortState"}},
      // Protection: sheet T's rights as read, the workbook's window lock.
      {"protection", {"review.unprotectSheet", "{}"}, sheet_t, {}, {"<sheetProtection"}, {on_t}},
      {"protection", {"review.protectSheet", R"({"sort":true})"}, sheet_t, {"sort=\"0\"", "objects=\"1\""}, {"objects=\"0\""}, {on_t, {"review.unprotectSheet", "{}"}}},
      {"protection", {"review.protectWorkbook", R"({"on":true,"password":"pw"})"}, book_part, {"lockStructure=\"1\"", "lockWindows=\"1\""}, {"workbookPassword="}},
      {"protection", {"review.allowEditRanges", R"({"action":"add","title":"Mine","range":"A1:B2"})"}, sheet_s, {"<protectedRange name=\"Mine\""}, {}},
      // Page setup of S (A4 as read, black and white) and of T (no page setup, margins or format
      // defaults in the file: a command giving the defaults back still writes them).
      {"page setup", {"pageLayout.size", R"({"paper":"Legal"})"}, sheet_s, {"paperSize=\"5\"", "blackAndWhite=\"1\""}, {"paperHeight", "paperSize=\"9\""}},
      {"page setup", {"pageLayout.size", R"({"paper":"Letter"})"}, sheet_t, {"<pageSetup"}, {}, {on_t}},
      {"page setup", {"pageLayout.orientation", R"({"orientation":"portrait"})"}, sheet_t, {"<pageSetup orientation=\"portrait\""}, {}, {on_t}},
      {"page setup", {"pageLayout.orientation", R"({"orientation":"landscape"})"}, sheet_s, {"orientation=\"landscape\"", "paperHeight=\"297mm\""}, {}},
      {"page setup", {"pageLayout.margins", R"({"preset":"normal"})"}, sheet_t, {"<pageMargins left=\"0.7\""}, {}, {on_t}},
      {"page setup", {"pageLayout.margins", R"({"preset":"wide"})"}, sheet_s, {"<pageMargins left=\"1\""}, {}},
      {"page setup", {"pageLayout.scaleToFit", R"({"scale":100})"}, sheet_t, {"<pageSetup"}, {}, {on_t}},
      {"page setup", {"pageLayout.pageSetup", R"({"orientation":"portrait","margins":{"left":0.7}})"}, sheet_t, {"<pageSetup", "<pageMargins"}, {}, {on_t}},
      {"page setup", {"pageLayout.printArea", R"({"range":"A1:C3"})"}, book_part, {"_xlnm.Print_Area", "S!$A$1:$C$3"}, {}},
      {"page setup", {"pageLayout.printTitles", R"({"rows":"1:1"})"}, book_part, {"_xlnm.Print_Titles"}, {}},
      {"page setup", {"pageLayout.printGridlines", R"({"on":true})"}, sheet_s, {"gridLines=\"1\"", "blackAndWhite=\"1\""}, {}},
      {"page setup", {"pageLayout.printHeadings", R"({"on":true})"}, sheet_s, {"headings=\"1\""}, {}},
      {"page setup", {"pageLayout.breaks", R"({"reset":true})"}, sheet_s, {}, {"<rowBreaks"}},
      {"page setup", {"pageLayout.headerFooter", R"({"header":"&CTitle"})"}, sheet_s, {"&amp;CTitle"}, {"legacyDrawingHF", "&amp;G"}},
      {"page setup", {"pageLayout.headerFooter", R"({"header":"&CTitle"})"}, "[Content_Types].xml", {"/xl/media/kept1.png"}, {"kept2.png", "/xl/drawings/kept"}},
      {"page setup", {"home.defaultWidth", R"({"width":64})"}, sheet_t, {"<sheetFormatPr"}, {}, {on_t, {"review.unprotectSheet", "{}"}}},
      {"views", {"view.customViews", R"({"show":"Mine"})"}, sheet_s, {"zoomScale=\"150\""}, {"zoomScale=\"90\""}, {{"view.zoom", R"({"percent":150})"}, {"view.customViews", R"({"save":"Mine"})"}, {"view.zoom100", "{}"}}},
      // Views: the split and zoom of S as written.
      {"views", {"view.freezePanes", R"({"cell":"B2"})"}, sheet_s, {"state=\"frozen\""}, {"xSplit=\"2400\""}},
      {"views", {"view.freezeTopRow", "{}"}, sheet_s, {"ySplit=\"1\"", "state=\"frozen\""}, {"xSplit=\"2400\""}},
      {"views", {"view.freezeFirstColumn", "{}"}, sheet_s, {"xSplit=\"1\"", "state=\"frozen\""}, {"xSplit=\"2400\""}},
      {"views", {"view.unfreezePanes", "{}"}, sheet_s, {"<sheetView"}, {"<pane"}},
      {"views", {"view.split", "{}"}, sheet_s, {"<sheetView"}, {"xSplit=\"2400\""}},
      {"views", {"view.gridlines", R"({"on":false})"}, sheet_s, {"showGridLines=\"0\""}, {}},
      {"views", {"view.headings", R"({"on":false})"}, sheet_s, {"showRowColHeaders=\"0\""}, {}},
      {"views", {"view.showZeros", R"({"on":false})"}, sheet_s, {"showZeros=\"0\""}, {}},
      {"views", {"view.rightToLeft", R"({"on":true})"}, sheet_s, {"rightToLeft=\"1\""}, {}},
      {"views", {"view.zoom", R"({"percent":150})"}, sheet_s, {"zoomScale=\"150\""}, {"zoomScale=\"90\""}},
      {"views", {"view.zoom100", "{}"}, sheet_s, {"<sheetView"}, {"zoomScale=\"90\""}},
      {"views", {"view.zoomToSelection", R"({"viewWidth":2000,"viewHeight":1000})"}, sheet_s, {"<sheetView"}, {"zoomScale=\"90\""}, {{"selection.set", R"({"range":"A1:B2"})"}}},
      {"views", {"view.pageLayout", "{}"}, sheet_s, {"view=\"pageLayout\""}, {}},
      {"views", {"view.pageBreakPreview", "{}"}, sheet_s, {"view=\"pageBreakPreview\""}, {}},
      {"views", {"view.normal", "{}"}, sheet_s, {"<sheetView"}, {"view=\"pageLayout\""}, {{"view.pageLayout", "{}"}}},
      {"views", {"sheet.activate", R"({"sheet":"T"})"}, book_part, {"activeTab=\"1\""}, {}},
      {"views", {"sheet.next", "{}"}, book_part, {"activeTab=\"1\""}, {}},
      {"views", {"sheet.previous", "{}"}, book_part, {"<sheets>"}, {"activeTab=\"1\""}, {on_t}},
      // Background: the file's picture of S.
      // fault: clearing the background wrote the file's one again.
      {"background", {"pageLayout.background", R"({"clear":true})"}, sheet_s, {}, {"<picture"}},
      // The picture goes with its element.
      {"background", {"pageLayout.background", R"({"clear":true})"}, sheet_s_rels, {"vmlDrawing"}, {"relationships/image\""}},
      // fault: a new background was written beside the file's.
      {"background", {"pageLayout.background", R"({"base64":"iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg=="})"}, sheet_s, {}, {"<picture"}},
      // Notes: C2's, with its own box.
      {"notes", {"review.newNote", R"({"cell":"C2","text":"New text"})"}, notes, {"New text"}, {"Old text"}},
      {"notes", {"review.deleteComment", R"({"cell":"C2"})"}, "[Content_Types].xml", {}, {"comments"}},
      {"notes", {"review.showNote", R"({"cell":"C2"})"}, "xl/drawings/vmlDrawing1.vml", {"<x:Visible/>"}, {"visibility:hidden"}},
      {"notes", {"edit.clearComments", R"({"range":"C2"})"}, "[Content_Types].xml", {}, {"comments"}},
      {"notes", {"review.convertToComments", "{}"}, "[Content_Types].xml", {"threadedComment"}, {}},
      {"notes", {"review.newComment", R"({"cell":"C3","text":"Thread"})"}, "[Content_Types].xml", {"threadedComment"}, {}},
      {"notes", {"review.replyComment", R"({"cell":"C3","text":"Reply"})"}, "xl/threadedComments/threadedComment1.xml", {"Reply"}, {}, {{"review.newComment", R"({"cell":"C3","text":"Thread"})"}}},
      {"notes", {"review.resolveComment", R"({"cell":"C3"})"}, "xl/threadedComments/threadedComment1.xml", {"done=\"1\""}, {}, {{"review.newComment", R"({"cell":"C3","text":"Thread"})"}}},
      // A cut note is copied where it is pasted (the one cut stays as read): the copy gets a box of its own.
      {"notes", {"edit.paste", R"({"at":"C6"})"}, "xl/drawings/vmlDrawing1.vml", {"<x:Row>5</x:Row>", "#ccffcc"}, {}, {{"edit.cut", R"({"range":"C2"})"}}},
      // Pictures and shapes: the picture "Red Logo" at G6.
      {"pictures", {"object.move", R"({"kind":"image","id":PICTURE,"at":"C7"})"}, drawing, {"<xdr:col>2</xdr:col>", "Red Logo"}, {"<xdr:col>6</xdr:col>"}},
      {"pictures", {"object.delete", R"({"kind":"image","id":PICTURE})"}, drawing, {"graphicFrame"}, {"Red Logo"}},
      {"pictures", {"object.setAnchorMode", R"({"kind":"image","id":PICTURE,"mode":"absolute"})"}, drawing, {"editAs=\"absolute\"", "Red Logo"}, {}},
      {"pictures", {"arrange.bringForward", R"({"kind":"image","id":PICTURE,"toFront":true})"}, drawing, {"Chart 1\"/>"}, {}},
      {"pictures", {"arrange.sendBackward", R"({"kind":"chart","id":CHART,"toBack":true})"}, drawing, {"Red Logo"}, {}},
      {"pictures", {"arrange.align", R"({"kind":"image","ids":[PICTURE],"align":"left"})"}, drawing, {"Red Logo"}, {}},
      {"pictures", {"arrange.group", R"({"kind":"image","ids":[PICTURE]})"}, drawing, {"Red Logo"}, {}},
      {"pictures", {"insert.picture", R"({"base64":"iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==","at":"A20"})"}, drawing, {"Red Logo", "<xdr:row>19</xdr:row>"}, {}},
      {"pictures", {"insert.shape", R"({"kind":"ellipse","at":"A20"})"}, drawing, {"Red Logo", "ellipse"}, {}},
      {"pictures", {"insert.textBox", R"({"at":"A20","text":"Boxed in"})"}, drawing, {"Red Logo", "Boxed in"}, {}},
      {"pictures", {"insert.icons", R"({"name":"check","at":"A20"})"}, drawing, {"Red Logo"}, {}},
      {"pictures", {"shape.setText", R"({"id":SHAPE,"text":"Changed"})"}, drawing, {"Changed"}, {"Boxed in"}, {{"insert.textBox", R"({"at":"A20","text":"Boxed in"})"}}},
      {"pictures", {"chart.shapeOutline", R"({"kind":"shape","id":SHAPE,"color":"#00FF00"})"}, drawing, {"00FF00"}, {}, {{"insert.shape", R"({"kind":"ellipse","at":"A20"})"}}},
      {"pictures", {"arrange.rotate", R"({"kind":"shape","id":SHAPE,"flip":"horizontal"})"}, drawing, {"ellipse"}, {}, {{"insert.shape", R"({"kind":"ellipse","at":"A20","width":80,"height":40})"}}},
      // Tables: People over A1:B4, its part recording a sort.
      // A changed table is written over its part: the sort state stays while it names the table's cells.
      {"tables", {"table.totalRow", R"({"table":"People","on":true})"}, table, {"totalsRowCount=\"1\"", "sortState"}, {}},
      {"tables", {"table.bandedRows", R"({"table":"People","on":false})"}, table, {"showRowStripes=\"0\""}, {}},
      {"tables", {"table.bandedColumns", R"({"table":"People","on":true})"}, table, {"showColumnStripes=\"1\""}, {}},
      {"tables", {"table.headerRow", R"({"table":"People","on":false})"}, table, {"name=\"People\""}, {"<autoFilter", "sortState"}},
      {"tables", {"table.firstColumn", R"({"table":"People","on":true})"}, table, {"showFirstColumn=\"1\""}, {}},
      {"tables", {"table.lastColumn", R"({"table":"People","on":true})"}, table, {"showLastColumn=\"1\""}, {}},
      {"tables", {"table.style", R"({"table":"People","style":"TableStyleMedium4"})"}, table, {"TableStyleMedium4"}, {"TableStyleLight9"}},
      {"tables", {"table.rename", R"({"table":"People","name":"Folk"})"}, table, {"name=\"Folk\""}, {"People"}},
      {"tables", {"table.convertToRange", R"({"table":"People"})"}, "[Content_Types].xml", {}, {"table+xml"}},
      {"tables", {"table.totalFunction", R"({"table":"People","column":"N","function":"average"})"}, table, {"totalsRowFunction=\"average\""}, {}, {{"table.totalRow", R"({"table":"People","on":true})"}}},
      {"tables", {"table.resize", R"({"table":"People","range":"A1:B3"})"}, table, {"ref=\"A1:B3\""}, {"sortState"}},
      {"tables", {"table.removeDuplicates", R"({"table":"People"})"}, table, {"name=\"People\""}, {}},
      {"tables", {"insert.table", R"({"range":"J1:K5","header":false})"}, "xl/tables/table2.xml", {"name=\"Table1\""}, {}},
      {"tables", {"home.formatAsTable", R"({"range":"J1:K5","style":"TableStyleMedium3"})"}, "xl/tables/table2.xml", {"TableStyleMedium3"}, {}},
      {"tables", {"cell.set", R"({"cell":"A1","input":"Who"})"}, table, {"name=\"Who\"", "sortState"}, {}},
      {"tables", {"range.setValues", R"({"range":"B1","values":[["Count"]]})"}, table, {"name=\"Count\""}, {}},
      {"tables", {"range.fill", R"({"range":"B1","input":"Total"})"}, table, {"name=\"Total\""}, {}},
      {"tables", {"edit.replace", R"({"what":"Name","with":"Who","all":true})"}, table, {"name=\"Who\""}, {}},
      {"tables", {"edit.clearContents", R"({"range":"B1"})"}, table, {"name=\"Column"}, {"name=\"N\""}},
      {"tables", {"data.removeDuplicates", R"({"range":"A1:B4","header":true})"}, table, {"name=\"People\""}, {}},
      // Edits that move what the kept markup names.
      {"moves", {"home.insertRows", R"({"rows":"1:1"})"}, table, {"ref=\"A2:B5\""}, {}},
      {"moves", {"home.insertColumns", R"({"cols":"A:A"})"}, table, {"ref=\"B1:C4\""}, {}},
      {"moves", {"home.deleteRows", R"({"rows":"3:3"})"}, table, {"ref=\"A1:B3\""}, {}},
      {"moves", {"home.deleteColumns", R"({"cols":"C:C"})"}, sheet_s, {"sqref=\"I1:I5\"", "<xm:sqref>J1:J5</xm:sqref>"}, {}},
      {"moves", {"home.insertCells", R"({"range":"J1:K1","shift":"down"})"}, sheet_s, {"sqref=\"J2:J6\"", "<xm:sqref>K2:K6</xm:sqref>"}, {}},
      {"moves", {"home.deleteCells", R"({"range":"J3:K3","shift":"up"})"}, sheet_s, {"sqref=\"J1:J4\"", "<xm:sqref>K1:K4</xm:sqref>"}, {}},
      {"moves", {"home.insertCopiedCells", R"({"at":"J1","shift":"down"})"}, sheet_s, {"<xm:sqref>K2:K6</xm:sqref>"}, {}, {{"edit.copy", R"({"range":"J20:K20"})"}}},
      {"moves", {"sheet.moveColumns", R"({"cols":"K:K","before":12})"}, sheet_s, {"<xm:sqref>L1:L5</xm:sqref>"}, {}},
      {"moves", {"sheet.rename", R"({"name":"Q"})"}, chart, {"Q!$J$1:$J$5"}, {"S!$J$1:$J$5"}},
      {"moves", {"home.deleteSheet", R"({"sheet":"T"})"}, book_part, {"name=\"S\"", "lockWindows=\"1\""}, {"name=\"T\""}},
  };
  // Numbers in the expected drawing markup count from 0 while the parameters use cell names: the
  // chart moved to P20 is found at column 15, a picture put at A20 at row 19, and a note pasted at
  // C6 at Row 5. Font sizes step from the fixture's 11, to 12 when increased and to 10 when
  // decreased.
  return all;
}

// Commands with no row, each with the reason no kept topic of the fixture's list reaches it.
const std::map<std::string, std::vector<std::string>>& without_rows() {
  // Keyed by the reason, with all the commands it holds for. A command belongs here only if it
  // leaves every kept topic alone. Once it changes one, it must move to a row, since the table
  // test rejects an id that stands in both places.
  static const std::map<std::string, std::vector<std::string>> all = {
      {"files, windows and the session: they change no sheet",
       {"file.new", "file.open", "file.save", "file.saveAs", "file.saveBytes", "file.close", "file.exportCsv",
        "file.exportHtml", "file.properties", "file.options", "file.exportPdf", "file.print", "file.printPreview",
        "window.activate", "view.formulaBar", "view.newWindow", "view.arrangeAll", "view.hideWindow",
        "view.unhideWindow", "view.switchWindows", "view.ruler", "view.macros", "review.showComments",
        "review.showAllNotes", "edit.cut",
        "edit.clearClipboard", "edit.copy", "edit.beginEdit", "document.inspect", "history.list", "app.commands",
        "draw.pen", "draw.eraser", "draw.lasso"}},
      {"reading and navigating: they change nothing", {"cell.get", "sheet.read", "selection.set", "selection.move",
        "selection.next", "selection.currentRegion", "selection.row", "selection.column", "selection.stats",
        "edit.selectAll", "edit.goTo", "edit.goToSpecial", "edit.find", "insert.chartRecommendations",
        "review.workbookStatistics", "review.checkAccessibility", "review.previousComment", "review.nextComment",
        "review.spelling", "review.thesaurus", "data.validate", "data.circleInvalid", "data.queriesConnections",
        "data.scenarioManager", "arrange.selectionPane", "formulas.recentlyUsed", "formulas.functions",
        "formulas.insertFunction", "formulas.nameManager", "formulas.evaluateFormula", "formulas.evaluate",
        "formulas.errorChecking", "formulas.watchWindow", "formulas.financial", "formulas.logical", "formulas.text",
        "formulas.dateTime", "formulas.lookupReference", "formulas.mathTrig", "formulas.moreFunctions",
        "formulas.useInFormula", "home.addIns", "automate.allScripts", "review.addToDictionary"}},
      {"undo and redo put back a whole earlier workbook, kept copies and all", {"edit.undo", "edit.redo"}},
      {"values, formulas and names: no kept markup describes them",
       {"cell.toggleCheckbox", "edit.flashFill", "data.flashFill", "insert.symbol", "insert.checkbox",
        "review.changeSpelling", "data.textToColumns", "data.solver", "data.goalSeek", "data.scenarioAdd",
        "data.scenarioShow", "data.scenarioDelete", "data.dataTable", "data.consolidate", "data.advancedFilter",
        "formulas.autoSum", "formulas.defineName", "formulas.deleteName", "formulas.createFromSelection",
        "formulas.tracePrecedents", "formulas.traceDependents", "formulas.removeArrows", "formulas.showFormulas",
        "formulas.calculateNow", "formulas.calculateSheet", "formulas.calculationOptions", "insert.link",
        "edit.clearHyperlinks", "home.numberFormat", "home.accounting", "home.percent", "home.comma",
        "home.increaseDecimal", "home.decreaseDecimal", "home.lockCell", "home.mergeAcross", "home.mergeCells",
        "home.unmergeCells", "home.rowHeight", "home.columnWidth", "home.autofitRowHeight", "home.autofitColumnWidth",
        "home.hideRows", "home.hideColumns", "home.unhideRows", "home.unhideColumns", "sheet.tabColor", "sheet.hide",
        "sheet.unhide", "sheet.move", "home.insertSheet", "data.group", "data.ungroup", "data.hideDetail",
        "data.showDetail", "data.showLevels"}},
      {"sheets and tables of their own, made new: nothing in them was read",
       {"data.fromTextCsv", "data.getData", "data.fromTableRange", "data.scenarioSummary", "data.forecastSheet",
        "data.analysisToolPak", "data.subtotal", "pageLayout.theme", "pageLayout.themeColors", "pageLayout.themeFonts",
        "pageLayout.themeEffects", "automate.recordActions", "automate.newScript", "automate.runScript",
        "automate.deleteScript", "draw.stroke", "draw.inkToShape"}},
      // PivotTables and slicers keep their parts by the same rule (tested against read parts in
      // tests/formats/pivot_as_read_test.cpp and slicer_kept tests); this fixture carries neither.
      {"PivotTables and slicers, whose kept parts other tests read",
       {"insert.pivotTable", "insert.recommendedPivotTables", "table.summarizePivot", "insert.pivotChart",
        "data.refreshAll", "insert.slicer", "table.insertSlicer", "slicer.toggle", "slicer.selectAll", "slicer.clear",
        "slicer.delete", "pivot.calculatedField", "pivot.fields", "pivot.fieldList", "pivot.list", "pivot.addField",
        "pivot.removeField", "pivot.moveField", "pivot.valueSettings", "pivot.filter", "pivot.sort", "pivot.group",
        "pivot.collapse", "pivot.layout", "pivot.grandTotals", "pivot.subtotals", "pivot.reportLayout", "pivot.style",
        "pivot.refresh", "pivot.changeSource", "pivot.delete"}},
  };
  // Built on the first call, like the rows, and shared by reference after that.
  return all;
}

// Holds the way from fixture to saved text: load reads the file into the workbook, with_ids
// completes a command's parameters, and saved writes the workbook and picks out the piece to
// check. The order matters, because with_ids and saved both work on whatever workbook is loaded at
// that moment.
class KeptCommands : public SheetBook {
 protected:
  // Returns nothing because ASSERT_TRUE can only be used in a void function. Called at the start
  // of every row, so a change made by one row does not stay in the workbook of the next.
  void load() {
    // The fixture goes through the real reader as a zipped package, so the kept copies come about
    // just as they do for a file that is opened.
    auto read = read_xlsx(zip_parts(kept_book_parts()));
    ASSERT_TRUE(read);
    // The workbook is the first half of what the reader returns; it is moved out and the rest is
    // dropped.
    reload(std::move(read->first));
  }
  // The parameters with the ids of the objects they name put in.
  std::string with_ids(std::string params) {
    // Ids are read from the live workbook on each call, so a step can name an object that an
    // earlier step made. The picture and chart are the first on sheet S, which are the fixture's
    // own; the shape is the last, which is the one a step has just inserted, as the fixture has
    // none. A list that is empty gives 0.
    const std::pair<const char*, std::uint32_t> ids[] = {
        {"PICTURE", wb().sheet(0).images.empty() ? 0 : wb().sheet(0).images.front().id},
        {"CHART", wb().sheet(0).charts.empty() ? 0 : wb().sheet(0).charts.front().id},
        {"SHAPE", wb().sheet(0).shapes.empty() ? 0 : wb().sheet(0).shapes.back().id}};
    // Each word is replaced wherever it occurs, until none is left; the loop ends because digits
    // can't contain the word. With a chart id of 7, {"chart":CHART,"title":"Sales"} becomes
    // {"chart":7,"title":"Sales"}. The search minds case, so the key "chart" is left alone, but a
    // title in capitals containing one of the three words would be changed too.
    for (const auto& [name, id] : ids)
      for (std::size_t at = params.find(name); at != std::string::npos; at = params.find(name))
        params.replace(at, std::string(name).size(), std::to_string(id));
    return params;
  }
  // The part, or the style element of a cell of sheet S, of the workbook saved now.
  std::string saved(const std::string& look) {
    // Every call writes the whole workbook again, so the text always shows the state after the
    // last command, at the price of one full save for each look.
    auto bytes = write_xlsx(wb(), XlsxKind::Workbook);
    // EXPECT_TRUE rather than ASSERT_TRUE, since this function returns a value; the next line does
    // the leaving. The text it returns contains none of the expected pieces, so the failure shows
    // up in the row's own checks as well.
    EXPECT_TRUE(bytes);
    if (!bytes) return "(not saved)";
    // Kept in the member so that the caller can read the same bytes back after checking the text.
    bytes_ = *bytes;
    auto pkg = Package::open(bytes_);
    if (!pkg) return "(no package)";
    // A read that fails and a part that is not in the package both end as "(missing ...)" with the
    // part's name, which then appears in the message of a failed check.
    auto part = [&](const std::string& name) {
      auto text = pkg->read(name);
      return text && *text ? **text : std::string("(missing " + name + ")");
    };
    // "fill D1" is cut at the space into the kind "fill" and the cell "D1". A name that opens with
    // a bracket, such as [Content_Types].xml, is taken as a part in any case.
    const std::size_t space = look.find(' ');
    if (space == std::string::npos || look.starts_with("[")) return part(look);
    // Both parts are needed: the sheet gives the cell's format number, and the styles part says
    // what that number means.
    return style_element(part(styles), part(sheet_s), look.substr(0, space), look.substr(space + 1));
  }
  // The element of that kind (fill, font, border) a cell's format names, or the format itself (xf).
  static std::string style_element(const std::string& styles_xml, const std::string& sheet_xml, const std::string& kind,
                                   const std::string& cell) {
    // A cell no longer stored shows the default format.
    const std::size_t at = sheet_xml.find("r=\"" + cell + "\"");
    // The search text includes both quotes, so D1 does not match D10. It takes the first s after
    // the reference, which may belong to a later cell; the check against the end of the tag below
    // settles that. The order counts: s is found only if the cell's tag has it after r.
    const std::size_t s = at == std::string::npos ? at : sheet_xml.find(" s=\"", at);
    // Format 0 is the default and stands for a cell that is absent as well as for one written
    // without s.
    std::size_t xf = 0;
    // The 4 skips the space, the s, the equals sign and the quote; stoul then stops at the closing
    // quote. An s that lies past the tag's closing bracket belongs to another cell and is ignored.
    if (s != std::string::npos && s < sheet_xml.find('>', at)) xf = std::stoul(sheet_xml.substr(s + 4));
    // The list has to be named because cellStyleXfs holds xf elements too, and a cell's number
    // counts only those in cellXfs.
    const std::string format = nth(styles_xml, "cellXfs", "xf", xf);
    // Alignment is a child of the xf itself, so for "xf H1" the whole element is the answer and
    // there is no second lookup.
    if (kind == "xf") return format;
    // For "fill" this looks for the attribute fillId, with a space in front so that only a whole
    // attribute name matches.
    const std::size_t id = format.find(" " + kind + "Id=\"");
    // The attribute's opening is the kind's length plus 5 characters: a space, Id, an equals sign
    // and a quote. In the fixture's own numbering, D1 has s 1, the xf at 1 has fillId 2, and the
    // fill at 2 is the gradient. An xf without the attribute falls back to element 0.
    return nth(styles_xml, kind + "s", kind, id == std::string::npos ? 0 : std::stoul(format.substr(id + kind.size() + 5)));
  }
  // The text of the i-th child `name` of the element `list` (neither nests itself).
  static std::string nth(const std::string& xml, const std::string& list, const std::string& name, std::size_t i) {
    // A list that is not there leaves this at npos, so the loop is skipped and the caller gets the
    // "(no ...)" text.
    std::size_t at = xml.find("<" + list);
    const std::size_t end = xml.find("</" + list + ">");
    while (at != std::string::npos && at < end) {
      // Starting one past the last position makes the search move on; on the first round it steps
      // off the list's own opening tag.
      at = xml.find("<" + name, at + 1);
      if (at == std::string::npos || at >= end) break;
      // The character after the name tells a whole name from a longer one that begins the same
      // way, as fill does fills. Only a space, a closing bracket or a slash can end the name.
      const char next = xml[at + name.size() + 1];
      if (next != ' ' && next != '>' && next != '/') continue;
      const std::size_t tag_end = xml.find('>', at);
      // An element closed within its own tag, such as an empty border, ends at that tag. Otherwise
      // it runs to the end of its closing tag, whose length is the name plus 3 for the two opening
      // characters and the bracket. This holds only because no element looked up here contains
      // another of its own name.
      const std::size_t stop = xml[tag_end - 1] == '/' ? tag_end + 1 : xml.find("</" + name + ">", at) + name.size() + 3;
      // The test comes before the decrement, so i = 0 returns the first child and i = 2 the third.
      if (i-- == 0) return xml.substr(at, stop - at);
      // One before the end of this element, because the next search starts one further on.
      // Children directly behind each other are therefore all found.
      at = stop - 1;
    }
    return "(no " + name + ")";
  }
  // The bytes of the last successful save; a failed one leaves the earlier bytes in place.
  std::string bytes_;
};

TEST_F(KeptCommands, EachCommandsChangeReachesTheSavedMarkup) {
  // A void lambda for each row, so a failed ASSERT ends that row alone and the loop below still
  // runs the others. One run therefore reports every command that goes wrong.
  const auto check = [this](const Row& r) {
    // Adds the topic, command and parameters to each failure inside this row; without it the
    // message would show only the text searched for.
    SCOPED_TRACE(std::string(r.topic) + ": " + r.command.id + " " + r.command.params);
    load();
    for (const Step& step : r.before) {
      // The ids are put in for each step separately, because a step such as insert.textBox makes
      // the object that the next command names.
      const auto done = run(step.id, with_ids(step.params));
      ASSERT_TRUE(done) << step.id << ": " << done.error().text();
    }
    // An error from the command itself ends the row here, before any markup is looked at, so a
    // refused command can't pass as one that changed nothing.
    const auto done = run(r.command.id, with_ids(r.command.params));
    ASSERT_TRUE(done) << done.error().text();
    // One save serves all the checks of the row, and leaves its bytes in bytes_ for the read back
    // at the end.
    const std::string text = saved(r.look);
    for (const std::string& s : r.present) EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
    for (const std::string& s : r.absent) EXPECT_EQ(text.find(s), std::string::npos) << s << "\n" << text;
    // The save reads back.
    EXPECT_TRUE(read_xlsx(bytes_));
  };
  // The rows share this one test, and each loads its own workbook first, so their order carries no
  // meaning.
  for (const Row& r : rows()) check(r);
}

// A plain save gives back each topic as the file wrote it, so every row above starts from the
// file's markup.
TEST_F(KeptCommands, WithoutACommandEachTopicGoesBackAsRead) {
  // Loaded once: no command runs in this test, so every save below is of the same untouched
  // workbook.
  load();
  // Each entry is a place to look and the texts that must survive. The pieces are ones that rows
  // above expect to vanish or to stay, so a row that finds gradientFill gone proves something only
  // because it is found here. Names with "kept" do not occur in the fixture; they are the ones the
  // save is expected to give parts carried over from the file. Two kept pictures are expected
  // here, while the headerFooter row expects only the first once the header's picture has gone.
  const std::vector<std::pair<std::string, std::vector<std::string>>> as_read = {
      {"fill D1", {"gradientFill"}},
      {"font F1", {"<outline/>"}},
      {"xf H1", {"readingOrder=\"2\""}},
      {sheet_s,
       {"xSplit=\"2400\"", "zoomScale=\"90\"", "paperHeight=\"297mm\"", "blackAndWhite=\"1\"", "3Stars", "FFAA0000",
        "filterVal=\"8\"", "<sortState", "<picture ", "legacyDrawingHF", "operator=\"greaterThan\""}},
      {sheet_t, {"objects=\"0\""}},
      {table, {"sortState"}},
      {chart, {"4472C4", "autoTitleDeleted"}},
      {notes, {"Old text"}},
      {"xl/drawings/vmlDrawing1.vml", {"#ccffcc"}},
      {drawing, {"Red Logo"}},
      {book_part, {"workbookPassword=\"CC3D\""}},
      {sheet_s_rels, {"relationships/image\"", "/xl/drawings/kept"}},
      {"[Content_Types].xml", {"/xl/media/kept2.png"}},
  };
  for (const auto& [look, present] : as_read)
    for (const std::string& s : present) {
      // Saved again for every text, not once for every place, so a long list costs as many saves
      // as it has texts.
      const std::string text = saved(look);
      EXPECT_NE(text.find(s), std::string::npos) << look << ": " << s << "\n" << text;
    }
  // Sheet T has none of these in the file, and a plain save must not add them. That is what gives
  // the rows on T their meaning: when one of the elements appears there, the command has put it
  // in.
  for (const char* absent : {"<pageSetup", "<pageMargins", "<sheetFormatPr"})
    EXPECT_EQ(saved(sheet_t).find(absent), std::string::npos) << absent;
}

// Every registered command has a row or a stated reason; none has both, and no list names a
// command that does not exist.
TEST(KeptCommandTable, EveryCommandHasARowOrAReason) {
  // A set, because many commands have more than one row. Only the command under test is collected;
  // steps that set the scene are left out.
  std::set<std::string> with_row;
  for (const Row& r : rows()) with_row.insert(r.command.id);
  // Turned round from without_rows, so that a command leads to its reason and can be looked up by
  // id.
  std::map<std::string, std::string> reason;
  for (const auto& [why, ids] : without_rows())
    for (const std::string& id : ids) {
      // emplace does not replace an entry, so its second half is false when the id is already
      // there, be it in the same list or under another reason.
      EXPECT_TRUE(reason.emplace(id, why).second) << id << " is listed twice";
      // Having both would leave it open whether the command touches a kept topic, so one of the
      // two entries has to go.
      EXPECT_FALSE(with_row.contains(id)) << id << " has a row and a reason";
    }
  std::set<std::string> registered;
  // The registry is the measure, not the two tables: a newly registered command is met here even
  // if nobody thought of this test.
  for (const CommandSpec& spec : command_specs()) {
    const std::string id(spec.id);
    registered.insert(id);
    EXPECT_TRUE(with_row.contains(id) || reason.contains(id))
        << id << " has no row: give it one (the kept topic it changes, a fixture markup, what the save shows) "
                 "or a reason no kept topic reaches it";
  }
  // The other direction: an id that was renamed or removed, or is mistyped in a table, is not in
  // the registry and would otherwise stay behind unnoticed.
  for (const std::string& id : with_row) EXPECT_TRUE(registered.contains(id)) << id << " is no command";
  for (const auto& [id, why] : reason) EXPECT_TRUE(registered.contains(id)) << id << " is no command";
}

// The commands write kept topics through the model's setters, which end the file's copy; none
// assigns such a field itself or ends a copy by hand, so none can forget to.
TEST(KeptCommandTable, CommandsWriteKeptTopicsThroughTheSetters) {
  namespace fs = std::filesystem;
  // Set by the build to the root of the source tree. This test reads the sources themselves, so
  // the tree must be there when it runs.
  const fs::path root = QV_SOURCE_DIR;
  // The first half finds assignments to the page setup fields, with an optional index; the second
  // finds the default sizes, the freeze, and end() called on a kept or absent_ member. The spaces
  // around the equals sign matter: "ps.margins[0] = 1" matches, while the comparison "ps.scale ==
  // 100" does not. An iterator's end() on a container named kept, or kept_ and a word, would match
  // as well, so engine code has to name such containers differently.
  const std::regex direct(
      R"(\b(ps|print|sheet->print|sh\.print)\.(orientation|paper|scale|fit_to|margins)\b(\[[^\]]*\])? = )"
      R"(|\bdefault_(col_width|row_height) = |\bview\.freeze = |\b(kept(_[a-z]\w*)?|absent_\w+)\.end\(\))");
  std::vector<std::string> found;
  // Only the engine's sources are searched, with all their subfolders. The setters belong to the
  // model, and code outside this folder may write the fields directly as far as this test goes.
  for (const auto& entry : fs::recursive_directory_iterator(root / "src/engine")) {
    const fs::path& path = entry.path();
    // The first test drops folders, which the walk also returns.
    if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h")) continue;
    std::ifstream in(path);
    std::string line;
    // Counts from 1, so the failure gives the line as an editor shows it. The text from "//" on is
    // cut off first, so a comment may mention such an assignment; a line without one is searched
    // whole. Each line is matched alone.
    for (int number = 1; std::getline(in, line); ++number)
      if (std::regex_search(line.substr(0, line.find("//")), direct))
        found.push_back(fs::relative(path, root).generic_string() + ":" + std::to_string(number) + ": " + line);
  }
  // Every place found becomes a failure of its own, so a single run lists all that have to be
  // changed to use a setter.
  for (const std::string& f : found) ADD_FAILURE() << "a kept topic written past its setter: " << f;
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::test
