// DrawingML colour choices: RGB, system and scheme colours, and what reads as no colour.
#include <gtest/gtest.h>

#include "formats/package/xml.h"
#include "formats/xlsx/styles/dml_color.h"

namespace quorvane {
namespace {

std::optional<Color> color_of(std::string_view xml) {
  auto el = xml::parse(xml);
  EXPECT_TRUE(el) << xml;
  if (!el) return std::nullopt;
  return dml_color(*el);
}

TEST(DmlColor, ReadsEachKindOfChoice) {
  struct Case {
    const char* xml;
    std::optional<Color> want;
  };
  const Case cases[] = {
      {R"(<a:solidFill xmlns:a="x"><a:srgbClr val="1F4E79"/></a:solidFill>)", Color::rgb(0x1F4E79)},
      {R"(<a:solidFill xmlns:a="x"><a:srgbClr val="blue"/></a:solidFill>)", std::nullopt},
      {R"(<solidFill><srgbClr val="FF1F4E79"/></solidFill>)", std::nullopt},
      {R"(<solidFill><sysClr val="windowText" lastClr="000000"/></solidFill>)", Color::rgb(0)},
      {R"(<solidFill><schemeClr val="accent2"><lumMod val="75000"/></schemeClr></solidFill>)",
       Color::theme(5, 0)},
      {R"(<solidFill><schemeClr val="bg1"/></solidFill>)", Color::theme(0, 0)},
      {R"(<solidFill><schemeClr val="tx2"/></solidFill>)", Color::theme(3, 0)},
      {R"(<solidFill><schemeClr val="folHlink"/></solidFill>)", Color::theme(11, 0)},
      {R"(<solidFill><schemeClr val="phClr"/></solidFill>)", std::nullopt},
      {R"(<solidFill><schemeClr/></solidFill>)", std::nullopt},
      {R"(<solidFill><prstClr val="red"/></solidFill>)", std::nullopt},
      {R"(<solidFill/>)", std::nullopt},
      // A round without its attribute passes the decision on to the next kind.
      {R"(<solidFill><srgbClr/><sysClr val="window"/><schemeClr val="dk1"/></solidFill>)",
       Color::theme(1, 0)},
      // The RGB round decides before a scheme colour listed ahead of it.
      {R"(<solidFill><schemeClr val="accent1"/><srgbClr val="00FF00"/></solidFill>)",
       Color::rgb(0x00FF00)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    EXPECT_EQ(color_of(c.xml), c.want);
  }
}

}  // namespace
}  // namespace quorvane
