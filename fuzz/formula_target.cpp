// Formula text: what parses prints into text that parses again to the same tree and prints the
// same. The first byte picks the reference convention of the text being read; the printed text
// is always the canonical (file) form and is read back as such.
#include <string>
#include <variant>
#include <vector>

#include "formula/parser.h"
#include "formula/printer.h"
#include "fuzz/fuzz_target.h"

namespace {

// Formula text writes numbers to 15 significant digits, as a user sees them; the tree read back
// holds the written number, so the first tree is compared with its numbers written and read.
quorvane::Expr numbers_as_written(quorvane::Expr tree) {
  return std::move(tree).map([](quorvane::Expr e) {
    if (!e.as<quorvane::Expr::Number>()) return e;
    auto back = quorvane::parse(quorvane::print(e));
    if (back && back.value().as<quorvane::Expr::Number>()) return std::move(back).value();
    return e;
  });
}

// A trim operator over anything but a range or an error is written as the TRIMRANGE call by
// design (no symbol can stand there), and reads back as that call; an error under one prints
// as the error alone.
quorvane::Expr trims_as_written(quorvane::Expr tree) {
  using quorvane::Expr;
  // Calls first, with the operands as the printer saw them; then the errors.
  Expr calls = std::move(tree).map([](Expr e) {
    const auto* u = e.as<Expr::Unary>();
    if (!u || !quorvane::is_trim_op(u->op)) return e;
    const Expr& operand = *u->operand;
    if (operand.as<Expr::Error>()) return e;
    if (const auto* r = operand.as<Expr::Ref>(); r && !std::holds_alternative<quorvane::RefKind::Cell>(r->ref.kind.v))
      return e;
    if (const auto* b = operand.as<Expr::Binary>(); b && b->op == quorvane::BinaryOp::Range) return e;
    const double mode = u->op == quorvane::UnaryOp::TrimLeading ? 1 : u->op == quorvane::UnaryOp::TrimTrailing ? 2 : 3;
    std::vector<Expr> args;
    args.push_back(operand);
    args.push_back(Expr::number(mode));
    args.push_back(Expr::number(mode));
    return Expr::func("TRIMRANGE", std::move(args));
  });
  return std::move(calls).map([](Expr e) {
    const auto* u = e.as<Expr::Unary>();
    if (u && quorvane::is_trim_op(u->op) && u->operand->as<Expr::Error>()) return Expr(*u->operand);
    return e;
  });
}

}  // namespace

QV_FUZZ_TARGET(formula) {
  if (bytes.empty()) return;
  const bool other = (static_cast<unsigned char>(bytes[0]) & 1) != 0;
  auto tree = quorvane::parse_syntax(bytes.substr(1), other);
  if (!tree) return;
  const std::string first = quorvane::print(tree.value());
  auto again = quorvane::parse(first);
  QV_FUZZ_CHECK(again.has_value(), first);
  QV_FUZZ_CHECK(again.value() == trims_as_written(numbers_as_written(tree.value())), first);
  QV_FUZZ_CHECK(quorvane::print(again.value()) == first, first);
}
