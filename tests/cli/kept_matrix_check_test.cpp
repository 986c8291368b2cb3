// The kept-content matrix's own checks: the namespace-aware reading of a part finds each kind of
// fault it is there for and passes what is right, and the model of where cells go moves ranges,
// formulas and anchors as the program must.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kept_matrix.h"
#include "kept_matrix_moves.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using namespace kept_matrix;
using kept_matrix::Anchor;  // not the model's floating-object anchor, which a jumbo batch may have declared

TEST(KeptMatrixCheck, NamespaceFaultsAreFoundAndRightPartsPass) {
  struct Case {
    const char* xml;
    const char* fault;  // "" when the part is right, else a piece of what is said
  };
  const Case cases[] = {
      {R"(<a xmlns:x="u"><x:b x:c="1"/></a>)", ""},
      {R"(<?xml version="1.0"?><a xml:space="preserve">t &amp; &#65;</a>)", ""},
      {R"(<a><b xmlns="u"/></a>)", ""},
      // A declaration on an element holds for it and inside it, not after it.
      {R"(<a><x:b xmlns:x="u"><x:c/></x:b></a>)", ""},
      {R"(<a><x:b xmlns:x="u"/><x:c/></a>)", "prefix x of <x:c> is not declared"},
      {R"(<a><x:b/></a>)", "prefix x of <x:b> is not declared"},
      {R"(<a><b x:c="1"/></a>)", "prefix x of attribute x:c is not declared"},
      // A VML shape that names the office prefix its drawing never declared.
      {R"(<xml xmlns:v="urn:v"><v:shape o:spt="202"/></xml>)", "prefix o of attribute o:spt"},
      {R"(<a xmlns:x=""><x:b/></a>)", "declared empty"},
      {R"(<a b="1" b="2"/>)", "attribute \"b\" repeated"},
      {"<a></b>", "</b> closes <a>"},
      {"<a><b></a>", "</a> closes <b>"},
      {"<a>", "<a> is never closed"},
      {"<a/><b/>", "a second root <b>"},
      {"<a/>text", "text outside the root"},
      {"<a>&nbsp;</a>", "unknown entity &nbsp;"},
      {"", "no root element"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    const std::string got = namespace_fault(c.xml);
    if (*c.fault == '\0') {
      EXPECT_EQ(got, "");
    } else {
      EXPECT_NE(got.find(c.fault), std::string::npos) << got;
    }
  }
}

TEST(KeptMatrixCheck, RangesAndFormulasGoWhereTheirCellsGo) {
  struct Case {
    const char* text;
    Text kind;
    Edit edit;
    const char* want;
  };
  const Case cases[] = {
      {"A1:A3", Text::Ranges, {Edit::InsertRows, "S", 1, 1}, "A2:A4"},
      {"A1:A3", Text::Ranges, {Edit::InsertRows, "S", 2, 2}, "A1:A5"},
      {"A1:A3", Text::Ranges, {Edit::InsertRows, "S", 4, 1}, "A1:A3"},
      {"A1:A3", Text::Ranges, {Edit::DeleteRows, "S", 1, 1}, "A1:A2"},
      {"A1:A3", Text::Ranges, {Edit::DeleteRows, "S", 2, 1}, "A1:A2"},
      {"A1:A3", Text::Ranges, {Edit::DeleteRows, "S", 1, 3}, ""},
      {"A1:A3", Text::Ranges, {Edit::DeleteRows, "T", 1, 1}, "A1:A3"},  // another sheet's rows
      {"A30:A32 B35", Text::Ranges, {Edit::DeleteCols, "S", 2, 1}, "A30:A32"},
      {"B35 A30:A32", Text::Ranges, {Edit::DeleteCols, "S", 2, 1}, "A30:A32"},
      {"A30:A32 B35", Text::Ranges, {Edit::InsertCols, "S", 1, 2}, "C30:C32 D35"},
      {"Z1:AB2", Text::Ranges, {Edit::DeleteCols, "S", 27, 1}, "Z1:AA2"},
      {"S2!A1:B5", Text::Ranges, {Edit::Delete, "S2"}, ""},
      {"B20", Text::Places, {Edit::DeleteRows, "S", 19, 3}, "B19"},
      {"B20", Text::Places, {Edit::DeleteRows, "S", 1, 1}, "B19"},
      {"B23:B24", Text::Places, {Edit::DeleteRows, "S", 23, 2}, "B23"},
      {"S2!A1:B5", Text::Ranges, {Edit::Rename, "S2", 0, 0, "Src"}, "Src!A1:B5"},
      {"Data!$B$1>5", Text::Formula, {Edit::Delete, "Data"}, "#REF!>5"},
      {"Data!$B$1>5", Text::Formula, {Edit::DeleteRows, "Data", 1, 1}, "#REF!>5"},
      {"Data!$B$1>5", Text::Formula, {Edit::InsertRows, "Data", 1, 1}, "Data!$B$2>5"},
      {"Data!$B$1>5", Text::Formula, {Edit::InsertRows, "S", 1, 1}, "Data!$B$1>5"},
      {"Data!$B$1>5", Text::Formula, {Edit::Rename, "Data", 0, 0, "My Data"}, "'My Data'!$B$1>5"},
      {"'My Data'!C3+C3", Text::Formula, {Edit::InsertCols, "My Data", 1, 1}, "'My Data'!D3+C3"},
      {"'R&D''s'!C3", Text::Formula, {Edit::InsertCols, "R&D's", 1, 1}, "'R&D''s'!D3"},
      {"Data!C3", Text::Formula, {Edit::Rename, "Data", 0, 0, "R&D's"}, "'R&D''s'!C3"},
      {"'My Data'!C3+C3", Text::Formula, {Edit::InsertCols, "S", 1, 1}, "'My Data'!C3+D3"},
      // Names and calls that look like cells at first are left alone.
      {"COUNT(Table1[a])>1", Text::Formula, {Edit::InsertCols, "S", 1, 1}, "COUNT(Table1[a])>1"},
      {"LOG10(A1)+#REF!", Text::Formula, {Edit::InsertRows, "S", 1, 1}, "LOG10(A2)+#REF!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " after " + command(c.edit));
    EXPECT_EQ(moved(c.text, c.kind, "S", c.edit), c.want);
  }
  EXPECT_EQ(copied("Form!A1:A5 Data!B1 C3", "Form", "Form (2)"), "'Form (2)'!A1:A5 Data!B1 C3");
}

TEST(KeptMatrixCheck, AnchorsMoveAndSizeAsTheirFlagsSay) {
  struct Case {
    Anchor was;
    bool sizes;
    Edit edit;
    Anchor want;
  };
  const Anchor box{3, 4, 4, 8};  // D5:E9, zero-based
  const Case cases[] = {
      // Moving without sizing: it keeps its size, and moves as its first cell does.
      {box, false, {Edit::InsertRows, "S", 7, 2}, box},
      {box, false, {Edit::InsertRows, "S", 5, 1}, {3, 5, 4, 9}},
      {box, false, {Edit::InsertRows, "S", 2, 2}, {3, 6, 4, 10}},
      {box, false, {Edit::DeleteRows, "S", 7, 2}, box},
      {box, false, {Edit::DeleteRows, "S", 5, 1}, box},
      {box, false, {Edit::DeleteRows, "S", 4, 3}, {3, 3, 4, 7}},
      {box, false, {Edit::DeleteCols, "S", 4, 1}, box},
      {box, false, {Edit::InsertCols, "S", 5, 1}, box},
      {box, false, {Edit::InsertCols, "S", 1, 1}, {4, 4, 5, 8}},
      // Moving and sizing: each corner goes as its cell.
      {box, true, {Edit::InsertRows, "S", 7, 2}, {3, 4, 4, 10}},
      {box, true, {Edit::DeleteRows, "S", 7, 2}, {3, 4, 4, 6}},
      {box, true, {Edit::DeleteRows, "S", 4, 3}, {3, 3, 4, 5}},
      {box, true, {Edit::InsertRows, "S", 10, 1}, box},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(command(c.edit) + (c.sizes ? " sizing" : " moving"));
    EXPECT_EQ(to_string(moved(c.was, c.edit, c.sizes)), to_string(c.want));
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
