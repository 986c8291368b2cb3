// Formula text conversion at the package boundary; text that does not parse passes unchanged.
#include "formats/xlsx/cells/fmla.h"

#include <algorithm>

#include "core/text.h"
#include "formats/package/write_budget.h"
#include "formula/file_prefix.h"
#include "formula/parser.h"
#include "formula/printer.h"
#include "formula/table_adjust.h"

namespace quorvane {
namespace fmla {
namespace {

constexpr std::string_view param_prefix = "_xlpm.";
// Files write an optional LAMBDA parameter ("[b]" in the formula bar) as "_xlop.b" where it is
// declared; its uses are ordinary parameters, "_xlpm.b".
constexpr std::string_view optional_prefix = "_xlop.";

// The name of an optional parameter written in brackets, which the parser reads as a column of
// no table.
const std::string* optional_param(const Expr& e) {
  const auto* s = e.as<Expr::StructRef>();
  if (!s || !s->ref) return nullptr;
  const StructRef& r = *s->ref;
  if (!r.table.empty() || !r.items.empty() || !r.first_column || r.last_column || r.first_column->empty())
    return nullptr;
  return &*r.first_column;
}

// Files mark a function's name given where a function is taken (BYROW(r,SUM)) as
// "_xleta.SUM". Only those positions are converted: elsewhere the prefix stays in the model's
// text as the file wrote it, and a bare name stays a name.
constexpr std::string_view eta_prefix = "_xleta.";

// The argument that takes a function, by the model's name of the call.
std::optional<std::size_t> function_position(std::string_view fn, std::size_t count) {
  if (fn == "MAP") return count == 0 ? std::nullopt : std::optional<std::size_t>(count - 1);
  if (fn == "REDUCE" || fn == "SCAN" || fn == "MAKEARRAY" || fn == "GROUPBY") return 2;
  if (fn == "BYROW" || fn == "BYCOL") return 1;
  if (fn == "PIVOTBY") return 3;
  return std::nullopt;
}

// The name node in the function position of a call, if there is one.
Expr::Name* function_argument(Expr::Func& f) {
  const auto at = function_position(f.name, f.args.size());
  if (!at || *at >= f.args.size()) return nullptr;
  return f.args[*at].as_mut<Expr::Name>();
}

bool in_scope(const std::vector<std::string>& scope, std::string_view name) {
  for (const auto& s : scope)
    if (iequals_ascii(s, name)) return true;
  return false;
}

// Files call a function of a later version than their reader knows behind "_xlfn."; reading keeps
// the prefix before a name no file table lists (another producer's DISPIMG), so a save writes the
// call as read and readers that know it still find it.
constexpr std::string_view future_prefix = "_xlfn.";

// A call a file wrote behind "_xlfn." that the worksheet functions know by their plain name (the
// two working-day .INTL functions, which the application's own files hold bare) is that function.
void drop_known_prefix(Expr::Func& f) {
  if (f.name.size() <= future_prefix.size() || !starts_with_ascii_ci(f.name, future_prefix)) return;
  std::string_view rest = std::string_view(f.name).substr(future_prefix.size());
  if (starts_with_ascii_ci(rest, "_xlws.")) rest.remove_prefix(6);
  if (tables::is_function_name(rest)) f.name = std::string(rest);
}

std::string_view drop_equals(std::string_view text) {
  if (!text.empty() && text.front() == '=') text.remove_prefix(1);
  return text;
}

// The node rule of writing: prefixed function names, and calls for "@", "#" and trims.
Expr node_to_file(Expr e) {
  if (auto* f = e.as_mut<Expr::Func>()) {
    // LET and LAMBDA names were given "_xlpm." before this rule runs, so a bare name left in a
    // function position that names a function stands for it.
    if (auto* n = function_argument(*f); n && !starts_with_ascii_ci(n->name, "_xl") && tables::is_function_name(n->name))
      n->name = std::string(eta_prefix) + ascii_upper(n->name);
    drop_known_prefix(*f);  // typed as "_xlfn.SUM": files know SUM bare
    if (auto name = tables::file_function_name(f->name)) f->name = std::move(*name);
    else if (starts_with_ascii_ci(f->name, future_prefix))
      f->name = display_function_name(f->name);
    return e;
  }
  auto* u = e.as_mut<Expr::Unary>();
  if (!u) return e;
  std::vector<Expr> args;
  switch (u->op) {
    case UnaryOp::Implicit:
      args.push_back(std::move(*u->operand));
      return Expr::func("_xlfn.SINGLE", std::move(args));
    case UnaryOp::Spill:
      // A spill of an error value is that error value.
      if (u->operand->kind() == Expr::Kind::Error) return std::move(*u->operand);
      args.push_back(std::move(*u->operand));
      return Expr::func("_xlfn.ANCHORARRAY", std::move(args));
    case UnaryOp::TrimLeading:
    case UnaryOp::TrimTrailing:
    case UnaryOp::TrimAll: {
      const double k = u->op == UnaryOp::TrimLeading ? 1 : u->op == UnaryOp::TrimTrailing ? 2 : 3;
      args.push_back(std::move(*u->operand));
      args.push_back(Expr::number(k));
      args.push_back(Expr::number(k));
      return Expr::func("_xlfn.TRIMRANGE", std::move(args));
    }
    default:
      return e;
  }
}

// Functions whose result can change with nothing they read changing; the application marks the
// cells calling them, and the cells spilling a computed reference, "ca".
constexpr std::string_view volatile_functions[] = {"CELL", "INDIRECT", "INFO",        "NOW",
                                                   "OFFSET", "RAND", "RANDARRAY", "RANDBETWEEN",
                                                   "TODAY", "ANCHORARRAY"};

}  // namespace

bool always_calculated(const Expr& tree) {
  std::vector<const Expr*> todo{&tree};
  while (!todo.empty()) {
    const Expr* e = todo.back();
    todo.pop_back();
    if (const auto* f = e->as<Expr::Func>())
      for (const std::string_view v : volatile_functions)
        if (iequals_ascii(f->name, v)) return true;
    e->children(todo);
  }
  return false;
}

std::string strip_param_prefix(std::string_view name) {
  if (name.size() >= param_prefix.size() && iequals_ascii(name.substr(0, param_prefix.size()), param_prefix))
    return std::string(name.substr(param_prefix.size()));
  return std::string(name);
}

Expr prefix_params(Expr expr, const std::vector<std::string>& outer) {
  // Scopes are stored once and referred to by index, so a node costs no copy of its scope.
  std::vector<std::vector<std::string>> scopes{outer};
  struct Item {
    Expr* node;
    std::size_t scope;
  };
  std::vector<Item> todo{{&expr, 0}};
  while (!todo.empty()) {
    const Item item = todo.back();
    todo.pop_back();
    Expr& node = *item.node;
    switch (node.kind()) {
      case Expr::Kind::Name: {
        auto& n = node.as_mut<Expr::Name>()->name;
        if (in_scope(scopes[item.scope], n)) n = std::string(param_prefix) + n;
        break;
      }
      case Expr::Kind::Func: {
        auto& f = *node.as_mut<Expr::Func>();
        if (f.name != "LET" && f.name != "LAMBDA") {
          if (in_scope(scopes[item.scope], f.name)) f.name = std::string(param_prefix) + f.name;
          for (auto& a : f.args) todo.push_back({&a, item.scope});
          break;
        }
        const bool let = f.name == "LET";
        const std::size_t last = f.args.empty() ? 0 : f.args.size() - 1;
        std::size_t current = item.scope;
        std::optional<std::string> pending;  // a LET name waiting for its value
        for (std::size_t i = 0; i < f.args.size(); ++i) {
          Expr& a = f.args[i];
          if (!let && i < last) {
            if (const std::string* opt = optional_param(a)) {
              std::string plain = *opt;
              a = Expr::name(std::string(optional_prefix) + plain);
              auto grown = scopes[current];
              grown.push_back(std::move(plain));
              scopes.push_back(std::move(grown));
              current = scopes.size() - 1;
              continue;
            }
          }
          const bool decl = a.kind() == Expr::Kind::Name && i < last && (!let || i % 2 == 0);
          if (decl) {
            auto& n = a.as_mut<Expr::Name>()->name;
            std::string plain = n;
            n = std::string(param_prefix) + n;
            if (let) {
              pending = std::move(plain);
            } else {
              auto grown = scopes[current];
              grown.push_back(std::move(plain));
              scopes.push_back(std::move(grown));
              current = scopes.size() - 1;
            }
            continue;
          }
          todo.push_back({&a, current});
          // A LET value never sees its own name: the name joins after the value.
          if (let && pending) {
            auto grown = scopes[current];
            grown.push_back(std::move(*pending));
            scopes.push_back(std::move(grown));
            pending.reset();
            current = scopes.size() - 1;
          }
        }
        break;
      }
      case Expr::Kind::Apply: {
        auto& a = *node.as_mut<Expr::Apply>();
        todo.push_back({a.callee.get(), item.scope});
        for (auto& arg : a.args) todo.push_back({&arg, item.scope});
        break;
      }
      case Expr::Kind::Unary:
        todo.push_back({node.as_mut<Expr::Unary>()->operand.get(), item.scope});
        break;
      case Expr::Kind::Binary: {
        auto& b = *node.as_mut<Expr::Binary>();
        todo.push_back({b.lhs.get(), item.scope});
        todo.push_back({b.rhs.get(), item.scope});
        break;
      }
      case Expr::Kind::Paren:
        todo.push_back({node.as_mut<Expr::Paren>()->inner.get(), item.scope});
        break;
      default:
        break;
    }
  }
  return expr;
}

std::string expr_to_file(const Expr& tree) { return expr_to_file(Expr(tree)); }

std::string expr_to_file(Expr&& tree) {
  Expr prefixed = prefix_params(std::move(tree), {});
  return print_file_form(std::move(prefixed).map(node_to_file));
}

std::string text_to_file(std::string_view text) {
  // A formula of a megabyte or more is asked of the memory budget before its file form is made;
  // a stopped save makes nothing of it.
  if (!room_to_write(text.size())) return {};
  text = drop_equals(text);
  auto tree = parse_syntax(text, false);
  if (!tree) return std::string(text);
  return print_file_form(std::move(prefix_params(std::move(*tree), {})).map(node_to_file));
}

std::string table_text_to_file(std::string_view text, std::string_view table) {
  if (!room_to_write(text.size())) return {};
  text = drop_equals(text);
  auto tree = parse_syntax(text, false);
  if (!tree) return std::string(text);
  return expr_to_file(name_unnamed_table_refs(std::move(*tree), table));
}

std::optional<std::string> with_table_named(std::string_view text, std::string_view table) {
  // Most texts hold no structured reference at all.
  if (table.empty() || text.find('[') == std::string_view::npos) return std::nullopt;
  const bool equals = !text.empty() && text.front() == '=';
  auto tree = parse_syntax(drop_equals(text), false);
  if (!tree || !has_unnamed_table_ref(*tree)) return std::nullopt;
  std::string named = print(name_unnamed_table_refs(std::move(*tree), table));
  return equals ? "=" + named : named;
}

std::string to_file(const FormulaView& formula) {
  if (formula.is_moved()) return expr_to_file(*formula.expr());
  if (!room_to_write(formula.text().size())) return {};
  if (formula.has_tree()) return expr_to_file(*formula.shape_tree);
  return text_to_file(formula.text());
}

std::string to_file(const FormulaView& formula, std::string_view table) {
  if (table.empty()) return to_file(formula);
  constexpr Unnamed typed = Unnamed::NotAsRead;
  if (formula.is_moved()) return expr_to_file(name_unnamed_table_refs(*formula.expr(), table, typed));
  if (formula.has_tree()) return expr_to_file(name_unnamed_table_refs(Expr(*formula.shape_tree), table, typed));
  return table_text_to_file(formula.text(), table);
}

std::string from_file(std::string_view text) {
  auto converted = from_file_checked(text);
  if (!converted) return std::string(drop_equals(text));
  return std::move(*converted);
}

Result<std::string, ParseError> from_file_checked(std::string_view text) {
  auto tree = tree_from_file(text);
  if (!tree) return Err{std::move(tree).error()};
  return print(*tree);
}

std::optional<std::string> from_file_renamed(std::string_view text) {
  // Renamed tables are named only right before a bracket.
  if (!ReadTableRenames::active() || text.find('[') == std::string_view::npos) return std::nullopt;
  const std::uint64_t before = ReadTableRenames::uses();
  auto converted = from_file_checked(text);
  if (!converted || ReadTableRenames::uses() == before) return std::nullopt;
  return std::move(*converted);
}

namespace {

// A parsed file text in the model's terms: parameter prefixes dropped, the calls of files read as
// what they stand for.
Expr read_from_file(Expr tree) {
  // A reference the file wrote without its table's name is written so again while it stays there.
  return short_as_read(std::move(tree)).map([](Expr e) {
    if (auto* n = e.as_mut<Expr::Name>()) {
      if (starts_with_ascii_ci(n->name, optional_prefix) && n->name.size() > optional_prefix.size()) {
        StructRef opt;
        opt.first_column = n->name.substr(optional_prefix.size());
        return Expr::struct_ref(std::move(opt));
      }
      n->name = strip_param_prefix(n->name);
    } else if (auto* f = e.as_mut<Expr::Func>()) {
      f->name = strip_param_prefix(f->name);
      drop_known_prefix(*f);
      if (auto* n = function_argument(*f); n && starts_with_ascii_ci(n->name, eta_prefix) &&
                                          n->name.size() > eta_prefix.size())
        n->name.erase(0, eta_prefix.size());
    }
    return e;
  });
}

}  // namespace

Result<Expr, ParseError> tree_from_file(std::string_view text) {
  auto tree = parse_syntax(drop_equals(text), false);
  if (!tree) return Err{std::move(tree).error()};
  return read_from_file(std::move(*tree));
}

std::string name_from_file(std::string_view text) {
  auto tree = parse_name_formula(text);
  if (!tree) return std::string(drop_equals(text));
  return print(read_from_file(std::move(*tree)));
}

std::string name_to_file(std::string_view text) {
  if (!room_to_write(text.size())) return {};
  auto tree = parse_name_formula(text);
  if (!tree) return std::string(drop_equals(text));
  return expr_to_file(std::move(*tree));
}

}  // namespace fmla
}  // namespace quorvane
