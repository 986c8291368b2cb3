// The command bus through a registry of test families: lookup, availability, journal, undo.
#include "engine/bus/session.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "engine/bus/services.h"
#include "engine/typed/params.h"

namespace quorvane {
namespace {

// Handlers of the test families.
Result<Json, EngineError> open_dialog(Session& s, const Params& params) {
  // Both branches return the same null result, so a call that wanted a dialog differs from one
  // that did not only by the request left in s.requests.
  if (params.given("path") || params.given("base64")) return Json();
  s.requests.push_back(UiRequest{UiRequest::Dialog{"open", Json::object()}});
  return Json();
}
Result<Json, EngineError> blank(Session& s, const Params&) { return Json(s.new_workbook()); }
Result<Json, EngineError> nothing(Session&, const Params&) { return Json(); }
// Changes a copy and swaps the pointer, so whoever holds the previous workbook, such as a test or
// an undo step, still sees the old contents. The title grows by one "x" per run, so repeated edits
// leave different workbooks.
Result<Json, EngineError> touch(Session& s, const Params&) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  auto copy = std::make_shared<Workbook>(*(*d)->wb);
  copy->props.title += "x";
  (*d)->wb = std::move(copy);
  return Json();
}
// Does its damage first and throws afterwards: by then the document holds another workbook and
// another selection, and the bus has to put both back.
Result<Json, EngineError> fault(Session& s, const Params& params) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  auto copy = std::make_shared<Workbook>(*(*d)->wb);
  copy->props.title = "half done";
  (*d)->wb = std::move(copy);
  (*d)->selection = Selection::at(CellRef{4, 4});
  // An int is not a std::exception and carries no message, so the bus can report it only as
  // "panic"; the exception below is reported by its what() text.
  if (params.given("plain")) throw 42;
  throw std::out_of_range("index 7 out of range");
}
Result<Json, EngineError> refuse(Session&, const Params&) { return Err{EngineError::message("no")}; }

// A test row without needs; the parameters are read only as far as the handler looks.
constexpr CommandSpec test_row(std::string_view id, std::string_view label, Availability enabled, Call call,
                               Record record = Record::JournalUndo, std::span<const Param> args = {},
                               MenuPath menu = {}, std::string_view params = "{}", std::string_view shortcut = "") {
  // Fixes needs to no_needs and reorders the arguments, so rows that journal and undo can leave
  // out everything after the handler.
  return row(id, label, enabled, no_needs, args, call, record, menu, params, shortcut);
}

constexpr Param open_args[] = {param::any("path"), param::any("base64")};
constexpr Param fault_args[] = {param::any("plain")};
constexpr Param query_args[] = {param::any("x")};

// The text given to asking becomes the part after "missing" in the error of a headless call that
// would have opened a dialog.
constexpr CommandSpec file_rows[] = {
    //       id           label   enabled  call         record               args
    test_row("file.new",  "New",  always,  blank,       Record::JournalOnly),
    test_row("file.open", "Open…", always, open_dialog, Record::JournalOnly, open_args).asking("`path` or `base64`"),
};
// Tests index rows by position across both families: with two file rows in front, cell.set is row
// 2 and test.query is row 9. Inserting or moving a row here shifts those numbers.
constexpr CommandSpec edit_rows[] = {
    test_row("cell.set",      "Enter Cell", has_doc,  touch),
    test_row("data.sort",     "Sort…",      has_doc,  touch),
    test_row("edit.undo",     "Undo",       can_undo, nothing, Record::JournalOnly),
    test_row("edit.redo",     "Redo",       can_redo, nothing, Record::JournalOnly),
    test_row("edit.pasteSpecial", "Paste Special…", has_clipboard, nothing),
    test_row("test.fault",    "Fault",      has_doc,  fault, Record::JournalUndo, fault_args),
    test_row("test.refuse",   "Refuse",     has_doc,  refuse),
    test_row("test.query",    "Query",      always,   nothing, Record::Neither, query_args, {{"Home", "Editing"}}, "{x?: int}", "Ctrl+Q"),
};
std::span<const CommandSpec> file_specs() { return file_rows; }
std::span<const CommandSpec> edit_specs() { return edit_rows; }

// The null entry stands between two real families, so a build that stopped at it would lose the
// edit rows.
constexpr CommandFamily test_families[] = {{"file", file_specs}, {"missing", nullptr}, {"edit", edit_specs}};

class Bus : public testing::Test {
 protected:
  // Must stay declared before s: members are initialised in declaration order, and the session is
  // constructed from this registry.
  CommandRegistry registry = CommandRegistry::build(test_families);
  Session s{registry};
};

TEST_F(Bus, RegistryKeepsFamilyOrderAndSkipsMissingFamilies) {
  // Two file rows, none from the null family and eight edit rows.
  ASSERT_EQ(registry.rows().size(), 10u);
  EXPECT_EQ(registry.rows().front().id, "file.new");
  EXPECT_EQ(registry.rows()[2].id, "cell.set");
  EXPECT_NE(registry.find("file.open"), nullptr);
  // Lookup is exact: a different letter case, a trailing space or an empty id finds nothing.
  EXPECT_EQ(registry.find("File.open"), nullptr);
  EXPECT_EQ(registry.find("file.open "), nullptr);
  EXPECT_EQ(registry.find(""), nullptr);
}

TEST_F(Bus, UnknownCommandsNameTheIdAsGiven) {
  // Ids near the one given are offered: one letter case away, a few edits away, or holding
  // every dotted part of it; nothing is offered for text near no id.
  struct Case {
    std::string_view id;
    // The text expected straight after the closing backquote of the error, empty where no id
    // should be offered.
    std::string_view offered;
  } cases[] = {
      {"File.open", "; did you mean `file.open`?"},
      {"sort.data", "; did you mean `data.sort`?"},
      {"edit.undp", "; did you mean `edit.undo`?"},
      {"nope", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    auto r = s.execute(c.id, Json());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "unknown command `" + std::string(c.id) + "`" + std::string(c.offered));
  }
}

TEST_F(Bus, HeadlessOpenWithoutPathFails) {
  // open_dialog itself returns success here, so the failure must come from the headless path
  // noticing the queued dialog.
  auto r = s.execute_headless("file.open", Json());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(),
            "invalid parameters for `file.open`: missing `path` or `base64`: programmatic calls never open dialogs");
  EXPECT_TRUE(s.requests.empty());
  // A plain execute succeeds and leaves the dialog queued.
  ASSERT_TRUE(s.execute("file.open", Json()));
  EXPECT_EQ(s.requests.size(), 1u);
  // A dialog left behind by a plain call fails the next headless call too, which drops it.
  EXPECT_FALSE(s.execute_headless("file.open", Json(JsonObject{{"path", "a.xlsx"}})));
  // The failed call has emptied the queue, which is why the identical call on the next line
  // succeeds.
  EXPECT_TRUE(s.requests.empty());
  EXPECT_TRUE(s.execute_headless("file.open", Json(JsonObject{{"path", "a.xlsx"}})));
}

TEST_F(Bus, AvailabilityReasons) {
  auto r = s.execute("cell.set", Json());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "command `cell.set` is not available right now: no workbook open");
  // Opened directly on the session rather than through file.new, which is a journaled command and
  // would spoil the empty journal expected at the end.
  s.new_workbook();
  struct Case { std::string_view id, text; };
  const Case cases[] = {
      {"edit.undo", "command `edit.undo` is not available right now: nothing to undo"},
      {"edit.redo", "command `edit.redo` is not available right now: nothing to redo"},
      {"edit.pasteSpecial", "command `edit.pasteSpecial` is not available right now: the clipboard is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    auto e = s.execute(c.id, Json());
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().text(), c.text);
  }
  EXPECT_TRUE(s.journal.empty());
}

TEST_F(Bus, CommandInfoDescribesAvailability) {
  const auto infos = s.commands();
  ASSERT_EQ(infos.size(), 10u);
  // Keys are dumped in alphabetical order. A disabled command carries disabled_reason, and an
  // empty shortcut is written as null.
  EXPECT_EQ(infos[2].to_json().dump(),
            R"({"disabled_reason":"no workbook open","enabled":false,"id":"cell.set","label":"Enter Cell","menu":[],"needs":[],"parameters":[],"params":"{}","shortcut":null})");
  // An enabled command has no disabled_reason key at all, and a parameter declared with param::any
  // is described as kind "json".
  EXPECT_EQ(infos[9].to_json().dump(),
            R"({"enabled":true,"id":"test.query","label":"Query","menu":["Home","Editing"],"needs":[],"parameters":[{"kind":"json","name":"x","required":false}],"params":"{x?: int}","shortcut":"Ctrl+Q"})");
}

TEST_F(Bus, FaultingHandlerKeepsTheWorkbook) {
  s.new_workbook();
  // This reference points into s.documents, so the test opens and closes no document while it is
  // in use.
  const DocState& d = s.documents[0];
  // Kept as a pointer: the comparison in the loop asks for the very same workbook object back, not
  // for an equal copy.
  const auto wb = d.wb;
  const auto journal = s.journal.size();
  struct Case { Json params; std::string_view text; };
  const Case cases[] = {
      {Json(), "internal error in `test.fault` (the workbook was kept as it was): index 7 out of range"},
      {Json(JsonObject{{"plain", true}}), "internal error in `test.fault` (the workbook was kept as it was): panic"},
  };
  for (const Case& c : cases) {
    auto r = s.execute("test.fault", c.params);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), c.text);
    EXPECT_EQ(d.wb, wb);
    // The handler had moved the selection to row 4, column 4 before throwing; the expected value
    // is the default cell a new workbook starts on.
    EXPECT_EQ(d.selection, Selection::at(CellRef{}));
    EXPECT_TRUE(d.undo.empty());
    EXPECT_EQ(s.journal.size(), journal);
  }
}

TEST_F(Bus, NullAndEmptyParamsJournalAlike) {
  s.new_workbook();
  ASSERT_TRUE(s.execute("cell.set", Json()));
  ASSERT_TRUE(s.execute("cell.set", Json::object()));
  ASSERT_EQ(s.journal.size(), 2u);
  // Null parameters are normalised to an empty object before they are stored, so journal readers
  // meet one form.
  EXPECT_EQ(s.journal[0].params.dump(), "{}");
  EXPECT_EQ(s.journal[1].params.dump(), "{}");
  // A refused command is not journaled.
  EXPECT_FALSE(s.execute("test.refuse", Json()));
  // Here the handler did run and returned an error, so the journal entry depends on the outcome
  // and not just on the call.
  EXPECT_EQ(s.journal.size(), 2u);
}

TEST(JournalParams, DropsPasswordsAtAnyDepth) {
  auto parsed = parse_json(
      R"({"password":"a","sheetPassword":"b","name":"n","passwordHint":"k",)"
      R"("inner":{"password":"c","keep":1,"list":[{"openPassword":"d","x":2}]}})");
  ASSERT_TRUE(parsed);
  // password, sheetPassword and openPassword go, while passwordHint stays: the word counts at the
  // end of a key, not at its start. Objects inside arrays are searched too.
  EXPECT_EQ(journal_params(*parsed).dump(), R"({"inner":{"keep":1,"list":[{"x":2}]},"name":"n","passwordHint":"k"})");
  // A value that is not an object at the top passes through unchanged.
  EXPECT_EQ(journal_params(Json(JsonArray{Json(1)})).dump(), "[1]");
}

TEST_F(Bus, JournalTrimsAndMovesTheRecordingMark) {
  // Fills the journal to 10,000 entries by hand. Each id carries its index, so the front entry
  // later shows how many were dropped.
  for (int i = 0; i < 10'000; ++i) s.journal.push_back(JournalEntry{"x" + std::to_string(i), Json::object()});
  s.recording = 7'000;
  ASSERT_TRUE(s.execute("test.query", Json()));  // neither journaled nor undoable
  EXPECT_EQ(s.journal.size(), 10'000u);
  ASSERT_TRUE(s.execute("file.new", Json()));
  // One entry past 10,000 drops the oldest 5,000, leaving 5,000 old ones plus file.new. The mark
  // moves by the same amount, 7,000 - 5,000 = 2,000, and so still names x7000.
  ASSERT_EQ(s.journal.size(), 5'001u);
  EXPECT_EQ(s.journal.front().id, "x5000");
  EXPECT_EQ(s.journal.back().id, "file.new");
  EXPECT_EQ(s.recording, 2'000u);
  EXPECT_EQ(s.journal[*s.recording].id, "x7000");

  // A mark among the dropped entries moves to the journal's start.
  s.journal.resize(10'000);
  // 10 - 5,000 would fall below zero, so the mark is held at 0 instead of wrapping round.
  s.recording = 10;
  ASSERT_TRUE(s.execute("file.new", Json()));
  EXPECT_EQ(s.recording, 0u);
}

TEST_F(Bus, UndoHistoryHoldsAHundredStepsWithoutEllipsis) {
  s.new_workbook();
  // One edit more than the history holds, so the oldest step has to go.
  for (int i = 0; i < 101; ++i) ASSERT_TRUE(s.execute("cell.set", Json()));
  DocState& d = s.documents[0];
  EXPECT_EQ(d.undo.size(), 100u);
  // The edit count is not capped with the history: after 101 edits it stands at 102.
  EXPECT_EQ(d.edit_count, 102u);
  ASSERT_TRUE(s.execute("data.sort", Json()));
  EXPECT_EQ(d.undo.back().label, "Sort");
  EXPECT_EQ(d.undo.front().label, "Enter Cell");
  // The undo handler of this registry does nothing, so a redo step is planted by hand to show that
  // a new edit clears the redo list.
  d.redo.push_back(d.undo.back());
  ASSERT_TRUE(s.execute("cell.set", Json()));
  EXPECT_TRUE(d.redo.empty());
  // Every trailing ellipsis is removed, not just one, while a leading ellipsis is kept.
  EXPECT_EQ(undo_label("Sort……"), "Sort");
  EXPECT_EQ(undo_label("…Go"), "…Go");
}

TEST_F(Bus, NewWorkbookNamesAndSheets) {
  s.new_workbook();
  s.new_workbook();
  // With a path this document shows as Book2.xlsx, which leaves the plain name Book2 free for the
  // third workbook.
  s.documents[1].path = "/tmp/Book2.xlsx";
  s.documents[0].name = "Book1";
  EXPECT_EQ(s.new_workbook(), 2u);
  EXPECT_EQ(s.documents[2].name, "Book2");
  EXPECT_EQ(s.documents[1].display_title(), "Book2.xlsx");
  // The preferred sheet count is clamped to 1 through 255: 300 gives 255 and 0 gives 1.
  s.prefs.new_sheets = 300;
  s.new_workbook();
  EXPECT_EQ(s.documents.back().wb->sheets.size(), 255u);
  s.prefs.new_sheets = 0;
  s.new_workbook();
  EXPECT_EQ(s.documents.back().wb->sheets.size(), 1u);
  EXPECT_LT(s.documents[0].uid, s.documents[1].uid);
}

TEST_F(Bus, ClosingDocuments) {
  s.new_workbook();
  s.new_workbook();
  s.new_workbook();
  s.close_document(2);
  EXPECT_EQ(s.active, 1u);
  // An index past the end is ignored, so two documents remain.
  s.close_document(7);
  EXPECT_EQ(s.documents.size(), 2u);
  s.close_document(0);
  // Closing shifts later documents down, so index 0 now names the one that was at index 1.
  s.close_document(0);
  // With nothing open, active rests at 0 although no such document exists; code must go through
  // doc(), which returns an error then.
  EXPECT_EQ(s.active, 0u);
  auto d = s.doc();
  ASSERT_FALSE(d);
  EXPECT_EQ(d.error().text(), "no workbook open");
}

TEST_F(Bus, SwitchingSheetsKeepsCleanlinessAndSelections) {
  s.prefs.new_sheets = 2;
  s.new_workbook();
  DocState& d = s.documents[0];
  d.selection = Selection::at(CellRef{2, 2});
  // The active sheet is part of the workbook, yet switching it must not count as an edit. The
  // selection of the sheet being left is remembered and comes back on return.
  d.wb_switch_sheet(1);
  EXPECT_FALSE(d.dirty());
  EXPECT_EQ(d.wb->active_sheet, 1u);
  EXPECT_EQ(d.selection, Selection::at(CellRef{}));
  ASSERT_TRUE(s.execute("cell.set", Json()));
  d.wb_switch_sheet(0);
  EXPECT_TRUE(d.dirty());
  EXPECT_EQ(d.selection, Selection::at(CellRef{2, 2}));
}

}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace {

// "cell.set" as a family would write it: parameters through its row, cells through edit.
Result<Json, EngineError> set_cell(Session& s, const Params& p) {
  const auto at = p.cell("cell");
  if (!at) return Err{p.bad("missing `cell`")};
  // A missing value counts as 0 and is not an error, unlike a missing cell.
  const double x = p.number("value").value_or(0);
  const CellRef cell = *at;
  return cmd::edit(s, [&](cmd::Ctx& c) -> Result<Json, EngineError> {
    auto sheet = c.sheet_mut(c.wb.active_sheet);
    if (!sheet) return Err{sheet.error()};
    (*sheet)->set_value(cell.row, cell.col, Value::number(x));
    c.touch(c.wb.active_sheet, cell.row, cell.col);
    return Json();
  });
}
// Goes through the same cmd::edit path as set_cell, so protecting a sheet is an undoable step as
// well.
Result<Json, EngineError> protect(Session& s, const Params&) {
  return cmd::edit(s, [](cmd::Ctx& c) -> Result<Json, EngineError> {
    (*c.sheet_mut(0))->protection = SheetProtection{};
    c.touch(0, 0, 0);
    return Json();
  });
}
Result<Json, EngineError> new_book(Session& s, const Params&) { return Json(s.new_workbook()); }

constexpr Param set_cell_args[] = {param::cell("cell"), param::number("value")};

constexpr CommandSpec edit_family[] = {
    row("file.new",            "New",            always,  no_needs, {},            new_book, Record::JournalOnly, {}, "{}", ""),
    row("cell.set",            "Enter Cell",     has_doc, no_needs, set_cell_args, set_cell, Record::JournalUndo, {}, "{}", ""),
    row("review.protectSheet", "Protect Sheet…", has_doc, no_needs, {},            protect,  Record::JournalUndo, {}, "{}", ""),
};
std::span<const CommandSpec> edit_family_specs() { return edit_family; }
constexpr CommandFamily edit_families[] = {{"edit", edit_family_specs}};

TEST(BusWithEdits, UndoStepsJournalAndRefusals) {
  const CommandRegistry registry = CommandRegistry::build(edit_families);
  Session s(registry);
  ASSERT_TRUE(s.execute_headless("file.new", Json()));
  // B2 is row 1, column 1 in the zero-based indexes used below.
  ASSERT_TRUE(s.execute_headless("cell.set", *parse_json(R"({"cell":"B2","value":4})")));
  DocState& d = s.documents[0];
  EXPECT_EQ(d.wb->sheet(0).value(1, 1), Value::number(4));
  ASSERT_EQ(d.undo.size(), 1u);
  EXPECT_EQ(d.undo[0].label, "Enter Cell");
  // An undo step holds the workbook as it was before the command, so B2 is still empty in it.
  EXPECT_EQ(d.undo[0].wb->sheet(0).value(1, 1), Value());
  EXPECT_TRUE(d.dirty());

  ASSERT_TRUE(s.execute_headless("review.protectSheet", Json()));
  EXPECT_EQ(d.undo.back().label, "Protect Sheet");
  const auto before = d.wb;
  auto refused = s.execute_headless("cell.set", *parse_json(R"({"cell":"B2","value":5})"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "The cell or chart you're trying to change is on a protected sheet.");
  EXPECT_EQ(d.wb, before);
  // Two steps, for cell.set and the protection. The journal has three entries because file.new is
  // journaled without making an undo step.
  EXPECT_EQ(d.undo.size(), 2u);
  EXPECT_EQ(s.journal.size(), 3u);

  auto bad = s.execute_headless("cell.set", *parse_json(R"({"cell":"B2:C3"})"));
  ASSERT_FALSE(bad);
  // Malformed text is reported with the offending reference, not with the "missing `cell`" message
  // that set_cell gives.
  EXPECT_EQ(bad.error().text(), "invalid parameters for `cell`: invalid cell reference `B2:C3` for `cell`");
}

}  // namespace
}  // namespace quorvane
