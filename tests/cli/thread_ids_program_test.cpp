// The built program on a workbook whose document tasks name threaded comments by id
// (tests/cli/fixtures/kept_kinds/thread_tasks.xlsx, made by make_books.py there): a thread on A1
// with two replies, the second of which assigned a task, and a thread on C1 with a task of its own.
// Whatever the commands do to the threads, every id a saved task names is held by an entry, every
// entry's id is its own across the workbook, and each entry read keeps its id while it stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "formats/package/package.h"
#include "formats/test_files.h"
#include "program.h"

namespace quorvane::cli {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using testing::Outcome;
using testing::run_program;

std::string fixture() { return std::string(QV_SOURCE_DIR) + "/tests/cli/fixtures/kept_kinds/thread_tasks.xlsx"; }

// The ids as the file has them: the thread on A1, its two replies, the thread on C1.
const std::string t1 = "{BBBBBBBB-0000-4000-8000-000000000001}";
const std::string r1 = "{BBBBBBBB-0000-4000-8000-000000000002}";
const std::string r2 = "{BBBBBBBB-0000-4000-8000-000000000003}";
const std::string t2 = "{BBBBBBBB-0000-4000-8000-000000000004}";
const std::string task1 = "{CCCCCCCC-0000-4000-8000-000000000001}";
const std::string task2 = "{CCCCCCCC-0000-4000-8000-000000000002}";
const std::string gone_line =
    "document task \"please check row 1\" was not saved: the threaded comment it belongs to was deleted";

std::vector<std::string> all(const std::string& text, const std::string& pattern) {
  std::vector<std::string> out;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1].str());
  return out;
}

// What a saved package says of threads and tasks.
struct Saved {
  std::vector<std::string> entry_ids;          // every threaded comment's id, over every part
  std::vector<std::string> thread_ids;         // the first entries' ids
  std::vector<std::string> parent_ids;         // every reply's parentId
  std::vector<std::string> note_uids;          // the placeholder notes' xr:uid
  std::optional<std::string> tasks;            // the document task part, when the workbook relates one
  std::vector<std::string> named_by_tasks;     // every id a task names (its anchor and its steps')
  std::vector<std::string> tasks_saved;        // the tasks' own ids
};

Saved saved_of(const std::string& bytes) {
  Saved s;
  auto pkg = Package::open(bytes);
  EXPECT_TRUE(pkg);
  if (!pkg) return s;
  for (const std::string& name : pkg->entry_names()) {
    auto text = pkg->read(name);
    if (!text || !*text) continue;
    const std::string& t = **text;
    if (name.starts_with("xl/threadedComments/")) {
      for (const std::string& attrs : all(t, "<threadedComment ([^>]*)>")) {
        const auto id = all(attrs, " id=\"([^\"]*)\"");
        const auto parent = all(attrs, "parentId=\"([^\"]*)\"");
        if (!id.empty()) s.entry_ids.push_back(id.front());
        if (parent.empty() && !id.empty()) s.thread_ids.push_back(id.front());
        if (!parent.empty()) s.parent_ids.push_back(parent.front());
      }
    } else if (name.starts_with("xl/comments")) {
      for (const std::string& uid : all(t, "xr:uid=\"([^\"]*)\"")) s.note_uids.push_back(uid);
    }
  }
  ReadReport report;
  if (auto rels = pkg->rels("xl/workbook.xml", report))
    for (const Rel& r : *rels)
      if (r.kind == "documenttask" && !r.external) {
        auto text = pkg->read(r.target);
        EXPECT_TRUE(text && *text) << r.target;
        if (!text || !*text) continue;
        s.tasks = **text;
        s.named_by_tasks = all(**text, "<Comment id=\"([^\"]*)\"");
        s.tasks_saved = all(**text, "<Task id=\"([^\"]*)\"");
      }
  return s;
}

// What every save must hold, whatever the commands did: ids each their own across the workbook,
// replies naming a thread written, the notes naming their threads, and no task naming an id no
// entry holds.
void expect_linked(const Saved& s) {
  const std::set<std::string> held(s.entry_ids.begin(), s.entry_ids.end());
  EXPECT_EQ(held.size(), s.entry_ids.size()) << "an id written twice";
  const std::set<std::string> threads(s.thread_ids.begin(), s.thread_ids.end());
  for (const std::string& p : s.parent_ids) EXPECT_TRUE(threads.contains(p)) << "a reply names no thread: " << p;
  EXPECT_EQ(std::set<std::string>(s.note_uids.begin(), s.note_uids.end()), threads);
  for (const std::string& id : s.named_by_tasks) EXPECT_TRUE(held.contains(id)) << "a task names " << id;
}

struct Case {
  std::string label;
  std::vector<std::string> cmds;
  std::vector<std::string> kept;       // ids written as read
  std::vector<std::string> gone;       // ids no part holds any more
  std::size_t entries = 0;             // threaded comments written
  bool tasks_as_read = true;           // the task part's bytes are the file's
  std::vector<std::string> tasks;      // the tasks saved (none: no task part)
  std::vector<std::string> warnings;   // lines the save tells
};

const std::string reply_added = R"(review.replyComment={"cell":"A1","text":"on it","author":"Kim"})";
const std::string thread_deleted = R"(review.deleteComment={"cell":"A1"})";
const std::string undo = R"(edit.undo={})";

std::vector<Case> cases() {
  const std::vector<std::string> read = {t1, r1, r2, t2};
  return {
      {"a plain save", {}, read, {}, 4, true, {task1, task2}, {}},
      {"a reply added", {reply_added}, read, {}, 5, true, {task1, task2}, {}},
      {"two replies added", {reply_added, reply_added}, read, {}, 6, true, {task1, task2}, {}},
      {"the thread deleted", {thread_deleted}, {t2}, {t1, r1, r2}, 1, false, {task2}, {gone_line}},
      {"both threads deleted", {R"(review.deleteComment={"range":"A1:C1"})"}, {}, read, 0, false, {},
       {gone_line, "document task \"second look\" was not saved: the threaded comment it belongs to was deleted"}},
      {"a reply added, undone", {reply_added, undo}, read, {}, 4, true, {task1, task2}, {}},
      {"the thread deleted, undone", {thread_deleted, undo}, read, {}, 4, true, {task1, task2}, {}},
      // The copies take ids of their own; the originals, written first, keep theirs.
      {"the sheet copied", {R"(sheet.move={"to":1,"copy":true})"}, read, {}, 8, true, {task1, task2}, {}},
      {"the thread pasted beside", {R"(edit.copy={"range":"A1"})", R"(edit.paste={"at":"E1"})"}, read, {}, 7, true,
       {task1, task2}, {}},
      {"the threads moved down by rows inserted", {R"(home.insertRows={"rows":"1:2"})"}, read, {}, 4, true,
       {task1, task2}, {}},
      // A cut pastes a copy of the thread and leaves the source's: the source keeps the ids.
      {"the thread cut and pasted", {R"(edit.cut={"range":"A1"})", R"(edit.paste={"at":"A5"})"}, read, {}, 7, true,
       {task1, task2}, {}},
      // Written first, a copy still takes ids of its own: the ids read stay with the original.
      {"the sheet copied before it", {R"(sheet.move={"to":0,"copy":true})"}, read, {}, 8, true, {task1, task2}, {}},
      // The copy of C1's thread over A1's, written first, leaves C1 its id.
      {"a thread pasted over the one before it", {R"(edit.copy={"range":"C1"})", R"(edit.paste={"at":"A1"})"}, {t2},
       {t1, r1, r2}, 2, false, {task2}, {gone_line}},
  };
}

Outcome run_with(const std::vector<std::string>& cmds, const std::string& out) {
  std::vector<std::string> args = {"run", "--in", fixture(), "--out", out};
  for (const std::string& c : cmds) {
    args.push_back("--cmd");
    args.push_back(c);
  }
  return run_program(args);
}

std::optional<std::string> tasks_read() {
  auto bytes = test::read_file(fixture());
  auto pkg = Package::open(bytes);
  if (!pkg) return std::nullopt;
  auto text = pkg->read("xl/documenttasks/documenttask1.xml");
  if (!text || !*text) return std::nullopt;
  return **text;
}

TEST(ThreadIdsProgram, TasksNameOnlyEntriesASaveHolds) {
  test::TempDir dir;
  const std::optional<std::string> as_read = tasks_read();
  ASSERT_TRUE(as_read);
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.label);
    const std::string out = dir.file("saved.xlsx");
    std::filesystem::remove(out);
    const Outcome o = run_with(c.cmds, out);
    ASSERT_EQ(o.status, 0) << o.err;
    const Saved s = saved_of(test::read_file(out));
    expect_linked(s);
    EXPECT_EQ(s.entry_ids.size(), c.entries);
    const std::set<std::string> held(s.entry_ids.begin(), s.entry_ids.end());
    for (const std::string& id : c.kept) EXPECT_EQ(std::count(s.entry_ids.begin(), s.entry_ids.end(), id), 1) << id;
    for (const std::string& id : c.gone) EXPECT_FALSE(held.contains(id)) << id;
    EXPECT_EQ(s.tasks_saved, c.tasks);
    if (c.tasks.empty()) EXPECT_FALSE(s.tasks) << "a task part with no task";
    else if (c.tasks_as_read) EXPECT_EQ(s.tasks, as_read);
    else EXPECT_NE(s.tasks, as_read);
    std::vector<std::string> told;
    for (std::size_t at = 0; (at = o.err.find("Warning: ", at)) != std::string::npos;) {
      const std::size_t end = o.err.find('\n', at);
      told.push_back(o.err.substr(at + 9, end - at - 9));
      at = end;
    }
    EXPECT_EQ(told, c.warnings) << o.err;
  }
}

// A copy placed before its sheet is written first, and still takes ids of its own.
TEST(ThreadIdsProgram, TheOriginalKeepsItsIdsWhereverItsCopyGoes) {
  test::TempDir dir;
  for (const std::string to : {"0", "1"}) {
    SCOPED_TRACE(to);
    const std::string out = dir.file("copied.xlsx");
    std::filesystem::remove(out);
    const Outcome o = run_with({R"(sheet.move={"copy":true,"to":)" + to + "}"}, out);
    ASSERT_EQ(o.status, 0) << o.err;
    // The package reads from the bytes, which must outlive it.
    const std::string bytes = test::read_file(out);
    auto pkg = Package::open(bytes);
    ASSERT_TRUE(pkg);
    // The original's threads are in the part its own sheet relates.
    const std::size_t original = to == "0" ? 2 : 1;
    const std::size_t copy = 3 - original;
    ReadReport report;
    auto rels = pkg->rels("xl/worksheets/sheet" + std::to_string(original) + ".xml", report);
    ASSERT_TRUE(rels);
    std::string threads;
    for (const Rel& r : *rels)
      if (r.kind == "threadedComment")
        if (auto text = pkg->read(r.target); text && *text) threads = **text;
    for (const std::string& id : {t1, r1, r2, t2}) EXPECT_NE(threads.find("id=\"" + id + "\""), std::string::npos) << id;
    auto copy_rels = pkg->rels("xl/worksheets/sheet" + std::to_string(copy) + ".xml", report);
    ASSERT_TRUE(copy_rels);
    for (const Rel& r : *copy_rels)
      if (r.kind == "threadedComment")
        if (auto text = pkg->read(r.target); text && *text)
          EXPECT_EQ(text->value().find("BBBBBBBB"), std::string::npos) << **text;
  }
}

// Over MCP: a command, the workbook saved; the save's warnings are in its reply.
TEST(ThreadIdsProgram, OverMcpTheSaveTellsOfTheTaskLeftOut) {
  test::TempDir dir;  // the server's root: every path it is given lies inside
  const std::string in = dir.file("thread_tasks.xlsx");
  test::write_file(in, test::read_file(fixture()));
  const auto call = [](int id, const std::string& tool, const std::string& args) {
    return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"tools/call","params":{"name":")" + tool +
           R"(","arguments":)" + args + "}}\n";
  };
  const std::string replied = dir.file("replied.xlsx"), deleted = dir.file("deleted.xlsx");
  const std::string input = dir.file("requests");
  test::write_file(
      input,
      call(1, "open_workbook", R"({"path":")" + in + "\"}") +
          call(2, "execute_command", R"({"command":"review.replyComment","params":{"cell":"A1","text":"on it"}})") +
          call(3, "save_workbook", R"({"path":")" + replied + "\"}") +
          call(4, "execute_command", R"({"command":"review.deleteComment","params":{"cell":"A1"}})") +
          call(5, "save_workbook", R"({"path":")" + deleted + "\"}"));
  const auto r = cli::testing::run_executable(
      "/bin/sh", {"-c", std::string("exec '") + QV_CLI_PATH + "' mcp --root '" + dir.path() + "' < '" + input + "'"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> replies;
  for (std::size_t at = 0, nl; (nl = r.out.find('\n', at)) != std::string::npos; at = nl + 1)
    replies.push_back(r.out.substr(at, nl - at));
  ASSERT_EQ(replies.size(), 5u) << r.out;
  for (const std::string& line : replies) EXPECT_NE(line.find(R"("isError":false)"), std::string::npos) << line;
  EXPECT_EQ(replies[2].find("document task"), std::string::npos) << replies[2];
  EXPECT_NE(replies[4].find("please check row 1"), std::string::npos) << replies[4];
  EXPECT_NE(replies[4].find("was not saved: the threaded comment it belongs to was deleted"), std::string::npos)
      << replies[4];

  const Saved kept = saved_of(test::read_file(replied));
  expect_linked(kept);
  EXPECT_EQ(kept.entry_ids.size(), 5u);
  for (const std::string& id : {t1, r1, r2, t2}) EXPECT_EQ(std::count(kept.entry_ids.begin(), kept.entry_ids.end(), id), 1);
  EXPECT_EQ(kept.tasks, tasks_read());

  const Saved gone = saved_of(test::read_file(deleted));
  expect_linked(gone);
  EXPECT_EQ(gone.tasks_saved, std::vector<std::string>{task2});
}

// A workbook whose threads carry ids of the shape this program writes (fixtures/kept_kinds/
// thread_reuse.xlsx): S holds a thread on A1, whose task "do it" names it and its second reply, and
// one on C3; T a thread on B2 with a reply, whose task "T task" names them. An id a task names is
// never given to a new entry, so a task whose thread went is left out and told rather than saved
// on a reply or a copy that took its thread's id.
std::string reuse_fixture() { return std::string(QV_SOURCE_DIR) + "/tests/cli/fixtures/kept_kinds/thread_reuse.xlsx"; }

std::string reuse_gone(const std::string& title) {
  return "document task \"" + title + "\" was not saved: the threaded comment it belongs to was deleted";
}

// The ids the tasks of the fixture name, as read.
std::set<std::string> reuse_task_ids() {
  auto bytes = test::read_file(reuse_fixture());
  auto pkg = Package::open(bytes);
  if (!pkg) return {};
  auto text = pkg->read("xl/documenttasks/documenttask1.xml");
  if (!text || !*text) return {};
  const std::vector<std::string> named = all(**text, "<Comment id=\"([^\"]*)\"");
  return {named.begin(), named.end()};
}

std::vector<std::string> told_of(const std::string& err) {
  std::vector<std::string> told;
  for (std::size_t at = 0; (at = err.find("Warning: ", at)) != std::string::npos;) {
    const std::size_t end = err.find('\n', at);
    told.push_back(err.substr(at + 9, end - at - 9));
    at = end;
  }
  return told;
}

TEST(ThreadIdsProgram, NoNewEntryTakesAnIdATaskNames) {
  test::TempDir dir;
  const std::set<std::string> named = reuse_task_ids();
  ASSERT_EQ(named.size(), 4u);
  const std::string task_s = "{CCCCCCCC-0000-4000-8000-000000000001}", task_t = "{CCCCCCCC-0000-4000-8000-000000000002}";
  struct ReuseCase {
    std::string label;
    std::vector<std::string> cmds;
    std::size_t entries;
    std::vector<std::string> tasks;     // the tasks saved
    std::vector<std::string> warnings;  // lines the save tells
  };
  const std::string t_deleted = R"(home.deleteRows={"sheet":"T","rows":"1:3"})";
  const ReuseCase cases[] = {
      {"a plain save", {}, 6, {task_s, task_t}, {}},
      {"S!A1 deleted, then a reply on T!B2",
       {R"(review.deleteComment={"sheet":"S","cell":"A1"})", R"(review.replyComment={"sheet":"T","cell":"B2","text":"on it"})"},
       4, {task_t}, {reuse_gone("do it")}},
      // Placed last, the copy numbers its entries from T's place, where T's deleted thread had its ids.
      {"T's rows 1:3 deleted, then S copied last", {t_deleted, R"(sheet.move={"sheet":"S","copy":true,"to":2})"}, 8, {task_s},
       {reuse_gone("T task")}},
      {"T's rows 1:3 deleted, then S copied beside it", {t_deleted, R"(sheet.move={"sheet":"S","copy":true,"to":1})"}, 8,
       {task_s}, {reuse_gone("T task")}},
  };
  for (const ReuseCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string out = dir.file("saved.xlsx");
    std::filesystem::remove(out);
    std::vector<std::string> args = {"run", "--quiet", "--in", reuse_fixture(), "--out", out};
    for (const std::string& cmd : c.cmds) args.insert(args.end(), {"--cmd", cmd});
    const Outcome o = run_program(args);
    ASSERT_EQ(o.status, 0) << o.err;
    const Saved s = saved_of(test::read_file(out));
    expect_linked(s);
    EXPECT_EQ(s.entry_ids.size(), c.entries);
    EXPECT_EQ(s.tasks_saved, c.tasks);
    // Every entry holding an id a task named as read is the entry read with it.
    const std::set<std::string> kept(s.named_by_tasks.begin(), s.named_by_tasks.end());
    for (const std::string& id : s.entry_ids)
      if (named.contains(id)) EXPECT_TRUE(kept.contains(id)) << id << " taken anew while a task names it";
    EXPECT_EQ(told_of(o.err), c.warnings) << o.err;
  }
}

// Over MCP: the reply after the deletion takes no id the task names, and the save says the task
// was left out.
TEST(ThreadIdsProgram, OverMcpAReplyTakesNoIdATaskNames) {
  test::TempDir dir;
  const std::string in = dir.file("thread_reuse.xlsx");
  test::write_file(in, test::read_file(reuse_fixture()));
  const auto call = [](int id, const std::string& tool, const std::string& args) {
    return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"tools/call","params":{"name":")" + tool +
           R"(","arguments":)" + args + "}}\n";
  };
  const std::string saved = dir.file("saved.xlsx"), input = dir.file("requests");
  test::write_file(
      input,
      call(1, "open_workbook", R"({"path":")" + in + "\"}") +
          call(2, "execute_command", R"({"command":"review.deleteComment","params":{"sheet":"S","cell":"A1"}})") +
          call(3, "execute_command", R"({"command":"review.replyComment","params":{"sheet":"T","cell":"B2","text":"on it"}})") +
          call(4, "save_workbook", R"({"path":")" + saved + "\"}"));
  const auto r = cli::testing::run_executable(
      "/bin/sh", {"-c", std::string("exec '") + QV_CLI_PATH + "' mcp --root '" + dir.path() + "' < '" + input + "'"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The save's reply holds the warning, its quotes escaped twice over (JSON text in JSON).
  const std::size_t told = r.out.find(R"("id":4)");
  ASSERT_NE(told, std::string::npos) << r.out;
  EXPECT_NE(r.out.find(R"(document task \\\"do it\\\" was not saved: the threaded comment it belongs to was deleted)", told),
            std::string::npos)
      << r.out;
  const Saved s = saved_of(test::read_file(saved));
  expect_linked(s);
  EXPECT_EQ(s.tasks_saved, std::vector<std::string>{"{CCCCCCCC-0000-4000-8000-000000000002}"});
  const std::set<std::string> named = reuse_task_ids();
  const std::set<std::string> kept(s.named_by_tasks.begin(), s.named_by_tasks.end());
  for (const std::string& id : s.entry_ids)
    if (named.contains(id)) EXPECT_TRUE(kept.contains(id)) << id;
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::cli
