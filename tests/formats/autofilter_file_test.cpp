// AutoFilters in files: every criterion both ways, fallbacks, and the filter a table suppresses.
#include "formats/xlsx/tables/autofilter_file.h"

#include <gtest/gtest.h>

#include "rules_fixture.h"

namespace quorvane {
namespace {

using autofilter_file::autofilter_xml;
using autofilter_file::read_autofilter;
using test::parse_el;
using test::ReadEnv;

using Custom = FilterCriterion::Custom;

// One element per criterion kind goes through read_autofilter, and the whole list is compared at
// once, so order, column numbers and values are all checked. Column 8 lies past H, the last column
// of the range, and is still read: the reader does not drop criteria by range.
TEST(AutoFilterFile, ReadsEveryCriterion) {
  ReadEnv env;
  Style fill;
  fill.fill.set_pattern(PatternType::Solid);
  fill.fill.set_fg(Color::rgb(0x00FF00));
  fill.font.color = Color::rgb(0x0000FF);
  // A colorFilter holds only an index into this list. The one style has both a fill and a font
  // colour, so columns 5 and 6 can share index 0 and show that cellColor="0" selects the font
  // colour instead of the fill.
  env.imp.dxfs = {fill};
  const auto f = read_autofilter(
      env.imp,
      parse_el("<autoFilter ref=\"A1:H20\"><sortState/>"
               "<filterColumn colId=\"0\" hiddenButton=\"1\"><filters blank=\"1\"><filter val=\"x\"/><filter/>"
               "<dateGroupItem year=\"2024\"/><filter val=\"\"/></filters></filterColumn>"
               "<filterColumn colId=\"1\"><customFilters and=\"1\"><customFilter operator=\"greaterThanOrEqual\" val=\"10\"/>"
               "<customFilter operator=\"lessThan\" val=\"20\"/></customFilters></filterColumn>"
               "<filterColumn colId=\"2\"><customFilters><customFilter operator=\"equal\" val=\"a*\"/></customFilters></filterColumn>"
               "<filterColumn colId=\"3\"><top10 top=\"0\" percent=\"1\" val=\"2.9\"/></filterColumn>"
               "<filterColumn colId=\"4\"><dynamicFilter type=\"belowAverage\"/></filterColumn>"
               "<filterColumn colId=\"5\"><colorFilter dxfId=\"0\"/></filterColumn>"
               "<filterColumn colId=\"6\"><colorFilter dxfId=\"0\" cellColor=\"0\"/></filterColumn>"
               "<filterColumn colId=\"7\"><iconFilter iconSet=\"3Arrows\"/></filterColumn>"
               "<filterColumn colId=\"8\"><iconFilter iconSet=\"3Flags\" iconId=\"2\"/></filterColumn>"
               "</autoFilter>"));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->range, *RangeRef::parse("A1:H20"));
  // The filter without a val and the one with an empty val together leave a single empty string.
  // The date item names no grouping and adds no date. In Top10 the first flag means the bottom
  // items, so top="0" reads as true, and val="2.9" is cut to 2.
  const std::vector<FilterEntry> want = {
      {0, FilterCriterion::Values{{"x", ""}, true}},
      {1, Custom{{">=", "10"}, std::pair<std::string, std::string>{"<", "20"}, true}},
      {2, Custom{{"=", "a*"}, std::nullopt, false}},
      {3, FilterCriterion::Top10{true, true, 2}},
      {4, FilterCriterion::AboveAverage{false}},
      {5, FilterCriterion::FillColor{Color::rgb(0x00FF00)}},
      {6, FilterCriterion::FontColor{Color::rgb(0x0000FF)}},
      {7, FilterCriterion::Icon{"3Arrows", std::nullopt}},
      {8, FilterCriterion::Icon{"3Flags", 2u}},
  };
  EXPECT_EQ(f->criteria, want);
  EXPECT_TRUE(env.warnings().empty());
}

TEST(AutoFilterFile, ReadFallbacks) {
  ReadEnv env;
  // Without a range that parses there is nothing to filter, so the result is empty instead of a
  // filter with a default range.
  EXPECT_FALSE(read_autofilter(env.imp, parse_el("<autoFilter/>")));
  EXPECT_FALSE(read_autofilter(env.imp, parse_el("<autoFilter ref=\"nope\"/>")));
  struct Case {
    std::string column;
    // An empty want means that the column must leave no entry at all, which differs from an entry
    // holding an empty Dynamic.
    std::optional<FilterCriterion> want;
  };
  // The top10 counts are brought into range: -5 becomes 0, a missing val becomes 10, and 5e12
  // becomes 1,000,000,000. An unknown operator is read as "=" and a missing val as empty text, so
  // the pair still keeps its second condition.
  const std::vector<Case> cases = {
      {"<top10 val=\"-5\"/>", FilterCriterion::Top10{false, false, 0}},
      {"<top10/>", FilterCriterion::Top10{false, false, 10}},
      {"<top10 val=\"5e12\"/>", FilterCriterion::Top10{false, false, 1'000'000'000}},
      {"<customFilters><customFilter operator=\"weird\"/><customFilter operator=\"notEqual\" val=\"b\"/></customFilters>",
       Custom{{"=", ""}, std::pair<std::string, std::string>{"<>", "b"}, false}},
      // A column without a criterion (its button's settings only) filters nothing.
      {"", std::nullopt},
      // A criterion the reader does not take apart keeps the column filtered, so the rows the
      // file hid stay hidden by a filter.
      {"<customFilters/>", FilterCriterion::Dynamic{}},
      {"<colorFilter dxfId=\"3\"/>", FilterCriterion::Dynamic{}},
      {"<colorFilter/>", FilterCriterion::Dynamic{}},
      {"<iconFilter iconId=\"1\"/>", FilterCriterion::Dynamic{}},
      {"<dynamicFilter type=\"nextDecade\"/>", FilterCriterion::Dynamic{}},
      {"<unknown/>", FilterCriterion::Dynamic{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column);
    // Each case is followed by a second filterColumn without a colId. The expected list has at
    // most one entry, so this also checks that a column without a number is skipped and not taken
    // for column 0.
    const auto f = read_autofilter(env.imp, parse_el("<autoFilter ref=\"A1:B2\"><filterColumn colId=\"1\">" + c.column +
                                                     "</filterColumn><filterColumn><filters/></filterColumn></autoFilter>"));
    ASSERT_TRUE(f);
    if (c.want) EXPECT_EQ(f->criteria, (std::vector<FilterEntry>{{1, *c.want}}));
    else EXPECT_TRUE(f->criteria.empty());
  }
  // The environment is shared by all the cases, so this is the complete list of warnings from the
  // whole loop.
  EXPECT_EQ(env.warnings(), (std::vector<std::string>{"date filters in AutoFilters are not supported"}));
}

// Filters on moving dates are kept as the file states them, so that the rows they hid stay
// filtered and a save writes them back; types outside the file format's list keep only the
// column filtered.
TEST(AutoFilterFile, MovingDateFiltersAreKept) {
  ReadEnv env;
  // Types must match exactly: "M12" and "Q4" are accepted, while "M13", "Q0" and the zero-padded
  // "M01" are not. The val="x" in column 2 is no number, so that bound is dropped and the type
  // stays.
  const auto f = read_autofilter(
      env.imp, parse_el("<autoFilter ref=\"A1:H9\">"
                        "<filterColumn colId=\"0\"><dynamicFilter type=\"today\" val=\"45000\" maxVal=\"45001\"/></filterColumn>"
                        "<filterColumn colId=\"1\"><dynamicFilter type=\"M12\"/></filterColumn>"
                        "<filterColumn colId=\"2\"><dynamicFilter type=\"Q4\" val=\"x\"/></filterColumn>"
                        "<filterColumn colId=\"3\"><dynamicFilter type=\"yearToDate\" val=\"44927\" maxVal=\"45000.5\"/></filterColumn>"
                        "<filterColumn colId=\"4\"><dynamicFilter type=\"M13\"/></filterColumn>"
                        "<filterColumn colId=\"5\"><dynamicFilter type=\"Q0\"/></filterColumn>"
                        "<filterColumn colId=\"6\"><dynamicFilter type=\"M01\"/></filterColumn>"
                        "<filterColumn colId=\"7\"><dynamicFilter type=\"null\"/></filterColumn>"
                        "</autoFilter>"));
  ASSERT_TRUE(f);
  using Dynamic = FilterCriterion::Dynamic;
  const std::vector<FilterEntry> want = {{0, Dynamic{"today", 45000, 45001}},
                                         {1, Dynamic{"M12", std::nullopt, std::nullopt}},
                                         {2, Dynamic{"Q4", std::nullopt, std::nullopt}},
                                         {3, Dynamic{"yearToDate", 44927, 45000.5}}};
  // The other types stay filtered columns without a period.
  std::vector<FilterEntry> read = want;
  // An empty Dynamic marks a column as filtered by something the model cannot describe. Leaving
  // the entry out would make the column look unfiltered.
  for (std::uint32_t col = 4; col <= 7; ++col) read.emplace_back(col, Dynamic{});
  EXPECT_EQ(f->criteria, read);
  // Four columns had unknown types, yet the warning appears once.
  EXPECT_EQ(env.warnings(), (std::vector<std::string>{"date filters in AutoFilters are not supported"}));

  // A column of unknown type (a legacy file's filter the reader did not take apart, or a type
  // from elsewhere) stays a filtered column without an element of its own.
  std::vector<FilterEntry> written = want;
  written.emplace_back(4, Dynamic{});
  // This type holds a quote and markup. Because it is not a known type, none of it may reach the
  // XML: the expected output has just a bare filterColumn for column 5, and its two bounds are
  // left out as well.
  written.emplace_back(5, Dynamic{"M1\"/><x y=\"", 1, 2});
  std::vector<Style> dxfs;
  const std::string col = "<filterColumn colId=\"";
  EXPECT_EQ(autofilter_xml(*RangeRef::parse("A1:H9"), written, dxfs),
            "<autoFilter ref=\"A1:H9\">" + col + "0\"><dynamicFilter type=\"today\" val=\"45000\" maxVal=\"45001\"/></filterColumn>" +
                col + "1\"><dynamicFilter type=\"M12\"/></filterColumn>" + col +
                "2\"><dynamicFilter type=\"Q4\"/></filterColumn>" + col +
                "3\"><dynamicFilter type=\"yearToDate\" val=\"44927\" maxVal=\"45000.5\"/></filterColumn>" + col + "4\"/>" +
                col + "5\"/></autoFilter>");

  // The round trip uses want and not written, because a bare filterColumn is read back as a column
  // without a criterion, so the two unknown entries would not return.
  Workbook wb = test::book_with([&](Sheet& s) { s.autofilter = AutoFilter{*RangeRef::parse("A1:H9"), want}; });
  EXPECT_EQ(test::round_trip(wb).sheet(0).autofilter, (std::optional<AutoFilter>(AutoFilter{*RangeRef::parse("A1:H9"), want})));
}

// Dates picked by year, month, ... down to the second go with the picked values both ways.
TEST(AutoFilterFile, DateGroupsAreKept) {
  ReadEnv env;
  const auto f = read_autofilter(
      env.imp, parse_el("<autoFilter ref=\"A1:A9\"><filterColumn colId=\"0\"><filters blank=\"1\" calendarType=\"gregorian\">"
                        "<dateGroupItem year=\"2024\" month=\"3\" dateTimeGrouping=\"month\"/><filter val=\"x\"/>"
                        "<dateGroupItem year=\"2023\" month=\"7\" dateTimeGrouping=\"year\"/>"
                        "<dateGroupItem year=\"2024\" month=\"1\" day=\"2\" hour=\"3\" minute=\"4\" second=\"5\" "
                        "dateTimeGrouping=\"second\"/>"
                        "<dateGroupItem year=\"2024\" dateTimeGrouping=\"day\"/>"   // no month: not read
                        "<dateGroupItem year=\"2024\" dateTimeGrouping=\"week\"/>"  // no such grouping
                        "<dateGroupItem year=\"2024\" month=\"-1\" dateTimeGrouping=\"month\"/>"
                        "</filters></filterColumn></autoFilter>"));
  ASSERT_TRUE(f);
  // The grouping decides how many parts are kept: the 2023 item also states a month, but grouping
  // by year leaves {2023}. A part that the grouping needs and that is missing or negative discards
  // the whole item, so three of the six items are gone.
  const FilterCriterion::Values want{{"x"}, true, {{2024, 3}, {2023}, {2024, 1, 2, 3, 4, 5}}};
  EXPECT_EQ(f->criteria, (std::vector<FilterEntry>{{0, want}}));

  std::vector<Style> dxfs;
  std::vector<FilterEntry> written = {{0, want}};
  // The writer derives the grouping from the number of parts, so {2024, 3} is written as "month".
  // Zero parts and seven parts match no grouping, and both of these extra entries must be left out
  // of the output.
  std::get<FilterCriterion::Values>(written[0].second.variant()).dates.push_back({});
  std::get<FilterCriterion::Values>(written[0].second.variant()).dates.push_back({2024, 1, 2, 3, 4, 5, 6});
  // Picked values are written before the dates, whatever their order in the file that was read,
  // and the calendarType attribute is not written back.
  EXPECT_EQ(autofilter_xml(*RangeRef::parse("A1:A9"), written, dxfs),
            "<autoFilter ref=\"A1:A9\"><filterColumn colId=\"0\"><filters blank=\"1\"><filter val=\"x\"/>"
            "<dateGroupItem year=\"2024\" month=\"3\" dateTimeGrouping=\"month\"/>"
            "<dateGroupItem year=\"2023\" dateTimeGrouping=\"year\"/>"
            "<dateGroupItem year=\"2024\" month=\"1\" day=\"2\" hour=\"3\" minute=\"4\" second=\"5\" "
            "dateTimeGrouping=\"second\"/></filters></filterColumn></autoFilter>");
}

TEST(AutoFilterFile, WritesEveryCriterion) {
  std::vector<Style> dxfs;
  // With no criteria and no buttons the element closes itself.
  EXPECT_EQ(autofilter_xml(*RangeRef::parse("A1:D20"), {}, dxfs), "<autoFilter ref=\"A1:D20\"/>");
  // The operator " <> " has spaces around it on purpose: it must still be recognised and written
  // as notEqual. The entries also cover both settings of the flags, so the output shows which
  // attributes are left out at their defaults.
  const std::vector<FilterEntry> criteria = {
      {0, FilterCriterion::Values{{"a\"b", "c"}, true}},
      {1, Custom{{" <> ", "x"}, std::pair<std::string, std::string>{"=", "y*"}, true}},
      {2, Custom{{">", "1"}, std::nullopt, false}},
      {3, FilterCriterion::Top10{true, true, 7}},
      {4, FilterCriterion::AboveAverage{true}},
      {5, FilterCriterion::FillColor{Color::rgb(0x123456)}},
      {6, FilterCriterion::FontColor{Color::rgb(0x123456)}},
      {7, FilterCriterion::Icon{"3Arrows", std::nullopt}},
      {8, FilterCriterion::Icon{"3Flags", 0u}},
      {9, FilterCriterion::Values{{}, false}},
      {10, Custom{{"<=", "1"}, std::pair<std::string, std::string>{">=", "0"}, false}},
      {11, Custom{{"<", "1"}, std::nullopt, false}},
      {12, FilterCriterion::Top10{false, false, 10}},
      {13, FilterCriterion::AboveAverage{false}},
  };
  const std::string col = "<filterColumn colId=\"";
  // "=" is written without an operator attribute, which the reader takes as "=" again. Likewise
  // "and", "top" and "percent" appear only when they differ from the default. A Values entry with
  // nothing picked still writes an empty filters element, so the column stays filtered.
  EXPECT_EQ(autofilter_xml(*RangeRef::parse("A1:N9"), criteria, dxfs),
            "<autoFilter ref=\"A1:N9\">" + col + "0\"><filters blank=\"1\"><filter val=\"a&quot;b\"/><filter val=\"c\"/></filters></filterColumn>" +
                col + "1\"><customFilters and=\"1\"><customFilter operator=\"notEqual\" val=\"x\"/><customFilter val=\"y*\"/></customFilters></filterColumn>" +
                col + "2\"><customFilters><customFilter operator=\"greaterThan\" val=\"1\"/></customFilters></filterColumn>" +
                col + "3\"><top10 top=\"0\" percent=\"1\" val=\"7\"/></filterColumn>" +
                col + "4\"><dynamicFilter type=\"aboveAverage\"/></filterColumn>" +
                col + "5\"><colorFilter dxfId=\"0\"/></filterColumn>" +
                col + "6\"><colorFilter dxfId=\"1\" cellColor=\"0\"/></filterColumn>" +
                col + "7\"><iconFilter iconSet=\"3Arrows\"/></filterColumn>" +
                col + "8\"><iconFilter iconSet=\"3Flags\" iconId=\"0\"/></filterColumn>" +
                col + "9\"><filters></filters></filterColumn>" +
                col + "10\"><customFilters><customFilter operator=\"lessThanOrEqual\" val=\"1\"/><customFilter operator=\"greaterThanOrEqual\" val=\"0\"/></customFilters></filterColumn>" +
                col + "11\"><customFilters><customFilter operator=\"lessThan\" val=\"1\"/></customFilters></filterColumn>" +
                col + "12\"><top10 val=\"10\"/></filterColumn>" +
                col + "13\"><dynamicFilter type=\"belowAverage\"/></filterColumn></autoFilter>");
  // The writer appends a style to dxfs for each colour criterion and writes its index. The fill
  // and the font use the same colour but need two entries, since one describes a cell's fill and
  // the other its text.
  ASSERT_EQ(dxfs.size(), 2u);
  EXPECT_EQ(dxfs[0].fill.pattern(), PatternType::Solid);
  EXPECT_EQ(dxfs[0].fill.fg(), Color::rgb(0x123456));
  EXPECT_EQ(dxfs[1].font.color, Color::rgb(0x123456));
  // The font entry must keep the default fill; otherwise the format would describe a cell colour
  // too.
  EXPECT_EQ(dxfs[1].fill, Style{}.fill);
}

// A column's hidden button (hiddenButton="1", showButton="0") is the column's own: read with or
// without a criterion, written in the file's words, and left out once the column is outside the
// range.
TEST(AutoFilterFile, HiddenButtonsAreKeptInTheFilesWords) {
  struct Case {
    const char* what;
    std::string columns;  // filterColumn elements as read
    // Each button holds the column, then hiddenButton, then showButton. An attribute missing from
    // the file takes its default, so hiddenButton="1" alone gives {2, true, true} and
    // showButton="0" alone gives {1, false, false}.
    std::vector<FilterButton> buttons;
    // Empty text stands for a filter with no columns at all, which is expected as a self-closing
    // element.
    std::string written;
  } cases[] = {
      {"a bare column", "<filterColumn colId=\"2\" hiddenButton=\"1\"/>", {{2, true, true}},
       "<filterColumn colId=\"2\" hiddenButton=\"1\"/>"},
      {"beside a criterion",
       "<filterColumn colId=\"1\" showButton=\"0\"><filters><filter val=\"x\"/></filters></filterColumn>",
       {{1, false, false}},
       "<filterColumn colId=\"1\" showButton=\"0\"><filters><filter val=\"x\"/></filters></filterColumn>"},
      {"both words", "<filterColumn colId=\"0\" hiddenButton=\"true\" showButton=\"false\"/>", {{0, true, false}},
       "<filterColumn colId=\"0\" hiddenButton=\"1\" showButton=\"0\"/>"},
      {"a shown button says nothing", "<filterColumn colId=\"0\" hiddenButton=\"0\" showButton=\"1\"/>", {}, ""},
      {"bare columns after the criteria, in order",
       "<filterColumn colId=\"3\" hiddenButton=\"1\"/><filterColumn colId=\"0\"><top10 val=\"5\"/></filterColumn>"
       "<filterColumn colId=\"1\" hiddenButton=\"1\"/>",
       {{1, true, true}, {3, true, true}},
       "<filterColumn colId=\"0\"><top10 val=\"5\"/></filterColumn><filterColumn colId=\"1\" hiddenButton=\"1\"/>"
       "<filterColumn colId=\"3\" hiddenButton=\"1\"/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReadEnv env;
    const auto f = read_autofilter(env.imp, parse_el("<autoFilter ref=\"A1:D9\">" + c.columns + "</autoFilter>"));
    ASSERT_TRUE(f);
    // The fourth case states both defaults in full and must give no button, so only columns that
    // differ from the defaults are stored. In the last case the file lists column 3 before column
    // 1, and the buttons are expected sorted by column.
    EXPECT_EQ(f->buttons, c.buttons);
    std::vector<Style> dxfs;
    // A button of a column with a criterion becomes attributes of that criterion's element; the
    // others get bare elements. A second filterColumn for the same column would otherwise appear.
    const std::string xml = autofilter_xml(f->range, f->criteria, dxfs, {}, nullptr, f->buttons);
    EXPECT_EQ(xml, c.written.empty() ? "<autoFilter ref=\"A1:D9\"/>" : "<autoFilter ref=\"A1:D9\">" + c.written + "</autoFilter>");
    // Through a whole save and read, the sheet's filter and a table's alike.
    Workbook wb = test::book_with([&](Sheet& s) { s.autofilter = *f; });
    EXPECT_EQ(test::round_trip(wb).sheet(0).autofilter->buttons, c.buttons);
  }
  // A column past the range (the range narrowed by an edit) hides nothing.
  std::vector<Style> dxfs;
  // Columns count from zero, so A1:D9 has columns 0 to 3 and column 4 is the first one past it.
  const std::vector<FilterButton> past{{4, true, true}};
  EXPECT_EQ(autofilter_xml(*RangeRef::parse("A1:D9"), {}, dxfs, {}, nullptr, past), "<autoFilter ref=\"A1:D9\"/>");
  Table t;
  t.name = "T";
  t.range = *RangeRef::parse("A1:C4");
  // A table keeps its buttons in a field of its own and not in the sheet's AutoFilter, so it needs
  // its own round trip.
  t.filter_buttons = {{1, true, true}};
  Workbook wb = test::book_with([&](Sheet& s) { s.tables.push_back(t); });
  EXPECT_EQ(test::round_trip(wb).sheet(0).tables.at(0).filter_buttons, t.filter_buttons);
}

// Filter values holding characters XML cannot carry (a damaged legacy file's control characters)
// go out in the _xHHHH_ form and come back as they were; a value that merely looks escaped keeps
// its letters, and an ordinary one is written bare.
TEST(AutoFilterFile, ValuesXmlCannotCarryComeBackAsRead) {
  AutoFilter f;
  f.range = *RangeRef::parse("A1:C9");
  // The literal is split after \x01 because b is a hexadecimal digit and would otherwise be read
  // as part of the escape.
  f.criteria = {{0, FilterCriterion::Values{{"a\x01" "b", "_x0041_", "plain"}, false}},
                {1, Custom{{"=", "\x02x"}, std::pair<std::string, std::string>{"<>", "_x0042_\x1f"}, false}}};
  std::vector<Style> dxfs;
  const std::string xml = autofilter_xml(f.range, f.criteria, dxfs);
  // "_x0041_" holds nothing that XML cannot carry and is written unchanged. "_x0042_" is followed
  // by a control character, so the value is escaped, and its first underscore becomes _x005F_;
  // without that, reading the value back would turn "_x0042_" into the letter B.
  for (const char* written : {"val=\"a_x0001_b\"", "val=\"_x0041_\"", "val=\"plain\"", "val=\"_x0002_x\"",
                              "val=\"_x005F_x0042__x001F_\""})
    EXPECT_NE(xml.find(written), std::string::npos) << written << "\n" << xml;
  Workbook wb = test::book_with([&](Sheet& s) { s.autofilter = f; });
  // The comparison covers the reading side: "_x0041_" has to return as those seven characters and
  // not as the letter A.
  EXPECT_EQ(test::round_trip(wb).sheet(0).autofilter, std::optional<AutoFilter>(f));
}

TEST(AutoFilterFile, RoundTripsAndYieldsToTables) {
  AutoFilter f;
  f.range = *RangeRef::parse("A1:D20");
  // The two colour criteria are stored as indices into the saved differential formats, so this
  // round trip also depends on the styles part. The last one is a theme colour, which must come
  // back as a theme colour and not as a fixed RGB value.
  f.criteria = {{0, FilterCriterion::Values{{"x"}, false}},
                {1, Custom{{">=", "10"}, std::pair<std::string, std::string>{"<", "20"}, true}},
                {2, FilterCriterion::FillColor{Color::rgb(0xFFFF00)}},
                {3, FilterCriterion::FontColor{Color::theme(4, -250)}}};
  Workbook wb = test::book_with([&](Sheet& s) { s.autofilter = f; });
  Workbook back = test::round_trip(wb);
  EXPECT_EQ(back.sheet(0).autofilter, std::optional<AutoFilter>(f));

  // A table sharing cells with the sheet filter carries its own; the sheet's is left out.
  Table t;
  t.name = "T";
  // D5:F9 and A1:D20 share the cells D5:D9, and that is enough to suppress the sheet's filter.
  t.range = *RangeRef::parse("D5:F9");
  wb.sheet_mut(0)->tables.push_back(t);
  const std::string sheet = test::part_of(test::save_book(wb), "xl/worksheets/sheet1.xml");
  EXPECT_EQ(sheet.find("<autoFilter ref=\"A1:D20\""), std::string::npos) << sheet;
  // Moving the table one column to the right ends the overlap, and the filter is written again.
  // The save therefore only leaves it out of the file; the model still holds it.
  wb.sheet_mut(0)->tables[0].range = *RangeRef::parse("E5:F9");
  EXPECT_NE(test::part_of(test::save_book(wb), "xl/worksheets/sheet1.xml").find("<autoFilter ref=\"A1:D20\">"),
            std::string::npos);
}

// The sort a file recorded for the sheet's filter (by value, and by a cell colour that names a
// differential format) goes back while the filter stays as read.
TEST(AutoFilterFile, SortStateKeptWhileTheFilterIsAsRead) {
  const std::string sort =
      "<sortState ref=\"A2:C9\"><sortCondition descending=\"1\" ref=\"B2:B9\"/><sortCondition sortBy=\"cellColor\" "
      "ref=\"C2:C9\" dxfId=\"1\"/></sortState>";
  // The sort names format 1, the yellow fill. Format 0, the italic font, is used by nothing, which
  // makes a change of numbering visible after the save.
  const Workbook wb = test::open_book(test::zip_parts(test::sheet_package(
      "<autoFilter ref=\"A1:C9\"><filterColumn colId=\"1\"><filters><filter val=\"x\"/></filters></filterColumn>" +
          sort + "</autoFilter>",
      "<dxfs count=\"2\"><dxf><font><i/></font></dxf><dxf><fill><patternFill patternType=\"solid\"><bgColor "
      "rgb=\"FFFFFF00\"/></patternFill></fill></dxf></dxfs>")));
  ASSERT_TRUE(wb.sheet(0).autofilter);
  // Only formats in use are written, so the yellow one moves from index 1 to 0, and the sort
  // condition must be renumbered with it. Copying the old dxfId="1" would point past the end of
  // the one-entry list.
  const std::string saved = test::save_book(wb);
  // The colour's format is the save's first differential format.
  EXPECT_NE(test::part_of(saved, "xl/worksheets/sheet1.xml")
                .find("<filterColumn colId=\"1\"><filters><filter val=\"x\"/></filters></filterColumn><sortState "
                      "ref=\"A2:C9\"><sortCondition descending=\"1\" ref=\"B2:B9\"/><sortCondition "
                      "sortBy=\"cellColor\" ref=\"C2:C9\" dxfId=\"0\"/></sortState></autoFilter>"),
            std::string::npos)
      << test::part_of(saved, "xl/worksheets/sheet1.xml");
  EXPECT_NE(test::part_of(saved, "xl/styles.xml").find("<dxfs count=\"1\"><dxf><fill>"), std::string::npos);
  struct Case {
    const char* what;
    void (*change)(Workbook&);
  };
  // A changed filter is written over the file's: the sort state, which is the rows', stays while
  // it lies in the range; a sort of the rows or a Clear ends it.
  const Case kept[] = {
      {"criteria", [](Workbook& w) { w.sheet_mut(0)->autofilter->criteria.clear(); }},
      {"range grown", [](Workbook& w) { w.sheet_mut(0)->autofilter->range = *RangeRef::parse("A1:C10"); }},
  };
  for (const Case& c : kept) {
    SCOPED_TRACE(c.what);
    // Each case changes its own copy, so no change carries over to the next one.
    Workbook w = wb;
    c.change(w);
    EXPECT_NE(test::part_of(test::save_book(w), "xl/worksheets/sheet1.xml").find("<sortState ref=\"A2:C9\">"),
              std::string::npos);
  }
  // A1:B9 no longer contains column C of the sorted range, so the sort cannot be kept. The other
  // two cases leave the range alone and end the sort through the filter's own methods.
  const Case changed[] = {
      {"range without the sort", [](Workbook& w) { w.sheet_mut(0)->autofilter->range = *RangeRef::parse("A1:B9"); }},
      {"sorted", [](Workbook& w) { w.sheet_mut(0)->autofilter->sorted(); }},
      {"cleared", [](Workbook& w) { w.sheet_mut(0)->autofilter->cleared(); }},
  };
  for (const Case& c : changed) {
    SCOPED_TRACE(c.what);
    Workbook w = wb;
    c.change(w);
    // The search is for the bare word, so a sort state with any other range would fail the check
    // too.
    EXPECT_EQ(test::part_of(test::save_book(w), "xl/worksheets/sheet1.xml").find("sortState"), std::string::npos);
  }
}

TEST(AutoFilterFile, LastSheetFilterWins) {
  const Workbook wb = test::open_book(test::zip_parts(
      test::sheet_package("<autoFilter ref=\"A1:B2\"/><autoFilter ref=\"C1:D9\"/>")));
  EXPECT_EQ(wb.sheet(0).autofilter, std::optional<AutoFilter>(AutoFilter{*RangeRef::parse("C1:D9"), {}}));
  // The last element counts even when it has no range: it leaves the sheet without a filter
  // instead of letting the earlier A1:B2 stand.
  const Workbook none = test::open_book(test::zip_parts(test::sheet_package("<autoFilter ref=\"A1:B2\"/><autoFilter/>")));
  EXPECT_FALSE(none.sheet(0).autofilter);
}

}  // namespace
}  // namespace quorvane
