// The row scanner reads every row it takes exactly as the node path reads it, declines the forms it
// does not know, and gives the same outcome wherever the text is cut into pieces.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "formats/package/xml.h"
#include "formats/xlsx/cells/sheet_row_scan.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using read::CellIn;
using read::RowScan;

// The row attributes both paths are asked for. The comparison covers no others, so a newly read
// attribute must be added here before a difference in it can fail a test.
constexpr std::string_view row_attrs[] = {"r", "ht", "customHeight", "hidden", "outlineLevel",
                                          "collapsed", "customFormat", "s", "spans", "dyDescent"};

// Brackets keep an empty value apart from a missing one: r="" gives "[]", no r gives "-". They
// also make white space at the ends of a value visible.
std::string opt(const std::optional<std::string_view>& v) { return v ? "[" + std::string(*v) + "]" : "-"; }

// Turns a cell into one line of text, so that cells from the two paths compare as strings and a
// failure prints the field that differs. Of cm it shows only whether it is set.
std::string describe_cell(const CellIn& c) {
  std::string out = "c r=" + opt(c.r) + " s=" + opt(c.s) + " t=" + opt(c.t) + " vm=" + opt(c.vm) +
                    " cm=" + (c.cm ? "1" : "0") + " v=" + opt(c.v) + " is=";
  // An inline string comes as a node or as raw text, and both are brought to the text they stand
  // for before comparing. The raw form still holds escapes: the _x000D_ in "x_x000D_y" stands for
  // a carriage return.
  if (c.is) out += "[" + (c.is_node ? xml::rich_text(c.is_node) : xml::decode_xstring(c.is_raw)) + "]";
  else out += "-";
  // The attributes are shown beside the text because a formula may have no text of its own: B39 in
  // the cases below has only t="shared" and si="0" to tell it apart.
  out += c.f ? " f=[" + std::string(c.f.text) + "] t=" + opt(c.f.t) + " ref=" + opt(c.f.ref) + " si=" + opt(c.f.si)
             : " f=-";
  return out;
}

// Serves xml::Node and RowScan alike, since both answer attr(name) with an optional view; the two
// descriptions can then differ only where the values do.
template <class Row>
std::string describe_row_attrs(const Row& row) {
  std::string out = "row";
  for (const auto name : row_attrs) out += " " + std::string(name) + "=" + opt(row.attr(name));
  return out;
}

std::string describe(const xml::Node& row) {
  std::string out = describe_row_attrs(row);
  for (xml::Node c = row.first_child(); c; c = c.next_sibling())
    if (c.name() == "c") out += "\n  " + describe_cell(read::cell_in(c));
  return out;
}

std::string describe(const RowScan& row) {
  std::string out = describe_row_attrs(row);
  for (const CellIn& c : row.cells()) out += "\n  " + describe_cell(c);
  return out;
}

// What one reading gave. `rows` holds a description of each row in document order, then a root
// line if the reading succeeded; after a failure it keeps the rows met before the fault, and
// `error` holds the message. `scanned` stays 0 without the scanner.
struct Outcome {
  std::vector<std::string> rows;
  std::string error;
  std::size_t scanned = 0;
};

// The sheet's rows read in pieces of `piece` bytes, with or without the scanner.
Outcome read_rows(const std::string& doc, std::size_t piece, bool with_scan) {
  std::size_t at = 0;
  // Gives at most `piece` bytes a call, and no more than is wanted or left. Where enough is
  // wanted, 150 bytes in pieces of 64 come as 64, 64 and 22, and the next call returns false for
  // the end. `piece` must not be 0, or the reading would not advance.
  const xml::Refill refill = [&](std::string& out, std::size_t want) -> Result<bool, IoError> {
    if (at >= doc.size()) return false;
    const std::size_t n = std::min({piece, want, doc.size() - at});
    out.append(doc, at, n);
    at += n;
    return true;
  };
  static constexpr std::string_view names[] = {"row"};
  Outcome o;
  const xml::OnNode on_node = [&](const xml::Node& row) -> Result<void, IoError> {
    o.rows.push_back(describe(row));
    return {};
  };
  // One scanner serves the whole document, so a cell or attribute left over from an earlier row
  // would show in the description of a later one.
  RowScan scan;
  // Maps the scanner's outcome to the parser's answer. Short means the row's end is not in the
  // text yet, Declined leaves the row to on_node, and only after Row is there a row to describe.
  const xml::OnRaw on_raw = [&](std::string_view rest) -> Result<xml::Taken, IoError> {
    switch (scan.scan(rest)) {
      case RowScan::Outcome::Declined:
        return xml::Taken{xml::Take::Declined, 0};
      case RowScan::Outcome::Short:
        return xml::Taken{xml::Take::Short, 0};
      case RowScan::Outcome::Row:
        break;
    }
    // Described at once into strings the Outcome owns, because the next scan reuses the scanner
    // and the fields of its cells are views.
    o.rows.push_back(describe(scan));
    ++o.scanned;
    // used() is the row's length from the start of `rest`, end tag included, and tells the parser
    // where to go on. A wrong count would damage what follows this row.
    return xml::Taken{xml::Take::Read, scan.used()};
  };
  auto tree = with_scan ? xml::parse_streaming_nodes(refill, names, on_node, on_raw)
                        : xml::parse_streaming_nodes(refill, names, on_node);
  // The root line shows that what comes after the rows was read too. It is also why the tests take
  // one off rows.size() to count rows.
  if (!tree) o.error = tree.error().text();
  else o.rows.push_back("root " + tree->name + " " + std::to_string(tree->children.size()));
  return o;
}

// The element after the rows makes the parser go on past the last one. The text before the first
// row takes 88 bytes, which matters to the test that cuts a document by length.
std::string sheet(std::string_view rows) {
  return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
         std::string(rows) + "</sheetData><pageMargins left=\"0.7\"/></worksheet>";
}

// `row` may hold several row elements, as "empty row elements" does with three. With `scanned`
// false, at least one of them is left to the node path.
struct Case {
  const char* what;
  std::string row;
  bool scanned;  // whether the scanner takes it
};

// Three tests use this list: case by case, joined, and damaged. The node path must read a case
// without an error, even the one with a bare `junk` attribute, because the tests expect an empty
// error; input that fails belongs in FaultsAreTheNodePathsOwn.
const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"plain values", R"(<row r="1" spans="1:3" x14ac:dyDescent="0.25"><c r="A1" s="1" t="s"><v>0</v></c><c r="B1"><v>1.5</v></c></row>)", true},
      {"attributes in any order and quoting", R"(<row   r = '2' ><c t="n" s="3" r="A2"><v>-2E-3</v></c><c s='0' r='B2'><v>7</v></c></row>)", true},
      {"prefixed attributes and declarations", R"(<row xmlns:x="urn:x" x:r="5" xmlns="urn:y"><c x:t="b" r="A5"><v>1</v></c></row>)", true},
      {"white space around values", "<row r=\"8\">\n  <c r=\"A8\">\n    <v> 12 </v>\n  </c>\n  <c r=\"B8\" t=\"str\"><v>  a b  </v></c>\n</row>", true},
      {"inline strings", R"(<row r="9"><c r="A9" t="inlineStr"><is><t xml:space="preserve"> a b </t></is></c><c r="B9" t="inlineStr"><is/></c><c r="C9" t="inlineStr"><is><t/></is></c><c r="D9" t="inlineStr"><is> <t>x_x000D_y</t> </is></c></row>)", true},
      {"inline string held in v", R"(<row r="10"><c r="A10" t="inlineStr"><v>v text</v></c><c r="B10" t="inlineStr"><v/></c></row>)", true},
      {"text that is not ASCII", "<row r=\"11\"><c r=\"A11\" t=\"inlineStr\"><is><t>\xC3\xA9t\xC3\xA9 \xE2\x82\xAC</t></is></c></row>", true},
      {"missing r attributes", R"(<row><c><v>1</v></c><c t="b"><v>TRUE</v></c><c/><c t="d"><v>2020-02-29T12:00:00</v></c></row>)", true},
      {"errors, booleans, dates, empty cells", R"(<row r="12"><c r="A12" t="e"><v>#N/A</v></c><c r="B12" t="b"><v>0</v></c><c r="C12" t="d"><v>2021-13-01</v></c><c r="D12" s="2"/><c r="E12"></c><c r="F12" vm="1" cm="1"><v>3</v></c></row>)", true},
      {"empty row elements", R"(<row r="13"/><row r="14" ht="20" customHeight="1" ></row><row	r="15"	/>)", true},
      {"odd but well formed numbers", R"(<row r="16"><c r="A16"><v>+1</v></c><c r="B16"><v>0x10</v></c><c r="C16"><v>1e400</v></c><c r="D16"><v></v></c></row>)", true},
      {"attribute value holding > and /", R"(<row r="17"><c r="A17" t="x>y/"><v>1</v></c></row>)", true},
      {"long attribute values and texts", R"(<row r="46" spans="1:16384 and a little more" x14ac:dyDescent="0.2500000000000000000001"><c r="A46" t="str" s="00000000000000000000000000001"><v>a text of more than sixteen bytes</v></c><c r="B46"><v>1234567890.12345678901234567890</v></c></row>)", true},
      {"cell tags of every form", R"(<row r="50"><c  r="A50"><v>1</v></c><c r='B50'><v>2</v></c><c r="C50" x="1" s="0"><v>3</v></c><c t="n" r="E50" ><v>5</v></c><c r="F50" cm="1"/><c s="1" t="str"/><c r="H50" s="2" t="b" vm="1"><v>1</v></c><c r="I50"
 t="n"/><c r=""/><c t=""></c></row>)", true},
      {"byte past ASCII in an attribute", "<row r=\"47\"><c r=\"A47\" t=\"n\xC3\xA9\"><v>1</v></c></row>", false},
      {"line feed in an attribute", "<row r=\"48\"><c r=\"A48\" t=\"\nn\"><v>1</v></c></row>", false},
      {"byte past ASCII in a long text", "<row r=\"49\"><c r=\"A49\" t=\"str\"><v>sixteen bytes an\xC3\xA9</v></c></row>", true},
      {"prefixed row", R"(<x:row xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" r="18"><x:c r="A18"><x:v>1</x:v></x:c></x:row>)", false},
      {"prefixed cell", R"(<row r="19"><x:c r="A19"><v>1</v></x:c></row>)", false},
      {"reference in a value", R"(<row r="20"><c r="A20" t="str"><v>a&amp;b</v></c></row>)", false},
      {"reference in an inline string", R"(<row r="21"><c r="A21" t="inlineStr"><is><t>&lt;&#65;&unknown;</t></is></c></row>)", false},
      {"reference in an attribute", R"(<row r="2&#50;"><c r="A22"><v>1</v></c></row>)", false},
      {"tab in an attribute", "<row r=\"23\"><c r=\"A23\" s=\"\t1\"><v>1</v></c></row>", false},
      {"carriage return in a text", "<row r=\"24\"><c r=\"A24\" t=\"str\"><v>a\r\nb</v></c></row>", false},
      {"CDATA", R"(<row r="25"><c r="A25"><v><![CDATA[25]]></v></c></row>)", false},
      {"comment", R"(<row r="26"><!-- x --><c r="A26"><v>1</v></c></row>)", false},
      {"formula", R"(<row r="27"><c r="A27"><f>1+1</f><v>2</v></c><c r="B27"><v>3</v></c></row>)", true},
      {"formulas with named references", R"(<row r="38"><c r="A38" t="str"><f>B38&amp;"-"&amp;C38</f><v>x</v></c><c r="B38"><f>SUMIFS(A:A,B:B,&quot;&lt;=&quot;&amp;C1,D:D,"&gt;'&apos;")</f><v>1</v></c><c r="C38"><v>3</v><f> 2 </f></c></row>)", true},
      {"shared and array formulas", R"(<row r="39"><c r="A39"><f t="shared" ref="A39:A40" si="0" ca="1">B39*2</f><v>0</v></c><c r="B39"><f t="shared" si="0"/><v>0</v></c><c r="C39" cm="1"><f t="array" ref="C39:D39" si="7" aca="0">{1,2}</f><v>1</v></c><c r="E39"><f></f></c></row>)", true},
      {"formula text that is not ASCII", "<row r=\"40\"><c r=\"A40\" t=\"str\"><f>\"\xC3\xA9\"&amp;A1</f><v>\xC3\xA9</v></c></row>", true},
      {"numeric reference in a formula", R"(<row r="41"><c r="A41"><f>1&#43;1</f><v>2</v></c></row>)", false},
      {"unknown reference in a formula", R"(<row r="42"><c r="A42"><f>1&plus;1&amp</f><v>2</v></c></row>)", false},
      {"carriage return in a formula", "<row r=\"43\"><c r=\"A43\"><f>1+\r\n1</f><v>2</v></c></row>", false},
      {"two formulas", R"(<row r="44"><c r="A44"><f>1</f><f>2</f></c></row>)", false},
      {"element inside a formula", R"(<row r="45"><c r="A45"><f>1<x/>+1</f></c></row>)", false},
      {"rich text", R"(<row r="28"><c r="A28" t="inlineStr"><is><r><rPr><b/></rPr><t>bold</t></r><t> plain</t></is></c></row>)", false},
      {"two texts in an inline string", R"(<row r="29"><c r="A29" t="inlineStr"><is><t>a</t><t>b</t></is></c></row>)", false},
      {"two values", R"(<row r="30"><c r="A30"><v>1</v><v>2</v></c></row>)", false},
      {"unknown children", R"(<row r="31"><c r="A31"><v>1</v><extLst/></c><foo/></row>)", false},
      {"malformed attributes", R"(<row r="32"><c r="A32" junk><v>1</v></c><c r=B32><v>2</v></c></row>)", false},
      {"text between cells", R"(<row r="33">x<c r="A33"><v>1</v></c></row>)", false},
      {"end tag with white space", R"(<row r="35"><c r="A35"><v>1</v ></c></row>)", false},
      {"processing instruction", R"(<row r="37"><?pi x?><c r="A37"><v>1</v></c></row>)", false},
  };
  return all;
}

TEST(RowScan, ReadsEachRowAsTheNodePathDoesAndDeclinesTheRest) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    const std::string doc = sheet(c.row);
    // The reference: no scanner, and a piece size of 1048576 bytes, far more than a case holds.
    const Outcome nodes = read_rows(doc, 1 << 20, false);
    EXPECT_EQ(nodes.error, "");
    for (const std::size_t piece : {std::size_t{1 << 20}, std::size_t{1}, std::size_t{7}, std::size_t{64}}) {
      SCOPED_TRACE(piece);
      const Outcome scanned = read_rows(doc, piece, true);
      EXPECT_EQ(scanned.rows, nodes.rows);
      EXPECT_EQ(scanned.error, nodes.error);
      // The root line is not a row, hence the minus one. A case of one row has 2 entries, so
      // `scanned` must be 1 if it is taken and 0 if not. Without this count, a scanner that
      // declined everything would pass.
      if (c.scanned) EXPECT_EQ(scanned.scanned, nodes.rows.size() - 1);
      else EXPECT_LT(scanned.scanned, nodes.rows.size() - 1);
    }
  }
}

// Short formula texts with references are resolved into a buffer inside their cell; the cells of a
// long row move as the row's list grows, and the texts must move with them.
TEST(RowScan, ResolvedFormulaTextsFollowTheirCellsWhenTheRowGrows) {
  std::string row = "<row r=\"1\">";
  // The number makes the texts differ, from A2&"0" to A2&"199" once resolved, so a text that
  // stayed behind or reached another cell shows up.
  for (int i = 0; i < 200; ++i) row += "<c><f>A2&amp;\"" + std::to_string(i) + "\"</f></c>";
  row += "</row>";
  const std::string doc = sheet(row);
  const Outcome nodes = read_rows(doc, 1 << 20, false);
  const Outcome scanned = read_rows(doc, 1 << 20, true);
  EXPECT_EQ(scanned.rows, nodes.rows);
  EXPECT_EQ(scanned.scanned, 1u);
}

TEST(RowScan, AllRowsTogetherInPiecesOfEverySize) {
  std::string rows;
  // Rows that are taken and rows that are declined now share one document, so the hand-over
  // between the two paths is tried in both directions.
  for (const Case& c : cases()) rows += c.row + "\n";
  const std::string doc = sheet(rows);
  const Outcome nodes = read_rows(doc, 1 << 20, false);
  ASSERT_EQ(nodes.error, "");
  for (std::size_t piece = 1; piece < 90; piece += 11) {
    SCOPED_TRACE(piece);
    const Outcome scanned = read_rows(doc, piece, true);
    EXPECT_EQ(scanned.rows, nodes.rows);
    EXPECT_EQ(scanned.error, "");
    // Makes sure that the scanner did take rows; otherwise the node path would only be compared
    // with itself.
    EXPECT_GT(scanned.scanned, 10u);
  }
}

// Faults the node path reports keep their message and position: the scanner leaves them to it.
TEST(RowScan, FaultsAreTheNodePathsOwn) {
  // The closing text from sheet() still follows a row left open here: the value begun as t="x runs
  // on to the quote after left=. The document cut to 120 bytes ends 32 bytes into its row, just
  // before the ">" of the cell's end tag.
  const std::vector<std::string> docs = {
      sheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>bad \xFF byte</t></is></c></row>"),
      sheet("<row r=\"1\"><c r=\"A1\"><f>\"bad \xFF byte\"</f></c></row>"),
      sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\"><v>2</v></c>"),
      sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>").substr(0, 120),
      sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\"><v>2"),
      sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\" t=\"x"),
      sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\"><v>1</v><!-- x"),
      sheet("<row r=\"1\"><c r=\"A1\"><v>1</c></row><row r=\"2\"><c r=\"A2\"><v>2</v></c></row>"),
      sheet("<row r=\"1\"><c r=\"A1\" / ></row><row r=\"2\"><c r=\"A2\"><v>2</v></c></row>"),
      // An attribute named twice is not XML: the whole part is refused, as the nodes refuse it.
      sheet(R"(<row r="6" r="7"><c r="A6"><v>1</v></c></row>)"),
      sheet(R"(<row r="6"><c r="A6" r="B6" t="e" t="n"><v>#DIV/0!</v></c></row>)"),
      sheet(R"(<row r="1"><c r="A1"><f t="array" ref="A1" t="x">1</f></c></row>)"),
  };
  // The rows read before a fault must agree as well as the message, so a scanner that took a row
  // the nodes refuse would show in one or the other.
  for (const std::string& doc : docs) {
    SCOPED_TRACE(doc);
    const Outcome nodes = read_rows(doc, 1 << 20, false);
    for (const std::size_t piece : {std::size_t{1 << 20}, std::size_t{1}, std::size_t{13}}) {
      const Outcome scanned = read_rows(doc, piece, true);
      EXPECT_EQ(scanned.rows, nodes.rows);
      EXPECT_EQ(scanned.error, nodes.error);
    }
  }
}

// Rows damaged at random, a few bytes at a time: whatever the scanner takes, it reads as the nodes
// do, and whatever it declines, the node path reads or refuses as it always has.
TEST(RowScan, DamagedRowsReadAsTheNodePathReadsThem) {
  std::string rows;
  for (const Case& c : cases())
    if (c.scanned) rows += c.row;
  // The array ends in a null byte, which `sizeof alphabet - 1` keeps out of the draw.
  static constexpr char alphabet[] = "<>/=\"' &;#x:acvirstn10\r\n\t\xC3\xA9\xFF";
  // The seed is fixed and mt19937 gives the same numbers everywhere, so a failing round comes back
  // on the next run.
  std::mt19937 rng(1214);
  for (int round = 0; round < 3000; ++round) {
    std::string damaged = rows;
    const int edits = 1 + static_cast<int>(rng() % 3);
    for (int e = 0; e < edits; ++e) {
      const std::size_t at = rng() % damaged.size();
      const char c = alphabet[rng() % (sizeof alphabet - 1)];
      switch (rng() % 3) {
        case 0:
          damaged[at] = c;
          break;
        case 1:
          damaged.insert(damaged.begin() + static_cast<std::ptrdiff_t>(at), c);
          break;
        default:
          damaged.erase(at, 1);
      }
    }
    const std::string doc = sheet(damaged);
    const Outcome nodes = read_rows(doc, 1 << 20, false);
    for (const std::size_t piece : {std::size_t{1 << 20}, std::size_t{1 + rng() % 40}}) {
      const Outcome scanned = read_rows(doc, piece, true);
      ASSERT_EQ(scanned.rows, nodes.rows) << damaged;
      ASSERT_EQ(scanned.error, nodes.error) << damaged;
    }
  }
}

// Texts are looked at eight bytes at a time: a reference, a carriage return or a byte past ASCII
// counts wherever it falls before the closing "<" (in the same eight bytes or an earlier one),
// and nothing after that "<" does; attribute values end at their own quote.
TEST(RowScan, UnplainBytesCountWhereverTheyFallInAText) {
  static constexpr std::string_view odd[] = {"&amp;", "&lt;", "\r", "\xC3\xA9", "\xFF", "&#65;", "&"};
  // Up to 17 letters before the odd text put it at every offset of an eight-byte step and across
  // the edges: after 5 letters, the five bytes of the first entry take places 5 to 9, on both
  // sides of the edge at 8.
  for (const std::string_view o : odd)
    for (std::size_t before = 0; before < 18; ++before) {
      const std::string text = std::string(before, 'x') + std::string(o) + "y";
      // One cell a row, so that each is taken or declined on its own.
      const std::string rows = "<row r=\"1\"><c r=\"A1\" t=\"str\"><v>" + text + "</v></c></row><row r=\"2\"><c r=\"B2\"><f>" +
                               text + "</f></c></row><row r=\"3\"><c r=\"C3\" t=\"inlineStr\"><is><t>" + text +
                               "</t></is></c></row><row r=\"4\"><c r=\"D4\"><v>" + std::string(before, '1') +
                               "</v></c></row><row r=\"5\"><c r=\"E5\" t='a\"" + std::string(before, 'b') +
                               std::string(o) + "'/></row><row r=\"6\"><c r=\"A6\"><v>2</v></c></row>";
      SCOPED_TRACE(rows);
      const std::string doc = sheet(rows);
      const Outcome nodes = read_rows(doc, 1 << 20, false);
      for (const std::size_t piece : {std::size_t{1 << 20}, std::size_t{1}, std::size_t{9}}) {
        const Outcome scanned = read_rows(doc, piece, true);
        EXPECT_EQ(scanned.rows, nodes.rows);
        EXPECT_EQ(scanned.error, nodes.error);
        // Rows 4 and 6 hold nothing odd, so at least these two must be scanned. When the document
        // is refused, the reading may stop before it gets to them.
        if (nodes.error.empty()) EXPECT_GE(scanned.scanned, 2u);
      }
    }
}

// A row far longer than any real one is left to the node path, so the text held stays bounded.
TEST(RowScan, DeclinesARowPastItsLimit) {
  // A cell adds 15 bytes, so the row passes the limit by 15 at most and still has no end tag.
  std::string row = "<row r=\"1\">";
  while (row.size() <= RowScan::max_row_bytes) row += "<c><v>1</v></c>";
  RowScan scan;
  EXPECT_EQ(scan.scan(""), RowScan::Outcome::Short);
  EXPECT_EQ(scan.scan(row), RowScan::Outcome::Declined);
  EXPECT_EQ(scan.scan(row.substr(0, 1000)), RowScan::Outcome::Short);
  // The same long row is taken once its end is in view: the limit ends the wait for more text and
  // does not refuse a complete row. One scanner goes through these calls in turn, so an earlier
  // outcome must leave nothing behind.
  EXPECT_EQ(scan.scan(row + "</row>"), RowScan::Outcome::Row);
  EXPECT_EQ(scan.used(), row.size() + 6);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
