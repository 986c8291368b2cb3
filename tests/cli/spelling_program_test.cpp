// The spelling commands through the built program. What the check answers depends on whether
// the machine has a system word list, so each case follows what is installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "program.h"

namespace quorvane::cli {
namespace {

using testing::run_program;

// Runs the spelling commands and checks their answers, whether or not the machine has a word list.
// The lookup here picks which outcome the first test expects, so its paths must agree with where
// the program finds its list. Replacing a word, adding one and the thesaurus are expected to work
// either way.
bool has_word_list() {
  for (const char* p : {"/usr/share/dict/words", "/usr/share/dict/american-english", "/usr/share/dict/british-english"})
    if (std::filesystem::exists(p)) return true;
  return false;
}

TEST(ProgramSpelling, CheckFollowsTheSystemWordList) {
  auto o = run_program({"run", "--cmd", R"x(cell.set={"cell":"A1","input":"NASA"})x", "--cmd",
                        R"x(cell.set={"cell":"A2","input":"a"})x", "--cmd", R"x(cell.set={"cell":"A3","input":"café"})x",
                        "--cmd", R"x(cell.set={"cell":"A4","input":"=\"teh\""})x", "--quiet", "--cmd",
                        "review.spelling={}"});
  // With a list only success is required, as the words reported may vary with the list installed.
  if (has_word_list()) {
    ASSERT_EQ(o.status, 0) << o.err;
  } else {
    EXPECT_NE(o.status, 0);
    EXPECT_NE(o.err.find("No dictionary is available on this system (Quorvane uses the system word list)."),
              std::string::npos)
        << o.err;
  }
  // This succeeds in both cases: a word without synonyms gives an empty list, not an error.
  auto t = run_program({"run", "--cmd", R"x(review.thesaurus={"word":"at"})x"});
  ASSERT_EQ(t.status, 0) << t.err;
  EXPECT_EQ(t.out, R"x({"command":"review.thesaurus","result":[]})x"
                   "\n");
}

TEST(ProgramSpelling, ChangeAndCustomWords) {
  auto o = run_program({"run", "--cmd", R"x(cell.set={"cell":"B2","input":"teh Teh teh"})x", "--cmd",
                        R"x(review.changeSpelling={"cell":"B2","word":"teh","to":"the"})x", "--cmd",
                        R"x(review.addToDictionary={"word":"frobnix"})x", "--quiet", "--print", "B2", "--csv"});
  ASSERT_EQ(o.status, 0) << o.err;
  // One call changes one occurrence: the first "teh" becomes "the", while "Teh" and the last "teh"
  // stay.
  EXPECT_EQ(o.out, "the Teh teh\n");
  auto bad = run_program({"run", "--cmd", "review.addToDictionary={}"});
  EXPECT_NE(bad.status, 0);
  EXPECT_NE(bad.err.find("invalid parameters for `review.addToDictionary`: missing `word`"), std::string::npos);
}

}  // namespace
}  // namespace quorvane::cli
