// Expr: the formula syntax tree, its references, structured references and traversals.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/cell_ref.h"
#include "core/value.h"

namespace quorvane {

// What a function call runs, bound once by the calculation module: a position in its table of
// bindings, 0 until bound. This module only carries the number; the evaluator binds a call the
// first time it meets it (when the formula enters the dependency graph, or when a tree outside
// the graph is first evaluated) and reads the number on every later evaluation instead of the
// name. The binding depends on the name alone, so a tree shared by several snapshots may be
// bound through any of them; relaxed atomics keep two threads binding one tree well defined.
class CallBinding {
 public:
  CallBinding() = default;
  CallBinding(const CallBinding& other) noexcept : id_(other.get()) {}
  CallBinding& operator=(const CallBinding& other) noexcept {
    set(other.get());
    return *this;
  }
  std::uint32_t get() const { return id_.load(std::memory_order_relaxed); }
  void set(std::uint32_t id) const { id_.store(id, std::memory_order_relaxed); }

 private:
  mutable std::atomic<std::uint32_t> id_{0};
};

enum class TrimMode : std::uint8_t { Leading, Trailing, All };

enum class UnaryOp : std::uint8_t { TrimLeading, TrimTrailing, TrimAll, Neg, Pos, Percent, Implicit, Spill };

enum class BinaryOp : std::uint8_t { Add, Sub, Mul, Div, Pow, Concat, Eq, Ne, Lt, Gt, Le, Ge, Range, Union, Intersect };

// "+", "<>", ":", "," or " " (intersection): the operator as printed, without spaces around it.
std::string_view binary_op_symbol(BinaryOp op);
// "-", "+", "@", "%", "#", ".:", ":." or ".:.".
std::string_view unary_op_symbol(UnaryOp op);
UnaryOp trim_op(TrimMode mode);
bool is_trim_op(UnaryOp op);

// One corner of a reference with its "$" marks.
struct RefAnchor {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  bool row_abs = false;
  bool col_abs = false;

  CellRef cell() const { return CellRef{row, col}; }
  // The coordinates in a copy of the formula moved by an offset: relative ones move (held inside
  // the grid), absolute ones stay.
  std::uint32_t row_at(std::int64_t offset) const { return row_abs ? row : moved(row, offset, CellRef::max_row); }
  std::uint32_t col_at(std::int64_t offset) const { return col_abs ? col : moved(col, offset, CellRef::max_col); }
  friend bool operator==(const RefAnchor&, const RefAnchor&) = default;

 private:
  static std::uint32_t moved(std::uint32_t v, std::int64_t offset, std::uint32_t limit) {
    const std::int64_t m = std::int64_t(v) + offset;
    return m < 0 ? 0 : m > std::int64_t(limit) ? limit : static_cast<std::uint32_t>(m);
  }
};

// Which sheet or sheets a reference points into; names are as written, without quotes.
struct SheetSel {
  struct None {
    friend bool operator==(const None&, const None&) = default;
  };
  struct Sheet {
    std::string name;
    friend bool operator==(const Sheet&, const Sheet&) = default;
  };
  struct Span {  // first and last sheet of a 3-D reference
    std::string first;
    std::string last;
    friend bool operator==(const Span&, const Span&) = default;
  };

  std::variant<None, Sheet, Span> v;

  static SheetSel none() { return SheetSel{None{}}; }
  static SheetSel sheet(std::string name) { return SheetSel{Sheet{std::move(name)}}; }
  static SheetSel span(std::string first, std::string last) { return SheetSel{Span{std::move(first), std::move(last)}}; }
  bool is_none() const { return v.index() == 0; }
  const Sheet* as_sheet() const { return std::get_if<Sheet>(&v); }
  const Span* as_span() const { return std::get_if<Span>(&v); }

  friend bool operator==(const SheetSel&, const SheetSel&) = default;
};

// Which cells a reference covers. Corners and ends are kept in the order written.
struct RefKind {
  struct Cell {
    RefAnchor anchor;
    friend bool operator==(const Cell&, const Cell&) = default;
  };
  struct Range {
    RefAnchor first;
    RefAnchor second;
    friend bool operator==(const Range&, const Range&) = default;
  };
  struct Rows {  // whole rows, zero-based
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    bool first_abs = false;
    bool last_abs = false;
    friend bool operator==(const Rows&, const Rows&) = default;
  };
  struct Cols {  // whole columns, zero-based
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    bool first_abs = false;
    bool last_abs = false;
    friend bool operator==(const Cols&, const Cols&) = default;
  };

  std::variant<Cell, Range, Rows, Cols> v;

  friend bool operator==(const RefKind&, const RefKind&) = default;
};

struct Reference {
  SheetSel sheet;
  RefKind kind;

  // The covered rectangle, smaller row and column first; the sheet is not part of it.
  RangeRef range() const;

  friend bool operator==(const Reference&, const Reference&) = default;
};

enum class StructItem : std::uint8_t { All, Data, Headers, Totals, ThisRow };

// "#All", "#Data", "#Headers", "#Totals", "#This Row".
std::string_view struct_item_text(StructItem item);

// A table reference: Table1[[#Headers],[Qty]:[Price]].
struct StructRef {
  std::string table;  // empty inside a table ("[@Qty]")
  std::vector<StructItem> items;
  std::optional<std::string> first_column;  // escapes undone
  std::optional<std::string> last_column;   // only with first_column
  // Read from a file that wrote it without the table's name: a save writes it so again while it
  // stays in its table. Never compared: it says how the reference was written, not what it reads.
  bool short_as_read = false;

  friend bool operator==(const StructRef& a, const StructRef& b) {
    return a.table == b.table && a.items == b.items && a.first_column == b.first_column &&
           a.last_column == b.last_column;
  }
};

// A formula syntax tree node. It owns its children. Trees can be as deep as the input makes
// them (a long chain of "+" builds a left-leaning spine), so copying, comparing, traversing
// and destroying never recurse: each uses an explicit stack.
class Expr {
 public:
  enum class Kind : std::uint8_t { Number, Text, Bool, Error, Array, Ref, Name, StructRef, Unary, Binary, Func, Apply, Missing, Paren };

  struct Number {
    double value = 0;
  };
  struct Text {
    std::shared_ptr<const std::string> value;
  };
  struct Bool {
    bool value = false;
  };
  struct Error {
    CellError value = CellError::Ref;
    // A lost reference keeps the sheet it named, as files write it ("Sheet2!#REF!"); a reference
    // lost by an edit here, and every other error, names none.
    SheetSel sheet;
  };
  struct Array {  // rows of equal length
    std::vector<std::vector<Expr>> rows;
  };
  struct Ref {
    Reference ref;
  };
  struct Name {  // a sheet-qualified name keeps its sheet part and "!" in the text
    std::string name;
  };
  struct StructRef {  // shared: rare and large, so it does not widen every node
    std::shared_ptr<const quorvane::StructRef> ref;
  };
  struct Unary {
    UnaryOp op = UnaryOp::Neg;
    std::unique_ptr<Expr> operand;
  };
  struct Binary {
    BinaryOp op = BinaryOp::Add;
    std::unique_ptr<Expr> lhs;
    std::unique_ptr<Expr> rhs;
  };
  struct Func {  // upper-case name without file prefixes
    std::string name;
    std::vector<Expr> args;
    CallBinding binding;  // never compared: it follows from the name
  };
  struct Apply {  // call of a computed function value, such as LAMBDA(x,x)(1)
    std::unique_ptr<Expr> callee;
    std::vector<Expr> args;
  };
  struct Missing {};
  struct Paren {
    std::unique_ptr<Expr> inner;
  };

  using Node = std::variant<Number, Text, Bool, Error, Array, Ref, Name, StructRef, Unary, Binary, Func, Apply, Missing,
                            Paren>;

  Expr() : node_(Missing{}) {}
  explicit Expr(Node node) : node_(std::move(node)) {}
  Expr(Expr&&) noexcept = default;
  Expr& operator=(Expr&&) noexcept = default;
  // Deep copies, without recursion.
  Expr(const Expr& other);
  Expr& operator=(const Expr& other);
  ~Expr() {
    // Leaves (the most common nodes) need no walk at all.
    if (!is_leaf_kind(kind())) destroy_children();
  }

  static Expr number(double x) { return Expr(Number{x}); }
  static Expr text(std::string_view s) { return Expr(Text{std::make_shared<const std::string>(s)}); }
  static Expr boolean(bool b) { return Expr(Bool{b}); }
  static Expr error(CellError e) { return Expr(Error{e, SheetSel::none()}); }
  static Expr lost_ref(SheetSel sheet) { return Expr(Error{CellError::Ref, std::move(sheet)}); }
  static Expr array(std::vector<std::vector<Expr>> rows) { return Expr(Array{std::move(rows)}); }
  static Expr ref(Reference r) { return Expr(Ref{std::move(r)}); }
  static Expr name(std::string n) { return Expr(Name{std::move(n)}); }
  static Expr struct_ref(quorvane::StructRef s) {
    return Expr(StructRef{std::make_shared<const quorvane::StructRef>(std::move(s))});
  }
  static Expr unary(UnaryOp op, Expr&& operand);
  static Expr binary(BinaryOp op, Expr&& lhs, Expr&& rhs);
  static Expr func(std::string name, std::vector<Expr> args) { return Expr(Func{std::move(name), std::move(args)}); }
  static Expr apply(Expr&& callee, std::vector<Expr> args);
  static Expr missing() { return Expr(Missing{}); }
  static Expr paren(Expr&& inner);

  Kind kind() const { return static_cast<Kind>(node_.index()); }
  const Node& node() const { return node_; }
  template <class T>
  const T* as() const {
    return std::get_if<T>(&node_);
  }
  template <class T>
  T* as_mut() {
    return std::get_if<T>(&node_);
  }

  // Rebuilds the tree bottom-up: every child is replaced by its mapped result first, then f
  // takes the rebuilt node. f runs exactly once per node, children before parents.
  Expr map(const std::function<Expr(Expr)>& f) &&;
  // Visits every node in pre-order, children in the order map uses.
  void walk(const std::function<void(const Expr&)>& f) const;
  // Calls f on every node, parents before children but in no other set order, until f answers
  // true; answers whether it did. For the scans run over many trees: no std::function, and the
  // walk keeps its own stack, since a tree can be as deep as its input.
  template <class F>
  bool any_node(F&& f) const {
    std::vector<const Expr*> stack{this};
    while (!stack.empty()) {
      const Expr* e = stack.back();
      stack.pop_back();
      if (f(*e)) return true;
      e->children(stack);
    }
    return false;
  }
  // Every Reference in walk order, as views into this tree.
  std::vector<const Reference*> references() const;
  // Names of every Func node in walk order, duplicates included.
  std::vector<std::string> functions() const;
  // Number of nodes on the longest path from this node to a leaf (a leaf alone is 1).
  std::size_t depth() const;

  // Same kinds, equal payloads (floats compared as floats, texts byte for byte), equal children.
  friend bool operator==(const Expr& a, const Expr& b);

  // The direct children in map order; used by the traversals.
  void children(std::vector<const Expr*>& out) const;
  void children_mut(std::vector<Expr*>& out);

 private:
  static constexpr bool is_leaf_kind(Kind k) {
    return k != Kind::Array && k != Kind::Unary && k != Kind::Binary && k != Kind::Func && k != Kind::Apply &&
           k != Kind::Paren;
  }
  void destroy_children();
  bool has_children() const;
  // Moves the direct children onto the stack, leaving this node a shallow shell.
  void detach_children(std::vector<Expr>& stack);
  // Destroys every descendant, leaving this node childless; `level` bounds the recursion.
  void free_children(int level);

  Node node_;
};

// The cell (row, col) when both lie inside the sheet, else none.
std::optional<CellRef> clamp_anchor(std::int64_t row, std::int64_t col);

}  // namespace quorvane
