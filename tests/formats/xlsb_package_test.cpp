// The package side of the binary-workbook reader: metadata parts, relationships, content types.
#include "formats/xlsb/package_meta.h"

#include <gtest/gtest.h>

#include <map>

#include "formats/xlsb/xlsb.h"
#include "xlsb_fixture.h"

namespace quorvane {
namespace {

using namespace xlsb_test;

// These tests cover the step from a zip package to the parts of a workbook. They go upward:
// metadata XML is parsed into entries, relationships are read from those entries with their
// targets resolved, content types are checked against them, and finally whole packages are read
// with one thing changed. Small helpers build the XML and the zip in memory, so each case is a
// short string. Refusals are compared by their text, which ties each case to the check that must
// catch it.
constexpr std::string_view types_ns = "http://schemas.openxmlformats.org/package/2006/content-types";
constexpr std::string_view rels_ns = "http://schemas.openxmlformats.org/package/2006/relationships";
// A std::string, unlike the two views above, so that it can be joined with + to the short type
// names.
const std::string office = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Success becomes "(read)", which lets one table hold accepted and refused input side by side.
std::string meta_error(std::string_view xml, xlsb::MetadataKind kind) {
  auto r = xlsb::metadata(xml, kind);
  return r ? std::string("(read)") : r.error().text();
}

TEST(XlsbMetadata, Structure) {
  // This start tag is 76 bytes long, and two expected texts below depend on it. After "<a>" the
  // wrong end tag starts at byte 79, and after the 20 bytes of <Default Extension=" the bad byte
  // is at index 96. A change to the tag moves both.
  const std::string types = "<Types xmlns=\"" + std::string(types_ns) + "\">";
  const std::string p = "the file is not a valid spreadsheet: XLSB: ";
  std::string deep = types;
  // The root and 255 children make 256 open elements. That depth is still allowed, so the case
  // fails only because nothing is closed; one more element is refused for its depth.
  for (int i = 0; i < 255; ++i) deep += "<a>";
  struct Case {
    const char* what;
    std::string xml;
    std::string want;
  } cases[] = {
      {"plain", types + "</Types>", "(read)"},
      {"prefixed root", "<?xml version=\"1.0\"?><t:Types xmlns:t=\"" + std::string(types_ns) + "\"/>", "(read)"},
      {"root without namespace", "<Types/>", p + "invalid package metadata root"},
      {"root of relationships", "<Relationships xmlns=\"" + std::string(rels_ns) + "\"/>", p + "invalid package metadata root"},
      {"two roots", types + "</Types><Types/>", p + "invalid package metadata root"},
      {"doctype", "<!DOCTYPE Types>" + types + "</Types>", p + "DOCTYPE in package metadata is unsupported"},
      {"text after the root", types + "</Types>x", p + "text outside package metadata"},
      {"space after the root", types + "</Types>\r\n ", "(read)"},
      {"end tag first", "</Types>", p + "unexpected metadata end"},
      {"nothing", "", p + "incomplete package metadata"},
      {"unclosed root", types, p + "incomplete package metadata"},
      {"256 open elements", deep, p + "incomplete package metadata"},
      {"257 open elements", deep + "<a>", p + "package metadata is nested too deeply"},
      {"mismatched end tag", types + "<a></b></Types>", "the file contains invalid XML: mismatched end tag at byte 79"},
      {"not UTF-8", types + "<Default Extension=\"\xFF\"/></Types>",
       "the file contains invalid XML: cannot decode input using UTF-8: invalid utf-8 sequence of 1 bytes from index 96"},
      {"unknown entity", types + "<Default Extension=\"&nope;\"/></Types>",
       "the file contains invalid XML: undefined reference in attribute value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case is read as content types, which is why a well-formed Relationships root is
    // refused.
    EXPECT_EQ(meta_error(c.xml, xlsb::MetadataKind::ContentTypes), c.want);
  }
}

TEST(XlsbMetadata, EntriesAndAttributes) {
  // Four things must be left out or changed: the attribute and the element in the other namespace,
  // the element nested inside Override, and the raw tab, which XML turns into a space in an
  // attribute value. That leaves two entries.
  const std::string xml = "<Types xmlns=\"" + std::string(types_ns) + "\" xmlns:x=\"urn:other\">"
                          "<Default Extension=\"b&amp;n\" x:Extra=\"1\" ContentType=\"a\tb\"/>"
                          "<x:Override PartName=\"/skipped\"/>"
                          "<Override PartName=\"/p\"><Deeper Extension=\"no\"/></Override></Types>";
  auto r = xlsb::metadata(xml, xlsb::MetadataKind::ContentTypes);
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_EQ(r->size(), 2u);
  EXPECT_EQ((*r)[0].name, "Default");
  // The entity is decoded and the prefixed x:Extra is gone, while the other attributes keep their
  // order.
  EXPECT_EQ((*r)[0].attrs, (std::vector<std::pair<std::string, std::string>>{{"Extension", "b&n"}, {"ContentType", "a b"}}));
  EXPECT_EQ((*r)[1].name, "Override");
  EXPECT_EQ(*(*r)[1].attr("PartName"), "/p");
}

// The map hands its entries over sorted by name, so the order in which a test lists them does not
// matter.
std::string zip(const std::map<std::string, std::string>& entries) {
  ZipOut z;
  for (const auto& [name, bytes] : entries) EXPECT_TRUE(z.add(name, bytes));
  return *z.finish();
}

std::string rels(const std::string& body) { return "<Relationships xmlns=\"" + std::string(rels_ns) + "\">" + body + "</Relationships>"; }
// Values go in as they are, without XML escaping. The extra text follows the target's closing
// quote directly and so must bring its own leading space.
std::string rel(const std::string& id, const std::string& type, const std::string& target, const std::string& extra = "") {
  return "<Relationship Id=\"" + id + "\" Type=\"" + type + "\" Target=\"" + target + "\"" + extra + "/>";
}

TEST(XlsbRelationships, Reading) {
  // One relationship for each way a target or type is treated: a relative path that climbs, one
  // from the package root, a plain name, an unknown type and an external link.
  const std::string body =
      rel("a", office + "worksheet", "../x/s.bin") + rel("b", "http://purl.oclc.org/ooxml/officeDocument/relationships/styles", "/st.bin") +
      rel("c", "http://schemas.microsoft.com/office/2006/relationships/xlMacrosheet", "m.bin") +
      rel("d", "urn:custom", "c.bin") + rel("e", office + "hyperlink", "http://example.com/a b", " TargetMode=\"External\"");
  const std::string bytes = zip({{"xl/_rels/workbook.bin.rels", rels(body)}});
  auto pkg = Package::open(bytes);
  ASSERT_TRUE(pkg);
  auto r = xlsb::relationships(*pkg, "xl/workbook.bin");
  ASSERT_TRUE(r) << r.error().text();
  // Targets are resolved against xl/, the folder of the owning part: "../x/s.bin" becomes
  // "x/s.bin", "/st.bin" starts at the root and "m.bin" becomes "xl/m.bin". The external target
  // stays as written. Known type prefixes are cut off, and an unknown type is kept whole behind
  // "unsupported:".
  EXPECT_EQ(*r, (std::vector<Rel>{{"a", "worksheet", "x/s.bin", false},
                                  {"b", "styles", "st.bin", false},
                                  {"c", "xlMacrosheet", "xl/m.bin", false},
                                  {"d", "unsupported:urn:custom", "xl/c.bin", false},
                                  {"e", "hyperlink", "http://example.com/a b", true}}));

  const std::string p = "the file is not a valid spreadsheet: XLSB: ";
  struct Case {
    const char* what;
    std::string body;
    std::string want;
  } cases[] = {
      {"no id", "<Relationship Type=\"t\" Target=\"x\"/>", p + "relationship has no ID"},
      {"empty id", rel("", "t", "x"), p + "relationship has no ID"},
      {"duplicate id", rel("a", "t", "x") + rel("a", "t", "y"), p + "duplicate relationship ID"},
      {"no type", "<Relationship Id=\"a\" Target=\"x\"/>", p + "relationship has no type"},
      {"no target", "<Relationship Id=\"a\" Type=\"t\"/>", p + "relationship has no target"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The owner "" stands for the package itself, whose relationships are in _rels/.rels.
    const std::string bad_bytes = zip({{"_rels/.rels", rels(c.body)}});
    auto bad = Package::open(bad_bytes);
    ASSERT_TRUE(bad);
    auto got = xlsb::relationships(*bad, "");
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().text(), c.want);
  }
  const std::string none_bytes = zip({{"x", ""}});
  auto none = Package::open(none_bytes);
  ASSERT_TRUE(none);
  // The owner's name ends the message, so for the package it stops after "for ".
  EXPECT_EQ(xlsb::relationships(*none, "").error().text(), p + "missing relationships for ");
  EXPECT_EQ(xlsb::relationships(*none, "xl/workbook.bin").error().text(), p + "missing relationships for xl/workbook.bin");
}

TEST(XlsbContentTypes, CheckType) {
  // The two overrides for a.bin differ only in the case of the name, and the third has no content
  // type. The last Default has an extension equal to a whole part name without a dot.
  const std::string xml = "<Types xmlns=\"" + std::string(types_ns) + "\">"
                          "<Default Extension=\"BIN\" ContentType=\"t/default\"/>"
                          "<Override PartName=\"/xl/A.bin\" ContentType=\"t/first\"/>"
                          "<Override PartName=\"/xl/a.bin\" ContentType=\"t/second\"/>"
                          "<Override PartName=\"/xl/none.bin\"/>"
                          "<Default Extension=\"noext\" ContentType=\"t/whole\"/></Types>";
  auto types = xlsb::metadata(xml, xlsb::MetadataKind::ContentTypes);
  ASSERT_TRUE(types);
  // Names, extensions and types match without regard to case, and the first matching override
  // wins, so "t/second" fails. The path is normalised first: "xl/./x/../a.bin" is "xl/a.bin". An
  // override without a type does not fall back to the default for its extension. A name without a
  // dot is looked up whole as an extension.
  struct Case {
    const char* part;
    const char* expected;
    bool ok;
  } cases[] = {
      {"xl/a.bin", "t/first", true},     {"xl/./x/../a.bin", "t/first", true}, {"xl/a.bin", "t/second", false},
      {"xl/b.bin", "t/default", true},   {"xl/b.Bin", "T/Default", true},      {"xl/none.bin", "t/default", false},
      {"noext", "t/whole", true},        {"xl/b.xml", "t/default", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.part);
    auto r = xlsb::check_type(*types, c.part, c.expected);
    EXPECT_EQ(static_cast<bool>(r), c.ok);
    if (!r) {
      EXPECT_EQ(r.error().text(), "the file is not a valid spreadsheet: XLSB: wrong or missing content type for " + std::string(c.part));
    }
  }
}

TEST(XlsbPackage, Refusals) {
  const std::string p = "the file is not a valid spreadsheet: XLSB: ";
  // The workbook part gets its type from the default for "bin"; the sheet needs an override to
  // differ from it.
  const std::string types = "<Types xmlns=\"" + std::string(types_ns) + "\"><Default Extension=\"bin\" ContentType=\"" +
                            std::string(xlsb::ct_main) + "\"/><Override PartName=\"/xl/s.bin\" ContentType=\"" +
                            std::string(xlsb::ct_worksheet) + "\"/></Types>";
  const std::string main_rel = rel("r1", office + "officeDocument", "xl/workbook.bin");
  // The sheet's relationship ID "s1" must match the one in the workbook's relationships below.
  const std::string book = rec(131) + rec(143) + rec(156, Fields().u32(0).u32(1).str("s1").str("S")) + rec(144) + rec(132);
  const std::map<std::string, std::string> good = {
      {"[Content_Types].xml", types},
      {"_rels/.rels", rels(main_rel)},
      {"xl/workbook.bin", book},
      {"xl/_rels/workbook.bin.rels", rels(rel("s1", office + "worksheet", "s.bin"))},
      {"xl/s.bin", sheet_part("")},
  };
  // Starts from the good package each time: "(none)" takes a part out, and any other value
  // replaces a part or adds a new one.
  auto with = [&](std::map<std::string, std::string> changes) {
    auto entries = good;
    for (auto& [k, v] : changes) {
      if (v == "(none)") {
        entries.erase(k);
      } else {
        entries[k] = v;
      }
    }
    return zip(entries);
  };
  // The unchanged package must read, or the refusals below could come from something other than
  // their change.
  auto plain = read_xlsb(with({}));
  ASSERT_TRUE(plain) << plain.error().text();
  const std::string sst = rel("t", office + "sharedStrings", "sst.bin");
  // The second workbook relationship has its own ID, so the case meets the count check and not the
  // one for duplicate IDs. A shared-strings relationship without its part in the package still
  // reaches the check for two of them, so no part is added there.
  struct Case {
    const char* what;
    std::map<std::string, std::string> changes;
    std::string want;
  } cases[] = {
      {"no content types", {{"[Content_Types].xml", "(none)"}}, p + "missing content types"},
      {"no workbook relationship", {{"_rels/.rels", rels("")}}, p + "expected one workbook relationship"},
      {"two workbook relationships",
       {{"_rels/.rels", rels(main_rel + rel("r2", office + "officeDocument", "xl/workbook.bin"))}},
       p + "expected one workbook relationship"},
      {"external workbook",
       {{"_rels/.rels", rels(rel("r1", office + "officeDocument", "x.bin", " TargetMode=\"External\""))}},
       p + "external workbook relationship"},
      {"no workbook part", {{"xl/workbook.bin", "(none)"}}, p + "missing part xl/workbook.bin"},
      {"no workbook relationships", {{"xl/_rels/workbook.bin.rels", "(none)"}}, p + "missing relationships for xl/workbook.bin"},
      {"two shared-string parts", {{"xl/_rels/workbook.bin.rels", rels(rel("s1", office + "worksheet", "s.bin") + sst + rel("u", office + "sharedStrings", "u.bin"))}},
       p + "multiple shared-string relationships"},
      {"external shared strings",
       {{"xl/_rels/workbook.bin.rels", rels(rel("s1", office + "worksheet", "s.bin") + rel("t", office + "sharedStrings", "x", " TargetMode=\"External\""))}},
       p + "external shared-string relationship"},
      // The main part's Default types every .bin part, so a shared-strings part without its Override fails.
      {"shared strings without their type",
       {{"xl/_rels/workbook.bin.rels", rels(rel("s1", office + "worksheet", "s.bin") + sst)}, {"xl/sst.bin", sst_part(0, {})}},
       p + "wrong or missing content type for xl/sst.bin"},
      {"external sheet", {{"xl/_rels/workbook.bin.rels", rels(rel("s1", office + "worksheet", "s.bin", " TargetMode=\"External\""))}},
       p + "external sheet relationship"},
      {"unknown sheet type", {{"xl/_rels/workbook.bin.rels", rels(rel("s1", office + "image", "s.bin"))}},
       p + "unknown sheet relationship type"},
      {"no sheet part", {{"xl/s.bin", "(none)"}}, p + "missing part xl/s.bin"},
      {"damaged relationships", {{"_rels/.rels", "<Relationships"}}, "the file contains invalid XML: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = read_xlsb(with(c.changes));
    ASSERT_FALSE(r);
    // Only the start is compared, because the XML error in the last case goes on with the parser's
    // own words.
    EXPECT_TRUE(r.error().text().starts_with(c.want)) << r.error().text();
  }
}

}  // namespace
}  // namespace quorvane
