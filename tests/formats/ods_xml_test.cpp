// Namespace scopes and namespace-aware start tags: shadowing, default namespace, attribute values.
#include "formats/ods/ods_xml.h"

#include <gtest/gtest.h>

#include <string>

#include "formats/package/xml_reader.h"

namespace quorvane::ods {
namespace {

// The first argument of declare is a depth: close(2) drops both bindings made at 2, so those from
// depth 0 show again.
TEST(OdsXml, ScopeShadowsAndRestores) {
  xml::NsScope s;
  EXPECT_EQ(s.uri("xml"), xml::NsScope::xml_uri);
  EXPECT_FALSE(s.uri("a"));
  EXPECT_FALSE(s.uri(""));
  s.declare(0, "a", "urn:one");
  s.declare(0, "", "urn:default");
  s.declare(2, "a", "urn:two");
  s.declare(2, "", "");  // undeclares the default namespace below depth 2
  EXPECT_EQ(s.uri("a"), "urn:two");
  EXPECT_FALSE(s.uri(""));
  const auto before = s.generation();
  s.close(2);
  // Closing a scope that held bindings changes the counter; only the difference matters here, not
  // its size.
  EXPECT_NE(s.generation(), before);
  EXPECT_EQ(s.uri("a"), "urn:one");
  EXPECT_EQ(s.uri(""), "urn:default");
  s.close(0);
  EXPECT_FALSE(s.uri("a"));

  // An empty prefix means the default namespace, which differs from no value at all: that marks an
  // attribute that declares nothing.
  EXPECT_EQ(xml::NsScope::declared_prefix("xmlns"), "");
  EXPECT_EQ(xml::NsScope::declared_prefix("xmlns:t"), "t");
  EXPECT_FALSE(xml::NsScope::declared_prefix("xmlnsx"));
  EXPECT_FALSE(xml::NsScope::declared_prefix("table:name"));
  EXPECT_EQ(xml::NsScope::split("a:b").first, "a");
  EXPECT_EQ(xml::NsScope::split("a:b").second, "b");
  EXPECT_EQ(xml::NsScope::split("b").first, "");
}

// Opens the document's first start tag in a fresh reader.
struct Opened {
  TagReader tags;
  xml::Event tag;
  Result<void, IoError> status = Result<void, IoError>();
};

// The reader is gone on return, so later checks use only what o holds; each caller keeps the text
// alive longer than its Opened.
void open_first(Opened& o, std::string_view text) {
  xml::Reader r(text);
  o.tag = r.next();
  o.status = o.tags.open(o.tag, 0);
}

TEST(OdsXml, AttributesByNamespace) {
  // The prefixes x and o are matched through their URIs. In the value the two references decode to
  // an ampersand and C, the tab becomes a space, and CR LF becomes one space, not two.
  const std::string text =
      "<x:cell xmlns:x=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" xmlns:o=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
      " o:value=\"a&amp;b&#x43;\tc\r\nd\" name=\"plain\" x:name=\"n\"/>";
  Opened o;
  open_first(o, text);
  ASSERT_TRUE(o.status);
  EXPECT_EQ(o.tags.element(o.tag.name).first, Ns::Table);
  EXPECT_EQ(o.tags.element(o.tag.name).second, "cell");
  std::string v;
  ASSERT_TRUE(*o.tags.attr(Ns::Office, "value", v));
  EXPECT_EQ(v, "a&bC c d");
  ASSERT_TRUE(*o.tags.attr(Ns::Table, "name", v));
  EXPECT_EQ(v, "n");  // the unprefixed "name" is in no namespace
  // Not found is a successful result that holds false.
  EXPECT_FALSE(*o.tags.attr(Ns::Text, "name", v));
  EXPECT_TRUE(o.tags.has_attr(Ns::Office, "value"));
  EXPECT_FALSE(o.tags.has_attr(Ns::Office, "name"));
}

TEST(OdsXml, AttributeFaults) {
  struct Case {
    std::string text;
    IoError::Kind kind;
  };
  // Opening the tag already fails here. In the fourth case byte C3 lacks the continuation byte
  // UTF-8 requires; the last URI has 1,048,577 characters, one past 2 to the 20th.
  const Case cases[] = {
      {"<a b=c/>", IoError::Xml},
      {"<a b/>", IoError::Xml},
      {"<a xmlns:p=\"&bogus;\"/>", IoError::Xml},
      {"<a xmlns:p=\"\xC3(\"/>", IoError::Xml},
      {"<a xmlns:p=\"" + std::string(1'048'577, 'u') + "\"/>", IoError::TooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 30));
    Opened o;
    open_first(o, c.text);
    ASSERT_FALSE(o.status);
    EXPECT_EQ(o.status.error().kind, c.kind);
  }
  // Values are checked when they are read.
  Opened o;
  open_first(o, "<a xmlns:p=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" p:c=\"&nope;\"/>");
  ASSERT_TRUE(o.status);
  std::string v;
  // Here the result itself is the failure, unlike the false inside it for an absent attribute.
  EXPECT_FALSE(o.tags.attr(Ns::Text, "c", v));
}

}  // namespace
}  // namespace quorvane::ods
