// The styles, theme and checkbox readers: fallbacks for every unusable value.
#include "formats/xlsx/styles/styles_read.h"

#include <gtest/gtest.h>

#include "formats/xlsx/styles/feature_bags.h"
#include "formats/xlsx/styles/theme_part.h"

namespace quorvane {
namespace {

// Text that doesn't parse fails the test without stopping it: the caller gets an empty El, and its
// own expectations then run against that.
El parse(const std::string& text) {
  auto r = xml::parse(text);
  EXPECT_TRUE(r) << text;
  return r ? *r : El{};
}

TEST(StylesRead, Colors) {
  struct Case {
    const char* xml;
    Color expected;
  };
  // Where several attributes are given, auto wins over rgb and rgb over theme. Tints are held in
  // thousandths and limited to one whole either way: 0.39997558519241921 becomes 400 and -1.5
  // becomes -1000. A theme index of 12, the index 64 and unreadable hex all end as the automatic
  // colour, Color().
  const Case cases[] = {
      {"<color rgb=\"FFFF0000\" theme=\"4\"/>", Color::rgb(0xFF0000)},
      {"<color theme=\"12\"/>", Color()},
      {"<color theme=\"4\" tint=\"0.39997558519241921\"/>", Color::theme(4, 400)},
      {"<color theme=\"4\" tint=\"-1.5\"/>", Color::theme(4, -1000)},
      {"<color indexed=\"64\"/>", Color()},
      {"<color indexed=\"22\"/>", Color::rgb(0xC0C0C0)},
      {"<color auto=\"1\" rgb=\"FF00FF00\"/>", Color()},
      {"<color rgb=\"nonsense\"/>", Color()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    EXPECT_EQ(read_color(parse(c.xml), default_palette()), c.expected);
  }
  // The palette passed in may be shorter than the default one. Index 5 lies past these three
  // entries and must give the automatic colour, not a read beyond the end.
  const std::vector<std::uint32_t> three = {1, 2, 3};
  EXPECT_EQ(read_color(parse("<color indexed=\"5\"/>"), three), Color());
}

TEST(StylesRead, FontsAlignmentAndFills) {
  // Sizes are held within 1 to 409, so 0.5 rises to 1 and 500 drops to 409; a size that is no
  // number falls back to 11.
  EXPECT_EQ(read_font(parse("<font><sz val=\"0.5\"/></font>"), default_palette()).size, 1.0f);
  EXPECT_EQ(read_font(parse("<font><sz val=\"500\"/></font>"), default_palette()).size, 409.0f);
  EXPECT_EQ(read_font(parse("<font><sz val=\"abc\"/></font>"), default_palette()).size, 11.0f);
  // The element being there turns bold on, and an unreadable val doesn't undo that; a val of 0
  // does.
  EXPECT_TRUE(read_font(parse("<font><b val=\"bogus\"/></font>"), default_palette()).bold);
  EXPECT_FALSE(read_font(parse("<font><b val=\"0\"/></font>"), default_palette()).bold);
  // The theme's dark 1 is a colour of its own; automatic is what a font without one shows.
  EXPECT_EQ(read_font(parse("<font><color theme=\"1\"/></font>"), default_palette()).color, Color::theme(1));
  EXPECT_EQ(read_font(parse("<font><color auto=\"1\"/></font>"), default_palette()).color, Color());
  EXPECT_EQ(read_font(parse("<font><sz val=\"11\"/></font>"), default_palette()).color, Color());
  EXPECT_EQ(read_font(parse("<font><color theme=\"1\" tint=\"0.5\"/></font>"), default_palette()).color,
            Color::theme(1, 500));
  // Values above 90 stand for downward angles, read as 90 minus the value: 90 - 135 = -45. 255
  // marks stacked text and passes through unchanged, while 200 is neither an angle nor that mark
  // and becomes 0.
  EXPECT_EQ(read_alignment(parse("<alignment textRotation=\"135\"/>")).rotation, -45);
  EXPECT_EQ(read_alignment(parse("<alignment textRotation=\"255\"/>")).rotation, 255);
  EXPECT_EQ(read_alignment(parse("<alignment textRotation=\"200\"/>")).rotation, 0);
  EXPECT_EQ(read_alignment(parse("<alignment indent=\"300\"/>")).indent, 250);
  // The last argument says the fill belongs to a differential format. There a missing patternType
  // still means a solid fill, and its colour comes from bgColor, so it ends up as the model's
  // foreground.
  const Fill dxf_bg = read_fill(parse("<fill><patternFill><bgColor rgb=\"FFFFC7CE\"/></patternFill></fill>"),
                                default_palette(), true);
  EXPECT_EQ(dxf_bg, (Fill{PatternType::Solid, Color::rgb(0xFFC7CE), Color()}));
  // In a cell format's fill a missing patternType means no pattern, so the fgColor is dropped as
  // well.
  EXPECT_EQ(read_fill(parse("<fill><patternFill><fgColor rgb=\"FF00FF00\"/></patternFill></fill>"), default_palette(),
                      false),
            Fill{});
  // A gradient shows as its first stop's colour (and keeps its element for a save).
  const Fill gradient = read_fill(
      parse("<fill><gradientFill><stop position=\"0\"><color rgb=\"FF0000FF\"/></stop></gradientFill></fill>"),
      default_palette(), false);
  EXPECT_EQ(gradient.pattern(), PatternType::Solid);
  EXPECT_EQ(gradient.fg(), Color::rgb(0x0000FF));
  EXPECT_EQ(gradient.bg(), Color());
  // Both diagonals share one element; the flags on border choose which get its style. Only
  // diagonalUp is set, so the other stays None.
  const Borders b = read_border(parse("<border diagonalUp=\"1\"><diagonal style=\"thin\"/></border>"), default_palette());
  EXPECT_EQ(b.diag_up.style, BorderStyle::Thin);
  EXPECT_EQ(b.diag_down.style, BorderStyle::None);
}

TEST(StylesRead, CellFormatsNamedStylesAndNumberFormats) {
  // Several indexes here point past their lists. Font 7 of three falls back to font 0, hence size
  // 10, and fill 7 of two to an empty fill. The file's own code for id 14 replaces the built-in
  // one.
  const El root = parse(
      "<styleSheet><numFmts><numFmt numFmtId=\"14\" formatCode=\"yyyy-mm-dd\"/></numFmts>"
      "<fonts><font><sz val=\"10\"/></font><font><b/></font><font><i/></font></fonts>"
      "<fills><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
      "<cellStyleXfs><xf fontId=\"1\"/></cellStyleXfs>"
      "<cellXfs><xf numFmtId=\"14\" fontId=\"7\"/><xf fontId=\"1\" fillId=\"7\"/></cellXfs>"
      "<cellStyles><cellStyle name=\"Normal\" xfId=\"0\"/><cellStyle name=\"normal\" xfId=\"0\"/>"
      "<cellStyle name=\"Far\" xfId=\"3\"/></cellStyles></styleSheet>");
  const StylesIn in = read_styles(root, {});
  ASSERT_EQ(in.xfs.size(), 2u);
  EXPECT_EQ(in.xfs[0].num_fmt.text(), "yyyy-mm-dd");
  EXPECT_EQ(in.xfs[0].font.size, 10.0f);
  EXPECT_TRUE(in.xfs[1].font.bold);
  EXPECT_EQ(in.xfs[1].fill, Fill{});
  // Two names differing only in case make one entry, and "Far" is dropped because xfId 3 is past
  // the single cellStyleXfs record. Bold shows that xfId looks in cellStyleXfs: record 0 there
  // uses font 1, whereas record 0 of cellXfs isn't bold.
  ASSERT_EQ(in.cell_styles.size(), 1u);
  EXPECT_EQ(in.cell_styles[0].first, "normal");
  EXPECT_TRUE(in.cell_styles[0].second.font.bold);
}

TEST(StylesRead, CheckboxChain) {
  // The part and the extension come from the writer's own functions, so this also checks that
  // reader and writer agree.
  const El bags = parse(feature_bags::checkbox_part());
  const auto flags = feature_bags::checkbox_complements(bags);
  EXPECT_EQ(flags, std::vector<bool>{true});
  const El xf = parse("<xf numFmtId=\"14\">" + feature_bags::checkbox_xf_ext() + "</xf>");
  EXPECT_TRUE(feature_bags::xf_is_checkbox(xf, flags));
  // The checkbox extension takes precedence over the format's numFmtId of 14.
  EXPECT_EQ(read_xf(xf, {}, {}, {}, {}, flags).num_fmt.text(), "checkbox");
  // The i attribute is an index into the flags. With one flag, 1 is out of range and means no
  // checkbox, while 0 finds it.
  EXPECT_FALSE(feature_bags::xf_is_checkbox(parse("<xf><extLst><ext uri=\"{c7286773-470a-42a8-94c5-96b5cb345126}\">"
                                                  "<xfComplement i=\"1\"/></ext></extLst></xf>"),
                                            flags));
  EXPECT_TRUE(feature_bags::xf_is_checkbox(parse("<xf><extLst><ext uri=\"{c7286773-470a-42a8-94c5-96b5cb345126}\">"
                                                 "<xfComplement i=\"0\"/></ext></extLst></xf>"),
                                           flags));
  // A bagId is the position of another bag, so the first entry leads from 2 to 1 to 0, where the
  // type is in lower case and doesn't count. "2a" is no position. Both still yield a flag, which
  // keeps later entries at the index that xfComplement uses.
  const El lower = parse(
      "<FeaturePropertyBags><bag type=\"checkbox\"/><bag type=\"XFControls\"><bagId k=\"CellControl\">0</bagId></bag>"
      "<bag type=\"XFComplement\"><bagId k=\"XFControls\">1</bagId></bag><bag type=\"XFComplements\">"
      "<a k=\"MappedFeaturePropertyBags\"><bagId> 2 </bagId><bagId>2a</bagId></a></bag></FeaturePropertyBags>");
  EXPECT_EQ(feature_bags::checkbox_complements(lower), (std::vector<bool>{false, false}));
}

TEST(ThemeRead, ColorFormsAndFonts) {
  // The model's order swaps each dark and light pair of the file: dk1 goes to colors[1], lt1 to 0,
  // dk2 to 3 and lt2 to 2. Hex may have spaces around it, lower-case digits or a leading alpha
  // pair, which is dropped. An unreadable srgbClr gives the default colour even with a sysClr
  // after it.
  const El root = parse(
      "<a:theme xmlns:a=\"x\" name=\"\"><a:themeElements><a:clrScheme>"
      "<a:dk1><a:sysClr val=\"windowText\" lastClr=\"zz\"/></a:dk1><a:lt1><a:sysClr val=\"window\"/></a:lt1>"
      "<a:dk2><a:srgbClr val=\" 1f497d \"/></a:dk2><a:lt2><a:srgbClr val=\"FF1F497E\"/></a:lt2>"
      "<a:accent1><a:srgbClr val=\"GG0000\"/><a:sysClr val=\"window\"/></a:accent1>"
      "</a:clrScheme><a:fontScheme><a:majorFont><a:latin typeface=\"Cambria\"/></a:majorFont>"
      "<a:minorFont><a:latin typeface=\"\"/></a:minorFont></a:fontScheme></a:themeElements></a:theme>");
  const Theme t = read_theme(root);
  EXPECT_EQ(t.name, "");
  EXPECT_EQ(t.colors[1], 0x000000u);
  EXPECT_EQ(t.colors[0], 0xFFFFFFu);
  EXPECT_EQ(t.colors[3], 0x1F497Du);
  EXPECT_EQ(t.colors[2], 0x1F497Eu);
  EXPECT_EQ(t.colors[4], Theme::default_colors[4]);
  EXPECT_EQ(t.major_font, "Cambria");
  // An empty typeface leaves the default font in place. An empty theme name is kept on reading,
  // and write_theme puts one in its place.
  EXPECT_EQ(t.minor_font, "Calibri");
  EXPECT_NE(write_theme(t).find("name=\"Craft\""), std::string::npos);
}

}  // namespace
}  // namespace quorvane
