// Element tree: tolerance rules, references, attributes, nesting limit, encodings, accessors.
#include "formats/package/xml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/text.h"

namespace quorvane {
namespace {

El must_parse(std::string_view text) {
  auto r = xml::parse(text);
  EXPECT_TRUE(r) << (r ? "" : r.error().text());
  return r ? *r : El{};
}

std::string parse_error(std::string_view text) {
  auto r = xml::parse(text);
  EXPECT_FALSE(r);
  return r ? std::string() : r.error().text();
}

TEST(Xml, StrayAndMismatchedEndTags) {
  El a = must_parse("<a><b>1</c></a>");
  EXPECT_EQ(a.name, "a");
  ASSERT_EQ(a.children.size(), 1u);
  EXPECT_EQ(a.children[0].name, "b");
  EXPECT_EQ(a.children[0].text, "1");

  EXPECT_EQ(must_parse("</x><a/>").name, "a");
  EXPECT_EQ(must_parse("<a>").name, "a");
  El first = must_parse("<a/><b/>");
  EXPECT_EQ(first.name, "a");
  EXPECT_TRUE(first.children.empty());
}

TEST(Xml, NoRootElement) {
  for (std::string_view text : {"", "<?xml version=\"1.0\"?>", "<!-- only a comment -->", "  text  "}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse_error(text), "the file contains invalid XML: no root element");
  }
}

TEST(Xml, NestingLimit) {
  auto nested = [](int depth, std::string_view inner) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "<e>";
    s += inner;
    for (int i = 0; i < depth; ++i) s += "</e>";
    return s;
  };
  EXPECT_TRUE(xml::parse(nested(256, "")));
  EXPECT_TRUE(xml::parse(nested(256, "<leaf/>")));
  EXPECT_EQ(parse_error(nested(257, "")), "the file contains invalid XML: XML nested too deeply");
  // Unclosed start tags count too: nothing in the input can grow the stack past the limit.
  EXPECT_EQ(parse_error(std::string(300 * 3, ' ').replace(0, 0, nested(257, "").substr(0, 257 * 3))),
            "the file contains invalid XML: XML nested too deeply");
}

TEST(Xml, TextReferences) {
  struct Case {
    std::string_view in, text;
  } cases[] = {
      {"<a>AT&T</a>", "AT&T"},
      {"<a>&nbsp;</a>", "&nbsp;"},
      {"<a>&#65;&#x41;&#x0041;</a>", "AAA"},
      {"<a>&#X41;</a>", "&#X41;"},
      {"<a>&#0;</a>", "&#0;"},
      {"<a>&#xD800;</a>", "&#xD800;"},
      {"<a>&#12a;</a>", "&#12a;"},
      {"<a>&lt;b&gt;&quot;&apos;&amp;</a>", "<b>\"'&"},
      {"<a>a & b; c</a>", "a & b; c"},
      {"<a>x &amp y</a>", "x &amp y"},
      {"<a>&#x1F600;</a>", "\xF0\x9F\x98\x80"},
      {"<!DOCTYPE a [<!ENTITY e \"boom\">]><a>&e;</a>", "&e;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(must_parse(c.in).text, c.text);
  }
}

// Every well-formed internal subset is passed over whole, whatever its comments, processing
// instructions and literals hold; its entities are still never expanded.
TEST(Xml, DocumentTypeInternalSubsets) {
  struct Case {
    const char* label;
    std::string doctype;
  } cases[] = {
      {"a comment holding ]>", "<!DOCTYPE worksheet [<!-- ]> --><!ENTITY z \"q\">]>"},
      {"a comment holding a quote", "<!DOCTYPE worksheet [<!-- don't --><!ENTITY z \"q\">]>"},
      {"a processing instruction holding ]>", "<!DOCTYPE worksheet [<?pi ]> ' ?><!ENTITY z 'q'>]>"},
      {"]> quoted in an entity value", "<!DOCTYPE worksheet [<!ENTITY z \"]>\"><!ENTITY y '<!-- ]>'>]>"},
      {"an outside definition with [ and > in its literals",
       "<!DOCTYPE worksheet PUBLIC \"-//x[>//\" 'u]>' [<!ATTLIST a b CDATA \"]>\">\n %pe; ]\n>"},
      {"an element declaration", "<!DOCTYPE worksheet [<!ELEMENT a (#PCDATA|b)*><!NOTATION n SYSTEM \"x>\">]>"},
      {"no subset", "<!DOCTYPE worksheet SYSTEM \"a]>b\">"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string doc = "<?xml version=\"1.0\"?>" + c.doctype + "<a x=\"&z;\"><b>&z;&amp;</b></a>";
    // Whole, and streamed in pieces of two bytes, which cut the declaration anywhere.
    std::size_t at = 0;
    const xml::Refill refill = [&](std::string& out, std::size_t) -> Result<bool, IoError> {
      if (at >= doc.size()) return false;
      out.append(doc, at, 2);
      at += 2;
      return true;
    };
    auto pieces = xml::parse_streaming_nodes(refill, {}, [](const xml::Node&) -> Result<void, IoError> { return {}; });
    ASSERT_TRUE(pieces) << pieces.error().text();
    for (const El& a : {must_parse(doc), *pieces}) {
      EXPECT_EQ(a.name, "a");
      ASSERT_EQ(a.children.size(), 1u);
      EXPECT_EQ(a.children[0].text, "&z;&");
      EXPECT_EQ(*a.attr("x"), "&z;");
    }
  }
  // A subset left open is still a fault, at the declaration.
  EXPECT_EQ(parse_error("<!DOCTYPE a [<!-- ]> <a/>"),
            "the file contains invalid XML: unclosed document type declaration at byte 25");
  EXPECT_EQ(parse_error("<!DOCTYPE a [<!ENTITY e \"]><a/>"),
            "the file contains invalid XML: unclosed document type declaration at byte 31");
}

TEST(Xml, TextAcrossChildrenAndLineEnds) {
  El a = must_parse("<a>x<b>z</b>y</a>");
  EXPECT_EQ(a.text, "xy");
  EXPECT_EQ(a.children[0].text, "z");
  EXPECT_EQ(must_parse("<a>\r\n  <b/>\r\n</a>").text, "\n  \n");
  EXPECT_EQ(must_parse("<a>1\r2</a>").text, "1\n2");
  // CDATA is taken as it stands, line ends included.
  EXPECT_EQ(must_parse("<a><![CDATA[<x>&amp;\r\n]]></a>").text, "<x>&amp;\r\n");
}

TEST(Xml, InvalidUtf8) {
  EXPECT_EQ(parse_error("<a>ok\xFFno</a>"),
            "the file contains invalid XML: cannot decode input using UTF-8: invalid utf-8 sequence of 1 bytes from "
            "index 2");
  // In names, attribute values and CDATA the bad bytes become U+FFFD.
  El a = must_parse("<a\xFF v=\"1\xFE\"><![CDATA[\xC3]]></a>");
  EXPECT_EQ(a.name, "a\xEF\xBF\xBD");
  EXPECT_EQ(*a.attr("v"), "1\xEF\xBF\xBD");
  EXPECT_EQ(a.text, "\xEF\xBF\xBD");
}

TEST(Xml, MarkupFaultsCarryThePosition) {
  EXPECT_EQ(parse_error("<a><b"), "the file contains invalid XML: unclosed start tag at byte 5");
  EXPECT_EQ(parse_error("<a><!-- x"), "the file contains invalid XML: unclosed comment at byte 9");
  EXPECT_EQ(parse_error("<a>< b/></a>"), "the file contains invalid XML: start tag without a name at byte 8");
}

TEST(Xml, Attributes) {
  El a = must_parse(
      "<x:a xmlns=\"u\" xmlns:r=\"v\" r:id=\"rId1\" xml:space=\"preserve\" lf=\"a&#10;b\" lit=\"a\nb\tc\r\nd\" "
      "ent=\"&nbsp;&amp;\" bad=\"a&b\" dup=\"1\" bare q=unquoted ok='y'/>");
  EXPECT_EQ(a.name, "a");
  EXPECT_EQ(a.prefix.view(), "x");
  // Every attribute is held under its name as written, declarations too, so that markup written
  // back from the tree keeps its prefixes; lookups go by local name and never see a declaration.
  std::vector<std::string> names;
  for (const auto& [k, v] : a.attrs) names.push_back(k);
  EXPECT_EQ(names, (std::vector<std::string>{"xmlns", "xmlns:r", "r:id", "xml:space", "lf", "lit", "ent", "bad", "dup",
                                             "ok"}));
  EXPECT_EQ(*a.attr("id"), "rId1");
  EXPECT_EQ(*a.attr("space"), "preserve");
  EXPECT_EQ(*a.attr("lf"), "a\nb");
  EXPECT_EQ(*a.attr("lit"), "a b c d");
  // A reference no reader here knows stays as written; the predefined ones around it decode.
  EXPECT_EQ(*a.attr("ent"), "&nbsp;&");
  EXPECT_EQ(*a.attr("bad"), "a&b");
  EXPECT_EQ(*a.attr("dup"), "1");
  EXPECT_EQ(*a.attr("ok"), "y");
  EXPECT_FALSE(a.attr("xmlns"));
  EXPECT_FALSE(a.attr("r"));
  EXPECT_FALSE(a.attr("r:id"));
}

// A lookup by local name against names as written: the part after the last ":" must be the whole
// name asked for, and a declaration is never an attribute.
TEST(Xml, LookupByLocalName) {
  const struct {
    std::string_view qname, local;
    bool found;
  } cases[] = {
      {"uid", "uid", true},         {"xr9:uid", "uid", true},  {"a:b:c", "c", true},
      {"a:b:c", "b:c", false},      {"xr9:uid", "id", false},  {"xuid", "uid", false},
      {"xr9:uid", "xr9:uid", false}, {"xmlns:uid", "uid", false}, {"xmlns", "xmlns", false},
      {"xmlnsx", "xmlnsx", true},   {"p:xmlns", "xmlns", true}, {"uid", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.qname) + " / " + std::string(c.local));
    EXPECT_EQ(xml::has_local_name(c.qname, c.local), c.found);
    const std::string doc = "<e xmlns:p=\"u\" xmlns:a=\"u\" xmlns:xr9=\"u\" " + std::string(c.qname) + "=\"v\"/>";
    const El e = must_parse(doc);
    EXPECT_EQ(e.attr(c.local).has_value(), c.found);
  }
  // Streamed elements answer the same lookups.
  const std::string doc = "<r xmlns:xr=\"u\"><row xr:uid=\"1\" xmlns:q=\"v\" q:ht=\"2\"/></r>";
  static constexpr std::string_view rows[] = {"row"};
  bool seen = false;
  bool more = true;
  const xml::Refill refill = [&](std::string& out, std::size_t) -> Result<bool, IoError> {
    if (more) out += doc;
    return std::exchange(more, false);
  };
  auto tree = xml::parse_streaming_nodes(refill, rows, [&](const xml::Node& row) -> Result<void, IoError> {
    seen = true;
    EXPECT_EQ(row.attr("uid").value_or("?"), "1");
    EXPECT_EQ(row.attr_u32("ht").value_or(0), 2u);
    EXPECT_FALSE(row.attr("q"));
    return {};
  });
  ASSERT_TRUE(tree);
  EXPECT_TRUE(seen);
}

// An element's prefix is kept in the room of a pointer up to seven bytes and on the heap beyond;
// copies and moves keep it either way.
TEST(Xml, ElementPrefixes) {
  for (const std::string prefix : {"", "c", "x14ac", "abcdefg", "abcdefgh", "a-very-long-prefix-of-a-producer"}) {
    SCOPED_TRACE(prefix);
    const std::string qname = prefix.empty() ? "e" : prefix + ":e";
    El e = must_parse("<" + qname + "><" + qname + "/></" + qname + ">");
    EXPECT_EQ(e.name, "e");
    EXPECT_EQ(e.prefix.view(), prefix);
    EXPECT_EQ(e.prefix.empty(), prefix.empty());
    ASSERT_EQ(e.children.size(), 1u);
    EXPECT_EQ(e.children[0].prefix.view(), prefix);
    El copy = e.clone();
    El moved = std::move(e);
    EXPECT_EQ(copy.prefix.view(), prefix);
    EXPECT_EQ(moved.prefix.view(), prefix);
    copy.prefix = moved.children[0].prefix;
    EXPECT_EQ(copy.prefix.view(), prefix);
  }
  static_assert(sizeof(xml::Prefix) <= 8);
}

// An attribute named twice on one element is not XML: the document is refused where the tag is,
// however many attributes stand between the two (names with different prefixes differ).
TEST(Xml, RepeatedAttributeIsRefused) {
  std::string many = "<a";
  for (int i = 0; i < 40; ++i) many += " n" + std::to_string(i) + "=\"v\"";
  const struct {
    std::string doc;
    const char* error;  // nullptr: parses
  } cases[] = {
      {"<a x=\"1\" x=\"2\"/>", "the file contains invalid XML: attribute \"x\" repeated in one tag at byte 16"},
      {"<r><a y='1' x='1' y='1'>t</a></r>", "the file contains invalid XML: attribute \"y\" repeated in one tag at byte 24"},
      {many + " n7=\"w\"/>", "the file contains invalid XML: attribute \"n7\" repeated in one tag at byte 321"},
      {many + "/>", nullptr},
      {"<a x=\"1\" p:x=\"2\" q:x=\"3\" xmlns:p=\"u\" xmlns:q=\"v\"/>", nullptr},
      {"<a x=\"x='1' x='1'\"/>", nullptr},  // inside a value it is only text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.doc);
    auto r = xml::parse(c.doc);
    if (!c.error) {
      EXPECT_TRUE(r) << r.error().text();
      continue;
    }
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), c.error);
  }
}

TEST(Xml, Utf16Input) {
  const std::string utf8 = "<a v=\"\xC3\xA9\">x\xE2\x82\xAC</a>";
  auto to16 = [&](bool be, bool bom) {
    std::string out;
    if (bom) out += be ? "\xFE\xFF" : "\xFF\xFE";
    std::u16string u = u"<a v=\"\u00E9\">x\u20AC</a>";
    for (const char16_t c : u) {
      const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
      out += be ? hi : lo;
      out += be ? lo : hi;
    }
    return out;
  };
  for (const bool be : {false, true}) {
    for (const bool bom : {false, true}) {
      SCOPED_TRACE(std::string(be ? "BE" : "LE") + (bom ? " with BOM" : ""));
      El a = must_parse(to16(be, bom));
      EXPECT_EQ(a.name, "a");
      EXPECT_EQ(*a.attr("v"), "\xC3\xA9");
      EXPECT_EQ(a.text, "x\xE2\x82\xAC");
    }
  }
  EXPECT_EQ(must_parse("\xEF\xBB\xBF<a>1</a>").text, "1");
  std::string storage;
  const std::string plain = "<a/>";
  EXPECT_EQ(xml::to_utf8(plain, storage).data(), plain.data());  // borrowed
}

TEST(Xml, Streaming) {
  const std::string doc = "<sheetData><row r=\"1\"><c><v>1</v></c></row><other/><row r=\"2\"/></sheetData>";
  std::vector<std::string> rows;
  const std::string_view names[] = {"row"};
  auto root = xml::parse_streaming(doc, names, [&](El e) -> Result<void, IoError> {
    rows.push_back(std::string(*e.attr("r")));
    return {};
  });
  ASSERT_TRUE(root);
  EXPECT_EQ(rows, (std::vector<std::string>{"1", "2"}));
  ASSERT_EQ(root->children.size(), 1u);
  EXPECT_EQ(root->children[0].name, "other");

  // A root with a streamed name is still returned; an error from the callback ends the parse.
  auto r = xml::parse_streaming("<row><row/></row>", names,
                                [](El) -> Result<void, IoError> { return Err{IoError::too_large("stop")}; });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "the file is too large: stop");
}

TEST(Xml, StreamedPartCutShortIsAnError) {
  const std::string_view names[] = {"row"};
  struct Case {
    const char* what;
    std::string doc;
    std::vector<std::string> rows;  // handed over before the fault
    std::string error;              // empty: no fault
  } cases[] = {
      {"whole", "<sheetData><row r=\"1\"/></sheetData>", {"1"}, ""},
      {"cut inside a value", "<sheetData><row r=\"1\"/><row r=\"2\"><c><v>12", {"1"},
       "the file contains invalid XML: unexpected end of input inside \"v\" at byte 42"},
      {"cut between rows", "<sheetData><row r=\"1\"/>", {"1"},
       "the file contains invalid XML: unexpected end of input inside \"sheetData\" at byte 23"},
      {"cut inside a tag", "<sheetData><row r=\"1\"/><row r=\"", {"1"},
       "the file contains invalid XML: unclosed start tag at byte 31"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> rows;
    auto r = xml::parse_streaming(c.doc, names, [&](El e) -> Result<void, IoError> {
      rows.push_back(std::string(e.attr("r").value_or("")));
      return {};
    });
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(r ? std::string() : r.error().text(), c.error);
  }
  // A whole-tree parse stays tolerant of elements left open at the end.
  EXPECT_EQ(must_parse("<sheetData><row r=\"1\"/>").children.size(), 1u);
}

TEST(Xml, Accessors) {
  El e = must_parse(
      "<e u1=\" 7 \" u2=\"+7\" u3=\"-1\" u4=\"1.0\" u5=\"7a\" u6=\"\" u7=\"4294967296\" i1=\"-0\" "
      "i2=\"-9223372036854775808\" i3=\"9223372036854775808\" f1=\"1e3\" f2=\"inf\" f3=\"NaN\" f4=\".5\" "
      "f5=\"5.\" f6=\"0x10\" f7=\"1e400\" b1=\" true \" b2=\"True\" b3=\"off\" b4=\"t\">"
      "<c/><c val=\"x\"/><d><e val=\"deep\"/></d></e>");
  EXPECT_EQ(e.attr_u32("u1"), 7u);
  EXPECT_EQ(e.attr_u32("u2"), 7u);
  for (const char* n : {"u3", "u4", "u5", "u6", "u7", "missing"}) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(e.attr_u32(n));
  }
  EXPECT_EQ(e.attr_i64("i1"), 0);
  EXPECT_EQ(e.attr_i64("i2"), INT64_MIN);
  EXPECT_FALSE(e.attr_i64("i3"));
  EXPECT_EQ(e.attr_f64("f1"), 1000.0);
  EXPECT_FALSE(e.attr_f64("f2"));
  EXPECT_FALSE(e.attr_f64("f3"));
  EXPECT_EQ(e.attr_f64("f4"), 0.5);
  EXPECT_EQ(e.attr_f64("f5"), 5.0);
  EXPECT_FALSE(e.attr_f64("f6"));
  EXPECT_FALSE(e.attr_f64("f7"));
  EXPECT_EQ(e.attr_bool("b1"), true);
  EXPECT_FALSE(e.attr_bool("b2"));
  EXPECT_EQ(e.attr_bool("b3"), false);
  EXPECT_TRUE(e.flag("b4", false));
  EXPECT_TRUE(e.flag("b2", true));
  EXPECT_FALSE(e.child_val("c"));  // the first "c" has no val; the second is not consulted
  ASSERT_NE(e.path({"d", "e"}), nullptr);
  EXPECT_EQ(*e.path({"d", "e"})->attr("val"), "deep");
  EXPECT_EQ(e.path({}), &e);
  EXPECT_EQ(e.path({"d", "x"}), nullptr);
  int count = 0;
  for (const El& c : e.kids("c")) count += c.name == "c";
  EXPECT_EQ(count, 2);
}

TEST(Xml, RichText) {
  El si = must_parse("<si><t>a</t><r><rPr/><t>b</t></r><rPh><t>c</t></rPh><t>_x0041_</t></si>");
  EXPECT_EQ(xml::rich_text(si), "abA");
}

// The names and texts of an element's children, "name" or "name=text", in order.
std::vector<std::string> kid_list(const El& el) {
  std::vector<std::string> out;
  for (const El& c : el.children) out.push_back(c.text.empty() ? c.name : c.name + "=" + c.text);
  return out;
}

TEST(Xml, ExtensionListsAreBuiltOnlyWhereRead) {
  const std::string sparklines = "{05C60535-1F16-4fd2-B633-F4F36F0B64E0}";
  const std::string other = R"(<ext uri="{00000000-0000-0000-0000-00000000000A}" xmlns:y="urn:y"><y:a n="1"><y:b/></y:a>t</ext>)";
  struct Case {
    const char* what;
    std::string list;                // the extLst's content
    std::vector<std::string> kids;   // what the extLst holds in the tree
    std::size_t grandchildren;       // children of its first child
  } cases[] = {
      {"a read extension, its uri in another letter case",
       "<ext uri=\"" + ascii_lower(sparklines) + "\"><sparklineGroups><g/></sparklineGroups></ext>", {"ext"}, 1},
      {"another extension: its source text", other, {"ext=" + other}, 0},
      {"another, empty", R"(<ext uri="x"/>)", {R"(ext=<ext uri="x"/>)"}, 0},
      {"an extension without a uri", "<ext><a/></ext>", {"ext=<ext><a/></ext>"}, 0},
      {"what is no extension is dropped", "<z/><z><ext/></z>", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string doc = "<root><extLst>" + c.list + "</extLst><after/></root>";
    // Whole, and streamed in pieces of three bytes, which cut the kept text anywhere.
    El whole = must_parse(doc);
    std::size_t at = 0;
    const xml::Refill refill = [&](std::string& out, std::size_t) -> Result<bool, IoError> {
      if (at >= doc.size()) return false;
      out.append(doc, at, 3);
      at += 3;
      return true;
    };
    auto pieces = xml::parse_streaming_nodes(refill, {}, [](const xml::Node&) -> Result<void, IoError> { return {}; });
    ASSERT_TRUE(pieces) << pieces.error().text();
    for (const El* root : {&whole, &*pieces}) {
      ASSERT_EQ(kid_list(*root), (std::vector<std::string>{"extLst", "after"}));
      const El& list = root->children[0];
      EXPECT_EQ(kid_list(list), c.kids);
      if (!list.children.empty()) EXPECT_EQ(list.children[0].children.size(), c.grandchildren);
    }
  }
  // A kept extension keeps its attributes, so that a reader can find it by uri.
  El kept = must_parse("<r><extLst>" + other + "</extLst></r>");
  EXPECT_EQ(kept.path({"extLst", "ext"})->attr("uri"), "{00000000-0000-0000-0000-00000000000A}");
}

// A worksheet read in pieces hands its extension list over as written while its tree holds only
// the extensions read; the two agree wherever the pieces cut, and also when the list is too long to
// be handed over.
TEST(Xml, KeptTextAndExtensionsPassedOverAgree) {
  const std::string read = R"(<ext uri="{78C0D931-6437-407d-A8EE-F0AAD7539E65}"><x14:cfs><x14:cf/></x14:cfs></ext>)";
  const std::string other = R"(<x:ext uri="{A8765BA9-456A-4dab-B4F3-ACF838C121DE}"><y:a><y:b n="1"/></y:a>t</x:ext>)";
  const std::string list = "<extLst>" + read + other + "<z><z/></z><ext uri=\"e\"/></extLst>";
  const std::string marks = "<ignoredErrors><ignoredError sqref=\"A1\"/></ignoredErrors>";
  const std::string doc = "<worksheet><sheetData><row r=\"1\"/><row r=\"2\"/></sheetData>" + list + marks + "</worksheet>";
  const std::string_view rows[] = {"row"};
  const std::string_view kept_names[] = {"extLst", "ignoredErrors"};
  for (const std::size_t piece : {std::size_t{3}, std::size_t{7}, doc.size()})
    for (const std::size_t bound : {std::size_t{1} << 20, marks.size()}) {
      SCOPED_TRACE("pieces of " + std::to_string(piece) + ", bound " + std::to_string(bound));
      std::size_t at = 0;
      const xml::Refill refill = [&](std::string& out, std::size_t) -> Result<bool, IoError> {
        if (at >= doc.size()) return false;
        out.append(doc, at, piece);
        at += piece;
        return true;
      };
      std::vector<std::string> rows_seen;
      std::vector<std::string> handed;
      const xml::KeepText keep{kept_names,
                               [&](std::string_view name, std::string_view text) {
                                 handed.push_back(std::string(name) + "=" + std::string(text));
                               },
                               bound};
      auto tree = xml::parse_streaming_nodes(
          refill, rows,
          [&](const xml::Node& n) -> Result<void, IoError> {
            rows_seen.push_back(std::string(n.attr("r").value_or("")));
            return {};
          },
          [](std::string_view) -> Result<xml::Taken, IoError> { return xml::Taken{}; }, keep);
      ASSERT_TRUE(tree) << tree.error().text();
      EXPECT_EQ(rows_seen, (std::vector<std::string>{"1", "2"}));
      std::vector<std::string> want = {"=<worksheet>"};
      if (bound > list.size()) want.push_back("extLst=" + list);
      want.push_back("ignoredErrors=" + marks);
      EXPECT_EQ(handed, want);
      ASSERT_EQ(kid_list(*tree), (std::vector<std::string>{"sheetData", "extLst", "ignoredErrors"}));
      const El& exts = tree->children[1];
      EXPECT_EQ(kid_list(exts), (std::vector<std::string>{"ext", "ext=" + other, R"(ext=<ext uri="e"/>)"}));
      EXPECT_NE(exts.children[0].path({"cfs", "cf"}), nullptr);
    }
}

// All character data of an element and its descendants, in document order.
std::string all_text(const El& e) {
  std::string out = e.text;
  for (const El& c : e.children) out += all_text(c);
  return out;
}
std::string all_text(const xml::Node& n) {
  std::string out(n.text());
  for (xml::Node c = n.first_child(); c; c = c.next_sibling()) out += all_text(c);
  return out;
}

// A long run of text, a long comment, CDATA section or processing instruction, or a "&" that
// starts no reference, is read as it streams: the text held while a streamed part arrives stays
// about one piece, however long the token, and what is read is what a whole parse reads.
TEST(Xml, LongTokensStreamAsTheyArrive) {
  const std::size_t n = std::size_t{1} << 20;
  std::string accented;
  while (accented.size() < n) accented += "\xC3\xA9 \r\n\xE2\x82\xAC\r\xF0\x9F\x98\x80";
  const struct {
    const char* what;
    std::string between;  // between the rows
    std::string in_row;   // the text of the first row's cell
  } cases[] = {
      {"white space between rows", std::string(n, ' ') + "\r\n" + std::string(n, '\t'), "1"},
      {"a long comment", "<!--" + std::string(n, '-').substr(2) + "x-->", "1"},
      {"a long processing instruction", "<?pi " + std::string(n, 'p') + "?>", "1"},
      {"a long string with line ends and characters of every length", "", accented},
      {"a long CDATA section", "", "<![CDATA[" + std::string(n, ']') + accented + "]]>"},
      {"a \"&\" that starts no reference", "", "&" + std::string(n, 'a') + " &amp; &#233;"},
  };
  for (const auto& c : cases) {
    const std::string doc = "<worksheet><sheetData>" + c.between + "<row r=\"1\"><c><is><t>" + c.in_row +
                            "</t></is></c></row>" + c.between + "<row r=\"2\"/></sheetData>" + c.between + "</worksheet>";
    const El whole = must_parse(doc);
    const El* data = whole.child("sheetData");
    ASSERT_NE(data, nullptr);
    std::vector<std::string> want;
    for (const El& row : data->kids("row")) want.push_back(all_text(row));
    for (const std::size_t piece : {std::size_t{4093}, std::size_t{65536}}) {
      SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
      std::size_t at = 0, held = 0;
      const xml::Refill refill = [&](std::string& out, std::size_t) -> Result<bool, IoError> {
        if (at >= doc.size()) return false;
        out.append(doc, at, piece);
        at += piece;
        held = std::max(held, out.size());
        return true;
      };
      std::vector<std::string> got;
      const std::string_view rows[] = {"row"};
      auto tree = xml::parse_streaming_nodes(refill, rows, [&](const xml::Node& row) -> Result<void, IoError> {
        got.push_back(all_text(row));
        return {};
      });
      ASSERT_TRUE(tree) << tree.error().text();
      EXPECT_EQ(got, want);
      EXPECT_LT(held, 2 * piece + 16);
      // What lies between the rows is never gathered into the elements around them.
      EXPECT_TRUE(tree->text.empty());
      ASSERT_NE(tree->child("sheetData"), nullptr);
      EXPECT_TRUE(tree->child("sheetData")->text.empty());
    }
  }
  // A token that never ends is still a fault, at the end of the document.
  for (const std::string open : {"<!--", "<![CDATA[", "<?x"}) {
    const std::string doc = "<worksheet><sheetData><row><c><is><t>" + open + std::string(n, 'z');
    std::size_t at = 0;
    const xml::Refill refill = [&](std::string& out, std::size_t) -> Result<bool, IoError> {
      if (at >= doc.size()) return false;
      out.append(doc, at, 4096);
      at += 4096;
      return true;
    };
    const std::string_view rows[] = {"row"};
    auto tree = xml::parse_streaming_nodes(refill, rows, [](const xml::Node&) -> Result<void, IoError> { return {}; });
    ASSERT_FALSE(tree);
    EXPECT_TRUE(tree.error().text().ends_with(" at byte " + std::to_string(doc.size()))) << tree.error().text();
    EXPECT_EQ(tree.error().text(), parse_error(doc));
  }
}

TEST(Xml, ContentPassedOverIsStillChecked) {
  std::string deep = "<r><extLst><ext uri=\"x\">";
  for (int i = 0; i < 300; ++i) deep += "<e>";
  EXPECT_EQ(parse_error(deep), "the file contains invalid XML: XML nested too deeply");
  EXPECT_EQ(parse_error("<r><extLst><z><!x></z></extLst></r>"),
            "the file contains invalid XML: invalid markup after \"<!\" at byte 35");
  // Cut short inside kept content: what arrived is kept, as for any element left open.
  El cut = must_parse("<r><extLst><ext uri=\"x\"><a>");
  EXPECT_EQ(cut.path({"extLst", "ext"})->text, "<ext uri=\"x\"><a>");
}

TEST(Xml, SkippedElementsAreNotBuilt) {
  const std::string_view skip[] = {"rowItems", "colItems"};
  auto r = xml::parse("<pivotTableDefinition><rowFields/><rowItems><i><x/></i></rowItems><colItems/><b>"
                      "<rowItems/></b></pivotTableDefinition>",
                      skip);
  ASSERT_TRUE(r);
  EXPECT_EQ(kid_list(*r), (std::vector<std::string>{"rowFields", "b"}));
  EXPECT_TRUE(r->children[1].children.empty());
  // The root is never skipped.
  auto root = xml::parse("<rowItems><i/></rowItems>", skip);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->children.size(), 1u);
}

}  // namespace
}  // namespace quorvane
