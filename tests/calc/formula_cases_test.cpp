// Runs every tests/calc/cases/*.cases file: one formula and its expected value per line.
//
// Lines: "# comment", "## heading", a blank line (ends the block), "given A1 = 10" (a literal;
// text starting with "=" stores a formula instead; "Sheet2!A1" names another sheet),
// "sheets Sheet1, Sheet2" (the block's sheet names), "at C5" (the block's formula cell),
// "system 1904" (the block's workbook counts dates from 1904), and cases "=formula → expected"
// ("->" may stand for "→"; "≈" allows a relative 1e-12). An expected array may hold "(empty)"
// for an empty element, as failures show one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "calc/evaluate.h"
#include "live_host.h"

namespace quorvane::calc::testing {
namespace {

// Each line of a case file becomes at most one gtest test. While the program's static data is set
// up, the case files are read in sorted order and their directives gather in a running block,
// which is copied into each case line that follows. The test body then builds a workbook from that
// copy, evaluates the formula in it and evaluates the expected text as a formula too, so both
// sides are compared as Values. Malformed lines still become tests, so they show up as failures
// rather than vanish.
struct Given {
  std::string sheet;
  std::string cell;
  std::string input;
};

// The sheet at index 0 is where the formula is evaluated. An empty expected text marks a line that
// could not be split.
struct Case {
  std::string file;
  int line = 0;
  std::vector<std::string> sheets;
  std::vector<Given> givens;
  std::string at = "A1";
  bool dates_1904 = false;
  std::string formula;
  std::string expected;
  bool approx = false;
};

// The carriage return is cut at the end because getline leaves it on lines of CRLF files; without
// that, a blank line would not end its block.
std::string trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return std::string(s);
}

// Text is quoted so that a failure tells the text "3" from the number 3. Arrays recurse, with rows
// parted by semicolons and columns by commas.
std::string show(const Value& v) {
  if (v.is_text()) return "\"" + v.as_text() + "\"";
  if (v.is_empty()) return "(empty)";
  if (!v.is_array()) return v.display();
  std::string out = "{";
  const Array& a = v.as_array();
  for (std::size_t r = 0; r < a.rows(); ++r) {
    if (r) out += ";";
    for (std::size_t c = 0; c < a.cols(); ++c) {
      if (c) out += ",";
      out += show(a.at(r, c));
    }
  }
  return out + "}";
}

bool same(const Value& got, const Value& want, bool approx) {
  if (got.is_array() && want.is_array()) {
    const Array &g = got.as_array(), &w = want.as_array();
    // Shapes must agree before the flat comparison: {1,2;3,4} and {1,2,3,4} hold the same data in
    // the same order.
    if (g.rows() != w.rows() || g.cols() != w.cols()) return false;
    for (std::size_t i = 0; i < g.data().size(); ++i)
      if (!same(g.data()[i], w.data()[i], approx)) return false;
    return true;
  }
  if (approx && got.is_number() && want.is_number()) {
    const double x = got.as_number(), y = want.as_number();
    // The tolerance scales with the larger magnitude, so 1000 allows about 1e-9, while an expected
    // 0 matches only 0. Testing equality first also accepts equal infinities, whose difference is
    // NaN.
    return x == y || std::fabs(x - y) <= 1e-12 * std::max(std::fabs(x), std::fabs(y));
  }
  return got == want;
}

// An expected value: the text evaluated as a formula, "(empty)" standing for an empty element.
Value literal(std::string_view text) {
  static const Workbook empty;
  // A formula has no way to write an empty element here, so a marker text goes through evaluation
  // in its place. It must stay spelled as in the comparison below, and must not contain "(empty)",
  // or the replacing loop would not end.
  constexpr std::string_view empty_word = "(empty)", stand_in = "\"\x01empty\"";
  std::string source(text);
  for (std::size_t at = source.find(empty_word); at != std::string::npos; at = source.find(empty_word, at))
    source.replace(at, empty_word.size(), stand_in);
  Value v = evaluate(empty, 0, 0, 0, source);
  // An unchanged source held no marker, so its array needs no rebuilding.
  if (!v.is_array() || source == text) return v;
  std::vector<Value> cells = v.as_array().data();
  for (Value& c : cells)
    if (c.is_text() && c.as_text() == "\x01empty") c = Value();
  return Value::array(*Array::create(v.as_array().rows(), v.as_array().cols(), std::move(cells)));
}

std::vector<Case> read_cases(const std::filesystem::path& path) {
  std::vector<Case> out;
  std::ifstream in(path);
  std::string raw;
  int line = 0;
  Case block;
  block.file = path.filename().string();
  block.sheets = {"Sheet1"};
  // Back to the defaults a block starts with; a new directive needs its reset here, or it leaks
  // into the next block.
  auto reset = [&] {
    block.givens.clear();
    block.at = "A1";
    block.sheets = {"Sheet1"};
    block.dates_1904 = false;
  };
  while (std::getline(in, raw)) {
    ++line;
    std::string s = trimmed(raw);
    if (s.empty()) {
      reset();
      continue;
    }
    // A comment or heading does not end the block, so its givens carry on past it.
    if (s.front() == '#') continue;
    if (s.rfind("given ", 0) == 0) {
      // The first equals sign splits the line, so "given A1 = =B1*2" yields the cell A1 and the
      // input "=B1*2", which is stored as a formula.
      const auto eq = s.find('=', 6);
      std::string target = trimmed(s.substr(6, eq - 6));
      Given g{"", target, trimmed(s.substr(eq + 1))};
      if (auto bang = target.find('!'); bang != std::string::npos) {
        g.sheet = target.substr(0, bang);
        g.cell = target.substr(bang + 1);
      }
      block.givens.push_back(std::move(g));
      continue;
    }
    if (s == "system 1904") {
      block.dates_1904 = true;
      continue;
    }
    if (s.rfind("at ", 0) == 0) {
      block.at = trimmed(s.substr(3));
      continue;
    }
    if (s.rfind("sheets ", 0) == 0) {
      // The listed names replace the default sheet instead of joining it.
      block.sheets.clear();
      std::string rest = s.substr(7);
      std::size_t start = 0;
      while (start <= rest.size()) {
        auto comma = rest.find(',', start);
        block.sheets.push_back(trimmed(rest.substr(start, comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
      continue;
    }
    // The copy takes the block as it stands, so a directive further down affects only later cases.
    Case c = block;
    c.line = line;
    // "→" is looked for first, so a line holding both signs is split there and compared exactly.
    // Lengths are in bytes, as the signs take several each in UTF-8.
    std::size_t pos = s.find("→");
    std::size_t len = std::string_view("→").size();
    if (pos == std::string::npos) {
      pos = s.find("≈");
      len = std::string_view("≈").size();
      c.approx = pos != std::string::npos;
    }
    if (pos == std::string::npos) {
      // The spaces are part of the separator, so a "->" without them does not split the line.
      pos = s.find(" -> ");
      len = 4;
    }
    if (pos == std::string::npos) {
      c.formula = s;  // reported as malformed when run
    } else {
      c.formula = trimmed(s.substr(0, pos));
      c.expected = trimmed(s.substr(pos + len));
    }
    out.push_back(std::move(c));
  }
  return out;
}

class CaseTest : public ::testing::Test {
 public:
  explicit CaseTest(Case c) : c_(std::move(c)) {}
  void TestBody() override {
    if (c_.expected.empty()) {
      ADD_FAILURE_AT(c_.file.c_str(), c_.line) << c_.file << ":" << c_.line << ": no arrow in case";
      return;
    }
    Workbook wb = Workbook::without_sheets();
    for (const auto& n : c_.sheets) wb.sheets.push_back(std::make_shared<const Sheet>(n));
    if (c_.dates_1904) wb.date_system = DateSystem::D1904;
    for (const Given& g : c_.givens) {
      // A given without a sheet name goes to the first sheet.
      const std::size_t s = g.sheet.empty() ? 0 : wb.sheet_index(g.sheet).value_or(0);
      auto at = CellRef::parse(g.cell);
      if (!at) {
        ADD_FAILURE_AT(c_.file.c_str(), c_.line) << "bad cell " << g.cell;
        return;
      }
      if (!g.input.empty() && g.input.front() == '=') {
        put(wb, s, g.cell, g.input);
      } else {
        // Other input is evaluated, so 10 becomes a number and "10" in quotes a text.
        wb.sheet_mut(s)->set_value(at->row, at->col, literal(g.input));
      }
    }
    const Value got = eval_at(wb, 0, c_.at, c_.formula);
    const Value want = literal(c_.expected);
    if (!same(got, want, c_.approx))
      ADD_FAILURE_AT(c_.file.c_str(), c_.line) << c_.file << ":" << c_.line << ": " << c_.formula << " → want "
                                               << show(want) << ", got " << show(got);
  }

 private:
  Case c_;
};

// Initialising this constant registers the tests, which gtest needs done before it starts running
// them.
const bool registered = [] {
  const std::filesystem::path dir = std::filesystem::path(QV_SOURCE_DIR) / "tests" / "calc" / "cases";
  std::vector<std::filesystem::path> files;
  if (std::filesystem::exists(dir))
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().extension() == ".cases") files.push_back(e.path());
  // Directory iteration has no specified order; sorting keeps the test order the same between
  // runs.
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    const std::string stem = f.stem().string();
    for (Case& c : read_cases(f)) {
      // The line number keeps names distinct within a file, so moving a case renames its test.
      const std::string name = stem + "_L" + std::to_string(c.line);
      ::testing::RegisterTest("FormulaCases", name.c_str(), nullptr, nullptr, f.string().c_str(), c.line,
                              // gtest takes ownership of the test object the factory returns.
                              [c]() -> ::testing::Test* { return new CaseTest(c); });
    }
  }
  return true;
}();

}  // namespace
}  // namespace quorvane::calc::testing
