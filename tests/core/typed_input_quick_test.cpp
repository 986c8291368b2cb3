// The quick forms of typed input against the full rules: a decided field must get exactly the
// value the rules give, and the common fields of a file must be decided.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>

#include "core/typed_input.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using Kind = QuickInput::Kind;

// What the rules make of a field, for comparing: the kind, the number's bits, the text.
std::string rules_of(std::string_view text) {
  const std::optional<Parsed> p = parse_input_rules(text, DateSystem::D1900);
  if (!p) return "Text";
  std::string s;
  switch (p->value.kind()) {
    case Value::Kind::Number:
      s = "Number " + std::to_string(std::bit_cast<std::uint64_t>(p->value.as_number()));
      break;
    case Value::Kind::Bool: s = p->value.as_bool() ? "Boolean 1" : "Boolean 0"; break;
    case Value::Kind::Text: s = "Text[" + p->value.as_text() + "]"; break;
    case Value::Kind::Error: s = "Error " + std::string(cell_error_text(p->value.as_error())); break;
    default: s = "Other"; break;
  }
  if (p->format) s += " format " + std::string(*p->format);
  return s;
}

std::string quick_of(std::string_view text) {
  const QuickInput q = quick_input(text);
  switch (q.kind) {
    case Kind::Number: return "Number " + std::to_string(std::bit_cast<std::uint64_t>(q.number));
    case Kind::Boolean: return q.number != 0 ? "Boolean 1" : "Boolean 0";
    case Kind::Text: return "Text";
    case Kind::Undecided: break;
  }
  return "Undecided";
}

// A field the quick forms decide must read the same by the rules.
void expect_agrees(std::string_view text) {
  const std::string quick = quick_of(text);
  if (quick != "Undecided") EXPECT_EQ(quick, rules_of(text)) << "field [" << text << "]";
}

TEST(QuickInput, TrickyFieldsAgreeWithTheRules) {
  struct Case {
    std::string text;
    Kind decided;  // what the quick forms must make of it
  };
  const std::string long_text(5000, 'x');
  const std::string long_digits(400, '9');  // too large for a double: the rules decide
  const Case cases[] = {
      // Plain numbers, in every form the quick path takes.
      {"0", Kind::Number}, {"7", Kind::Number}, {"007", Kind::Number}, {"-0", Kind::Number},
      {"+5", Kind::Number}, {"-5", Kind::Number}, {"145.92", Kind::Number}, {"-.5", Kind::Number},
      {".5", Kind::Number}, {"5.", Kind::Number}, {"0.1", Kind::Number}, {"45001", Kind::Number},
      {"123456789012345", Kind::Number}, {"0.000000000000001", Kind::Number},
      {"1234567890123456", Kind::Number}, {"12345678901234567890", Kind::Number},
      {"9007199254740993", Kind::Number}, {"0.1000000000000000055511151231257827", Kind::Number},
      {long_digits, Kind::Undecided},
      // Numbers the rules read with a format, or not at all: left to them.
      {"1e5", Kind::Undecided}, {"1E-3", Kind::Undecided}, {"1,000", Kind::Undecided},
      {"1,000.50", Kind::Undecided}, {"1,5", Kind::Undecided}, {" 5", Kind::Undecided},
      {"5 ", Kind::Undecided}, {"\"5\"", Kind::Undecided}, {"50%", Kind::Undecided},
      {"$12.50", Kind::Undecided}, {"(12)", Kind::Undecided}, {"1 1/2", Kind::Undecided},
      {"--5", Kind::Undecided}, {"+-5", Kind::Undecided}, {"1.2.3", Kind::Undecided},
      {"-", Kind::Text}, {".", Kind::Text}, {"+", Kind::Text}, {"1-2", Kind::Undecided},
      // Booleans in any case, with the spaces the rules trim.
      {"TRUE", Kind::Boolean}, {"true", Kind::Boolean}, {"False", Kind::Boolean},
      {"FALSE ", Kind::Boolean}, {"true\xC2\xA0", Kind::Boolean}, {" TRUE", Kind::Undecided},
      {"TRUEx", Kind::Text}, {"t", Kind::Text}, {"Fal", Kind::Text},
      // Errors and quoted text.
      {"#N/A", Kind::Undecided}, {"#n/a", Kind::Undecided}, {"#DIV/0!", Kind::Undecided},
      {"#VALUE!", Kind::Undecided}, {"#nothing", Kind::Undecided}, {"'007", Kind::Undecided},
      {"a#N/A", Kind::Text},
      // Dates and times.
      {"2024-01-10", Kind::Undecided}, {"1/2/2024", Kind::Undecided}, {"10:30", Kind::Undecided},
      {"10:30 PM", Kind::Undecided}, {"5 pm", Kind::Undecided}, {"Jan 5 2020", Kind::Undecided},
      {"January 5, 2020", Kind::Undecided}, {"Jan 5 2020 5 pm", Kind::Undecided},
      {"Feb-01", Kind::Undecided}, {"Mar", Kind::Text}, {"5-Mar", Kind::Undecided},
      {"Janet 5 2020", Kind::Text}, {"2020-FEB-01 10:00", Kind::Undecided},
      // Texts, with and without digits, spaces and the spelled-out infinity.
      {"abc", Kind::Text}, {"Region 40", Kind::Text}, {"name1", Kind::Text},
      {"Region\t40", Kind::Undecided}, {"x5 pm", Kind::Text}, {"inf", Kind::Text},
      {"-inf", Kind::Text}, {"Infinity pm", Kind::Text}, {"nan:nan", Kind::Text},
      {"(abc)", Kind::Text}, {"$abc", Kind::Text}, {"caf\xC3\xA9 1", Kind::Undecided},
      {"caf\xC3\xA9", Kind::Text}, {"\xC2\xA0 1", Kind::Undecided}, {" ", Kind::Undecided},
      {long_text, Kind::Text}, {long_text + " 1", Kind::Text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("field [" + c.text.substr(0, 40) + "]");
    EXPECT_EQ(quick_input(c.text).kind, c.decided);
    expect_agrees(c.text);
    // parse_input takes the quick forms first; what it gives must still be the rules' value.
    const Parsed whole = parse_input(c.text, DateSystem::D1900);
    const std::optional<Parsed> rules = parse_input_rules(c.text, DateSystem::D1900);
    EXPECT_EQ(whole.value, rules ? rules->value : Value::text(c.text));
  }
}

// Random fields made of the characters the rules turn on: every one the quick forms decide must
// read the same by the rules.
TEST(QuickInput, RandomFieldsAgreeWithTheRules) {
  static constexpr std::string_view alphabet = "0123456789.,-+ :/$%#()'eEaApPmMjJnNfFtTrRuUlLsSyYiI\t";
  std::mt19937 rng(90);
  std::uniform_int_distribution<std::size_t> length(1, 12), pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> digit(0, 9), form(0, 2);
  std::size_t decided = 0;
  for (int i = 0; i < 200'000; ++i) {
    std::string text;
    const std::size_t n = length(rng);
    if (form(rng) == 0) {
      // Decimal numbers of every length, to try the exact division against the full conversion.
      if (digit(rng) < 3) text += '-';
      for (std::size_t k = 0; k < n + 4; ++k) text += static_cast<char>('0' + digit(rng));
      text.insert(text.size() - std::min<std::size_t>(text.size(), n % 8), ".");
    } else {
      for (std::size_t k = 0; k < n; ++k) text += alphabet[pick(rng)];
    }
    if (quick_input(text).kind != Kind::Undecided) ++decided;
    expect_agrees(text);
    if (HasFailure()) return;
  }
  EXPECT_GT(decided, 50'000u);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
