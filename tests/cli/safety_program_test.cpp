// The program under faults: two writers to one path with one paused or killed mid-save, a save
// interrupted by SIGTERM or held up past its time budget, kept permissions, and calculations
// stopped by their time and memory budgets.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/sanitized.h"
#include "formats/package/zip.h"
#include "program.h"

namespace quorvane::cli {
namespace QV_UNITY_ID {

namespace fs = std::filesystem;
using testing::run_program;
using testing::slurp;

class Folder {
 public:
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "qv-safety-XXXXXX").string();
    EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
    path_ = pattern;
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string operator/(std::string_view name) const { return (path_ / name).string(); }
  // The temporary files saves left in the folder.
  std::vector<std::string> temporaries() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(path_))
      if (e.path().filename().string().starts_with(".qv-")) out.push_back(e.path().filename().string());
    return out;
  }

 private:
  fs::path path_;
};

// A run of the program in the background, stopped by itself at a point of its save
// (QUORVANE_TEST_PAUSE_SAVE) until the test lets it go on.
class Paused {
 public:
  Paused(const std::vector<std::string>& args, const char* pause, const std::string& err_path) {
    std::string program = QV_CLI_PATH;
    std::vector<std::string> copy = args;
    std::vector<char*> argv{program.data()};
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setenv("QUORVANE_TEST_PAUSE_SAVE", pause, 1);
      const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(err, 2);
      ::alarm(60);  // survives exec: a child left behind ends
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
  }
  ~Paused() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // Waits until the child has stopped itself; false when it ended instead.
  bool stopped() {
    int status = 0;
    if (::waitpid(pid_, &status, WUNTRACED) != pid_) return false;
    if (WIFSTOPPED(status)) return true;
    reaped_ = true;
    return false;
  }
  void signal(int sig) { ::kill(pid_, sig); }
  // Lets it go on and waits for its end: the exit status, or 128 + the signal.
  int finish() {
    ::kill(pid_, SIGCONT);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
};

// Two small workbooks told apart by their first cell.
void make_sources(const Folder& dir) {
  for (const char* name : {"a", "b"}) {
    auto o = run_program({"run", "--cmd", std::string(R"(range.fill={"range":"A1:C3000","input":")") + name + R"("})",
                          "--out", dir / (std::string(name) + ".xlsx"), "--quiet"});
    ASSERT_EQ(o.status, 0) << o.err;
  }
}

std::string first_cell(const std::string& path) {
  auto o = run_program({"cat", path, "--range", "A1"});
  EXPECT_EQ(o.status, 0) << o.err;
  return o.out;
}

TEST(SaveRace, TheFirstWriterToCommitWinsWhereverTheOtherWasPaused) {
  Folder dir;
  make_sources(dir);
  const std::string same = dir / "same.xlsx";
  for (const char* pause : {"write", "commit"}) {
    SCOPED_TRACE(pause);
    fs::remove(same);
    Paused first({"convert", dir / "a.xlsx", same}, pause, dir / "first.err");
    ASSERT_TRUE(first.stopped());
    const auto second = run_program({"convert", dir / "b.xlsx", same});
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(second.err.starts_with("wrote " + same + " (")) << second.err;
    EXPECT_EQ(first.finish(), 1);
    EXPECT_EQ(slurp(dir / "first.err"), "quorvane-cli: " + same +
                                            ": the file was replaced by another writer while this copy was saved; "
                                            "this copy was not written\n");
    // One whole file, the winner's, and no temporary left behind.
    EXPECT_EQ(first_cell(same), "b\n");
    EXPECT_TRUE(dir.temporaries().empty());
  }
}

TEST(SaveRace, AKilledWriterLeavesTheOldFileAndBlocksNoLaterSave) {
  Folder dir;
  make_sources(dir);
  const std::string target = dir / "book.xlsx";
  ASSERT_EQ(run_program({"convert", dir / "a.xlsx", target}).status, 0);
  {
    Paused killed({"convert", dir / "b.xlsx", target}, "write", dir / "killed.err");
    ASSERT_TRUE(killed.stopped());
    killed.signal(SIGKILL);
    EXPECT_EQ(killed.finish(), 128 + SIGKILL);
  }
  EXPECT_EQ(first_cell(target), "a\n");
  const std::vector<std::string> leftover = dir.temporaries();
  EXPECT_EQ(leftover.size(), 1u);  // nothing can clean up after SIGKILL
  const auto later = run_program({"convert", dir / "b.xlsx", target});
  EXPECT_EQ(later.status, 0) << later.err;
  EXPECT_EQ(first_cell(target), "b\n");
  EXPECT_EQ(dir.temporaries(), leftover);  // another writer's file is not this save's to remove
}

TEST(SaveRace, InterruptedSavesRemoveTheirTemporaryFile) {
  Folder dir;
  make_sources(dir);
  const std::string target = dir / "book.xlsx";
  ASSERT_EQ(run_program({"convert", dir / "a.xlsx", target}).status, 0);
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    Paused interrupted({"convert", dir / "b.xlsx", target}, "write", dir / "interrupted.err");
    ASSERT_TRUE(interrupted.stopped());
    EXPECT_EQ(dir.temporaries().size(), 1u);
    interrupted.signal(sig);
    EXPECT_EQ(interrupted.finish(), 128 + sig);
    EXPECT_TRUE(dir.temporaries().empty());
    EXPECT_EQ(first_cell(target), "a\n");
  }
}

// A package of one sheet holding `count` one-column tables side by side in row 1, each a single
// data row without a header: thousands of small parts for a save to write.
std::string many_tables(int count) {
  const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  const auto rels = [&](const std::string& items) {
    return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + items +
           "</Relationships>";
  };
  const auto column = [](int i) {
    std::string name;
    for (int n = i + 1; n > 0; n = (n - 1) / 26) name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
    return name;
  };
  ZipOut zip;
  bool ok = static_cast<bool>(zip.add("_rels/.rels", rels("<Relationship Id=\"rId1\" Type=\"" + rel +
                                                          "/officeDocument\" Target=\"xl/workbook.xml\"/>")));
  ok = ok && static_cast<bool>(zip.add("xl/workbook.xml", "<workbook " + ns + " xmlns:r=\"" + rel +
                                                              "\"><sheets><sheet name=\"S\" sheetId=\"1\" "
                                                              "r:id=\"rId1\"/></sheets></workbook>"));
  ok = ok && static_cast<bool>(zip.add("xl/_rels/workbook.xml.rels",
                                       rels("<Relationship Id=\"rId1\" Type=\"" + rel +
                                            "/worksheet\" Target=\"worksheets/sheet1.xml\"/>")));
  std::string parts, sheet_rels;
  for (int i = 1; i <= count && ok; ++i) {
    const std::string n = std::to_string(i), at = column(i - 1) + "1";
    parts += "<tablePart r:id=\"rId" + n + "\"/>";
    sheet_rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + rel + "/table\" Target=\"../tables/table" + n + ".xml\"/>";
    ok = static_cast<bool>(zip.add("xl/tables/table" + n + ".xml",
                                   "<table " + ns + " id=\"" + n + "\" name=\"Table" + n + "\" displayName=\"Table" + n +
                                       "\" ref=\"" + at + ":" + at + "\" headerRowCount=\"0\"><tableColumns count=\"1\">"
                                       "<tableColumn id=\"1\" name=\"Column1\"/></tableColumns></table>"));
  }
  ok = ok && static_cast<bool>(zip.add("xl/worksheets/sheet1.xml",
                                       "<worksheet " + ns + " xmlns:r=\"" + rel + "\"><sheetData/><tableParts count=\"" +
                                           std::to_string(count) + "\">" + parts + "</tableParts></worksheet>"));
  ok = ok && static_cast<bool>(zip.add("xl/worksheets/_rels/sheet1.xml.rels", rels(sheet_rels)));
  auto done = zip.finish();
  return ok && done ? *done : std::string();
}

// A save looks at its time budget as it writes its parts, not only once it has made them: one
// held up past its budget once its first bytes are out (a busy machine, a slow disk) stops on
// the way on with the budget's message, and its target stays as it was.
TEST(SaveRace, ASaveHeldUpPastItsTimeBudgetStopsAndLeavesItsTarget) {
  Folder dir;
  {
    std::ofstream(dir / "tables.xlsx", std::ios::binary) << many_tables(3'000);
  }
  const std::string target = dir / "book.xlsx";
  {
    std::ofstream(target, std::ios::binary) << "the target as it was\n";
  }
  Paused held({"run", "--in", dir / "tables.xlsx", "--out", target, "--max-seconds", "1", "--quiet"}, "write",
              dir / "held.err");
  ASSERT_TRUE(held.stopped()) << slurp(dir / "held.err");
  // Held up (stopped) longer than the whole budget of the save.
  ::usleep(1'200'000);
  EXPECT_EQ(held.finish(), 1);
  const std::string err = slurp(dir / "held.err");
  EXPECT_NE(err.find("quorvane-cli: saving stopped after "), std::string::npos) << err;
  EXPECT_NE(err.find(": it reached its time limit of 1.0 s (--max-seconds)"), std::string::npos) << err;
  EXPECT_EQ(slurp(target), "the target as it was\n");
  EXPECT_TRUE(dir.temporaries().empty());
}

TEST(SavePermissions, KeptAcrossASaveAndHardLinksNoted) {
  Folder dir;
  make_sources(dir);
  const std::string target = dir / "private.xlsx";
  ASSERT_EQ(run_program({"convert", dir / "a.xlsx", target}).status, 0);
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  auto o = run_program({"convert", dir / "b.xlsx", target});
  ASSERT_EQ(o.status, 0) << o.err;
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  fs::create_hard_link(target, dir / "also.xlsx");
  o = run_program({"convert", dir / "a.xlsx", target});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(o.err.starts_with("Warning: " + target +
                                " had 1 other hard link; the save made a new file, and the other names keep the old "
                                "content\nwrote "))
      << o.err;
  EXPECT_EQ(first_cell(dir / "also.xlsx"), "b\n");
}

constexpr std::string_view exponential = "=LET(f,LAMBDA(g,x,IF(x=0,1,g(g,x-1)+g(g,x-1))),f(f,40))";

TEST(Budgets, CalculationsStopWithTheReasonFromEvalConvertAndRun) {
  Folder dir;
  // A workbook whose one formula would take hours, written as a JSON workbook (which is not
  // calculated when written).
  auto o = run_program({"run", "--cmd", R"(cell.set={"cell":"A1","input":"=1+1"})", "--out", dir / "f.json", "--quiet"});
  ASSERT_EQ(o.status, 0) << o.err;
  std::string json = slurp(dir / "f.json");
  const std::size_t at = json.find("1+1");
  ASSERT_NE(at, std::string::npos);
  json.replace(at, 3, std::string(exponential.substr(1)));
  std::ofstream(dir / "slow.json") << json;

  const struct {
    std::vector<std::string> args;
    std::string reason;
  } cases[] = {
      {{"eval", std::string(exponential), "--max-seconds", "0.3"}, "it reached its time limit of 0.3 s (--max-seconds)"},
      {{"convert", dir / "slow.json", dir / "out.xlsx", "--max-seconds=0.3"},
       "it reached its time limit of 0.3 s (--max-seconds)"},
      // A backtracking pattern over 10,000 texts: each call within its match limit, all of them
      // together far beyond the budget.
      {{"eval", R"(=SUM(--REGEXTEST(REPT("a",30)&"!"&SEQUENCE(10000),"^(a|aa)+$")))", "--max-seconds", "0.3"},
       "it reached its time limit of 0.3 s (--max-seconds)"},
      {{"run", "--max-memory", "256M", "--cmd", R"~(range.fill={"range":"A1:A100000","input":"=REPT(\"a\",32767)&ROW()"})~"},
       "the memory budget of 256 MB was reached (--max-memory)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    o = run_program(c.args);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("calculation stopped after "), std::string::npos) << o.err;
    EXPECT_TRUE(o.err.ends_with(": " + c.reason + "\n")) << o.err;
  }
  EXPECT_FALSE(fs::exists(dir / "out.xlsx"));

  const struct {
    std::vector<std::string> args;
    std::string err;
  } refused[] = {
      {{"eval", "=1", "--max-seconds", "soon"},
       "quorvane-cli: --max-seconds needs a number of seconds (0 for no limit), not `soon`\n"},
      {{"eval", "=1", "--max-memory", "1K"},
       "quorvane-cli: --max-memory needs a size of at least 16M, such as 512M or 4G, not `1K`\n"},
      {{"eval", "=1", "--max-seconds"}, "quorvane-cli: --max-seconds needs a value\n"},
  };
  for (const auto& c : refused) {
    o = run_program(c.args);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, c.err);
  }
  o = run_program({"eval", "=2*21", "--max-seconds", "0", "--max-memory", "1G"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "42\n");
}

// The seconds a budget's message says the work ran ("calculation stopped after N s: ...").
double stopped_after(const std::string& err) {
  const std::size_t at = err.find("calculation stopped after ");
  return at == std::string::npos ? -1 : std::stod(err.substr(at + 26));
}

TEST(Budgets, StoredScriptsAndDataTablesStopAtTheBudget) {
  Folder dir;
  // A script of 100,000 cheap steps, and one of steps that each build a long text.
  const auto script = [&](const std::string& file, int steps, const std::string& input) {
    std::string line = R"(automate.newScript={"name":"s","commands":[)";
    for (int i = 1; i <= steps; ++i) {
      if (i > 1) line += ',';
      line += R"({"command":"cell.set","params":{"cell":"A)" + std::to_string(i) + R"(","input":")" + input + "\"}}";
    }
    std::ofstream(dir / file) << line << "]}\n" << R"(automate.runScript={"name":"s"})" << "\n";
    return dir / file;
  };
  const struct {
    std::vector<std::string> args;
    std::string reason;
  } cases[] = {
      {{"run", "--script", script("many.jsonl", 100'000, "7"), "--max-seconds", "0.2", "--quiet"},
       "it reached its time limit of 0.2 s (--max-seconds)"},
      {{"run", "--script", script("wide.jsonl", 20'000, R"~(=REPT(\"a\",30000)&ROW())~"), "--max-memory", "128M",
        "--max-seconds", "0", "--quiet"},
       "the memory budget of 128 MB was reached (--max-memory)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[2]);
    auto o = run_program(c.args);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("automate.runScript): calculation stopped after "), std::string::npos) << o.err;
    EXPECT_TRUE(o.err.ends_with(": " + c.reason + "\n")) << o.err;
  }

  // A data table of 50,000 trials, each summing 20,000 products: far beyond a budget of 1 s,
  // which the table stops within about that.
  auto o = run_program({"run", "--max-seconds", "1", "--quiet", "--cmd", R"~(range.fill={"range":"A2:A50001","input":"=ROW()"})~",
                        "--cmd", R"~(cell.set={"cell":"B1","input":"=SUM(SEQUENCE(20000)*Z1)"})~", "--cmd",
                        R"~(data.dataTable={"range":"A1:B50001","columnInput":"Z1"})~"});
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(o.err.ends_with(": it reached its time limit of 1.0 s (--max-seconds)\n")) << o.err;
  EXPECT_LT(stopped_after(o.err), 1.5) << o.err;
}

// A small package whose 3,000,000 empty elements sit `where`: in the workbook part's extension
// list ("extLst") or in a table part ("table"). Built into a tree they would take about 600 MB.
std::string amplifying_package(std::string_view where) {
  const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  auto rels = [&](const std::string& kind, const std::string& target) {
    return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
           "Id=\"rId1\" Type=\"" + rel + "/" + kind + "\" Target=\"" + target + "\"/></Relationships>";
  };
  std::string many;
  many.reserve(4 * 3'000'000);
  for (int i = 0; i < 3'000'000; ++i) many += "<z/>";
  const bool table = where == "table";
  ZipOut zip;
  EXPECT_TRUE(zip.add("_rels/.rels", rels("officeDocument", "xl/workbook.xml")));
  EXPECT_TRUE(zip.add("xl/workbook.xml", "<workbook " + ns + " xmlns:r=\"" + rel +
                                             "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets>" +
                                             (table ? "" : "<extLst>" + many + "</extLst>") + "</workbook>"));
  EXPECT_TRUE(zip.add("xl/_rels/workbook.xml.rels", rels("worksheet", "worksheets/sheet1.xml")));
  EXPECT_TRUE(zip.add("xl/worksheets/sheet1.xml",
                      "<worksheet " + ns + " xmlns:r=\"" + rel + "\"><sheetData><row r=\"1\"><c r=\"A1\"><v>7</v></c>"
                      "</row></sheetData>" + (table ? "<tableParts count=\"1\"><tablePart r:id=\"rId1\"/></tableParts>" : "") +
                      "</worksheet>"));
  if (table) {
    EXPECT_TRUE(zip.add("xl/worksheets/_rels/sheet1.xml.rels", rels("table", "../tables/table1.xml")));
    EXPECT_TRUE(zip.add("xl/tables/table1.xml", "<table " + ns + " id=\"1\" name=\"T\" displayName=\"T\" ref=\"A1:A2\">"
                                                "<tableColumns count=\"1\"><tableColumn id=\"1\" name=\"a\"/></tableColumns>" +
                                                many + "</table>"));
  }
  auto done = zip.finish();
  return done ? *done : std::string();
}

TEST(Budgets, AnOpenBuildsNoTreeOfWhatItSkipsAndStopsAtTheMemoryBudget) {
  Folder dir;
  std::ofstream(dir / "extlst.xlsx", std::ios::binary) << amplifying_package("extLst");
  std::ofstream(dir / "table.xlsx", std::ios::binary) << amplifying_package("table");
  auto o = run_program({"info", dir / "extlst.xlsx", "--max-memory", "128M", "--max-seconds", "0"});
  EXPECT_EQ(o.status, 0) << o.err;
  o = run_program({"info", dir / "table.xlsx", "--max-memory", "128M", "--max-seconds", "0"});
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(o.err.starts_with("quorvane-cli: reading stopped after ")) << o.err;
  EXPECT_TRUE(o.err.ends_with(": the memory budget of 128 MB was reached (--max-memory)\n")) << o.err;
}

// One-shot runs start within a 1 GB address-space limit: their stack and the heap they reserve up
// front leave room for the work.
TEST(Budgets, OneShotRunsStartWithinAGigabyteOfAddressSpace) {
  if constexpr (sanitized_build) GTEST_SKIP() << "a sanitizer reserves terabytes of address space";
  std::string program = QV_CLI_PATH;
  for (const std::vector<std::string>& args : {std::vector<std::string>{"version"},
                                               std::vector<std::string>{"eval", "=SUM(SEQUENCE(100000))"}}) {
    SCOPED_TRACE(args[0]);
    std::vector<std::string> copy = args;
    std::vector<char*> argv{program.data()};
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      rlimit limit{rlim_t{1} << 30, rlim_t{1} << 30};
      ::setrlimit(RLIMIT_AS, &limit);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::cli
