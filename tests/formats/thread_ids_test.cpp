// A thread's ids follow its entries: each entry read keeps its id while it stands, a reply
// deleted takes its own, replies added take ids no entry of the workbook holds; and a document
// task part names only the entries a save writes.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "formats/xlsx/comments/comments_part.h"
#include "formats/xlsx/comments/document_tasks.h"
#include "rules_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

const std::string tc_ns = "http://schemas.microsoft.com/office/spreadsheetml/2018/threadedcomments";

std::string new_id(std::uint64_t serial) { return comments_part::thread_id(0, serial); }

// A sheet read from a file: a thread on B2 ({T1}) with replies {T2} and {T3}, the second dated,
// and one on C3 ({T4}) whose reply the file gave no id.
Sheet read_sheet() {
  const std::string threads =
      "<ThreadedComments xmlns=\"" + tc_ns + "\">"
      "<threadedComment ref=\"B2\" dT=\"2024-03-01T09:30:00\" personId=\"{P1}\" id=\"{T1}\"><text>Start</text></threadedComment>"
      "<threadedComment ref=\"B2\" personId=\"{P1}\" id=\"{T2}\" parentId=\"{T1}\"><text>first</text></threadedComment>"
      "<threadedComment ref=\"B2\" dT=\"2024-03-02T10:00:00\" personId=\"{P1}\" id=\"{T3}\" parentId=\"{T1}\"><text>second</text></threadedComment>"
      "<threadedComment ref=\"C3\" personId=\"{P1}\" id=\"{T4}\"><text>Other</text></threadedComment>"
      "<threadedComment ref=\"C3\" personId=\"{P1}\" parentId=\"{T4}\"><text>no id</text></threadedComment>"
      "</ThreadedComments>";
  const test::Parts parts = test::sheet_package(
      "", "", {{"rId2", "threadedComment", "../threadedComments/threadedComment1.xml"}},
      {{"xl/threadedComments/threadedComment1.xml", threads},
       {"xl/persons/person.xml", "<personList xmlns=\"" + tc_ns + "\"><person displayName=\"Ann\" id=\"{P1}\"/></personList>"}},
      {{"rId3", "person", "persons/person.xml"}});
  const Workbook wb = test::open_book(test::zip_parts(parts));
  return wb.sheet(0);
}

CellRef at(std::string_view a1) { return *CellRef::parse(a1); }

TEST(ThreadIds, EachEntryKeepsItsOwnIdWhileItStands) {
  struct Case {
    const char* label;
    std::function<void(Comment&)> edit;  // on the thread at B2
    std::vector<std::string> b2;         // its ids saved
    std::set<std::string> taken = {};    // ids a thread written before took
    std::set<std::string> reserved = {};  // ids kept elsewhere in the workbook
  };
  const auto reply = [](Comment& c) { c.replies.emplace_back("Kim", "added"); };
  const std::vector<Case> cases = {
      {"as read", [](Comment&) {}, {"{T1}", "{T2}", "{T3}"}},
      {"a reply added", reply, {"{T1}", "{T2}", "{T3}", new_id(4)}},
      // Taken out around the setter: the entry now second is not the one read there.
      {"a reply erased around the setter", [](Comment& c) { c.replies.erase(c.replies.begin()); }, {"{T1}", new_id(2)}},
      // A copy written first took the thread's id: this one is new throughout.
      {"its first id taken", [](Comment&) {}, {new_id(1), new_id(2), new_id(3)}, {"{T1}"}},
      {"a reply's id taken", [](Comment&) {}, {"{T1}", new_id(2), "{T3}"}, {"{T2}"}},
      // A new id is none that an entry elsewhere was read with.
      {"a reply added where its id is kept elsewhere", reply, {"{T1}", "{T2}", "{T3}", new_id(6)}, {},
       {new_id(4), new_id(5)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Sheet sheet = read_sheet();
    c.edit(sheet.comments.at(at("B2")));
    std::set<std::string> taken = c.taken;
    const auto ids = comments_part::thread_ids(0, sheet, &taken, &c.reserved);
    EXPECT_EQ(ids.at(at("B2")), c.b2);
    // The thread whose reply the file gave no id keeps its own; the reply takes a new one.
    const std::vector<std::string>& c3 = ids.at(at("C3"));
    ASSERT_EQ(c3.size(), 2u);
    EXPECT_EQ(c3.front(), "{T4}");
    EXPECT_TRUE(c3.back().starts_with("{00000000-0000-4000-8001-")) << c3.back();
    std::set<std::string> all(c.b2.begin(), c.b2.end());
    all.insert(c3.begin(), c3.end());
    EXPECT_EQ(all.size(), c.b2.size() + 2) << "an id written twice";
    for (const std::string& id : all) EXPECT_TRUE(taken.contains(id)) << id;
  }
}

const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

std::string event(const std::string& entry, const std::string& body) {
  return "<Event id=\"{E}\"><Anchor><Comment id=\"" + entry + "\"/></Anchor>" + body + "</Event>";
}
std::string task(const std::string& id, const std::string& thread, const std::string& history) {
  return "<Task id=\"" + id + "\"><Anchor><Comment id=\"" + thread + "\"/></Anchor><History>" + history +
         "</History></Task>";
}
std::string tasks(const std::string& inner) {
  return decl + "<Tasks xmlns=\"http://schemas.microsoft.com/office/tasks/2019/documenttasks\">" + inner + "</Tasks>";
}

TEST(DocumentTasks, NameOnlyEntriesHeld) {
  const std::set<std::string> held = {"{T1}", "{T3}", "{T4}"};
  const std::string titled = task("{K1}", "{T1}", event("{T2}", "<Create/>") + event("{T2}", "<SetTitle title=\"a &amp; b\"/>"));
  const std::string other = task("{K2}", "{T4}", event("{T4}", "<Create/>"));
  struct Case {
    const char* label;
    std::string text;
    std::optional<std::string> mended;  // none: goes back as read
    std::vector<std::string> gone = {};
    std::size_t left = 0;
  };
  const std::vector<Case> cases = {
      {"every id held", tasks(task("{K1}", "{T1}", event("{T3}", "<Create/>")) + other), std::nullopt},
      {"steps taken in a reply deleted name the thread", tasks(titled + other),
       tasks(task("{K1}", "{T1}", event("{T1}", "<Create/>") + event("{T1}", "<SetTitle title=\"a &amp; b\"/>")) + other),
       {}, 2},
      {"a task of a thread deleted goes, told by its title", tasks(other + task("{K3}", "{T9}", event("{T9}",
                                                                     "<SetTitle title=\"a &amp; b\"/>"))),
       tasks(other), {"\"a & b\""}, 1},
      {"a task without a title is told by its id", tasks(task("{K3}", "{T9}", event("{T9}", "<Create/>"))), tasks(""),
       {"{K3}"}, 0},
      {"elements under a prefix", decl + "<d:Tasks xmlns:d=\"urn:d\"><d:Task id=\"{K5}\"><d:Anchor><d:Comment id=\"{T9}\"/>"
                                  "</d:Anchor></d:Task><d:Task id=\"{K6}\"><d:Anchor><d:Comment id=\"{T1}\"/></d:Anchor>"
                                  "</d:Task></d:Tasks>",
       decl + "<d:Tasks xmlns:d=\"urn:d\"><d:Task id=\"{K6}\"><d:Anchor><d:Comment id=\"{T1}\"/></d:Anchor></d:Task></d:Tasks>",
       {"{K5}"}, 1},
      {"a task anchored on nothing known", tasks("<Task id=\"{K7}\"><Anchor><Cell ref=\"A1\"/></Anchor></Task>"),
       std::nullopt},
      {"a damaged part", decl + "<Tasks><Task id=\"{K3}\"><Anchor><Comment id=\"{T9}\"/></Anchor>", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto got = comments_part::mend_tasks(c.text, held);
    ASSERT_EQ(got.has_value(), c.mended.has_value());
    if (!got) continue;
    EXPECT_EQ(got->text, *c.mended);
    EXPECT_EQ(got->gone, c.gone);
    EXPECT_EQ(got->left, c.left);
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
