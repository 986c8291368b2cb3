// Kept markup made to read the same wherever it is written: the declarations in force around a
// piece go onto its start tag when it uses them, the default namespace included, the innermost
// declaration of a prefix being the one in force.
#include "formats/xlsx/sheets/sheet_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/package/ooxml_names.h"
#include "formats/package/xml.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

const std::string main_ns(names::ns_main);
const std::string x14_ns(names::ns_x14);

TEST(SheetText, SelfContainedDeclaresWhatThePieceUses) {
  struct Case {
    const char* label;
    std::vector<raw::NsDecl> scope;  // outermost first
    std::string element;
    std::string want;
  };
  const Case cases[] = {
      {"a foreign default namespace goes with unprefixed names",
       {{"", main_ns}, {"", x14_ns}, {"xm", "urn:xm"}},
       "<group a=\"1\"><series/><xm:f>A1</xm:f></group>",
       "<group xmlns:xm=\"urn:xm\" xmlns=\"" + x14_ns + "\" a=\"1\"><series/><xm:f>A1</xm:f></group>"},
      {"the main namespace as the default needs nothing", {{"", main_ns}}, "<a><b/></a>", "<a><b/></a>"},
      {"a piece declaring its default keeps its own", {{"", x14_ns}}, "<a xmlns=\"urn:own\"><b/></a>",
       "<a xmlns=\"urn:own\"><b/></a>"},
      {"only prefixed names: no default", {{"", "urn:other"}, {"q", x14_ns}}, "<q:a><q:b/></q:a>",
       "<q:a xmlns:q=\"" + x14_ns + "\"><q:b/></q:a>"},
      {"an unprefixed name under a prefixed root", {{"", "urn:other"}, {"q", x14_ns}}, "<q:a><b/></q:a>",
       "<q:a xmlns:q=\"" + x14_ns + "\" xmlns=\"urn:other\"><b/></q:a>"},
      {"a default undeclared around the piece", {{"", main_ns}, {"", ""}}, "<a/>", "<a xmlns=\"\"/>"},
      {"the innermost declaration of a prefix is in force", {{"p", "urn:outer"}, {"p", "urn:inner"}}, "<p:a/>",
       "<p:a xmlns:p=\"urn:inner\"/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(raw::self_contained(c.element, c.scope), c.want);
  }
}

TEST(SheetText, DeclarationsOfAStartTagIncludeTheDefault) {
  const auto decls = raw::ns_decls("<sparklineGroups xmlns=\"" + x14_ns + "\" xmlns:xm=\"urn:xm\" a=\"1\">");
  ASSERT_EQ(decls.size(), 2u);
  EXPECT_EQ(decls[0].prefix, "");
  EXPECT_EQ(decls[0].uri, x14_ns);
  EXPECT_EQ(decls[1].prefix, "xm");
}

TEST(SheetText, TreeNamesKeepTheirNamespaces) {
  // A tree read under "x" for the main namespace and another default: the main namespace's
  // elements keep their prefix, since a bare name would land in the default one.
  const auto tree = xml::parse("<x:a xmlns:x=\"" + main_ns + "\" xmlns=\"urn:d\"><x:b/><c/></x:a>");
  ASSERT_TRUE(tree);
  const raw::TreeText around{{{"", main_ns}}};
  const raw::TreeText inside = around.inside(*tree);
  EXPECT_EQ(inside.name(tree->children[0]), "x:b");
  EXPECT_EQ(inside.name(tree->children[1]), "c");
  // Where the main namespace is the default, its prefix goes.
  const auto plain = xml::parse("<x:a xmlns:x=\"" + main_ns + "\"><x:b/></x:a>");
  ASSERT_TRUE(plain);
  EXPECT_EQ(around.inside(*plain).name(plain->children[0]), "b");
  // A start tag the writer makes takes the attributes' prefixes declared, never a default.
  const auto attrs = xml::parse("<a xmlns=\"urn:d\" xmlns:q=\"urn:q\" q:v=\"1\" w=\"2\"/>");
  ASSERT_TRUE(attrs);
  const std::string written = raw::TreeText{{{"", "urn:d"}}}.attrs_declared(*attrs, [](std::string_view k) {
    return !xml::is_declaration(k);
  });
  EXPECT_EQ(written, " xmlns:q=\"urn:q\" q:v=\"1\" w=\"2\"");
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
