// The codec between kept markup and plain slot values, and KeptText's plain reads and writes.
#include "model/kept/codec.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "model/kept/slots.h"

namespace quorvane {
namespace {

TEST(KeptCodec, PlainResolvesEntitiesAndReferences) {
  struct Case {
    std::string_view written;
    std::string_view plain;
  };
  const Case cases[] = {
      {"Sheet1!$A$1", "Sheet1!$A$1"},
      {"&apos;My Sheet&apos;!A1", "'My Sheet'!A1"},
      {"IF(A1&gt;0,&quot;x&quot;,&quot;&quot;)", "IF(A1>0,\"x\",\"\")"},
      {"a&amp;b&lt;c", "a&b<c"},
      {"&#65;&#x42;&#x20AC;", "AB\xE2\x82\xAC"},
      {"&#x1F600;", "\xF0\x9F\x98\x80"},
      // What starts no entity stays as written: a bare "&", an unknown name, a surrogate.
      {"a & b", "a & b"},
      {"&nbsp;&#xD800;&#;", "&nbsp;&#xD800;&#;"},
      {"&amp", "&amp"},
  };
  for (const Case& c : cases) EXPECT_EQ(codec::plain(c.written), c.plain) << c.written;
}

TEST(KeptCodec, WrittenEscapesForItsPlace) {
  using codec::Quote;
  struct Case {
    std::string_view plain;
    Quote where;
    std::string_view written;
  };
  const Case cases[] = {
      {"'My Sheet'!A1", Quote::Double, "'My Sheet'!A1"},
      {"'My Sheet'!A1", Quote::Single, "&apos;My Sheet&apos;!A1"},
      {"IF(A1>0,\"x\")", Quote::Double, "IF(A1&gt;0,&quot;x&quot;)"},
      {"IF(A1>0,\"x\")", Quote::Single, "IF(A1&gt;0,\"x\")"},
      {"IF(A1>0,\"x\")", Quote::Text, "IF(A1&gt;0,\"x\")"},
      {"a\tb\nc\rd", Quote::Double, "a&#9;b&#10;c&#13;d"},
      {"a\tb\nc\rd", Quote::Text, "a\tb\nc&#13;d"},
      // Not XML characters: left out.
      {std::string_view("a\x01" "b\xEF\xBF\xBF" "c", 7), Quote::Text, "abc"},
  };
  for (const Case& c : cases) EXPECT_EQ(codec::written(c.plain, c.where), c.written) << c.plain;
}

TEST(KeptCodec, QuoteAtTellsAttributesFromText) {
  const std::string_view markup = R"(<a r="A1" s='B2'><f>C3</f></a>)";
  EXPECT_EQ(codec::quote_at(markup, markup.find("A1")), codec::Quote::Double);
  EXPECT_EQ(codec::quote_at(markup, markup.find("B2")), codec::Quote::Single);
  EXPECT_EQ(codec::quote_at(markup, markup.find("C3")), codec::Quote::Text);
  EXPECT_EQ(codec::quote_at(markup, 0), codec::Quote::Text);
}

// An edit reads plain values and gives plain values back; the item writes each where it stands.
TEST(KeptCodec, KeptTextReadsAndWritesPlainValues) {
  const std::string markup = R"(<x f="&quot;a&quot;&amp;B1" g='C1'><t>D1&amp;"e"</t></x>)";
  std::vector<KeptSlot> slots;
  const auto slot = [&](std::string_view value) {
    KeptSlot s;
    s.at = static_cast<std::uint32_t>(markup.find(value));
    s.size = static_cast<std::uint32_t>(value.size());
    return s;
  };
  slots.push_back(slot("&quot;a&quot;&amp;B1"));
  slots.push_back(slot("C1"));
  slots.push_back(slot("D1&amp;\"e\""));
  const KeptText item(markup, slots);
  EXPECT_EQ(item.plain(item.slots()[0]), "\"a\"&B1");
  EXPECT_EQ(item.plain(item.slots()[2]), "D1&\"e\"");

  const std::vector<std::optional<std::string>> values = {std::string("\"b\"&B2"), std::string("'S'!C2"),
                                                          std::string("D2&\"f\"")};
  const KeptText out = item.with_plain(values);
  EXPECT_EQ(out.markup(), R"(<x f="&quot;b&quot;&amp;B2" g='&apos;S&apos;!C2'><t>D2&amp;"f"</t></x>)");
  ASSERT_EQ(out.slots().size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(out.plain(out.slots()[i]), *values[i]);

  // An unchanged plain value leaves the item as read, byte for byte.
  const std::vector<std::optional<std::string>> same = {item.plain(item.slots()[0]), std::nullopt, std::nullopt};
  EXPECT_EQ(item.with_plain(same).markup(), markup);
}

}  // namespace
}  // namespace quorvane
