// The kept rule: markup as read while the model still equals its snapshot, the model merged over
// it otherwise, and a command's end of the copy.
#include <string>

#include <gtest/gtest.h>

#include "formats/xlsx/sheets/kept_rule.h"
#include "model/kept/kept.h"

namespace quorvane {
namespace {

TEST(KeptRule, MarkupWhileTheModelEqualsItsSnapshotAndNotAfter) {
  struct Paper {
    std::string name;
    bool operator==(const Paper&) const = default;
  };
  Kept<Paper> kept(Paper{"A4"}, R"(<pageSetup paperSize="9" paperHeight="297mm"/>)");
  const auto same = kept.against(Paper{"A4"});
  ASSERT_TRUE(same.holds);
  EXPECT_EQ(*same.holding(), R"(<pageSetup paperSize="9" paperHeight="297mm"/>)");
  EXPECT_EQ(same.snapshot->name, "A4");
  // Another paper: the markup is still there to merge over, but it no longer holds.
  const auto other = kept.against(Paper{"Legal"});
  ASSERT_TRUE(other);
  EXPECT_FALSE(other.holds);
  EXPECT_EQ(other.holding(), nullptr);
  // Owners holding a copy are equal whatever it holds; a copy of the owner shares it.
  const Kept<Paper> copy = kept;
  EXPECT_EQ(copy.against(Paper{"A4"}).markup, kept.against(Paper{"A4"}).markup);
  EXPECT_TRUE(copy == Kept<Paper>());
  EXPECT_FALSE(Kept<Paper>().against(Paper{"A4"}));
  // An edit that carries the item rewrites both sides; one that cannot follow ends it.
  const Kept<Paper> moved = kept.rewritten([](Paper& p, std::string& m) {
    p.name = "A3";
    m = R"(<pageSetup paperSize="8"/>)";
    return true;
  });
  EXPECT_TRUE(moved.against(Paper{"A3"}).holds);
  EXPECT_TRUE(kept.against(Paper{"A4"}).holds);
  EXPECT_FALSE(kept.rewritten([](Paper&, std::string&) { return false; }));
  // A setter that writes the topic ends it, even when the model gives back the value read.
  kept.end();
  EXPECT_FALSE(kept);
  EXPECT_FALSE(kept.against(Paper{"A4"}));
  EXPECT_TRUE(copy.against(Paper{"A4"}).holds);
}

TEST(KeptRule, TheModelsAttributesMergeOverTheOnesAsRead) {
  struct Case {
    const char* model;
    const char* as_read;
    std::initializer_list<std::string_view> dropped;
    const char* merged;
  };
  const Case cases[] = {
      // The model's attribute wins, the ones it does not own stay in their order as written.
      {R"( paperSize="5")", R"( paperSize="9" draft="1" copies="2")", {}, R"( paperSize="5" draft="1" copies="2")"},
      // A changed paper drops the dimensions of the paper read, prefixed or not.
      {R"( paperSize="5")", R"( paperHeight="297mm" x:paperWidth="210mm" draft="1")", {"paperHeight", "paperWidth"},
       R"( paperSize="5" draft="1")"},
      // An attribute the model owns and leaves out for its default does not come back.
      {R"( orientation="portrait")", R"( scale="50" blackAndWhite="1")", {"scale"}, R"( orientation="portrait" blackAndWhite="1")"},
      // A value between single quotes keeps its double quote; a malformed attribute is left out.
      {"", R"( a='say "hi"' b c="1")", {}, R"( a='say "hi"' c="1")"},
  };
  for (const Case& c : cases) EXPECT_EQ(kept::merge_attrs(c.model, c.as_read, c.dropped), c.merged) << c.as_read;
  EXPECT_EQ(kept::attrs_without(R"( state="split" xSplit="10" topLeftCell="B1")", {"state"}),
            R"( xSplit="10" topLeftCell="B1")");
}

}  // namespace
}  // namespace quorvane
