// Argument parsing of the subcommands and the line forms of run steps.
#include "cli/args.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "cli/run.h"

namespace quorvane::cli {
namespace {

// A name found in neither of these two lists is refused as an unknown option. The first list takes
// a value, the second does not.
constexpr std::string_view values[] = {"range", "sheet"};
constexpr std::string_view flags[] = {"formulas", "csv"};

Result<Args, std::string> parse(std::vector<std::string> args) { return Args::parse(args, values, flags); }

TEST(ArgsParse, OptionsValuesFlagsAndPositionals) {
  // Both spellings, `--range A1:B2` and `--range=C3`, end in one options list that keeps repeats
  // in the order given. A lone dash and a word with dashes inside it stay positionals.
  auto a = parse({"book.xlsx", "--range", "A1:B2", "--csv", "--sheet=Data", "-", "--range=C3", "a--b"});
  ASSERT_TRUE(a);
  EXPECT_EQ(a.value().positionals, (std::vector<std::string>{"book.xlsx", "-", "a--b"}));
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(a.value().options, (Pairs{{"range", "A1:B2"}, {"sheet", "Data"}, {"range", "C3"}}));
  EXPECT_EQ(a.value().flags, (std::vector<std::string>{"csv"}));
  EXPECT_EQ(a.value().opt("range"), "C3");  // the last occurrence wins
  EXPECT_EQ(a.value().opt("nothing"), std::nullopt);
  EXPECT_TRUE(a.value().has("csv"));
  EXPECT_FALSE(a.value().has("formulas"));
}

TEST(ArgsParse, ValueIsTakenWhateverItLooksLike) {
  // The word after a value option is consumed unread, so `--csv` becomes the range and does not
  // also set the flag.
  auto a = parse({"book.xlsx", "--range", "--csv"});
  ASSERT_TRUE(a);
  EXPECT_EQ(a.value().opt("range"), "--csv");
  EXPECT_TRUE(a.value().flags.empty());

  // An empty value is still a value: `opt` gives an empty string here, where an option not given
  // yields nullopt.
  auto empty = parse({"book.xlsx", "--range="});
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty.value().opt("range"), "");
}

// A flag written with an equals sign is refused even when nothing follows it, and names are
// case-sensitive. The last case holds two errors, and the one further left is reported.
TEST(ArgsParse, Refusals) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"book.xlsx", "--range"}, "--range needs a value"},
      {{"book.xlsx", "--csv=yes"}, "unknown option --csv"},
      {{"book.xlsx", "--csv="}, "unknown option --csv"},
      {{"book.xlsx", "--Csv"}, "unknown option --Csv"},
      {{"--bogus=1", "--range"}, "unknown option --bogus"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    auto a = parse(c.args);
    ASSERT_FALSE(a);
    EXPECT_EQ(a.error(), c.error);
  }
}

TEST(ArgsParse, DashWordsArePositionals) {
  auto a = parse({"-x", "--", "-", "--="});
  ASSERT_FALSE(a);  // "--=" is an option with an empty name
  EXPECT_EQ(a.error(), "unknown option --");
  // A bare `--` is kept as a positional like any other word, not dropped as an end-of-options
  // mark.
  auto b = parse({"-x", "--", "-"});
  ASSERT_TRUE(b);
  EXPECT_EQ(b.value().positionals, (std::vector<std::string>{"-x", "--", "-"}));
}

TEST(ArgsPositionals, MissingComesFirstThenSurplus) {
  constexpr std::string_view names[] = {"<in>", "<out>"};
  Args none;
  EXPECT_EQ(none.expect_positionals(names).error(), "missing <in>\n" + std::string(usage_text()));
  Args one{{"a"}, {}, {}};
  EXPECT_EQ(one.expect_positionals(names).error(), "missing <out>\n" + std::string(usage_text()));
  // Two names are expected and four words given, so the message names the third, `c`, and says
  // nothing of `d`. Unlike a missing argument, a surplus one does not bring the usage text.
  Args three{{"a", "b", "c", "d"}, {}, {}};
  EXPECT_EQ(three.expect_positionals(names).error(), "unexpected argument `c`");
  Args two{{"a", "b"}, {}, {}};
  EXPECT_TRUE(two.expect_positionals(names));
}

TEST(UsageText, SizeAndLines) {
  std::string_view u = usage_text();
  // with the line of `help <subcommand>`, --root, convert's --sheets and the two limits every
  // subcommand takes
  EXPECT_EQ(u.size(), 1296u);
  // With no newline at the end, 17 newlines make 18 lines.
  EXPECT_EQ(std::count(u.begin(), u.end(), '\n'), 17);
  EXPECT_FALSE(u.ends_with('\n'));
  EXPECT_EQ(u.find('\t'), std::string_view::npos);
}

TEST(ParseCommand, LineForms) {
  struct Case {
    const char* line;
    const char* id;  // nullptr: no step
    const char* params;
  } cases[] = {
      {"", nullptr, ""},
      {"   \t", nullptr, ""},
      {"# comment", nullptr, ""},
      {"  // comment", nullptr, ""},
      {"cell.set={\"cell\":\"A1\",\"value\":1}", "cell.set", "{\"cell\":\"A1\",\"value\":1}"},
      {"cell.set {\"cell\":\"A1\"}", "cell.set", "{\"cell\":\"A1\"}"},
      {"cell.set\t  5  ", "cell.set", "5"},
      {"home.bold", "home.bold", "{}"},
      {"home.bold=", "home.bold", "{}"},
      {"{\"command\":\"a.b\",\"params\":[1]}", "a.b", "[1]"},
      {"{\"id\":\"a.b\",\"params\":null}", "a.b", "null"},
      {"{\"id\":\"a.b\",\"other\":1}", "a.b", "{}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    auto step = parse_command(c.line);
    // There are two layers: the result says the line was readable, the optional inside it whether
    // it held a step. Blank and comment lines succeed without one.
    ASSERT_TRUE(step);
    if (!c.id) {
      EXPECT_FALSE(step.value());
      continue;
    }
    ASSERT_TRUE(step.value());
    EXPECT_EQ(step.value()->id, c.id);
    // Parameters are compared as dumped JSON, which tells absent ones, dumped as `{}`, from an
    // explicit null.
    EXPECT_EQ(step.value()->params.dump(), c.params);
  }
}

TEST(ParseCommand, Refusals) {
  // A `command` of the wrong type is an error even though a usable `id` stands beside it.
  auto number_command = parse_command("{\"command\":5,\"id\":\"a.b\"}");
  ASSERT_FALSE(number_command);
  EXPECT_EQ(number_command.error(), "JSON command needs a `command` field");
  auto no_id = parse_command("{\"params\":{}}");
  ASSERT_FALSE(no_id);
  EXPECT_EQ(no_id.error(), "JSON command needs a `command` field");
  auto bad_object = parse_command("{\"command\":");
  ASSERT_FALSE(bad_object);
  EXPECT_TRUE(bad_object.error().starts_with("bad JSON: ")) << bad_object.error();
  // The separator is the first space, so "= {...}" is the params text and is not JSON.
  auto space_equals = parse_command("cell.set = {\"cell\":\"A1\"}");
  // The id was already split off when its parameters failed to parse, so the message starts with
  // it, unlike the whole-line JSON error above.
  ASSERT_FALSE(space_equals);
  EXPECT_TRUE(space_equals.error().starts_with("cell.set: bad JSON params: ")) << space_equals.error();
}

}  // namespace
}  // namespace quorvane::cli
