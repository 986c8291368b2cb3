// JSON forms of notes, threaded comments, hyperlinks and the per-cell maps that hold them.
#include "model/features/comment.h"

#include <gtest/gtest.h>

#include <map>

#include "feature_test_util.h"
#include "model/features/cellmap.h"

namespace quorvane {
namespace {

using namespace testing_json;

// The dates are held as plain strings, so the "Z", the half second and the "+01:00" must come back
// exactly as given, with no change of time zone.
Comment thread() {
  return Comment{"Ann", "Check this", {{"Bob", "Done"}}, true, true, false, {"2024-03-01T10:00:00Z", "2024-03-02T08:30:00.5+01:00"}};
}

// A reply is a two-element array of author and text, not an object. The missing tooltip is written
// as null.
TEST(CommentJson, GoldenFileForms) {
  EXPECT_EQ(pretty(thread()), R"({
  "author": "Ann",
  "text": "Check this",
  "replies": [
    [
      "Bob",
      "Done"
    ]
  ],
  "threaded": true,
  "resolved": true,
  "visible": false,
  "dates": [
    "2024-03-01T10:00:00Z",
    "2024-03-02T08:30:00.5+01:00"
  ]
})");
  EXPECT_EQ(pretty(Hyperlink{"https://example.com/a", std::nullopt}), R"({
  "target": "https://example.com/a",
  "tooltip": null
})");
}

// Empty dates drop their key altogether, unlike other empty fields: replies still appear as [].
// The direct writer keeps the order of the fields, while the value form sorts its keys by name.
// That is why the two texts differ for the same note, and why "dates" is the second member, right
// after "author".
TEST(CommentJson, DatesLeftOutWhenEmpty) {
  const Comment note{"Ann", "A note", {}, false, true, true, {}};
  EXPECT_EQ(file_form(note), R"({"author":"Ann","text":"A note","replies":[],"threaded":false,"resolved":true,"visible":true})");
  EXPECT_EQ(to_json(note).dump(),
            R"({"author":"Ann","replies":[],"resolved":true,"text":"A note","threaded":false,"visible":true})");
  EXPECT_EQ(to_json(thread()).as_object()->members().at(1).first, "dates");
  for (const auto& c : {note, thread()}) {
    expect_round_trip(c);
    expect_value_form_agrees(c);
  }
  // Six elements end at visible, and the dates left off read as empty. Five are refused in the
  // next test, because visible is required.
  auto six = read_text<Comment>(R"(["A", "t", [], false, false, false])");
  ASSERT_TRUE(six) << six.error();
  EXPECT_TRUE(six->dates.empty());
}

// When several fields are missing, the first in field order is named: a text holding only "text"
// reports "author". Replies must be pairs, so a lone name or an object is refused.
TEST(CommentJson, RefusedForms) {
  const ErrorCase cases[] = {
      {R"({"author": "A", "text": "t", "replies": [], "threaded": false, "resolved": false})", "missing field `visible`"},
      {R"({"text": "t"})", "missing field `author`"},
      {R"({"author": "A", "author": "B"})", "duplicate field `author`"},
      {R"({"author": "A", "text": "t", "replies": [["Bob"]], "threaded": true, "resolved": false, "visible": false})",
       "invalid length 1, expected a tuple of size 2"},
      {R"({"author": "A", "text": "t", "replies": [{"Bob": "x"}], "threaded": true, "resolved": false, "visible": false})",
       "invalid type: map, expected a tuple of size 2"},
      {R"(["A", "t", [], false, false])", "invalid length 5, expected struct Comment with 7 elements"},
      {"7", "invalid type: integer `7`, expected struct Comment"},
  };
  expect_errors<Comment>(cases);
  // An object may leave out the tooltip, but an array needs at least two elements, the target and
  // the tooltip. Only the external flag may be dropped from its end.
  const ErrorCase link_cases[] = {
      {R"({"tooltip": "x"})", "missing field `target`"},
      {R"(["x"])", "invalid length 1, expected struct Hyperlink with 3 elements"},
      {R"("x")", "invalid type: string \"x\", expected struct Hyperlink"},
  };
  expect_errors<Hyperlink>(link_cases);
  EXPECT_EQ(read_text<Hyperlink>(R"({"target": "mailto:a@b.c"})").value(), (Hyperlink{"mailto:a@b.c", std::nullopt}));
  EXPECT_EQ(read_text<Hyperlink>(R"(["Sheet2!A1", "Go"])").value(), (Hyperlink{"Sheet2!A1", "Go"}));
}

// A link its file stored as an address outside the workbook says so ("external"), in both forms;
// any other link is written as before, without the key.
TEST(CommentJson, ExternalLinksSayWhatTheirTargetDoesNot) {
  // The target is neither an address nor a cell reference, so the flag is the only sign that it
  // lies outside the workbook.
  Hyperlink outside{"hyperlink1", std::nullopt};
  outside.external = true;
  EXPECT_EQ(file_form(outside), R"({"target":"hyperlink1","tooltip":null,"external":true})");
  EXPECT_EQ(to_json(outside).dump(), R"({"external":true,"target":"hyperlink1","tooltip":null})");
  EXPECT_EQ(file_form(Hyperlink{"hyperlink1", std::nullopt}), R"({"target":"hyperlink1","tooltip":null})");
  for (const Hyperlink& h : {outside, Hyperlink{"Sheet2!A1", "Go"}}) {
    expect_round_trip(h);
    expect_value_form_agrees(h);
  }
  // The flag is the third element of the array form. The Cyrillic target has to survive as UTF-8.
  auto three = read_text<Hyperlink>(R"(["Ссылка1", null, true])");
  ASSERT_TRUE(three) << three.error();
  EXPECT_TRUE(three->external);
  EXPECT_EQ(three->target, "Ссылка1");
}

using LinkMap = std::map<CellRef, Hyperlink>;

std::string serialize(const LinkMap& m) {
  JsonWriter w;
  cellmap::serialize(w, m);
  return w.take();
}

// On failure only the message is passed on, and the partly filled map is dropped.
Result<LinkMap, std::string> deserialize(std::string_view text) {
  JsonReader r(text);
  LinkMap m;
  if (auto st = cellmap::deserialize(r, m); !st) return Err{st.error().message};
  return m;
}

// Rows and columns count from 0, so CellRef{0, 26} is AA1. The output goes by position, not by
// text: sorted as text, A10 would come first, but here it comes last, since its row is the lowest
// on the sheet.
TEST(CellMapJson, WritesByRowThenColumn) {
  LinkMap m;
  for (auto c : {CellRef{0, 1}, CellRef{1, 0}, CellRef{9, 0}, CellRef{0, 26}}) m[c] = Hyperlink{c.a1(), std::nullopt};
  const std::string text = serialize(m);
  EXPECT_EQ(text, R"({"B1":{"target":"B1","tooltip":null},"AA1":{"target":"AA1","tooltip":null},)"
                  R"("A2":{"target":"A2","tooltip":null},"A10":{"target":"A10","tooltip":null}})");
  EXPECT_EQ(deserialize(text).value(), m);
  EXPECT_EQ(serialize({}), "{}");
  EXPECT_TRUE(deserialize("{}").value().empty());
  // The value form holds the same members.
  EXPECT_EQ(cellmap::to_json(m), parse_json(text).value());
}

// Dollar signs, small letters and leading zeros are accepted in a key but not kept: all four
// spellings name B2 and are written back as "B2". Different spellings can therefore meet in one
// cell. The winner is then chosen by byte order, where "B" is 0x42 and "b" is 0x62, and not by
// place in the text: below, "b2" stands first and still wins.
TEST(CellMapJson, KeysNameOneCell) {
  for (std::string_view key : {"$B$2", "b2", "B02", "$b2"}) {
    SCOPED_TRACE(key);
    auto m = deserialize(std::string(R"({")") + std::string(key) + R"(": {"target": "x"}})");
    ASSERT_TRUE(m) << m.error();
    ASSERT_EQ(m->size(), 1u);
    EXPECT_EQ(m->begin()->first, (CellRef{1, 1}));
    EXPECT_EQ(serialize(*m), R"({"B2":{"target":"x","tooltip":null}})");
  }
  // Both name B2; "b2" comes later in byte order and wins.
  auto both = deserialize(R"({"b2": {"target": "small"}, "B2": {"target": "capital"}})");
  ASSERT_TRUE(both);
  EXPECT_EQ(both->at(CellRef{1, 1}).target, "small");
  // The same key twice: the later value replaces the earlier one.
  auto twice = deserialize(R"({"C3": {"target": "first"}, "C3": {"target": "second"}})");
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->at(CellRef{2, 2}).target, "second");
}

// A key must be one cell with no sheet name, range or surrounding space. The sheet ends at column
// XFD and row 1048576, so XFE1 and A1048577 are each one step outside. A fault in a value is
// reported before a fault in a key, even when the bad key stands earlier in the text.
TEST(CellMapJson, RefusedKeysAndValues) {
  const ErrorCase cases[] = {
      {R"({"B2:C3": {"target": "x"}})", "invalid cell reference `B2:C3`"},
      {R"({"Sheet1!B2": {"target": "x"}})", "invalid cell reference `Sheet1!B2`"},
      {R"({"B2 ": {"target": "x"}})", "invalid cell reference `B2 `"},
      {R"({" B2": {"target": "x"}})", "invalid cell reference ` B2`"},
      {R"({"": {"target": "x"}})", "invalid cell reference ``"},
      {R"({"XFE1": {"target": "x"}})", "invalid cell reference `XFE1`"},
      {R"({"A1048577": {"target": "x"}})", "invalid cell reference `A1048577`"},
      // The first bad key in byte order is named, and only after every value has read.
      {R"({"zz": {"target": "x"}, "B2:C3": {"target": "x"}})", "invalid cell reference `B2:C3`"},
      {R"({"zz": {"target": "x"}, "B2": {}})", "missing field `target`"},
      {"[]", "invalid type: sequence, expected a map"},
  };
  // The loop does the comparing itself because the map is read through the local deserialize,
  // which returns the message as a plain string.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto m = deserialize(c.text);
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error(), c.message);
  }
}

}  // namespace
}  // namespace quorvane
