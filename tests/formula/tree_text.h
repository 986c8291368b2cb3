// Test helper: a compact structural dump of small syntax trees, "Binary(Add, 1, Ref A1)".
#pragma once

#include <string>

#include "formula/ast.h"
#include "formula/printer.h"

namespace quorvane::testing_detail {

// Turns a syntax tree into one line of text whose nesting mirrors the tree, so a test can compare
// it with a plain string. The switch on the node's kind hands literals to the formula printer and
// references to the A1 formatter, while nodes with children recurse and join the results. Operator
// names come from two tables indexed by the enumerator's integer value, so each name must sit at
// its enumerator's position and a new operator needs its entry there.
inline const char* unary_name(UnaryOp op) {
  static const char* names[] = {"TrimLeading", "TrimTrailing", "TrimAll", "Neg", "Pos", "Percent", "Implicit", "Spill"};
  return names[static_cast<int>(op)];
}

inline const char* binary_name(BinaryOp op) {
  static const char* names[] = {"Add", "Sub", "Mul", "Div", "Pow", "Concat", "Eq", "Ne",
                                "Lt",  "Gt",  "Le",  "Ge",  "Range", "Union", "Intersect"};
  return names[static_cast<int>(op)];
}

// Only for the small fixed trees of the tests; real code walks trees with explicit stacks.
inline std::string tree_text(const Expr& e) {
  switch (e.kind()) {
    case Expr::Kind::Number:
    case Expr::Kind::Bool:
    case Expr::Kind::Error:
    case Expr::Kind::Text:
      return print(e);
    case Expr::Kind::Array: {
      // Semicolons part the rows and commas the cells, so a 2 by 2 array of 1 to 4 gives Array{1,
      // 2; 3, 4}.
      std::string out = "Array{";
      bool first_row = true;
      for (const auto& row : e.as<Expr::Array>()->rows) {
        if (!first_row) out += "; ";
        first_row = false;
        bool first = true;
        for (const auto& x : row) {
          if (!first) out += ", ";
          first = false;
          out += tree_text(x);
        }
      }
      return out + "}";
    }
    case Expr::Kind::Ref: {
      const auto& k = e.as<Expr::Ref>()->ref.kind.v;
      // The label follows the order of the variant's alternatives; any index above 2 reads as
      // Cols.
      const char* kind = k.index() == 0 ? "Ref " : k.index() == 1 ? "Range " : k.index() == 2 ? "Rows " : "Cols ";
      return kind + range_a1(e.as<Expr::Ref>()->ref, ":");
    }
    case Expr::Kind::Name:
      return "Name(" + e.as<Expr::Name>()->name + ")";
    case Expr::Kind::StructRef:
      return "Struct(" + struct_ref(*e.as<Expr::StructRef>()->ref) + ")";
    case Expr::Kind::Unary: {
      const auto& u = *e.as<Expr::Unary>();
      return std::string("Unary(") + unary_name(u.op) + ", " + tree_text(*u.operand) + ")";
    }
    case Expr::Kind::Binary: {
      const auto& b = *e.as<Expr::Binary>();
      return std::string("Binary(") + binary_name(b.op) + ", " + tree_text(*b.lhs) + ", " + tree_text(*b.rhs) + ")";
    }
    case Expr::Kind::Func: {
      const auto& f = *e.as<Expr::Func>();
      std::string out = "Func " + f.name + "(";
      for (std::size_t i = 0; i < f.args.size(); ++i) out += (i ? ", " : "") + tree_text(f.args[i]);
      return out + ")";
    }
    case Expr::Kind::Apply: {
      const auto& a = *e.as<Expr::Apply>();
      // The semicolon sets the callee apart from the arguments and stays even when there are none.
      std::string out = "Apply(" + tree_text(*a.callee) + "; ";
      for (std::size_t i = 0; i < a.args.size(); ++i) out += (i ? ", " : "") + tree_text(a.args[i]);
      return out + ")";
    }
    case Expr::Kind::Missing:
      return "Missing";
    case Expr::Kind::Paren:
      // Parentheses show as a node, so (1) and 1 give different texts.
      return "Paren(" + tree_text(*e.as<Expr::Paren>()->inner) + ")";
  }
  return "?";
}

}  // namespace quorvane::testing_detail
