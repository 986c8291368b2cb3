// The hidden-name store: what a stored formula reads as, the exact text a write leaves, and which
// names a write replaces.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "engine/names/stash.h"
#include "model/workbook.h"

namespace quorvane {
namespace QV_UNITY_ID {

// The scope is the last parameter so that it can be left out, but it comes before the formula in
// DefinedName. Without one the name belongs to no single sheet.
DefinedName name(std::string key, std::string formula, std::optional<std::size_t> scope = std::nullopt) {
  return DefinedName{std::move(key), scope, std::move(formula), "", true};
}

TEST(Stash, ReadsTheQuotedLiteralOfTheFirstNameSpelledExactly) {
  struct Case {
    std::string_view formula;
    std::string_view want;
  };
  // Each formula is a quoted literal. The outer quotes come off and each doubled quote becomes one
  // before the text is parsed as JSON.
  constexpr Case cases[] = {
      {R"(")", "{}"},                                   // one quote: no inner text
      {R"("")", "{}"},                                  // an empty text is no JSON
      {R"("[""A1"",""B2""]")", R"(["A1","B2"])"},
      {R"("42")", "42"},                                // any JSON kind comes back as itself
      {R"("null")", "null"},
      {R"("{""a"":1")", "{}"},                          // not JSON
      {"Sheet1!$A$1", "{}"},                            // a reference made by other means
      {R"("{""q"":""say \""hi\"""",""z"":[]}")", R"({"q":"say \"hi\"","z":[]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    Workbook wb;
    wb.names.push_back(name("_zq_watch", std::string(c.formula)));
    // A second name of the same spelling holds valid JSON. A lookup that went on after an
    // unreadable first name would return "later" instead of {}.
    wb.names.push_back(name("_zq_watch", R"("[""later""]")"));
    EXPECT_EQ(stash_get(wb, "_zq_watch").dump(), c.want);
  }
  Workbook none;
  none.names.push_back(name("_ZQ_WATCH", R"("[1]")"));
  EXPECT_EQ(stash_get(none, "_zq_watch").dump(), "{}") << "another letter case is another name";
}

TEST(Stash, WritesCompactSortedJsonWithQuotesDoubled) {
  Workbook wb;
  auto value = parse_json(R"({"b":1,"a":"x\"y\\z","é":[true,null,2.5]})").value();
  stash_set(wb, "_zq_scripts", value);
  ASSERT_EQ(wb.names.size(), 1u);
  const DefinedName& n = wb.names[0];
  // Two layers of escaping meet here. JSON writes the inner quote as \" and the literal then
  // doubles that quote, giving \"", while backslashes are not doubled again. Keys are sorted, with
  // é after the ASCII ones.
  EXPECT_EQ(n.formula, R"("{""a"":""x\""y\\z"",""b"":1,""é"":[true,null,2.5]}")");
  EXPECT_FALSE(n.scope);
  EXPECT_TRUE(n.hidden);
  EXPECT_EQ(n.comment, "");
  EXPECT_EQ(stash_get(wb, "_zq_scripts"), value);

  // The second write to the same key must replace the first, so the count stays at one.
  stash_set(wb, "_zq_scripts", Json::object());
  ASSERT_EQ(wb.names.size(), 1u);
  EXPECT_EQ(wb.names[0].formula, R"("{}")") << "an empty store still has its name";
}

TEST(Stash, AWriteReplacesEveryNameOfTheKeyAndAppendsItLast) {
  Workbook wb;
  wb.names.push_back(name("_zq_views", R"("{}")", 0));  // sheet-scoped, same spelling
  wb.names.push_back(name("Rate", "0.2"));
  wb.names.push_back(name("_ZQ_views", R"("[]")"));
  // This formula holds no JSON, yet the write still removes the name: the spelling decides, not
  // the content or the scope.
  wb.names.push_back(name("_zq_views", "Sheet1!$A$1"));
  stash_set(wb, "_zq_views", Json(JsonArray{Json("A1")}));
  // Four names less the two spelled _zq_views, plus the one appended, make three. The names kept
  // stay in their order, so Rate moves to the front.
  ASSERT_EQ(wb.names.size(), 3u);
  EXPECT_EQ(wb.names[0].name, "Rate");
  EXPECT_EQ(wb.names[1].name, "_ZQ_views") << "a name of another letter case is left alone";
  EXPECT_EQ(wb.names[1].formula, R"("[]")");
  EXPECT_EQ(wb.names[2].name, "_zq_views");
  EXPECT_FALSE(wb.names[2].scope);
  EXPECT_EQ(wb.names[2].formula, R"("[""A1""]")");
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
