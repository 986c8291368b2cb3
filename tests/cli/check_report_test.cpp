// The check report: totals, the text layout, the JSON keys and the shown values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cli/check.h"
#include "json/json.h"

namespace quorvane::check {
namespace {

// Checks how check results are presented, using FileReport values filled in by hand, so no
// workbook is read or calculated. The helper opened gives a report without differences, and a test
// then sets the counts, mismatches or categories it needs. These reports go through human_text or
// report_json_text, and exit_status turns the same data into the program's status. Since nothing
// computes the counts here, a test has to keep them consistent itself. The last tests cover the
// small formatters for widths, line breaks and cell values.
const std::string empty_tail =
    "files: 0 (0 opened, 0 failed to open)\n"
    "formula cells: 0 (0 checked: 0 matched, 0 mismatched; 0 no oracle; 0 volatile)\n"
    "round trip: 0 of 0 files differ\n";

TEST(CheckReport, EmptyReport) {
  EXPECT_EQ(human_text({}, 20),
            "\nfile  formulas   checked   matched  mismatch  no-oracle  volatile  round trip\n\n" + empty_tail);
}

// The round trip has to be set, even if empty. Tests rely on the order of the categories: "values"
// is replaced by index 1, and "package" is expected to be last.
FileReport opened(const std::string& path) {
  FileReport r;
  r.path = path;
  r.roundTrip = RoundTrip{};
  for (const char* n : {"sheets", "values", "package"}) r.roundTrip->categories.push_back(Category{n, 0, {}});
  return r;
}

TEST(CheckReport, FileSectionsAndTable) {
  FileReport a = opened("a.xlsx");
  // The three formula cells are two checked ones and one volatile one.
  a.calc.formulaCells = 3;
  a.calc.checked = 2;
  a.calc.matched = 0;
  a.calc.mismatched = 2;
  a.calc.volatile_ = 1;
  a.calc.staleCache = true;
  // Only one mismatch is stored although the count is 2. With a limit of 1 the report shows it and
  // takes the remainder from the count: 2 - 1 = 1 more.
  a.calc.mismatches.push_back(
      Mismatch{"Sheet1!A1", "=1+\n1", {"(no function)"}, Value::number(3), Value::number(2), "numeric", true});
  // The order is checked, mismatched, primary: two checked, both wrong, one of them without a
  // wrong precedent.
  a.calc.functions["(no function)"] = FnStat{2, 2, 1};
  a.calc.signatures["number → number"] = 2;
  // Three differences with one example give "2 more". The tab inside the example is printed as \t
  // to keep it on one line.
  a.roundTrip->categories[1] = Category{"values", 3, {"Sheet1!B1: \"x\ty\" → (blank)"}};
  // The file section prints the message as it is, so its line break leaves an empty line. The
  // table needs a single row, so there the message is cut from the left and its line break
  // escaped.
  FileReport b = failed_report("b.xlsx", std::string(149, 'e') + "\n");
  // The file column is 50 characters wide, so 60 letters become an ellipsis and the last 49.
  FileReport c = opened(std::string(60, 'p'));
  // A failed round trip counts as a differing one. The totals therefore say 2 of 2, leaving out
  // b.xlsx, which was never opened.
  c.roundTrip->error = "reading the written file failed: boom";
  const std::vector<FileReport> reports = {a, b, c};
  const std::string want =
      "== a.xlsx\n"
      "  formulas 3: 2 checked, 0 matched, 2 mismatched, 0 no oracle, 1 volatile\n"
      "  (the producer asked for a full recalculation on load: its cached values aren't results)\n"
      "  mismatch Sheet1!A1  =1+\\n1  expected 3  got 2  [(no function)]\n"
      "  … 1 more mismatches\n"
      "  round trip values: 3 difference(s)\n"
      "    Sheet1!B1: \"x\\ty\" → (blank)\n"
      "    … 2 more\n"
      "== b.xlsx\n"
      "  can't open: " + std::string(149, 'e') + "\n\n"
      "== " + std::string(60, 'p') + "\n"
      "  formulas 0: 0 checked, 0 matched, 0 mismatched, 0 no oracle, 0 volatile\n"
      "  round trip: reading the written file failed: boom\n"
      "\n" +
      std::string("file") + std::string(46, ' ') +
      "  formulas   checked   matched  mismatch  no-oracle  volatile  round trip\n"
      "a.xlsx" + std::string(44, ' ') + "         3         2         0         2          0         1  values\n"
      "b.xlsx" + std::string(44, ' ') + "  can't open: …" + std::string(98, 'e') + "\\n\n"
      "…" + std::string(49, 'p') + "         0         0         0         0          0         0  FAILED\n"
      "\n"
      "top mismatching functions (primary = no mismatching precedent):\n"
      "  function               primary  mismatched   checked\n"
      "  (no function)                1           2         2\n"
      "\n"
      "mismatch signatures (expected → Quorvane):\n"
      "         2  number → number\n"
      "\n"
      "files: 3 (2 opened, 1 failed to open)\n"
      "formula cells: 3 (2 checked: 0 matched, 2 mismatched; 0 no oracle; 1 volatile)\n"
      "round trip: 2 of 2 files differ (1 failed); categories (files): values 1\n";
  EXPECT_EQ(human_text(reports, 1), want);
  EXPECT_EQ(exit_status(reports), 1);
}

TEST(CheckReport, RankingRowsFollowMaxReport) {
  FileReport a = opened("a.xlsx");
  // Primary mismatches rank first, so MAX comes last with 3 mismatches but no primary one. ABS and
  // SUM tie and go by name, and PI is left out because nothing mismatched.
  a.calc.functions = {{"SUM", {5, 2, 1}}, {"ABS", {5, 2, 1}}, {"PI", {9, 0, 0}}, {"MAX", {3, 3, 0}}};
  // The two signatures with a count of 4 also go by name, so "bool → number" leads.
  a.calc.signatures = {{"text → text", 1}, {"number → blank", 4}, {"bool → number", 4}};
  const std::vector<FileReport> reports = {a};
  const auto top = ranked(totals(reports).functions);
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(top[0].first, "ABS");
  EXPECT_EQ(top[1].first, "SUM");
  EXPECT_EQ(top[2].first, "MAX");
  // Even with a limit of 0 each ranking keeps its first row.
  const std::string zero = human_text(reports, 0);
  EXPECT_NE(zero.find("  ABS                          1           2         5\n\n"), std::string::npos) << zero;
  EXPECT_EQ(zero.find("  SUM "), std::string::npos);
  EXPECT_NE(zero.find("(expected → Quorvane):\n         4  bool → number\n\n"), std::string::npos) << zero;
  const std::string three = human_text(reports, 3);
  EXPECT_NE(three.find("  MAX "), std::string::npos);
  EXPECT_EQ(three.find("  PI "), std::string::npos);
  EXPECT_NE(three.find("         1  text → text\n"), std::string::npos);
  EXPECT_NE(three.find("round trip: all equal\n"), std::string::npos);
  EXPECT_NE(three.find("  ok\n"), std::string::npos);
}

TEST(CheckReport, JsonKeys) {
  FileReport a = opened("a.xlsx");
  a.calc.mismatches.push_back(Mismatch{"Sheet1!A1", "=1/0", {"(no function)"}, Value::number(5),
                                       Value::error(CellError::Div0), "error", true});
  a.calc.mismatched = 1;
  a.calc.checked = 1;
  a.calc.functions["PI"] = FnStat{1, 0, 0};
  a.roundTrip->dropped = {DroppedKind{"rel:xlMacrosheet", 1, 0, true}};
  const std::vector<FileReport> reports = {a, failed_report("b.xlsx", "gone")};
  Json doc;
  // Reading the text back shows that it is valid JSON and lets the checks ignore its layout.
  ASSERT_TRUE(read_json_text(report_json_text(reports, 1e-9), doc));
  // Works on objects only, since the result of as_object is used without a test. Keys come in the
  // order the object holds them, which the expected lists show to be alphabetical.
  auto keys = [](const Json& o) {
    std::vector<std::string> out;
    for (const auto& m : *o.as_object()) out.push_back(m.first);
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(keys(doc), (V{"files", "functions", "schema", "signatures", "tolerance", "totals"}));
  EXPECT_EQ(*doc.get("schema")->as_string(), "quorvane-check/1");
  EXPECT_EQ(keys(*doc.get("totals")),
            (V{"categoriesDiffering", "checked", "failedToOpen", "files", "formulaCells", "matched", "mismatched",
               "noOracle", "opened", "roundTripDiffering", "roundTripFailed", "volatile"}));
  const Json& f0 = (*doc.get("files")->as_array())[0];
  EXPECT_EQ(keys(f0), (V{"calc", "error", "opened", "path", "roundTrip", "warnings"}));
  EXPECT_EQ(keys(*f0.get("calc")), (V{"checked", "formulaCells", "functions", "matched", "mismatched", "mismatches",
                                      "noOracle", "signatures", "staleCache", "volatile"}));
  const Json& m = (*f0.get("calc")->get("mismatches")->as_array())[0];
  EXPECT_EQ(keys(m), (V{"actual", "cell", "expected", "formula", "functions", "kind", "primary"}));
  // An error is wrapped in an object, which keeps it distinct from a text cell that reads
  // "#DIV/0!".
  EXPECT_EQ(m.get("actual")->dump(), R"({"error":"#DIV/0!"})");
  EXPECT_EQ(keys(*f0.get("roundTrip")), (V{"categories", "differing", "dropped", "error"}));
  EXPECT_EQ(f0.get("roundTrip")->get("dropped")->dump(),
            R"([{"kind":"rel:xlMacrosheet","read":1,"told":true,"written":0}])");
  EXPECT_EQ(f0.get("roundTrip")->get("categories")->get("values")->dump(), R"({"diffs":0,"equal":true,"examples":[]})");
  // PI has no mismatch and is still listed here, whereas the text ranking leaves such functions
  // out.
  const Json& fn = (*f0.get("calc")->get("functions")->as_array())[0];
  EXPECT_EQ(keys(fn), (V{"checked", "mismatched", "name", "primary"}));
  // A file that didn't open keeps the roundTrip and calc keys with empty values, so a reader of
  // the report needs no special case for it.
  const Json& f1 = (*doc.get("files")->as_array())[1];
  EXPECT_EQ(f1.get("opened")->dump(), "false");
  EXPECT_EQ(f1.get("roundTrip")->dump(), R"({"categories":{},"differing":[],"dropped":[],"error":null})");
  EXPECT_EQ(f1.get("calc")->get("staleCache")->dump(), "false");
}

// Every kind the save dropped is listed under its file, told or not; the untold ones are the
// "untold" category's differences, which the list names in their place.
TEST(CheckReport, DroppedKinds) {
  FileReport a = opened("a.xlsx");
  a.roundTrip->dropped = {DroppedKind{"rel:xlMacrosheet", 1, 0, true}, DroppedKind{"sheet:phoneticPr", 2, 0, false}};
  // The new category goes before "package", the last one. Only the untold kind counts, so it has
  // one difference, although two cells' worth of that kind was read.
  a.roundTrip->categories.insert(a.roundTrip->categories.end() - 1, untold_category(a.roundTrip->dropped, 20));
  const std::vector<FileReport> reports = {a};
  const std::string text = human_text(reports, 20);
  EXPECT_NE(text.find("== a.xlsx\n  formulas 0: 0 checked, 0 matched, 0 mismatched, 0 no oracle, 0 volatile\n"
                      "  round trip untold: 1 difference(s)\n"
                      "  dropped by the save (kind: read → written):\n"
                      "    rel:xlMacrosheet: 1 → 0, told\n"
                      "    sheet:phoneticPr: 2 → 0, untold\n\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  untold\n"), std::string::npos) << text;
  // The untold drop alone causes this status, as no formula was checked.
  EXPECT_EQ(exit_status(reports), 1);
  // With only told drops the round trip is equal and the list still shows.
  a.roundTrip->dropped.pop_back();
  // Fresh categories remove the "untold" entry added above, leaving a report whose only drop was
  // told.
  a.roundTrip->categories = opened("a.xlsx").roundTrip->categories;
  const std::vector<FileReport> told = {a};
  EXPECT_NE(human_text(told, 20).find("  round trip: all equal\n  dropped by the save (kind: read → written):\n"
                                      "    rel:xlMacrosheet: 1 → 0, told\n"),
            std::string::npos);
  // A drop that the save reported isn't a failure.
  EXPECT_EQ(exit_status(told), 0);
  // The isolated check hands the list over whole.
  const auto back = decode_report(encode_report(a));
  // Both levels are tested before the comparison: the decoding can fail, and the round trip is
  // optional.
  ASSERT_TRUE(back && back->roundTrip);
  EXPECT_EQ(back->roundTrip->dropped, a.roundTrip->dropped);
}

// The width counts characters, not bytes: five two-byte letters cut to 3 give the ellipsis and two
// letters. The end of the text is kept, which for a path is the file name.
TEST(CheckReport, FitAndOneLine) {
  EXPECT_EQ(fit("abc", 4), "abc");
  EXPECT_EQ(fit("abcdef", 4), "…def");
  EXPECT_EQ(fit("ééééé", 3), "…éé");
  EXPECT_EQ(one_line("a\nb\rc\td"), "a\\nb\\rc\\td");
}

// Numbers use as many digits as needed to read back the same value, hence 17 for 0.1 + 0.2, and no
// exponent for 1e15 or 1e-7. Negative zero loses its sign. Text is quoted with its quotes,
// backslashes and control characters escaped, and an array shows its first element, here 5.
TEST(CheckValueShow, Forms) {
  struct Case {
    Value v;
    const char* want;
  } cases[] = {
      {Value::number(3.0), "3"},
      {Value::number(-3.0), "-3"},
      {Value::number(-0.0), "0"},
      {Value::number(0.1 + 0.2), "0.30000000000000004"},
      {Value::number(1e15), "1000000000000000"},
      {Value::number(1e-7), "0.0000001"},
      {Value::number(std::numeric_limits<double>::infinity()), "inf"},
      {Value::number(std::nan("")), "NaN"},
      {Value(), "(blank)"},
      {Value::boolean(true), "TRUE"},
      {Value::text("ab"), "\"ab\""},
      {Value::text("a\"b\\\x01"), "\"a\\\"b\\\\\\u0001\""},
      {Value::error(CellError::NA), "#N/A"},
      {Value::array(*Array::create(1, 2, {Value::number(5), Value::number(6)})), "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(value_show(c.v), c.want);
  }
}

}  // namespace
}  // namespace quorvane::check
