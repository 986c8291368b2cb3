// Tests of the syntax tree: traversals, equality, reference extents and very deep trees.
#include "formula/ast.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "formula/parser.h"
#include "formula/printer.h"

namespace quorvane {
namespace {

// The tree is rebuilt bottom-up: the callback gets a node after its children have been replaced by
// the callback's results, so print(x) shows a parent with its new children. Array elements, call
// arguments and the called expression of an apply count as children too.
TEST(Ast, MapVisitsChildrenFirstOncePerNode) {
  auto e = parse("=1+2");
  ASSERT_TRUE(e);
  // map() is called on an rvalue and may take the tree apart, so the comparison needs a copy made
  // beforehand.
  Expr original = *e;
  std::vector<std::string> seen;
  Expr out = std::move(*e).map([&](Expr x) {
    seen.push_back(print(x));
    return x;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "1+2"}));
  EXPECT_EQ(out, original);

  auto f = parse("=F({1,2;3,4},(A1),G(B1)(C1),-D1)");
  ASSERT_TRUE(f);
  seen.clear();
  Expr g = std::move(*f).map([&](Expr x) {
    seen.push_back(print(x));
    // Numbers are recorded before they are replaced: the log holds "1" to "4", and the array,
    // visited after them, already prints as {10,20;30,40}.
    if (x.kind() == Expr::Kind::Number) return Expr::number(x.as<Expr::Number>()->value * 10);
    return x;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "3", "4", "{10,20;30,40}", "A1", "(A1)", "B1", "G(B1)", "C1",
                                            "G(B1)(C1)", "D1", "-D1", "F({10,20;30,40},(A1),G(B1)(C1),-D1)"}));
  EXPECT_EQ(print(g), "F({10,20;30,40},(A1),G(B1)(C1),-D1)");
}

TEST(Ast, WalkReferencesAndFunctions) {
  auto e = parse("=SUM(Sheet2!A1:B2,C3)+Table1[Qty]");
  ASSERT_TRUE(e);
  std::vector<std::string> order;
  // walk() goes the other way from map(): a node comes before its children, and siblings run left
  // to right.
  e->walk([&](const Expr& x) { order.push_back(print(x)); });
  EXPECT_EQ(order, (std::vector<std::string>{"SUM(Sheet2!A1:B2,C3)+Table1[Qty]", "SUM(Sheet2!A1:B2,C3)",
                                             "Sheet2!A1:B2", "C3", "Table1[Qty]"}));
  auto refs = e->references();
  // Table1[Qty] is a node of another kind and is not among the references, which leaves two.
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_EQ(range_a1(*refs[0], ":"), "Sheet2!A1:B2");
  EXPECT_TRUE(refs[1]->sheet.is_none());
  EXPECT_EQ(range_a1(*refs[1], ":"), "C3");
  EXPECT_EQ(e->functions(), (std::vector<std::string>{"SUM"}));
}

TEST(Ast, ReferenceRange) {
  struct Case {
    std::string_view text;
    std::string_view range;
  };
  const Case cases[] = {{"=C5:A1", "A1:C5"}, {"=5:2", "2:5"}, {"=D:B", "B:D"}, {"=Sheet9!$B$2", "B2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto e = parse(c.text);
    ASSERT_TRUE(e);
    // range() puts the corners in order, so C5:A1 becomes A1:C5, and its text carries neither the
    // sheet nor the dollar signs.
    EXPECT_EQ(e->as<Expr::Ref>()->ref.range().a1(), c.range);
  }
}

TEST(Ast, ClampAnchor) {
  // Rows and columns count from 0: 1048575 and 16383 are the last that fit, and one past either
  // gives no value.
  EXPECT_FALSE(clamp_anchor(-1, 0));
  EXPECT_FALSE(clamp_anchor(0, 16384));
  EXPECT_FALSE(clamp_anchor(1048576, 0));
  EXPECT_EQ(clamp_anchor(1048575, 16383), (CellRef{1048575, 16383}));
}

TEST(Ast, Equality) {
  auto p = [](std::string_view t) { return *parse(t); };
  EXPECT_EQ(p("=SUM(A1, 2)"), p("=sum(a1,2)"));
  EXPECT_NE(p("=A1"), p("=$A1"));
  EXPECT_NE(p("=(1)"), p("=1"));
  EXPECT_NE(p("=F(1)"), p("=F(1,)"));
  EXPECT_NE(p("={1,2}"), p("={1;2}"));
  EXPECT_NE(p("=\"a\""), p("=\"A\""));
  EXPECT_NE(p("=Table1[a]"), p("=Table1[b]"));
  EXPECT_EQ(p("=Table1[a]"), p("=Table1[[a]]"));
  // Numbers compare as doubles do, so the two zeros are equal and a NaN differs from itself.
  EXPECT_EQ(Expr::number(0.0), Expr::number(-0.0));
  EXPECT_NE(Expr::number(std::nan("")), Expr::number(std::nan("")));
}

// Trees built by code can be far deeper than anything the parser yields; every operation
// must still work without exhausting the call stack.
TEST(Ast, VeryDeepTreesAreHandledIteratively) {
  constexpr int depth = 200'000;
  struct Builder {
    const char* name;
    Expr (*wrap)(Expr&&);
  };
  const Builder builders[] = {
      {"binary", [](Expr&& e) { return Expr::binary(BinaryOp::Add, std::move(e), Expr::number(1)); }},
      {"unary", [](Expr&& e) { return Expr::unary(UnaryOp::Percent, std::move(e)); }},
      {"paren", [](Expr&& e) { return Expr::paren(std::move(e)); }},
      {"func", [](Expr&& e) {
         // The vector is filled by push_back because an initializer list can only be copied from,
         // which would copy the whole subtree at each of the 200,000 levels.
         std::vector<Expr> args;
         args.push_back(std::move(e));
         return Expr::func("F", std::move(args));
       }},
      {"apply", [](Expr&& e) { return Expr::apply(std::move(e), {}); }},
  };
  for (const auto& b : builders) {
    SCOPED_TRACE(b.name);
    Expr e = Expr::number(1);
    for (int i = 0; i < depth; ++i) e = b.wrap(std::move(e));
    // The starting number is a level too, hence one more than the wraps.
    EXPECT_EQ(e.depth(), std::size_t(depth) + 1);
    Expr copy = e;
    EXPECT_EQ(copy, e);
    std::size_t nodes = 0;
    e.walk([&](const Expr&) { ++nodes; });
    // Only a lower bound holds for every builder: binary adds a number at each level and reaches
    // 400,001 nodes, while the others have 200,001.
    EXPECT_GE(nodes, std::size_t(depth) + 1);
    std::string text = print(e);
    EXPECT_GE(text.size(), std::size_t(depth));
    std::size_t mapped = 0;
    Expr m = std::move(copy).map([&](Expr x) {
      ++mapped;
      return x;
    });
    EXPECT_EQ(mapped, nodes);
    EXPECT_EQ(print(m), text);
  }
}

}  // namespace
}  // namespace quorvane
