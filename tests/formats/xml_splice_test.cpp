// Editing a part's text in place: every byte not changed stays as written.
#include <gtest/gtest.h>

#include <array>

#include "formats/package/xml.h"
#include "formats/package/xml_splice.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using xml::Spans;
using xml::Splice;

constexpr std::array<std::string_view, 4> order = {"a", "b", "c", "d"};

TEST(XmlSplice, SpansReadNamesValuesAndText) {
  const auto t = Spans::parse("<?xml version=\"1.0\"?>\n<x:r xmlns:x=\"u\"><x:f v=\"1 &amp; 2\">A&amp;B<![CDATA[<c>]]></x:f>"
                              "<x:e/></x:r>");
  ASSERT_TRUE(t);
  const auto f = t->child(t->root(), "f");
  ASSERT_TRUE(f);
  EXPECT_EQ(t->attr(*f, "v"), "1 & 2");
  EXPECT_EQ(t->text_of(*f), "A&B<c>");
  EXPECT_EQ(t->at(*f).prefix(), "x");
  EXPECT_EQ(t->source(*t->child(t->root(), "e")), "<x:e/>");
  EXPECT_EQ(t->root_namespace("x"), "u");
  EXPECT_FALSE(t->redeclared_below_root("x"));
  // Not one tree: refused.
  for (const char* bad : {"<a><b></a></b>", "<a/><b/>", "<a>", ""}) EXPECT_FALSE(Spans::parse(bad)) << bad;
  std::string deep;
  for (std::size_t i = 0; i <= Spans::max_depth; ++i) deep += "<a>";
  for (std::size_t i = 0; i <= Spans::max_depth; ++i) deep += "</a>";
  EXPECT_FALSE(Spans::parse(deep));
}

// The tree builds of an extension list only the extensions some reader reads: the spans of what
// it left out have no element, and the elements after the list are still found.
TEST(XmlSplice, ElementsOfATreeWithExtensionsPassedOver) {
  const std::string text =
      "<r><a:extLst><a:ext uri=\"{63B3BB69-23CF-44E3-9099-C40C66FF867C}\"><b><c/></b></a:ext><z/>"
      "<a:ext uri=\"{05C60535-1F16-4fd2-B633-F4F36F0B64E0}\"><g/></a:ext></a:extLst><after><x/></after></r>";
  const auto t = Spans::parse(text);
  const auto tree = xml::parse(text);
  ASSERT_TRUE(t && tree);
  const auto els = xml::elements_of(*t, *tree);
  ASSERT_TRUE(els);
  // Spans in document order: r, extLst, ext, b, c, z, ext, g, after, x.
  ASSERT_EQ(els->size(), 10u);
  const El& list = tree->children[0];
  const std::vector<const El*> want = {&*tree, &list, &list.children[0], nullptr, nullptr, nullptr,
                                       &list.children[1], &list.children[1].children[0], &tree->children[1],
                                       &tree->children[1].children[0]};
  EXPECT_EQ(*els, want);
  // A tree of another document does not agree.
  const auto other = xml::parse("<r><extLst/><after/></r>");
  ASSERT_TRUE(other);
  EXPECT_FALSE(xml::elements_of(*t, *other));
}

TEST(XmlSplice, InsertionsTakeTheirPlaceInTheOrder) {
  const auto t = Spans::parse("<r>  <a/>\n<d/></r>");
  ASSERT_TRUE(t);
  Splice s(*t);
  s.insert(t->root(), order, "c", "<c/>");
  s.insert(t->root(), order, "b", "<b/>");
  s.insert(t->root(), order, "z", "<z/>");  // not in the order: at the end
  EXPECT_EQ(s.result(), "<r>  <a/>\n<b/><c/><d/><z/></r>");
  // An empty element opens to take children, attributes set on it too.
  const auto e = Spans::parse("<r><p k=\"1\"/></r>");
  Splice s2(*e);
  const auto p = *e->child(e->root(), "p");
  s2.insert(p, order, "d", "<d/>");
  s2.insert(p, order, "a", "<a/>");
  s2.set_attr(p, "k", "2");
  s2.set_attr(p, "n", "3");
  EXPECT_EQ(s2.result(), "<r><p k=\"2\" n=\"3\"><a/><d/></p></r>");
}

TEST(XmlSplice, ReplacementsAndOverlaps) {
  const auto t = Spans::parse("<r><a>1</a><b/><c>x</c></r>");
  ASSERT_TRUE(t);
  Splice s(*t);
  EXPECT_FALSE(s.changed());
  s.replace(*t->child(t->root(), "a"), "<a>2</a>");
  s.remove(*t->child(t->root(), "b"));
  s.replace_inner(*t->child(t->root(), "c"), "y&amp;z");
  EXPECT_TRUE(s.changed());
  EXPECT_EQ(s.result(), "<r><a>2</a><c>y&amp;z</c></r>");
  // A change inside an element that is replaced as well cannot be made.
  Splice both(*t);
  const auto a = *t->child(t->root(), "a");
  both.replace(t->root(), "<r/>");
  both.replace_inner(a, "3");
  EXPECT_FALSE(both.result());
}

}  // namespace
}  // namespace quorvane
