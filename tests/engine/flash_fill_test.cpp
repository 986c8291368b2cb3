// Flash fill: tokens, case forms, learning from examples and filling the block.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "session_fixture.h"
#include "engine/fill/flash.h"
#include "engine/bus/session.h"
#include "json/json.h"

namespace quorvane {
namespace {

// Tests flash fill at two levels. The free functions are called directly: tokens cuts text into
// words, apply_case changes their letters, and learn turns pairs of source and output into a
// program whose apply builds the output for a new source. The command tests then put sources in
// one column and examples in the next, run edit.flashFill on an anchor cell and check the cells it
// fills. This constant is the one refusal the command tests expect, whatever the reason that
// nothing can be filled.
constexpr std::string_view no_pattern =
    "We looked at all the data next to your selection and didn't see a pattern for filling in values for you.";

TEST(FlashTokens, RunsOfLettersDigitsAndApostrophes) {
  struct Case {
    std::string_view text;
    std::vector<std::string_view> want;
  };
  // An apostrophe between letters joins them, and letters and digits form one run, as in "3rd".
  // Other punctuation ends a token and is dropped, so "1234.5" has two tokens and "--" has none.
  const Case cases[] = {
      {"O'Neil, Mary-Ann 3rd", {"O'Neil", "Mary", "Ann", "3rd"}},
      {"1234.5", {"1234", "5"}},
      {"#N/A", {"N", "A"}},
      {"it's-3rd", {"it's", "3rd"}},
      {"--", {}},
      {"Zoë Ångström ²", {"Zoë", "Ångström", "²"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fill::tokens(c.text), c.want);
  }
}

TEST(FlashCase, FormsUseFullMappings) {
  using fill::CaseForm;
  EXPECT_EQ(fill::apply_case("straße", CaseForm::Upper), "STRASSE");
  EXPECT_EQ(fill::apply_case("ΟΔΟΣ", CaseForm::Lower), "οδος");  // final sigma
  // The capital of ß is two letters, so title case can lengthen the text and start it with two
  // capitals.
  EXPECT_EQ(fill::apply_case("ßig", CaseForm::Title), "SSig");
  EXPECT_EQ(fill::apply_case("mCDONALD", CaseForm::Title), "Mcdonald");
  EXPECT_EQ(fill::apply_case("As Is", CaseForm::AsIs), "As Is");
}

TEST(FlashLearn, CandidatesAndTheirChoice) {
  using Examples = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    std::string_view name;
    Examples examples;
    std::string_view pending;
    std::optional<std::string> want;  // none: nothing learnt or the program gives nothing
  };
  // With one example a token is counted from the start: "c" is the third token, so "d e" gives
  // nothing. "Lee" and "Ray" are second and third but both last, so counting from the end fits
  // both. "Lee" and "Bo" share no position, which leaves no program. For "Annabel" the whole
  // second token wins over "Ann" with a literal rest.
  const Case cases[] = {
      {"initial and word", {{"John Smith", "J. Smith"}}, "Mary Jones", "M. Jones"},
      {"title case swap", {{"john smith", "Smith, John"}}, "ada lovelace", "Lovelace, Ada"},
      {"upper", {{"John Smith", "SMITH"}}, "Mary Jones", "JONES"},
      {"from the end", {{"Ann Lee", "Lee"}, {"Bo Kim Ray", "Ray"}}, "Al Bo Cy Di", "Di"},
      {"no program", {{"Ann Lee", "Lee"}, {"Bo Kim", "Bo"}}, "Al Bo", std::nullopt},
      {"longer match", {{"Ann Annabel", "Annabel"}}, "Bo Bobby", "Bobby"},
      {"literal", {{"x1", "n/a"}, {"y2", "n/a"}}, "z3", "n/a"},
      {"too few tokens", {{"a b c", "c"}}, "d e", std::nullopt},
      {"missing token", {{"Ann Lee", "Lee"}}, "Al", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto program = fill::learn(c.examples);
    // Stays empty both when nothing is learnt and when the program can't be applied, so the table
    // doesn't tell the two apart.
    std::optional<std::string> got;
    if (program) got = program->apply(c.pending);
    EXPECT_EQ(got, c.want);
  }
  const auto swap = fill::learn({{"john smith", "Smith, John"}});
  ASSERT_TRUE(swap);
  // The second token, the literal ", " and the first token. Indexes count from zero, so the piece
  // that comes first has index 1.
  ASSERT_EQ(swap->pieces.size(), 3u);
  const auto* first = std::get_if<fill::Piece::Token>(&swap->pieces[0].kind);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->index, 1);
  EXPECT_EQ(first->form, fill::CaseForm::Title);
  EXPECT_EQ(std::get<fill::Piece::Literal>(swap->pieces[1].kind).text, ", ");
}

TEST(FlashLearn, OutputBeyondSixtyFourStepsIsNotLearnt) {
  // The hyphens match no token of "a", so each takes a step of its own: 64 are learnt and 65 are
  // not.
  EXPECT_FALSE(fill::learn({{"a", std::string(65, '-')}}));
  EXPECT_TRUE(fill::learn({{"a", std::string(64, '-')}}));
  // A source without tokens makes the whole output one literal, however long.
  const auto fixed = fill::learn({{"--", std::string(100, 'x')}});
  ASSERT_TRUE(fixed);
  EXPECT_EQ(fixed->apply("?"), std::string(100, 'x'));
}

class Flash : public ::quorvane::engine_testing::SessionFixture {
 protected:
  Result<Json, EngineError> run(std::string_view params) { return s.execute("edit.flashFill", *parse_json(params)); }
  void values(std::string_view json) {
    auto r = s.execute("range.setValues", *parse_json(json));
    ASSERT_TRUE(r) << r.error().text();
  }
  // Gives the typed value rather than its display, so text "77" and the number 77 compare as
  // different.
  Value at(std::string_view a1) {
    auto c = *CellRef::parse(a1);
    return sheet().value(c.row, c.col);
  }
};

TEST_F(Flash, FillsPendingRowsAsTextAndUndoesInOneStep) {
  values(R"({"range":"A1","values":[["John Smith","J. Smith"],["Mary Jones",null],[1234.5,null],["Al",null]]})");
  // The anchor is one cell, but the rows around it are filled too.
  auto r = run(R"({"range":"B2"})");
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->dump(), R"({"filled":2})");
  EXPECT_EQ(at("B2"), Value::text("M. Jones"));
  // 1234.5 is read as the tokens "1234" and "5": the initial of the first, then ". ", then the
  // second.
  EXPECT_EQ(at("B3"), Value::text("1. 5"));
  EXPECT_TRUE(at("B4").is_empty());  // one token only
  EXPECT_EQ((*s.doc())->undo.back().label, "Flash Fill");

  // Program output that looks like a number stays text.
  values(R"({"range":"D1","values":[["a 1234","1234"],["b 77",null]]})");
  ASSERT_TRUE(run(R"({"range":"E2"})"));
  EXPECT_EQ(at("E2"), Value::text("77"));
}

// The Data tab's Flash Fill answers exactly what the Home tab's does, refusal included.
TEST_F(Flash, DataTabAliasAnswersAsTheEditCommand) {
  values(R"({"range":"A1","values":[["John Smith","J. Smith"],["Mary Jones",null]]})");
  // Taken after the values are entered, since that is a command as well and would spoil the
  // counts.
  const std::size_t undo = (*s.doc())->undo.size(), journal = s.journal.size();
  auto r = s.execute("data.flashFill", *parse_json(R"({"range":"B2"})"));
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->dump(), R"({"filled":1})");
  EXPECT_EQ(at("B2"), Value::text("M. Jones"));
  // One command, not one running another: one undo step and one journal entry.
  EXPECT_EQ((*s.doc())->undo.size(), undo + 1);
  ASSERT_EQ(s.journal.size(), journal + 1);
  EXPECT_EQ(s.journal.back().id, "data.flashFill");
  // Column A has no column to its left to learn from, so both commands refuse.
  auto direct = run(R"({"range":"A2"})");
  auto alias = s.execute("data.flashFill", *parse_json(R"({"range":"A2"})"));
  ASSERT_FALSE(direct);
  ASSERT_FALSE(alias);
  EXPECT_EQ(alias.error().text(), direct.error().text());
}

TEST_F(Flash, BlockJoinsRunsAroundAnEmptyAnchorSource) {
  // The example is above the empty A3 and "Cy Day" is below it, so filling B4 shows that the block
  // reaches across the gap from the anchor.
  values(R"({"range":"A1","values":[["Ann Lee","Lee"],["Bo Kim",null],[null,null],["Cy Day",null]]})");
  auto r = run(R"({"range":"B3"})");
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->dump(), R"({"filled":2})");  // B3's source is empty: "" has no tokens
  EXPECT_EQ(at("B2"), Value::text("Kim"));
  EXPECT_EQ(at("B4"), Value::text("Day"));
}

TEST_F(Flash, NothingToFillIsRefusedAndChangesNothing) {
  struct Case {
    std::string_view name;
    std::string_view values;
    std::string_view params;
  };
  // In order: no source column, no filled row to learn from, examples that disagree, no row left
  // to fill, and a program that needs a second token where "Bo" has one.
  const Case cases[] = {
      {"anchor in column A", R"({"range":"A1","values":[["x y"],["z w"]]})", R"({"range":"A2"})"},
      {"no examples", R"({"range":"A1","values":[["x y",null],["z w",null]]})", R"({"range":"B2"})"},
      {"no program", R"({"range":"A1","values":[["Ann Lee","Lee"],["Bo Kim","Bo"],["Al Cy",null]]})",
       R"({"range":"B3"})"},
      {"no pending row", R"({"range":"A1","values":[["Ann Lee","Lee"]]})", R"({"range":"B1"})"},
      {"too few tokens everywhere", R"({"range":"A1","values":[["Ann Lee","Lee"],["Bo",null]]})", R"({"range":"B2"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cells left from the case before would count as further examples.
    s.new_workbook();
    values(c.values);
    // The same pointer afterwards means the workbook wasn't replaced at all. Holding it also keeps
    // the old workbook alive, so its address can't be used again by a new one.
    const auto before = (*s.doc())->wb;
    const std::size_t depth = (*s.doc())->undo.size();
    auto r = run(c.params);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), no_pattern);
    EXPECT_EQ((*s.doc())->wb, before);
    EXPECT_EQ((*s.doc())->undo.size(), depth);
  }
}

}  // namespace
}  // namespace quorvane
