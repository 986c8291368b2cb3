// Formula shapes and copies: tokens with relative addresses as the key, moved trees as the copy.
#include "formula/shape.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

#include "core/cell_ref.h"
#include "formula/lexer.h"

namespace quorvane {
namespace {

// The address a word stands for when the whole word is one cell address; the parser reads such a
// word as a reference wherever a word may stand, whatever its coordinates.
std::optional<A1Prefix> whole_address(const Token& t) {
  if (t.tok != Tok::Word) return std::nullopt;
  auto a = parse_a1_prefix(t.text);
  if (!a || !a->rest.empty()) return std::nullopt;
  return a;
}

template <class T>
void put_bytes(std::string& key, T v) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &v, sizeof(T));
  key.append(bytes, sizeof(T));
}

// One coordinate: absolute ones by value, relative ones as the offset from the formula's cell.
void put_coordinate(std::string& key, std::uint32_t v, bool abs, std::uint32_t base) {
  key += abs ? 'a' : 'r';
  put_bytes(key, abs ? std::int64_t(v) : std::int64_t(v) - std::int64_t(base));
}

// "$B$3", "B3", "$B3": an address as the printer writes it, at `p` (room for max_address_bytes);
// the end of what was written. A copied formula's text is made of these, once per cell on a save.
char* put_address(char* p, const RefAnchor& a) {
  if (a.col_abs) *p++ = '$';
  if (std::uint32_t c = a.col; c < 26) {
    *p++ = char('A' + c);
  } else if (c < 26 + 26 * 26) {
    c -= 26;
    p[0] = char('A' + c / 26);
    p[1] = char('A' + c % 26);
    p += 2;
  } else if (c < 26 + 26 * 26 + 26 * 26 * 26) {
    c -= 26 + 26 * 26;
    p[0] = char('A' + c / (26 * 26));
    p[1] = char('A' + c / 26 % 26);
    p[2] = char('A' + c % 26);
    p += 3;
  } else {
    char rev[8];
    int len = 0;
    for (std::uint64_t k = std::uint64_t(a.col) + 1; k > 0; k = (k - 1) / 26) rev[len++] = char('A' + (k - 1) % 26);
    while (len > 0) *p++ = rev[--len];
  }
  if (a.row_abs) *p++ = '$';
  return std::to_chars(p, p + 10, std::uint64_t(a.row) + 1).ptr;
}
// "$", 7 letters for any 32-bit column, "$", 10 digits.
constexpr std::size_t max_address_bytes = 19;

void put_address(std::string& out, const RefAnchor& a) {
  char text[max_address_bytes];
  out.append(text, static_cast<std::size_t>(put_address(text, a) - text));
}

// Whether the text at `p` (before `end`) is the address as put_address writes it; if so `p`
// moves past it. The printed form has no leading zero and as many letters and digits as the
// coordinates need, so a run of letters or digits longer or shorter than the printed one has
// another value: reading each run whole and comparing values compares the characters.
bool address_at(const char*& p, const char* end, const RefAnchor& a) {
  const char* q = p;
  if (a.col_abs) {
    if (q == end || *q != '$') return false;
    ++q;
  }
  std::uint32_t c = 0;
  const char* const letters = q;
  // Four letters are past the grid's last column; stopping there keeps the value small.
  while (q != end && q - letters < 4 && static_cast<unsigned char>(*q - 'A') < 26) c = c * 26 + std::uint32_t(*q++ - 'A' + 1);
  if (c != std::uint64_t(a.col) + 1) return false;
  if (a.row_abs) {
    if (q == end || *q != '$') return false;
    ++q;
  }
  if (q == end || *q == '0') return false;
  std::uint64_t r = 0;
  const char* const digits = q;
  // Eleven digits are past any 32-bit row; stopping there keeps the value exact.
  while (q != end && q - digits < 11 && static_cast<unsigned char>(*q - '0') < 10) r = r * 10 + std::uint64_t(*q++ - '0');
  if (r != std::uint64_t(a.row) + 1) return false;
  p = q;
  return true;
}

// Whether the text at `p` (before `end`) begins with `part`; if so `p` moves past it. The parts
// between addresses are short: compared eight bytes at a time in place.
bool part_at(const char*& p, const char* end, std::string_view part) {
  const std::size_t n = part.size();
  if (static_cast<std::size_t>(end - p) < n) return false;
  const char* s = part.data();
  std::size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, p + k, 8);
    std::memcpy(&y, s + k, 8);
    if (x != y) return false;
  }
  for (; k < n; ++k)
    if (p[k] != s[k]) return false;
  p += n;
  return true;
}

// The corners of every reference in walk order (pre-order, children in order); false when a
// reference covers whole rows or columns.
template <class ExprT, class AnchorT>
bool ref_corners(ExprT& root, std::vector<AnchorT*>& out, std::vector<const Reference*>* refs = nullptr) {
  std::vector<ExprT*> stack{&root};
  std::vector<const Expr*> kids;
  while (!stack.empty()) {
    ExprT* e = stack.back();
    stack.pop_back();
    if (e->kind() == Expr::Kind::Ref) {
      const Reference& ref = e->template as<Expr::Ref>()->ref;
      auto& kind = const_cast<RefKind&>(ref.kind);
      if (auto* c = std::get_if<RefKind::Cell>(&kind.v)) {
        out.push_back(&c->anchor);
        if (refs) refs->push_back(&ref);
      } else if (auto* r = std::get_if<RefKind::Range>(&kind.v)) {
        out.push_back(&r->first);
        out.push_back(&r->second);
        if (refs) refs->insert(refs->end(), 2, &ref);
      } else {
        return false;
      }
      continue;
    }
    kids.clear();
    e->children(kids);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(const_cast<ExprT*>(*it));
  }
  return true;
}

bool move_coord(std::uint32_t& v, bool abs, std::int64_t d, std::int64_t limit) {
  if (abs) return true;
  const std::int64_t moved = std::int64_t(v) + d;
  if (moved < 0 || moved > limit) return false;
  v = static_cast<std::uint32_t>(moved);
  return true;
}

}  // namespace

bool formula_shape(std::string_view text, CellRef at, std::string& key, std::size_t& addresses) {
  key.clear();
  addresses = 0;
  if (text.size() > max_shaped_bytes) return false;
  detail::Lexer lexer(text, false);
  Token t;
  for (;;) {
    if (!lexer.next(t)) return false;
    key += static_cast<char>(t.tok);
    if (t.tok == Tok::Eof) return true;
    if (const auto a = whole_address(t)) {
      ++addresses;
      put_coordinate(key, a->row, a->row_abs, at.row);
      put_coordinate(key, a->col, a->col_abs, at.col);
      continue;
    }
    // Everything else exactly as written, its length first so that no two texts run together.
    put_bytes(key, t.end - t.start);
    key.append(text.substr(t.start, t.end - t.start));
  }
}

std::optional<CopyRoom> copy_room(const Expr& tree) {
  std::vector<const RefAnchor*> anchors;
  if (!ref_corners<const Expr, const RefAnchor>(tree, anchors)) return std::nullopt;
  CopyRoom room{std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()};
  for (const RefAnchor* a : anchors) {
    if (!a->row_abs) {
      room.min_row = std::max(room.min_row, -std::int64_t{a->row});
      room.max_row = std::min(room.max_row, std::int64_t{CellRef::max_row} - a->row);
    }
    if (!a->col_abs) {
      room.min_col = std::max(room.min_col, -std::int64_t{a->col});
      room.max_col = std::min(room.max_col, std::int64_t{CellRef::max_col} - a->col);
    }
  }
  return room;
}

bool tree_corners(Expr& tree, std::vector<TreeCorner>& out) {
  out.clear();
  std::vector<RefAnchor*> anchors;
  std::vector<const Reference*> refs;
  if (!ref_corners<Expr, RefAnchor>(tree, anchors, &refs)) return false;
  out.reserve(anchors.size());
  for (std::size_t i = 0; i < anchors.size(); ++i) out.push_back(TreeCorner{anchors[i], refs[i]});
  return true;
}

bool move_relative_in_place(Expr& tree, std::int64_t row_offset, std::int64_t col_offset) {
  std::vector<RefAnchor*> anchors;
  if (!ref_corners<Expr, RefAnchor>(tree, anchors)) return false;
  for (RefAnchor* a : anchors)
    if (!move_coord(a->row, a->row_abs, row_offset, CellRef::max_row) ||
        !move_coord(a->col, a->col_abs, col_offset, CellRef::max_col))
      return false;
  return true;
}

SharedCopier SharedCopier::make(FormulaCopier copier) {
  SharedCopier out;
  out.block_ = new Block(std::move(copier));
  return out;
}

std::optional<FormulaCopier> FormulaCopier::make(std::string_view text, const Expr& tree) {
  if (text.size() > UINT32_MAX) return std::nullopt;
  std::vector<const RefAnchor*> anchors;
  if (!ref_corners<const Expr, const RefAnchor>(tree, anchors)) return std::nullopt;
  FormulaCopier out;
  out.text_ = std::string(text);
  detail::Lexer lexer(text, false);
  Token t;
  std::string printed;
  for (;;) {
    if (!lexer.next(t)) return std::nullopt;
    if (t.tok == Tok::Eof) break;
    const auto a = whole_address(t);
    if (!a) continue;
    const std::size_t i = out.spans_.size();
    if (i >= anchors.size()) return std::nullopt;
    const RefAnchor& r = *anchors[i];
    if (r.row != a->row || r.col != a->col || r.row_abs != a->row_abs || r.col_abs != a->col_abs) return std::nullopt;
    printed.clear();
    put_address(printed, r);
    if (text.substr(t.start, t.end - t.start) != printed) return std::nullopt;
    // A number, a word or an error literal just before an address may take in its first
    // characters once it moves ("1F5" as 1E5): such a text is compared by its tokens.
    if (t.start > 0) {
      const auto before = static_cast<unsigned char>(text[t.start - 1]);
      if (before >= 0x80 || before == '#' || is_word_char(before)) out.apart_ = false;
    }
    out.spans_.push_back(Span{t.start, t.end});
    out.anchors_.push_back(r);
  }
  if (out.spans_.size() != anchors.size()) return std::nullopt;
  return out;
}

std::size_t FormulaCopier::max_text_bytes() const { return text_.size() + spans_.size() * max_address_bytes; }

std::size_t FormulaCopier::put_text_at(std::int64_t row_offset, std::int64_t col_offset, char* out) const {
  std::size_t rows = 0;
  return put_text_at(row_offset, col_offset, out, nullptr, rows);
}

std::size_t FormulaCopier::put_text_at(std::int64_t row_offset, std::int64_t col_offset, char* out,
                                       std::uint32_t* row_ends, std::size_t& rows) const {
  rows = 0;
  char* p = out;
  const char* text = text_.data();
  std::uint32_t written = 0;
  for (std::size_t i = 0; i < anchors_.size(); ++i) {
    RefAnchor a = anchors_[i];
    if (a.row_abs && a.col_abs) continue;  // written as it stands, with the text around it
    if (!move_coord(a.row, a.row_abs, row_offset, CellRef::max_row) ||
        !move_coord(a.col, a.col_abs, col_offset, CellRef::max_col))
      return std::string::npos;
    std::memcpy(p, text + written, spans_[i].start - written);
    p = put_address(p + (spans_[i].start - written), a);
    if (row_ends && !a.row_abs) row_ends[rows++] = static_cast<std::uint32_t>(p - out);
    written = spans_[i].end;
  }
  std::memcpy(p, text + written, text_.size() - written);
  return static_cast<std::size_t>(p - out) + (text_.size() - written);
}

bool FormulaCopier::next_row_text(std::int64_t row_offset, char* text, const std::uint32_t* row_ends,
                                  std::size_t rows) const {
  std::size_t k = 0;
  for (const RefAnchor& a : anchors_) {
    if (a.row_abs) continue;
    if (std::int64_t(a.row) + row_offset + 1 > std::int64_t(CellRef::max_row) || k >= rows) return false;
    // The digits end where the address does and follow a letter or "$": add one from the last
    // digit, carrying over nines; a carry past the first digit needs one digit more.
    char* d = text + row_ends[k++] - 1;
    while (*d == '9') *d-- = '0';
    if (*d < '0' || *d > '8') return false;
    ++*d;
  }
  return k == rows;
}

bool FormulaCopier::text_at(std::int64_t row_offset, std::int64_t col_offset, std::string& out) const {
  // Grown only, never shrunk first, so that a string reused from copy to copy is not filled
  // again each time.
  if (const std::size_t room = max_text_bytes(); out.size() < room) out.resize(room);
  const std::size_t n = put_text_at(row_offset, col_offset, out.data());
  if (n == std::string::npos) return false;
  out.resize(n);
  return true;
}

std::optional<FormulaCopier> FormulaCopier::mapped(void (*map)(std::string& out, std::string_view piece)) const {
  FormulaCopier out;
  out.anchors_ = anchors_;
  out.apart_ = false;  // not a text to compare file texts with
  out.spans_.reserve(spans_.size());
  const std::string_view text(text_);
  std::uint32_t written = 0;
  for (const Span& span : spans_) {
    map(out.text_, text.substr(written, span.start - written));
    if (out.text_.size() > UINT32_MAX - (span.end - span.start)) return std::nullopt;
    const auto start = static_cast<std::uint32_t>(out.text_.size());
    out.text_.append(text.substr(span.start, span.end - span.start));
    out.spans_.push_back(Span{start, static_cast<std::uint32_t>(out.text_.size())});
    written = span.end;
  }
  map(out.text_, text.substr(written));
  if (out.text_.size() > UINT32_MAX) return std::nullopt;
  return out;
}

bool FormulaCopier::is_text_at(std::string_view text, std::int64_t row_offset, std::int64_t col_offset) const {
  if (!apart_) return false;
  const char* at = text.data();  // compared so far in `text`
  const char* const end = at + text.size();
  std::uint32_t written = 0;
  for (std::size_t i = 0; i < anchors_.size(); ++i) {
    // An address with both coordinates fixed reads the same in every copy: it is compared with
    // the text around it.
    if (anchors_[i].row_abs && anchors_[i].col_abs) continue;
    RefAnchor a = anchors_[i];
    if (!move_coord(a.row, a.row_abs, row_offset, CellRef::max_row) ||
        !move_coord(a.col, a.col_abs, col_offset, CellRef::max_col))
      return false;
    const std::string_view fixed(text_.data() + written, spans_[i].start - written);
    if (!part_at(at, end, fixed) || !address_at(at, end, a)) return false;
    written = spans_[i].end;
  }
  const std::string_view rest(text_.data() + written, text_.size() - written);
  return static_cast<std::size_t>(end - at) == rest.size() && part_at(at, end, rest);
}

bool FormulaCopier::copy(const Expr& tree, std::int64_t row_offset, std::int64_t col_offset, Expr& out_tree,
                         std::string& out_text, Scratch& scratch) const {
  // The tree is copied bottom-up with an explicit stack, as Expr's own copy is; references are
  // leaves, so they are met in the order a pre-order walk meets them, which is the text's order.
  auto& [stack, done, kids, anchors] = scratch;
  stack.clear();
  done.clear();
  anchors.clear();
  stack.emplace_back(&tree, false);
  while (!stack.empty()) {
    const auto [node, expanded] = stack.back();
    stack.pop_back();
    kids.clear();
    node->children(kids);
    if (kids.empty()) {
      Expr leaf(*node);
      if (auto* r = leaf.as_mut<Expr::Ref>()) {
        auto& kind = r->ref.kind.v;
        RefAnchor* corners[2] = {nullptr, nullptr};
        if (auto* c = std::get_if<RefKind::Cell>(&kind)) {
          corners[0] = &c->anchor;
        } else if (auto* g = std::get_if<RefKind::Range>(&kind)) {
          corners[0] = &g->first;
          corners[1] = &g->second;
        } else {
          return false;
        }
        for (RefAnchor* a : corners) {
          if (!a) continue;
          if (!move_coord(a->row, a->row_abs, row_offset, CellRef::max_row) ||
              !move_coord(a->col, a->col_abs, col_offset, CellRef::max_col))
            return false;
          anchors.push_back(*a);
        }
      }
      done.push_back(std::move(leaf));
      continue;
    }
    if (!expanded) {
      stack.emplace_back(node, true);
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.emplace_back(*it, false);
      continue;
    }
    const std::size_t n = kids.size();
    Expr* k = done.data() + (done.size() - n);
    Expr built;
    switch (node->kind()) {
      case Expr::Kind::Array: {
        std::vector<std::vector<Expr>> rows;
        rows.reserve(node->as<Expr::Array>()->rows.size());
        for (const auto& row : node->as<Expr::Array>()->rows) {
          std::vector<Expr> out;
          out.reserve(row.size());
          for (std::size_t i = 0; i < row.size(); ++i) out.push_back(std::move(*k++));
          rows.push_back(std::move(out));
        }
        built = Expr::array(std::move(rows));
        break;
      }
      case Expr::Kind::Unary:
        built = Expr::unary(node->as<Expr::Unary>()->op, std::move(k[0]));
        break;
      case Expr::Kind::Binary:
        built = Expr::binary(node->as<Expr::Binary>()->op, std::move(k[0]), std::move(k[1]));
        break;
      case Expr::Kind::Func:
        built = Expr::func(node->as<Expr::Func>()->name,
                           std::vector<Expr>(std::make_move_iterator(k), std::make_move_iterator(k + n)));
        break;
      case Expr::Kind::Apply:
        built = Expr::apply(std::move(k[0]),
                            std::vector<Expr>(std::make_move_iterator(k + 1), std::make_move_iterator(k + n)));
        break;
      case Expr::Kind::Paren:
        built = Expr::paren(std::move(k[0]));
        break;
      default:
        return false;
    }
    done.resize(done.size() - n);
    done.push_back(std::move(built));
  }
  if (done.size() != 1 || anchors.size() != spans_.size()) return false;
  out_tree = std::move(done.back());
  done.clear();
  out_text.clear();
  out_text.reserve(text_.size() + 8);
  std::uint32_t written = 0;
  for (std::size_t i = 0; i < anchors.size(); ++i) {
    out_text.append(text_, written, spans_[i].start - written);
    put_address(out_text, anchors[i]);
    written = spans_[i].end;
  }
  out_text.append(text_, written, std::string::npos);
  return true;
}

}  // namespace quorvane
