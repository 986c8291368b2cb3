// The workbooks of the kept-content matrix and the features of their sheets, each where the plain
// save writes it: kept_x (every kind of kept item), t1x (a table renamed on reading), ctl_note
// (a control beside regenerated notes) and consolidate_one (a consolidation's only source).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "kept_matrix_moves.h"
#include "kept_matrix_run.h"

namespace quorvane::kept_matrix {

// Features by where they lie: between two texts of the sheet's part; a control's anchor; a VML
// shape's anchor and links; a control's properties; a drawing's anchor and text link.
inline Feature ranges(std::string label, std::string host, std::string from, std::string to, std::string open,
                      std::string close, std::string value, Kind kind = Kind::Ranges, int nth = 0) {
  return {std::move(label), std::move(host), "", "", std::move(from), nth, std::move(to), std::move(open),
          std::move(close), kind, std::move(value)};
}
inline Feature control(std::string name, std::string value) {
  return {"control " + name, "Form", "", "", "name=\"" + name + "\"><controlPr", 0, "</anchor>", "", "", Kind::XdrAnchor,
          std::move(value), false};
}
inline Feature vml(std::string host, std::string type, std::string value) {
  return {"VML anchor of " + type, std::move(host), "vmlDrawing", "", "ObjectType=\"" + type + "\"", 0, "</x:Anchor>",
          "<x:Anchor>", "</x:Anchor>", Kind::VmlAnchor, std::move(value), false};
}
inline Feature vml_links(std::string type, std::string value) {
  return {"VML links of " + type, "Form", "vmlDrawing", "", "ObjectType=\"" + type + "\"", 0, "</x:ClientData>",
          "<x:Fmla", "</x:Fmla", Kind::Formula, std::move(value)};
}
inline Feature control_props(std::string host, std::string name, const std::string& attr, std::string value) {
  return {attr + " of " + name, std::move(host), "", name, "<formControlPr", 0, "/>", " " + attr + "=\"", "\"",
          Kind::Formula, std::move(value)};
}
inline Feature text_box(int nth, std::string value) {
  return {"text box " + std::to_string(nth + 1), "Form", "drawing", "", "<xdr:twoCellAnchor>", nth, "</xdr:to>", "", "",
          Kind::XdrAnchor, std::move(value)};
}
inline Feature text_link(int nth, std::string value) {
  return {"text link " + std::to_string(nth + 1), "Form", "drawing", "", "<xdr:twoCellAnchor>", nth,
          "</xdr:twoCellAnchor>", " textlink=\"", "\"", Kind::Formula, std::move(value)};
}

// kept_x: Form holds a rule only the extension list keeps (A1:A3) and List Box 1 (D5:E9), which
// moves with its cells without sizing, among every other kind of kept item.
inline const char* const rule_id = "id=\"{11111111-2222-3333-4444-555555555555}\"";
inline const char* const skipped = "extensions were skipped";

inline Book kept_x() {
  return {"kept_x.xlsx",
          {
              ranges("the extension rule's cells", "Form", rule_id, "</x14:conditionalFormatting>", "<xm:sqref>", "</xm:sqref>", "A1:A3")
                  .told_when_gone(),
              ranges("the extension rule's formula", "Form", rule_id, "</x14:cfRule>", "<xm:f>", "</xm:f>", "Data!$B$1>5", Kind::Formula)
                  .gone_with("A1:A3"),
              ranges("the validation's cells", "Form", "<dataValidation type=\"list\"", "</dataValidation>", " sqref=\"", "\"", "D5"),
              ranges("the validation's list", "Form", "<dataValidation type=\"list\"", "</dataValidation>", "<formula1>", "</formula1>",
                     "Data!$A$1:$A$5", Kind::Formula)
                  .gone_with("D5"),
              ranges("the sparklines' cells", "Form", "<x14:sparklines>", "</x14:sparklines>", "<xm:sqref>", "</xm:sqref>", "C20 C21"),
              ranges("the sparklines' sources", "Form", "<x14:sparklineGroup ", "</x14:sparklineGroup>", "<xm:f>", "</xm:f>",
                     "Data!C1:C5 Data!D1:D5 Form!A1:A5", Kind::Formula),
              ranges("the protected range", "Form", "<protectedRange name=\"PR1\"", "/>", " sqref=\"", "\"", "B3:B6"),
              // A scenario whose cell goes is dropped, told: it could not set what it set.
              ranges("the scenario's cells", "Form", "<scenario name=\"Hi\"", "</scenario>", "<inputCells r=\"", "\"", "B5 B6")
                  .all_or_none()
                  .told_when_gone(),
              ranges("the sort state", "Form", "<sortState", "</sortState>", " ref=\"", "\"", "A20:B25 B20:B25"),
              ranges("the consolidation's sources", "Form", "<dataRefs", "</dataRefs>", "", "", "Data!A1:B4 Form!A30:B33", Kind::Sources)
                  .told_when_gone(),
              // Watches stay on the cells they watched: a copy starts without them.
              ranges("the watches", "Form", "<cellWatches>", "</cellWatches>", "<cellWatch r=\"", "\"", "B7 B12")
                  .not_copied()
                  .told_when_gone(),
              ranges("the ignored errors", "Form", "<ignoredErrors>", "</ignoredErrors>", " sqref=\"", "\"", "A30:A32 B35"),
              ranges("the published range", "Form", "<webPublishItem ", "/>", " sourceRef=\"", "\"", "A10:B15"),
              control("List Box 1", "3,4,4,8"),
              control("Drop Down 2", "5,9,6,10"),
              control("Label 3", "7,2,8,3"),
              control("Check Box 4", "9,14,10,15"),
              vml("Form", "List", "3,4,4,8"),
              vml("Form", "Drop", "5,9,6,10"),
              vml("Form", "Label", "7,2,8,3"),
              vml("Form", "Checkbox", "9,14,10,15"),
              vml_links("List", "Link>$C$3 Range>Data!$A$1:$A$5"),
              vml_links("Drop", "Link>Data!$B$2 Range>$E$1:$E$4"),
              vml_links("Label", "Txbx>$F$1"),
              vml_links("Checkbox", "Link>$H$1"),
              control_props("Form", "List Box 1", "fmlaLink", "$C$3"),
              control_props("Form", "List Box 1", "fmlaRange", "Data!$A$1:$A$5"),
              control_props("Form", "Drop Down 2", "fmlaLink", "Data!$B$2"),
              control_props("Form", "Drop Down 2", "fmlaRange", "$E$1:$E$4"),
              control_props("Form", "Label 3", "fmlaTxbx", "$F$1"),
              control_props("Form", "Check Box 4", "fmlaLink", "$H$1"),
              text_box(0, "11,2,14,5"),
              text_box(1, "11,7,14,10"),
              text_link(0, "$B$9"),
              text_link(1, "Data!$A$2"),
              // The range shown when the workbook is embedded, on the sheet it opens on (Data).
              Feature{"the embedded range", "Data", "/xl/workbook.xml", "", "<oleSize ", 0, "/>", " ref=\"", "\"",
                      Kind::Ranges, "A1:H20"}
                  .of_active_sheet(),
              ranges("a formula reading Form", "Other", "<c r=\"A1\"", "</c>", "<f>", "</f>", "Form!C3", Kind::Formula),
          },
          {},
          {skipped}};
}

// ---- t1x: T1 reads as a cell, so the program names the table Table1; a rule only the extension
// list holds (F1) names it, as do a sheet's own rule and validation.

inline const char* const rule2_id = "id=\"{11111111-2222-3333-4444-555555555556}\"";

inline Book t1x() {
  const auto renamed = [](Feature f, std::string on_copy) {
    f.copy_value = std::move(on_copy);
    return f;
  };
  return {"t1x.xlsx",
          {
              ranges("the extension rule's cells", "S", rule2_id, "</x14:conditionalFormatting>", "<xm:sqref>", "</xm:sqref>", "F1")
                  .told_when_gone(),
              renamed(ranges("the extension rule's formula", "S", rule2_id, "</x14:cfRule>", "<xm:f>", "</xm:f>",
                             "COUNT(Table1[a])>1", Kind::Formula)
                          .gone_with("F1"),
                      "COUNT(Table12[a])>1"),
              ranges("the rule's cells", "S", "<conditionalFormatting ", ">", " sqref=\"", "\"", "D1"),
              renamed(ranges("the rule's formula", "S", "<conditionalFormatting ", "</conditionalFormatting>", "<formula>",
                             "</formula>", "SUM(Table1[b])>0", Kind::Formula)
                          .gone_with("D1"),
                      "SUM(Table12[b])>0"),
              ranges("the validation's cells", "S", "<dataValidation type=\"custom\"", ">", " sqref=\"", "\"", "E1"),
              renamed(ranges("the validation's formula", "S", "<dataValidation type=\"custom\"", "</dataValidation>",
                             "<formula1>", "</formula1>", "COUNT(Table1[a])>0", Kind::Formula)
                          .gone_with("E1"),
                      "COUNT(Table12[a])>0"),
              Feature{"the table's range", "S", "table", "", "<table ", 0, ">", " ref=\"", "\"", Kind::Ranges, "A1:B2"},
          },
          {},
          {skipped},
          {"T1["}};
}

// ---- ctl_note: Sheet1's check box (H9:J11) keeps shape 1025 in block 1; its note (B2) is drawn
// anew, and neither it nor a copy's drawing may take a block or an id another drawing holds.

inline Book ctl_note() {
  return {"ctl_note.xlsx",
          {
              Feature{"control Check Box 1", "Sheet1", "", "", "name=\"Check Box 1\"><controlPr", 0, "</anchor>", "", "",
                      Kind::XdrAnchor, "7,8,9,10", false},
              vml("Sheet1", "Checkbox", "7,8,9,10"),
              control_props("Sheet1", "Check Box 1", "fmlaLink", "$A$10"),
              Feature{"the note's shape", "Sheet1", "vmlDrawing", "", "ObjectType=\"Note\"", 0, "</x:Anchor>", "<x:Anchor>",
                      "</x:Anchor>", Kind::VmlAnchor, "2,1,4,5"},
              Feature{"the note", "Sheet1", "comments", "", "<commentList>", 0, "</commentList>", "<comment ref=\"", "\"",
                      Kind::Ranges, "B2"},
              Feature{"the thread", "Sheet1", "threadedComment", "", "<ThreadedComments", 0, "</ThreadedComments>",
                      " ref=\"", "\"", Kind::Ranges, "B2"},
          }};
}

// ---- consolidate_one: Sheet consolidates S2!A1:B5, its only source; it also holds a scenario
// and watches.

inline Book consolidate_one(std::string file = "consolidate_one.xlsx") {
  return {std::move(file),
          {
              Feature{"the consolidation's sources", "Sheet", "", "", "<dataRefs", 0, "</dataRefs>", "", "", Kind::Sources,
                      "S2!A1:B5"}
                  .told_when_gone(),
              ranges("the scenario's cells", "Sheet", "<scenario name=\"Best\"", "</scenario>", "<inputCells r=\"", "\"", "A2 B3")
                  .all_or_none()
                  .told_when_gone(),
              ranges("the watches", "Sheet", "<cellWatches>", "</cellWatches>", "<cellWatch r=\"", "\"", "C1 A4")
                  .not_copied()
                  .told_when_gone(),
          }};
}

}  // namespace quorvane::kept_matrix
