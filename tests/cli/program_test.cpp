// The built program: dispatch, messages, exit status and standard-output failures.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <utility>

#include "cli/args.h"
#include "engine/bus/command.h"
#include "program.h"

namespace quorvane::cli {
namespace {

using testing::run_program;

// Checks the command line of the built program: which words pick a subcommand, how wrong arguments
// are reported, and what happens when standard output fails. run_program gives the streams and the
// status; errors follow the prefix `quorvane-cli: ` with status 1, and a good run gives 0. The
// usage text comes from usage_text linked into the test, so most of it can change without edits
// here, while other messages are compared word for word.
const std::string usage(usage_text());

TEST(Program, NoArgumentsPrintsUsageAsAnError) {
  auto o = run_program({});
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "quorvane-cli: " + usage + "\n");
  EXPECT_EQ(o.status, 1);
}

TEST(Program, HelpAndVersionIgnoreFurtherArguments) {
  for (const char* word : {"help", "-h", "--help"}) {
    SCOPED_TRACE(word);
    // An option after the help word is ignored, but a plain word is looked up as a subcommand.
    auto o = run_program({word, "--bogus", "x"});
    EXPECT_EQ(o.out, usage + "\n");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, 0);
    // A word after it asks for a subcommand's help: one that names none is an error.
    auto unknown = run_program({word, "nosuch"});
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(unknown.err, "quorvane-cli: unknown subcommand `nosuch`\n" + usage + "\n");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(run_program({word, "run"}).out.rfind("usage: quorvane-cli run ", 0), 0u);
  }
  for (const char* word : {"version", "-V", "--version"}) {
    SCOPED_TRACE(word);
    auto o = run_program({word, "x"});
    // The number is fixed here, so a new program version has to change this line too.
    EXPECT_EQ(o.out, "quorvane-cli 0.5.0\n");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, 0);
  }
}

TEST(Program, SubcommandWordsMatchExactly) {
  // Case counts, so "-v" is not "-V". An empty string is an unknown word and not the same as no
  // arguments, and an option in first place is read as a subcommand.
  for (const char* word : {"Help", "VERSION", "-v", "", "--json"}) {
    SCOPED_TRACE(word);
    auto o = run_program({word, "version"});
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "quorvane-cli: unknown subcommand `" + std::string(word) + "`\n" + usage + "\n");
    EXPECT_EQ(o.status, 1);
  }
}

TEST(Program, ArgumentErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"cat", "book.xlsx", "--range"}, "--range needs a value"},
      {{"cat", "book.xlsx", "--csv=yes"}, "unknown option --csv"},
      {{"cat", "book.xlsx", "--Csv"}, "unknown option --Csv"},
      {{"cat", "book.xlsx", "-x"}, "unexpected argument `-x`"},
      {{"cat", "book.xlsx", "--"}, "unexpected argument `--`"},
      {{"cat"}, "missing <file>\n" + usage},
      {{"eval"}, "missing <formula>\n" + usage},
      {{"eval", "1", "2"}, "unexpected argument `2`"},
      {{"eval", "1", "--json=1"}, "unknown option --json"},
      {{"info"}, "missing <file>\n" + usage},
      {{"info", "a", "b", "c"}, "unexpected argument `b`"},
      {{"convert", "in.xlsx"}, "missing <out>\n" + usage},
      {{"convert", "a", "b", "c"}, "unexpected argument `c`"},
      // The value of --sheet swallows "--csv", so only the output name is then missing.
      {{"convert", "in.xlsx", "--sheet", "--csv"}, "missing <out>\n" + usage},
      {{"run", "stray"}, "unexpected argument `stray`"},
      {{"run", "--in", "a.xlsx", "--sample", "budget"}, "give --in or --sample, not both"},
      {{"run", "--cmd"}, "--cmd needs a value"},
      {{"mcp", "x"}, "unexpected argument `x`"},
      {{"send"}, "missing <port>\n" + usage},
      {{"send", "7979"}, "missing <method>\n" + usage},
      {{"send", "7979", "ping", "{}", "--extra"}, "unexpected argument `--extra`"},
      {{"commands", "--search"}, "--search needs a value"},
      {{"functions", "--category"}, "--category needs a value"},
  };
  // A missing positional argument adds the usage text; the other errors stand alone. A flag given
  // a value it does not take is reported as unknown without that value, and of several extra
  // arguments only the first is named.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.err);
    auto o = run_program(c.args);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "quorvane-cli: " + c.err + "\n");
    EXPECT_EQ(o.status, 1);
  }
}

TEST(Program, ConvertRefusesAnUnknownOutputKindBeforeReading) {
  // ".xlsx" is a name with a leading dot and no extension, and "x/.." has none either. The input
  // does not exist, so an error about the format shows that the output name is checked first.
  for (const char* out : {"dir/o.bak", "noext", ".xlsx", "x/.."}) {
    SCOPED_TRACE(out);
    auto o = run_program({"convert", "/nonexistent/input.xlsx", out, "--sheet="});
    EXPECT_EQ(o.err, "quorvane-cli: " + std::string(out) +
                         ": unknown output format (use .xlsx, .xlsm, .csv, .tsv, .json, .html or .pdf)\n");
    EXPECT_EQ(o.status, 1);
  }
}

TEST(Program, ConvertCarriesCellsBetweenFormats) {
  // CSV in, XLSX and JSON between, CSV out: the values survive and the delimiter becomes ",".
  std::string csv = testing::temp_path("in.csv"), xlsx = testing::temp_path("mid.xlsx"),
              json = testing::temp_path("mid.json"), out = testing::temp_path("out.csv");
  {
    // The block closes the stream, so the text is on disk before the program reads it.
    std::ofstream f(csv, std::ios::binary);
    f << "a;b;c\n1;2;3\n";
  }
  // Each output is the next input, so the pairs must stay in this order.
  for (auto [from, to] : {std::pair{csv, xlsx}, {xlsx, json}, {json, out}}) {
    SCOPED_TRACE(to);
    auto o = run_program({"convert", from, to});
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err.rfind("wrote " + to + " (", 0), 0u) << o.err;
    EXPECT_EQ(o.status, 0);
  }
  std::ifstream f(out, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "a,b,c\r\n1,2,3\r\n");
  for (const auto& p : {csv, xlsx, json, out}) std::remove(p.c_str());
}

TEST(Program, RunReportsAFailingStepWithItsNumberAndSource) {
  // A --cmd that holds only a comment is no step, so the unknown command after it is number 1.
  auto o = run_program({"run", "--cmd", "# nothing", "--cmd", "no.such.command={}"});
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "quorvane-cli: step 1 (--cmd, no.such.command): unknown command `no.such.command`\n");
  EXPECT_EQ(o.status, 1);
}

TEST(Program, RunRefusesABadScriptLineBeforeAnyOfItsSteps) {
  std::string script = testing::temp_path("bad.jsonl");
  {
    std::ofstream f(script, std::ios::binary);
    f << "# first\r\n\n// third\nno.such.command\n{\"command\":5,\"id\":\"x\"}\n";
  }
  auto o = run_program({"run", "--script", script});
  EXPECT_EQ(o.err, "quorvane-cli: " + script + ":5: JSON command needs a `command` field\n");
  EXPECT_EQ(o.status, 1);

  // A valid script runs its steps with PATH:LINE sources; the first step fails here.
  {
    std::ofstream f(script, std::ios::binary);
    f << "# first\n\n// third\n{\"command\":\"no.such.one\"}\nother.one";
  }
  auto ran = run_program({"run", "--cmd", "", "--script", script});
  EXPECT_EQ(ran.err, "quorvane-cli: step 1 (" + script + ":4, no.such.one): unknown command `no.such.one`\n");
  EXPECT_EQ(ran.status, 1);

  auto missing = run_program({"run", "--script", "/nonexistent/s.jsonl"});
  EXPECT_EQ(missing.err, "quorvane-cli: /nonexistent/s.jsonl: No such file or directory\n");
  EXPECT_EQ(missing.status, 1);
  std::remove(script.c_str());
}

TEST(Program, CommandsSearchIgnoresCaseAndCountsOnStandardError) {
  auto none = run_program({"commands", "--search", "zzqq-no-such-command"});
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, "0 commands\n");
  EXPECT_EQ(none.status, 0);

  auto lower = run_program({"commands", "undo"});
  // A plain word works as the search text, but --search wins when both are given; otherwise
  // "ignored" would change the output.
  auto upper = run_program({"commands", "ignored", "--search", "UNDO"});
  EXPECT_EQ(lower.out, upper.out);
  EXPECT_EQ(lower.err, upper.err);
  // The count stands apart from the last description.
  EXPECT_EQ(lower.err, "\n2 commands\n");
  // The count of 2 above depends on the engine's command list, so a new command that matches
  // "undo" changes it.
  EXPECT_EQ(lower.status, 0);
  EXPECT_EQ(run_program({"commands", "edit.undo"}).err, "\n1 command\n");
}

TEST(Program, BrokenPipeEndsQuietlyWithStatusZero) {
  // The read end is closed before the program starts, so its write meets a broken pipe. Were it
  // left open, the text would just sit in the pipe and nothing would fail. Status 0 also shows
  // that the signal for a broken pipe did not end the program, as that would read as 141.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  auto o = run_program({"help"}, fds[1]);
  ::close(fds[1]);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, 0);
}

TEST(Program, OtherStdoutFailuresAreReported) {
  // Opening /dev/full works, but writes to it fail with "No space left on device", which brings
  // out an error other than a broken pipe.
  int full = ::open("/dev/full", O_WRONLY);
  if (full < 0) GTEST_SKIP() << "no /dev/full";
  auto o = run_program({"version"}, full);
  ::close(full);
  EXPECT_EQ(o.err, "quorvane-cli: can't write to stdout: No space left on device\n");
  EXPECT_EQ(o.status, 1);
}

TEST(Program, EvalWithTheEngine) {
  if (!find_command("formulas.evaluate")) GTEST_SKIP() << "the engine has no formula evaluation yet";
  struct Case {
    std::vector<std::string> args;
    const char* out;
  } cases[] = {
      {{"eval", "1+1"}, "2\n"},
      {{"eval", "1+1", "--json"}, "2.0\n"},
      {{"eval", "=1/0"}, "#DIV/0!\n"},
  };
  // JSON output writes the number as 2.0 where plain text has 2. A formula error is a result like
  // any other: it goes to standard output with status 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    auto o = run_program(c.args);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, 0);
  }
}

TEST(Program, EvalWithoutTheEngineSaysSo) {
  // The opposite condition to the test above, so a given build runs one of the two and skips the
  // other.
  if (find_command("formulas.evaluate")) GTEST_SKIP() << "formula evaluation is available";
  auto o = run_program({"eval", "1+1"});
  EXPECT_EQ(o.err,
            "quorvane-cli: `eval` is not available in this build (the engine has no `formulas.evaluate` command yet)\n");
  EXPECT_EQ(o.status, 1);
}

}  // namespace
}  // namespace quorvane::cli
