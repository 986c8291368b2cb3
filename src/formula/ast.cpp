// Expr: node construction, iterative copy, comparison, traversal and destruction.
#include "formula/ast.h"

#include <algorithm>
#include <utility>

namespace quorvane {
namespace {

// Copies a node's own payload and takes its children, in map order, from kids.
Expr rebuild(const Expr& shape, Expr* kids) {
  // `kids` must hold child_count(shape) finished copies, which are moved from. A childless shape
  // may pass null: leaf cases do not read it, and an empty argument list only forms an empty range
  // from it.
  switch (shape.kind()) {
    case Expr::Kind::Array: {
      std::vector<std::vector<Expr>> rows;
      rows.reserve(shape.as<Expr::Array>()->rows.size());
      for (const auto& row : shape.as<Expr::Array>()->rows) {
        std::vector<Expr> out;
        out.reserve(row.size());
        // The pointer runs on from row to row, so the flat list is cut up again by the row lengths
        // of the source: rows of 2 and 3 items take kids 0 to 1 and 2 to 4.
        for (std::size_t i = 0; i < row.size(); ++i) out.push_back(std::move(*kids++));
        rows.push_back(std::move(out));
      }
      return Expr::array(std::move(rows));
    }
    case Expr::Kind::Unary:
      return Expr::unary(shape.as<Expr::Unary>()->op, std::move(kids[0]));
    case Expr::Kind::Binary:
      return Expr::binary(shape.as<Expr::Binary>()->op, std::move(kids[0]), std::move(kids[1]));
    case Expr::Kind::Func: {
      const auto& f = *shape.as<Expr::Func>();
      std::vector<Expr> args(std::make_move_iterator(kids), std::make_move_iterator(kids + f.args.size()));
      Expr out = Expr::func(f.name, std::move(args));
      // Expr::func receives only the name and the arguments, so the binding has to be carried over
      // by hand.
      out.as_mut<Expr::Func>()->binding = f.binding;
      return out;
    }
    case Expr::Kind::Apply: {
      const auto& a = *shape.as<Expr::Apply>();
      // kids[0] is the callee, so the arguments start one further on.
      std::vector<Expr> args(std::make_move_iterator(kids + 1), std::make_move_iterator(kids + 1 + a.args.size()));
      return Expr::apply(std::move(kids[0]), std::move(args));
    }
    case Expr::Kind::Paren:
      return Expr::paren(std::move(kids[0]));
    case Expr::Kind::Number:
      return Expr::number(shape.as<Expr::Number>()->value);
    case Expr::Kind::Text:
      return Expr(Expr::Text{shape.as<Expr::Text>()->value});
    case Expr::Kind::Bool:
      return Expr::boolean(shape.as<Expr::Bool>()->value);
    case Expr::Kind::Error:
      return Expr(*shape.as<Expr::Error>());
    case Expr::Kind::Ref:
      return Expr::ref(shape.as<Expr::Ref>()->ref);
    case Expr::Kind::Name:
      return Expr::name(shape.as<Expr::Name>()->name);
    case Expr::Kind::StructRef:
      return Expr(Expr::StructRef{shape.as<Expr::StructRef>()->ref});
    case Expr::Kind::Missing:
      return Expr::missing();
  }
  return Expr::missing();
}

// Must agree with children() and rebuild: the copy constructor takes exactly this many finished
// nodes for each parent. Unary, Binary, Paren and Apply count their fixed children by kind without
// looking at the pointers, so a node whose children were moved out must not be copied or mapped.
std::size_t child_count(const Expr& e) {
  switch (e.kind()) {
    case Expr::Kind::Array: {
      std::size_t n = 0;
      for (const auto& row : e.as<Expr::Array>()->rows) n += row.size();
      return n;
    }
    case Expr::Kind::Unary:
    case Expr::Kind::Paren:
      return 1;
    case Expr::Kind::Binary:
      return 2;
    case Expr::Kind::Func:
      return e.as<Expr::Func>()->args.size();
    case Expr::Kind::Apply:
      return 1 + e.as<Expr::Apply>()->args.size();
    default:
      return 0;
  }
}

// Compares everything but the children; array shapes and argument counts included.
bool same_payload(const Expr& a, const Expr& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Expr::Kind::Number:
      return a.as<Expr::Number>()->value == b.as<Expr::Number>()->value;
    case Expr::Kind::Text: {
      const auto& x = a.as<Expr::Text>()->value;
      const auto& y = b.as<Expr::Text>()->value;
      // Equal handles, two empty ones included, settle the matter; the next test then makes sure
      // that both can be dereferenced.
      if (x == y) return true;
      if (!x || !y) return false;
      return *x == *y;
    }
    case Expr::Kind::Bool:
      return a.as<Expr::Bool>()->value == b.as<Expr::Bool>()->value;
    case Expr::Kind::Error:
      return a.as<Expr::Error>()->value == b.as<Expr::Error>()->value &&
             a.as<Expr::Error>()->sheet == b.as<Expr::Error>()->sheet;
    case Expr::Kind::Array: {
      const auto& x = a.as<Expr::Array>()->rows;
      const auto& y = b.as<Expr::Array>()->rows;
      // children() flattens the rows, so without the row lengths a 2x3 and a 3x2 array with the
      // same items would compare equal.
      if (x.size() != y.size()) return false;
      for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i].size() != y[i].size()) return false;
      return true;
    }
    case Expr::Kind::Ref:
      return a.as<Expr::Ref>()->ref == b.as<Expr::Ref>()->ref;
    case Expr::Kind::Name:
      return a.as<Expr::Name>()->name == b.as<Expr::Name>()->name;
    case Expr::Kind::StructRef: {
      const auto& x = a.as<Expr::StructRef>()->ref;
      const auto& y = b.as<Expr::StructRef>()->ref;
      return x == y || (x && y && *x == *y);
    }
    case Expr::Kind::Unary:
      return a.as<Expr::Unary>()->op == b.as<Expr::Unary>()->op;
    case Expr::Kind::Binary:
      return a.as<Expr::Binary>()->op == b.as<Expr::Binary>()->op;
    case Expr::Kind::Func:
      // The binding is left out, so two calls that differ only in it are equal.
      return a.as<Expr::Func>()->name == b.as<Expr::Func>()->name &&
             a.as<Expr::Func>()->args.size() == b.as<Expr::Func>()->args.size();
    case Expr::Kind::Apply:
      return a.as<Expr::Apply>()->args.size() == b.as<Expr::Apply>()->args.size();
    case Expr::Kind::Missing:
    case Expr::Kind::Paren:
      return true;
  }
  return false;
}

}  // namespace

std::string_view binary_op_symbol(BinaryOp op) {
  // Indexed by the enum's numeric value, without a bounds check: the entries must stay in the
  // order of BinaryOp, and a new operator needs its symbol at the same position.
  static constexpr std::string_view symbols[] = {"+", "-", "*", "/", "^", "&", "=", "<>",
                                                 "<", ">", "<=", ">=", ":", ",", " "};
  return symbols[static_cast<int>(op)];
}

std::string_view unary_op_symbol(UnaryOp op) {
  // Bound to the order of UnaryOp in the same way; the trim operators come first.
  static constexpr std::string_view symbols[] = {".:", ":.", ".:.", "-", "+", "%", "@", "#"};
  return symbols[static_cast<int>(op)];
}

UnaryOp trim_op(TrimMode mode) {
  switch (mode) {
    case TrimMode::Leading:
      return UnaryOp::TrimLeading;
    case TrimMode::Trailing:
      return UnaryOp::TrimTrailing;
    case TrimMode::All:
      break;
  }
  return UnaryOp::TrimAll;
}

bool is_trim_op(UnaryOp op) {
  return op == UnaryOp::TrimLeading || op == UnaryOp::TrimTrailing || op == UnaryOp::TrimAll;
}

std::string_view struct_item_text(StructItem item) {
  // Follows the order of StructItem.
  static constexpr std::string_view texts[] = {"#All", "#Data", "#Headers", "#Totals", "#This Row"};
  return texts[static_cast<int>(item)];
}

// Gives only the cells covered; the "$" marks and the sheet are dropped.
RangeRef Reference::range() const {
  if (const auto* c = std::get_if<RefKind::Cell>(&kind.v)) return RangeRef::cell(c->anchor.cell());
  if (const auto* r = std::get_if<RefKind::Range>(&kind.v)) return RangeRef(r->first.cell(), r->second.cell());
  if (const auto* r = std::get_if<RefKind::Rows>(&kind.v)) return RangeRef::rows(r->first, r->last);
  const auto& c = std::get<RefKind::Cols>(kind.v);
  return RangeRef::cols(c.first, c.last);
}

// Nothing is clamped, whatever the name says: a position off the grid gives none. The signed
// parameters let a caller pass a negative sum without wrapping it first.
std::optional<CellRef> clamp_anchor(std::int64_t row, std::int64_t col) {
  if (row < 0 || row > CellRef::max_row || col < 0 || col > CellRef::max_col) return std::nullopt;
  return CellRef{static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col)};
}

Expr Expr::unary(UnaryOp op, Expr&& operand) {
  return Expr(Unary{op, std::make_unique<Expr>(std::move(operand))});
}

Expr Expr::binary(BinaryOp op, Expr&& lhs, Expr&& rhs) {
  return Expr(Binary{op, std::make_unique<Expr>(std::move(lhs)), std::make_unique<Expr>(std::move(rhs))});
}

Expr Expr::apply(Expr&& callee, std::vector<Expr> args) {
  return Expr(Apply{std::make_unique<Expr>(std::move(callee)), std::move(args)});
}

Expr Expr::paren(Expr&& inner) { return Expr(Paren{std::make_unique<Expr>(std::move(inner))}); }

// Tests the real pointers and lists, unlike child_count, so a node whose children were moved out
// reports none. An array made only of empty rows still reports true, which costs no more than a
// needless pass when it is freed.
bool Expr::has_children() const {
  switch (kind()) {
    case Kind::Array:
      return !as<Array>()->rows.empty();
    case Kind::Unary:
      return as<Unary>()->operand != nullptr;
    case Kind::Binary:
      return as<Binary>()->lhs != nullptr || as<Binary>()->rhs != nullptr;
    case Kind::Func:
      return !as<Func>()->args.empty();
    case Kind::Apply:
      return as<Apply>()->callee != nullptr || !as<Apply>()->args.empty();
    case Kind::Paren:
      return as<Paren>()->inner != nullptr;
    default:
      return false;
  }
}

// Moves the direct children onto the stack and empties their slots, after which destroying this
// node goes no deeper. Grandchildren stay inside their parents until those are detached in turn.
void Expr::detach_children(std::vector<Expr>& stack) {
  auto take = [&](std::unique_ptr<Expr>& p) {
    if (p) {
      stack.push_back(std::move(*p));
      p.reset();
    }
  };
  auto take_all = [&](std::vector<Expr>& v) {
    for (auto& e : v) stack.push_back(std::move(e));
    v.clear();
  };
  switch (kind()) {
    case Kind::Array:
      for (auto& row : as_mut<Array>()->rows) take_all(row);
      as_mut<Array>()->rows.clear();
      break;
    case Kind::Unary:
      take(as_mut<Unary>()->operand);
      break;
    case Kind::Binary:
      take(as_mut<Binary>()->lhs);
      take(as_mut<Binary>()->rhs);
      break;
    case Kind::Func:
      take_all(as_mut<Func>()->args);
      break;
    case Kind::Apply:
      take(as_mut<Apply>()->callee);
      take_all(as_mut<Apply>()->args);
      break;
    case Kind::Paren:
      take(as_mut<Paren>()->inner);
      break;
    default:
      break;
  }
}

// Calls f on every direct child (mutable), in map order.
template <class F>
void for_each_child(Expr& e, F&& f) {
  switch (e.kind()) {
    case Expr::Kind::Array:
      for (auto& row : e.as_mut<Expr::Array>()->rows)
        for (auto& x : row) f(x);
      break;
    case Expr::Kind::Unary:
      // A pointer is null once its child was moved out; such slots are skipped here, whereas
      // children() reports them as null.
      if (auto& p = e.as_mut<Expr::Unary>()->operand) f(*p);
      break;
    case Expr::Kind::Binary:
      if (auto& p = e.as_mut<Expr::Binary>()->lhs) f(*p);
      if (auto& p = e.as_mut<Expr::Binary>()->rhs) f(*p);
      break;
    case Expr::Kind::Func:
      for (auto& x : e.as_mut<Expr::Func>()->args) f(x);
      break;
    case Expr::Kind::Apply:
      if (auto& p = e.as_mut<Expr::Apply>()->callee) f(*p);
      for (auto& x : e.as_mut<Expr::Apply>()->args) f(x);
      break;
    case Expr::Kind::Paren:
      if (auto& p = e.as_mut<Expr::Paren>()->inner) f(*p);
      break;
    default:
      break;
  }
}

// Ordinary formulas are shallow: up to this many levels are freed by plain recursion (a
// fixed bound, whatever the input), and anything below that by an explicit stack.
constexpr int release_recursion_limit = 24;

void Expr::destroy_children() {
  if (has_children()) free_children(0);
}

void Expr::free_children(int level) {
  // Levels 0 to 23 recurse; a node reached at level 24 hands everything below it to the stack
  // further down.
  if (level < release_recursion_limit) {
    // Childless children die without recursing; the bound on `level` bounds the recursion.
    for_each_child(*this, [level](Expr& child) {
      if (child.has_children()) child.free_children(level + 1);
    });
    // The order matters: the loop above has already freed the grandchildren, so each child dropped
    // here is childless and its destruction does not recurse. Clearing the slots first would leave
    // the depth to the input.
    switch (kind()) {
      case Kind::Array:
        as_mut<Array>()->rows.clear();
        break;
      case Kind::Unary:
        as_mut<Unary>()->operand.reset();
        break;
      case Kind::Binary:
        as_mut<Binary>()->lhs.reset();
        as_mut<Binary>()->rhs.reset();
        break;
      case Kind::Func:
        as_mut<Func>()->args.clear();
        break;
      case Kind::Apply:
        as_mut<Apply>()->callee.reset();
        as_mut<Apply>()->args.clear();
        break;
      case Kind::Paren:
        as_mut<Paren>()->inner.reset();
        break;
      default:
        break;
    }
    return;
  }
  // Deeper trees: each node popped here has its children moved out before it dies, so every
  // destructor that runs below this one is shallow and the stack replaces the recursion.
  std::vector<Expr> stack;
  detach_children(stack);
  while (!stack.empty()) {
    // Moved out before the pop, because detach_children pushes onto this same vector and could
    // otherwise reallocate it under the node being read.
    Expr e = std::move(stack.back());
    stack.pop_back();
    e.detach_children(stack);
  }
}

// Appends without clearing, so callers that reuse a vector empty it first. The order must be the
// one in which rebuild takes its kids, callee before arguments and arrays row by row. Null
// pointers are passed on as they are, and operator== allows for them.
void Expr::children(std::vector<const Expr*>& out) const {
  switch (kind()) {
    case Kind::Array:
      for (const auto& row : as<Array>()->rows)
        for (const auto& e : row) out.push_back(&e);
      break;
    case Kind::Unary:
      out.push_back(as<Unary>()->operand.get());
      break;
    case Kind::Binary:
      out.push_back(as<Binary>()->lhs.get());
      out.push_back(as<Binary>()->rhs.get());
      break;
    case Kind::Func:
      for (const auto& e : as<Func>()->args) out.push_back(&e);
      break;
    case Kind::Apply:
      out.push_back(as<Apply>()->callee.get());
      for (const auto& e : as<Apply>()->args) out.push_back(&e);
      break;
    case Kind::Paren:
      out.push_back(as<Paren>()->inner.get());
      break;
    default:
      break;
  }
}

void Expr::children_mut(std::vector<Expr*>& out) {
  // The same order as children(); this node is not const, so neither are they.
  std::vector<const Expr*> tmp;
  std::as_const(*this).children(tmp);
  for (const Expr* c : tmp) out.push_back(const_cast<Expr*>(c));
}

Expr::Expr(const Expr& other) : node_(Missing{}) {
  // A childless node is built directly, without setting up the stacks.
  if (child_count(other) == 0) {
    node_ = rebuild(other, nullptr).node_;
    return;
  }
  // Post-order over the source; finished copies wait on `done` until their parent is built.
  struct Frame {
    const Expr* node;
    bool expanded;
  };
  std::vector<Frame> stack{{&other, false}};
  std::vector<Expr> done;
  std::vector<const Expr*> kids;
  // A node with children is met twice: first it goes back on the stack beneath its children, then
  // it is built from their copies. For 1+2*3, `done` holds 1, then 1 2, then 1 2 3, then 1 and the
  // product, and finally the sum.
  while (!stack.empty()) {
    Frame f = stack.back();
    stack.pop_back();
    std::size_t n = child_count(*f.node);
    if (n == 0) {
      done.push_back(rebuild(*f.node, nullptr));
    } else if (!f.expanded) {
      stack.push_back({f.node, true});
      kids.clear();
      f.node->children(kids);
      // Pushed in reverse so that the first child is popped first and `done` fills up in the order
      // rebuild expects.
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({*it, false});
    } else {
      // All that was pushed since this node's first visit has shrunk to its n children, so they
      // are the last n entries. The result is held apart while those used-up slots are removed,
      // then takes their place.
      Expr built = rebuild(*f.node, done.data() + (done.size() - n));
      done.resize(done.size() - n);
      done.push_back(std::move(built));
    }
  }
  node_ = std::move(done.back().node_);
}

Expr& Expr::operator=(const Expr& other) {
  // The copy is finished before this node changes, so `other` may be a subtree of this one, and a
  // failed allocation while copying leaves the old value intact.
  if (this != &other) *this = Expr(other);
  return *this;
}

bool operator==(const Expr& a, const Expr& b) {
  std::vector<std::pair<const Expr*, const Expr*>> stack{{&a, &b}};
  std::vector<const Expr*> ka, kb;
  while (!stack.empty()) {
    auto [x, y] = stack.back();
    stack.pop_back();
    // The same node on both sides needs no look inside. This also settles a pair of nulls, so the
    // next line only has to catch a null on one side.
    if (x == y) continue;
    if (!x || !y) return false;
    if (!same_payload(*x, *y)) return false;
    ka.clear();
    kb.clear();
    x->children(ka);
    y->children(kb);
    if (ka.size() != kb.size()) return false;
    for (std::size_t i = 0; i < ka.size(); ++i) stack.emplace_back(ka[i], kb[i]);
  }
  return true;
}

Expr Expr::map(const std::function<Expr(Expr)>& f) && {
  // Children are mapped in place (their storage inside the parent never moves while the
  // parent waits), then the parent itself; a post-order walk with an explicit stack.
  struct Frame {
    Expr* node;
    bool expanded;
  };
  std::vector<Frame> stack{{this, false}};
  std::vector<Expr*> kids;
  while (!stack.empty()) {
    Frame fr = stack.back();
    stack.pop_back();
    // f receives a node only after its children were mapped. What f returns is not walked again,
    // so a replacement is not mapped a second time.
    if (!fr.expanded && child_count(*fr.node) > 0) {
      stack.push_back({fr.node, true});
      kids.clear();
      fr.node->children_mut(kids);
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({*it, false});
      continue;
    }
    // The root lies at the bottom of the stack, so everything else is done when it comes up again.
    // It is mapped after the loop because its result is returned rather than stored, which leaves
    // *this moved from.
    if (fr.node == this) break;
    *fr.node = f(std::move(*fr.node));
  }
  return f(std::move(*this));
}

void Expr::walk(const std::function<void(const Expr&)>& f) const {
  std::vector<const Expr*> stack{this};
  std::vector<const Expr*> kids;
  while (!stack.empty()) {
    const Expr* e = stack.back();
    stack.pop_back();
    // A parent is seen before its children, the opposite of map. The reversed push below keeps
    // siblings in left-to-right order, and references() and functions() inherit that order.
    f(*e);
    kids.clear();
    e->children(kids);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
  }
}

// The pointers lead into this tree, so they hold only while it is neither changed nor destroyed.
// Repeated references are all listed.
std::vector<const Reference*> Expr::references() const {
  std::vector<const Reference*> out;
  walk([&](const Expr& e) {
    if (const auto* r = e.as<Ref>()) out.push_back(&r->ref);
  });
  return out;
}

// Outer calls come before those in their arguments, and repeats are kept: SUM(1,MAX(2),MAX(3))
// gives SUM, MAX, MAX.
std::vector<std::string> Expr::functions() const {
  std::vector<std::string> out;
  walk([&](const Expr& e) {
    if (const auto* f = e.as<Func>()) out.push_back(f->name);
  });
  return out;
}

// A lone node has depth 1, and a unary over a binary over two numbers has 3. Each stack entry
// carries its own level, and since only the maximum counts, the children need not be pushed in
// reverse.
std::size_t Expr::depth() const {
  std::vector<std::pair<const Expr*, std::size_t>> stack{{this, 1}};
  std::vector<const Expr*> kids;
  std::size_t best = 0;
  while (!stack.empty()) {
    auto [e, d] = stack.back();
    stack.pop_back();
    best = std::max(best, d);
    kids.clear();
    e->children(kids);
    for (const Expr* k : kids) stack.emplace_back(k, d + 1);
  }
  return best;
}

}  // namespace quorvane
