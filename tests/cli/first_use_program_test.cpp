// What a person meets first at a shell, through the built program: help per subcommand, passwords
// on every subcommand that opens a file, formulas that do not parse, CSV of the right sheet from
// A1, and check's progress on a terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/corpus.h"
#include "check_fixture.h"
#include "program.h"

namespace quorvane::cli {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using testing::Outcome;
using testing::run_program;
using testing::slurp;

std::string corpus(const std::string& rel) { return std::string(QV_CORPUS_DIR) + "/" + rel; }

TEST(ProgramHelp, EachSubcommandShowsItsUsageOptionsAndAnExample) {
  // Every subcommand by one form, and every form on one subcommand.
  std::vector<std::vector<std::string>> forms;
  for (const char* name : {"info", "convert", "eval", "cat", "check", "run", "commands", "functions", "mcp", "send"})
    forms.push_back({name, "--help"});
  forms.push_back({"check", "-h"});
  forms.push_back({"help", "check"});
  forms.push_back({"check", "x.xlsx", "--json", "--help"});
  for (const std::vector<std::string>& args : forms) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const std::string name = args[0] == "help" ? args[1] : args[0];
    const Outcome o = run_program(args);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out.rfind("usage: quorvane-cli " + name, 0), 0u) << o.out;
    EXPECT_NE(o.out.find("\nexample:\n  quorvane-cli " + name), std::string::npos) << o.out;
  }
  const Outcome convert = run_program({"convert", "--help"});
  for (const char* option : {"--sheet NAME", "--sheets all", "--password TEXT", "--password-file F"})
    EXPECT_NE(convert.out.find(option), std::string::npos) << option;
  // An unknown word after "help" is refused as an unknown subcommand, the whole usage after it.
  const Outcome all = run_program({"help", "nope"});
  EXPECT_EQ(all.status, 1);
  EXPECT_EQ(all.out, "");
  EXPECT_EQ(all.err.rfind("quorvane-cli: unknown subcommand `nope`\nusage:\n", 0), 0u) << all.err;
}

TEST(ProgramHelp, RunWithoutArgumentsShowsItsUsage) {
  const Outcome o = run_program({"run"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err.rfind("quorvane-cli: run needs something to do\nusage: quorvane-cli run", 0), 0u) << o.err;
}

// Every subcommand that opens a file takes --password or --password-file; without one the
// refusal says how to give it.
TEST(ProgramPassword, EverySubcommandThatOpensAFile) {
  const std::string book = corpus("xlnt/tests/data/7_encrypted_standard.xlsx");
  if (!std::filesystem::exists(book)) QV_CORPUS_MISSING("corpus not present");
  const std::string out = testing::temp_path("pw_out.csv");
  const std::string pw_file = testing::temp_path("pw.txt");
  std::ofstream(pw_file) << "password\n";
  const std::vector<std::vector<std::string>> forms = {
      {"info", book}, {"cat", book}, {"convert", book, out}, {"eval", "=1+1", "--in", book}, {"run", "--in", book},
      {"check", book}};
  for (const auto& form : forms) {
    SCOPED_TRACE(form[0]);
    const Outcome refused = run_program(form);
    EXPECT_NE(refused.status, 0);
    EXPECT_NE((refused.out + refused.err).find("is password-protected. Give its password with --password."),
              std::string::npos)
        << refused.out << refused.err;
    for (const std::vector<std::string>& extra : {std::vector<std::string>{"--password", "password"},
                                                  std::vector<std::string>{"--password-file", pw_file}}) {
      std::vector<std::string> args = form;
      args.insert(args.end(), extra.begin(), extra.end());
      const Outcome opened = run_program(args);
      EXPECT_EQ((opened.out + opened.err).find("password-protected. Give"), std::string::npos) << opened.err;
      EXPECT_EQ((opened.out + opened.err).find("can't open"), std::string::npos) << opened.out;
      if (form[0] != "check") EXPECT_EQ(opened.status, 0) << opened.err;
    }
    std::vector<std::string> wrong = form;
    wrong.insert(wrong.end(), {"--password", "nope"});
    const Outcome bad = run_program(wrong);
    EXPECT_NE(bad.status, 0);
    EXPECT_NE((bad.out + bad.err).find("The password is incorrect."), std::string::npos) << bad.out << bad.err;
  }
  const Outcome both = run_program({"info", book, "--password", "a", "--password-file", pw_file});
  EXPECT_EQ(both.err, "quorvane-cli: give --password or --password-file, not both\n");
  std::remove(out.c_str());
  std::remove(pw_file.c_str());
}

// Text that does not parse is an error with the entry's message, not a #NAME? value.
TEST(ProgramEval, TextThatDoesNotParseFails) {
  struct Case {
    const char* formula;
    const char* problem;
  } cases[] = {
      {"=SUM(1,2", "expected `,` or `)`, found end of formula"},
      {"=1+", "unexpected end of formula"},
      {"", "unexpected end of formula"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    const Outcome o = run_program({"eval", c.formula});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, std::string("quorvane-cli: There's a problem with this formula: ") + c.problem + "\n");
  }
  // Typed into a cell, the same text gets the same words.
  const Outcome cell = run_program({"run", "--cmd", R"(cell.set={"cell":"A1","input":"=1+"})"});
  EXPECT_NE(cell.err.find("There's a problem with this formula: unexpected end of formula"), std::string::npos)
      << cell.err;
}

// Delimited text starts at A1, and a workbook of several sheets says which one it wrote.
TEST(ProgramCsv, TheTextStartsAtA1AndNamesTheSheetWritten) {
  const std::string book = testing::temp_path("csv_two.xlsx");
  const Outcome made = run_program({"run", "--cmd", R"(cell.set={"cell":"C3","input":"x"})", "--cmd",
                                    R"(cell.set={"cell":"D4","input":"5"})", "--cmd", "home.insertSheet", "--cmd",
                                    R"(cell.set={"cell":"B1","input":"other"})", "--quiet", "--out", book});
  ASSERT_EQ(made.status, 0) << made.err;
  const Outcome names = run_program({"info", book, "--json"});
  const std::string active = names.out.find("\"activeSheet\": 0") != std::string::npos ? "Sheet1" : "Sheet2";
  struct Case {
    const char* ext;
    const char* text;
  } cases[] = {{".csv", ",,,\r\n,,,\r\n,,x,\r\n,,,5\r\n"}, {".tsv", "\t\t\t\r\n\t\t\t\r\n\t\tx\t\r\n\t\t\t5\r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ext);
    const std::string out = testing::temp_path(std::string("csv_out") + c.ext);
    const Outcome chosen = run_program({"convert", book, out, "--sheet", "Sheet1"});
    ASSERT_EQ(chosen.status, 0) << chosen.err;
    EXPECT_EQ(chosen.err.find("Warning"), std::string::npos) << chosen.err;
    EXPECT_EQ(slurp(out), c.text);
    const Outcome plain = run_program({"convert", book, out});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_NE(plain.err.find("Warning: the workbook has 2 sheets; only the active sheet, `" + active +
                             "`, was written (choose another with --sheet)\n"),
              std::string::npos)
        << plain.err;
    std::remove(out.c_str());
  }
  std::remove(book.c_str());
}

// Saving a workbook with macros to a type that cannot hold them says they were left out.
TEST(ProgramWords, MacrosLeftOutOfAnXlsxAreNamed) {
  const std::string book = corpus("poi/test-data/spreadsheet/45431.xlsm");
  if (!std::filesystem::exists(book)) QV_CORPUS_MISSING("corpus not present");
  const std::string out = testing::temp_path("macros.xlsx"), kept = testing::temp_path("macros.xlsm");
  const Outcome o = run_program({"convert", book, out});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.err.find("Warning: macros (VBA project) were left out: this file type cannot hold them; save as .xlsm "
                       "to keep them\n"),
            std::string::npos)
      << o.err;
  const Outcome m = run_program({"convert", book, kept});
  ASSERT_EQ(m.status, 0) << m.err;
  EXPECT_EQ(m.err.find("were left out"), std::string::npos) << m.err;
  std::remove(out.c_str());
  std::remove(kept.c_str());
}

// A style given to a conditional format that does not read is named without a line and column of
// text the caller never wrote.
TEST(ProgramWords, StyleErrorsPointAtNoColumn) {
  const Outcome o = run_program(
      {"run", "--cmd", R"(home.conditionalFormat={"range":"A1","rule":{"type":"cellIs","style":{"font":7}}})"});
  EXPECT_NE(o.status, 0);
  EXPECT_NE(o.err.find("style"), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find(" column "), std::string::npos) << o.err;
}

// The set-up installs the word list the spelling commands read, so they work out of the box.
TEST(ProgramSetup, InstallsTheSystemWordList) {
  const std::string setup = slurp(std::string(QV_SOURCE_DIR) + "/scripts/setup.sh");
  EXPECT_NE(setup.find("\n  wamerican\n"), std::string::npos);
}

// On a terminal, check shows which file of how many it is on; elsewhere it prints nothing there
// (the other check tests see an empty standard error).
TEST(ProgramCheck, ProgressOnATerminal) {
  check::testing::TempFolder dir;
  dir.write("a.xlsx", check::testing::two_formula_package());
  dir.write("b.xlsx", check::testing::two_formula_package());
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const std::string out_path = testing::temp_path("check_tty_out");
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, 1);
    ::dup2(slave, 2);
    ::close(master);
    std::string program = QV_CLI_PATH, word = "check", path = dir.path();
    char* argv[] = {program.data(), word.data(), path.data(), nullptr};
    ::execv(program.c_str(), argv);
    ::_exit(127);
  }
  ::close(slave);
  std::string seen;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n > 0) {
      seen.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // EIO once the program has closed the terminal
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(master);
  EXPECT_NE(seen.find("[1/2] " + dir.file("a.xlsx")), std::string::npos) << seen;
  EXPECT_NE(seen.find("[2/2] " + dir.file("b.xlsx")), std::string::npos) << seen;
  EXPECT_NE(slurp(out_path).find("== " + dir.file("b.xlsx")), std::string::npos);
  std::remove(out_path.c_str());
}

// A folder walk takes the legacy, binary and OpenDocument workbooks too.
TEST(ProgramCheck, AFolderWalkTakesEveryFormatCheckOpens) {
  check::testing::TempFolder dir;
  for (const char* name : {"x.xls", "x.xlsb", "x.ods", "x.xltm"}) dir.write(name, check::testing::two_formula_package());
  const Outcome o = run_program({"check", dir.path()});
  for (const char* name : {"x.ods", "x.xls", "x.xlsb", "x.xltm"})
    EXPECT_NE(o.out.find("== " + dir.file(name) + "\n"), std::string::npos) << name << "\n" << o.out;
  EXPECT_EQ(o.err, "");
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::cli
