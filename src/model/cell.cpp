// Formulas keep their canonical text and tree together; cells give their edit texts.
#include "model/cell.h"

#include <memory>
#include <new>

#include "core/assert.h"
#include "formula/adjust.h"
#include "formula/parser.h"
#include "formula/printer.h"
#include "formula/shape.h"

namespace quorvane {

// A pooled formula and its count fill a 64-byte block; a member more would make it 80. A handle
// finds its block's head from the formula's address and slot by this size.
static_assert(sizeof(Formula) == detail::FormulaBlock::formula_bytes);
static_assert(alignof(Formula) <= alignof(detail::FormulaBlock) * 2);

// The handle's members that make or destroy a Formula in its block.

void detail::FormulaBlock::free() noexcept {
  Formula* f = formulas();
  std::destroy(f, f + used);
  release_room();
}

FormulaHandle FormulaHandle::make(Formula&& f) {
  detail::FormulaBlock* b = detail::FormulaBlock::make(1);
  try {
    new (b->formulas()) Formula(std::move(f));
  } catch (...) {
    b->free();
    throw;
  }
  b->used = 1;
  return in_block(b, 0);
}

FormulaHandle FormulaHandle::make(const Formula& f) { return make(Formula(f)); }

FormulaHandle FormulaHandle::copy_of(const FormulaHandle& record, std::int64_t row_delta, std::int64_t col_delta) {
  if (!record || record.word_.is_copy() || !detail::FormulaWord::fits(row_delta, col_delta)) return nullptr;
  detail::FormulaBlock* b = record.word_.block();
  const Formula* f = record.word_.formula();
  if (b->slots != 1 || !f->can_record()) return nullptr;
  ++b->count;
  return FormulaHandle(
      detail::FormulaWord::copy(f, static_cast<std::int32_t>(row_delta), static_cast<std::int32_t>(col_delta)));
}

Formula::Formula(std::string_view source) {
  std::string_view rest = source;
  if (!rest.empty() && rest.front() == '=') rest.remove_prefix(1);
  auto parsed = parse_syntax(rest, false);
  if (!parsed) {
    text_.set(std::string(rest));
    return;
  }
  *this = from_expr(std::move(*parsed));
}

Formula Formula::from_expr(Expr expr) {
  Formula f;
  f.text_.set(print(expr));
  f.shape_tree = std::make_shared<const Expr>(std::move(expr));
  return f;
}

Formula Formula::unparsed(std::string text, std::optional<RangeRef> array) {
  Formula f;
  f.text_.set(std::move(text));
  f.array = array;
  return f;
}

void Formula::set_copied_text(SharedCopier copier, std::int32_t row_offset, std::int32_t col_offset) {
  QV_ASSERT(col_offset >= -std::int32_t(CellRef::max_col) && col_offset <= std::int32_t(CellRef::max_col),
            "a column offset off the grid");
  text_.set_copier(std::move(copier));
  copier_row_ = row_offset;
  copier_col_ = static_cast<std::int16_t>(col_offset);
}

std::string_view Formula::text_in(std::string& scratch) const {
  const FormulaCopier* copier = text_.copier();
  if (!copier) return text_.get();
  if (copier->text_at(copier_row_, copier_col_, scratch)) return scratch;
  return text();
}

void Formula::write_copied_text() const {
  std::string out;
  if (text_.copier()->text_at(copier_row_, copier_col_, out)) {
    text_.set(std::move(out));
    return;
  }
  // Callers check the offset; a tree is the text's source should one slip through.
  text_.clear();
  if (const auto t = tree()) text_.set(print(*t));
}

namespace detail {

FormulaText::FormulaText(const FormulaText& other) {
  if (!other.word_) return;
  if (other.word_ & copier_bit) {
    SharedCopier::retain_word(other.copier_word());
    word_ = other.word_;
  } else {
    word_ = reinterpret_cast<std::uintptr_t>(new std::string(*other.text()));
  }
}

void FormulaText::clear() noexcept {
  if (!word_) return;
  if (word_ & copier_bit) SharedCopier::adopt(copier_word());  // dropped here with its count
  else delete text();
  word_ = 0;
}

const std::string& FormulaText::get() const {
  static const std::string none;
  return (word_ && !(word_ & copier_bit)) ? *text() : none;
}

SharedCopier FormulaText::shared_copier() const {
  if (!(word_ & copier_bit)) return SharedCopier();
  SharedCopier::retain_word(copier_word());
  return SharedCopier::adopt(copier_word());
}

std::string& FormulaText::fresh() {
  if (word_ & copier_bit) clear();
  if (!word_) word_ = reinterpret_cast<std::uintptr_t>(new std::string());
  text()->clear();
  return *text();
}

void FormulaText::set(std::string text) {
  if (text.empty()) {
    clear();
  } else if (word_ && !(word_ & copier_bit)) {
    *this->text() = std::move(text);
  } else {
    auto* held = new std::string(std::move(text));
    clear();
    word_ = reinterpret_cast<std::uintptr_t>(held);
  }
}

void FormulaText::set_copier(SharedCopier copier) {
  clear();
  if (copier) word_ = reinterpret_cast<std::uintptr_t>(copier.release()) | copier_bit;
}

}  // namespace detail

namespace {

// The shape tree moved by the formula's offset: a copy whose corners move in place (copies of a
// shape are made only where every moved reference stays on the grid).
Expr moved_tree(const FormulaView& f) {
  Expr out(*f.shape_tree);
  if (move_relative_in_place(out, f.row_offset, f.col_offset)) return out;
  return shift_relative(*f.shape_tree, f.row_offset, f.col_offset);
}

}  // namespace

std::shared_ptr<const Expr> Formula::tree() const { return FormulaView(*this).tree(); }
std::optional<Expr> Formula::expr() const { return FormulaView(*this).expr(); }
std::shared_ptr<const Expr> Formula::expr_arc() const { return FormulaView(*this).expr_arc(); }

std::shared_ptr<const Expr> FormulaView::tree() const {
  if (!shape_tree || !is_moved()) return shape_tree;
  return std::make_shared<const Expr>(moved_tree(*this));
}

std::optional<Expr> FormulaView::expr() const {
  if (shape_tree) {
    if (!is_moved()) return Expr(*shape_tree);
    return moved_tree(*this);
  }
  auto parsed = parse_syntax(text(), false);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

std::shared_ptr<const Expr> FormulaView::expr_arc() const {
  if (shape_tree) return tree();
  auto parsed = parse_syntax(text(), false);
  if (!parsed) return nullptr;
  return std::make_shared<const Expr>(std::move(*parsed));
}

void FormulaView::write_copy_text(std::string& out) const {
  // A record keeps its copier (its text is never written); its copies' texts are the copier's
  // moved by their offsets, which were checked on the grid when the copies were made.
  if (const FormulaCopier* copier = f_->text_.copier();
      copier && copier->text_at(std::int64_t(f_->copier_row_) + row_delta_,
                                std::int64_t(f_->copier_col_) + col_delta_, out))
    return;
  out.clear();
  if (const auto t = tree()) out = print(*t);
}

const FormulaCopier* FormulaView::text_copier(std::int64_t& row_offset, std::int64_t& col_offset) const {
  const FormulaCopier* copier = f_->text_.copier();
  if (!copier) return nullptr;
  row_offset = std::int64_t(f_->copier_row_) + (copy_ ? row_delta_ : 0);
  col_offset = std::int64_t(f_->copier_col_) + (copy_ ? col_delta_ : 0);
  return copier;
}

Formula FormulaView::formula() const {
  if (!copy_) return *f_;
  Formula out;
  out.shape_tree = shape_tree;
  out.row_offset = row_offset;
  out.col_offset = col_offset;
  out.legacy = legacy;
  out.marks = marks;
  if (SharedCopier copier = f_->text_.shared_copier())
    out.set_copied_text(std::move(copier), f_->copier_row_ + row_delta_, f_->copier_col_ + col_delta_);
  else
    out.set_text(text());
  return out;
}

bool operator==(const Formula& a, const Formula& b) { return FormulaView(a) == FormulaView(b); }

bool operator==(const FormulaView& a, const FormulaView& b) {
  if (a.text() != b.text() || a.array != b.array || a.legacy != b.legacy) return false;
  if (!a.shape_tree || !b.shape_tree) return !a.shape_tree && !b.shape_tree;
  // Equal trees read with equal offsets are equal formulas without moving either.
  if (a.row_offset == b.row_offset && a.col_offset == b.col_offset &&
      (a.shape_tree == b.shape_tree || *a.shape_tree == *b.shape_tree))
    return true;
  if (!a.is_moved() && !b.is_moved()) return false;
  return *a.tree() == *b.tree();
}

Cell Cell::with_formula(Formula f) { return with_formula(FormulaHandle::make(std::move(f))); }

Cell Cell::with_formula(FormulaHandle f) {
  Cell c;
  c.formula = std::move(f);
  return c;
}

std::string Cell::input_text() const {
  if (formula) return "=" + formula->text();
  // An array shows its top-left element; an error there (or no element) shows nothing.
  return value.display();
}

std::string Cell::bar_text() const {
  if (formula && formula->array) return "{=" + formula->text() + "}";
  return input_text();
}

bool operator==(const Cell& a, const Cell& b) {
  if (a.style != b.style || !(a.value == b.value)) return false;
  if (!a.formula || !b.formula) return !a.formula && !b.formula;
  return a.formula == b.formula || *a.formula == *b.formula;
}

}  // namespace quorvane
