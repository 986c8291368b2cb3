// VLOOKUP, HLOOKUP, LOOKUP, MATCH, XLOOKUP and XMATCH, with the search routines they share.
#include "functions/lookup.h"

#include <cmath>

#include "core/text.h"
#include "functions/criteria.h"
#include "functions/criteria_index.h"
#include "functions/regex_text.h"
#include "functions/shape.h"
#include "functions/util.h"

namespace quorvane::lookup {
namespace {

using criteria::SharpS;
using criteria::Wildcards;

// A row or column of an array (or a whole list) read in place, so searches copy nothing.
struct Line {
  const Value* base = nullptr;
  std::size_t count = 0;
  std::size_t stride = 1;
  std::size_t size() const { return count; }
  const Value& operator[](std::size_t i) const { return base[i * stride]; }
};

Line whole(std::span<const Value> items) { return {items.data(), items.size(), 1}; }
Line first_row(const Array& a) { return {a.data().data(), a.cols(), 1}; }
Line first_column(const Array& a) { return {a.data().data(), a.rows(), a.cols()}; }

std::optional<std::size_t> find_exact_in(const Value& x, Line items);
std::optional<std::size_t> bsearch_last_in(const Value& x, Line items, Order order);

bool searchable_kind(const Value& x) { return x.is_number() || x.is_text() || x.is_bool(); }

// A value a search looks for, with whether texts read "ß" as "ss" in it (`fold`, the exact match
// mode of XMATCH and XLOOKUP) and, if so, whether the value is a text holding one, found once.
struct Keyed {
  const Value* value;
  bool sharp = false;
  bool fold = false;
};

Keyed keyed(const Value& v, SharpS sharp_s) {
  const bool fold = sharp_s == SharpS::AsSs;
  return {&v, fold && v.is_text() && criteria::has_sharp_s(v.as_text()), fold};
}

[[gnu::noinline]] std::weak_ordering sharp_s_order(std::string_view a, std::string_view b) {
  return compare_text(criteria::sharp_s_as_ss(a), criteria::sharp_s_as_ss(b));
}

// The order of the searches: that of comparisons, but with "ß" read as "ss" in texts where the
// search's equality reads it so. Only two texts need the look for "ß".
inline std::weak_ordering lookup_compare(const Value& a, Keyed b) {
  if (!a.is_text() || !b.value->is_text()) return compare(a, *b.value);
  if (b.fold && (b.sharp || criteria::has_sharp_s(a.as_text())))
    return sharp_s_order(a.as_text(), b.value->as_text());
  return compare_text(a.as_text(), b.value->as_text());
}

// The value sought by every search row: an array's top-left element, Empty as 0.
Result<Value, CellError> lookup_value(Args args) {
  Value v = util::value_at(args, 0).scalar();
  if (v.is_empty()) return Value::number(0);
  if (v.is_error()) return Err{v.as_error()};
  return v;
}

// What XMATCH and XLOOKUP look for. An omitted lookup value is a blank, which lies after every
// value: the next smaller item is the largest of all and there is no next larger one. An empty
// cell given by reference looks for 0, and the exact passes of the linear searches also take an
// empty item for it (XLOOKUP of an empty cell finds the first empty cell of the lookup range).
struct Sought {
  Value value;
  bool empty_cell = false;
};

// Only the exact match mode reads "ß" as "ss": the wildcard mode compares "ß" as written, even
// in a text without wildcards (XMATCH("ß",{"SS"},2) is #N/A), and so do the approximate modes.
SharpS sharp_s_of(std::int64_t match_mode) { return match_mode == 0 ? SharpS::AsSs : SharpS::Distinct; }

Result<Sought, CellError> x_lookup_value(Args args) {
  if (!args.empty() && args[0].value.is_empty()) {
    if (!args[0].by_ref) return Sought{Value(), false};
    return Sought{Value::number(0), true};
  }
  auto v = lookup_value(args);
  if (!v) return Err{v.error()};
  return Sought{*v, false};
}

Value zero_if_empty(const Value& v) { return v.is_empty() ? Value::number(0) : v; }

std::vector<Value> row_of(const Array& a, std::size_t r) {
  std::vector<Value> out;
  out.reserve(a.cols());
  for (std::size_t c = 0; c < a.cols(); ++c) out.push_back(a.at(r, c));
  return out;
}

bool is_vector(const Array& a) { return a.rows() == 1 || a.cols() == 1; }

FnResult vlookup(Args args, Ctx& ctx) { return vh_lookup(args, ctx, Direction::Vertical); }
FnResult hlookup(Args args, Ctx& ctx) { return vh_lookup(args, ctx, Direction::Horizontal); }

FnResult lookup_fn(Args args) {
  auto x = lookup_value(args);
  if (!x) return Err{x.error()};
  const Value& second = util::value_at(args, 1);
  if (second.is_error()) return Err{second.as_error()};
  auto arr = util::as_array(second);

  if (args.size() < 3) {
    // Array form: search along the longer side, answer from the far edge.
    if (arr->cols() > arr->rows()) {
      auto pos = bsearch_last_in(*x, first_row(*arr), Order::Ascending);
      if (!pos) return Err{CellError::NA};
      return zero_if_empty(arr->at(arr->rows() - 1, *pos));
    }
    auto pos = bsearch_last_in(*x, first_column(*arr), Order::Ascending);
    if (!pos) return Err{CellError::NA};
    return zero_if_empty(arr->at(*pos, arr->cols() - 1));
  }

  const Line searched = is_vector(*arr) ? whole(arr->data()) : first_column(*arr);
  auto pos = bsearch_last_in(*x, searched, Order::Ascending);
  if (!pos) return Err{CellError::NA};
  const Value& third = args[2].value;
  if (third.is_error()) return Err{third.as_error()};
  // The result is one row or one column; a block of several of each answers nothing
  // (LOOKUP(2,B5:C9,E5:F9) is #N/A).
  auto result = util::as_array(third);
  if (!is_vector(*result) || *pos >= result->data().size()) return Err{CellError::NA};
  return zero_if_empty(result->data()[*pos]);
}

FnResult match_fn(Args args, Ctx& ctx) {
  auto x = lookup_value(args);
  if (!x) return Err{x.error()};
  const Value& second = util::value_at(args, 1);
  if (second.is_error()) return Err{second.as_error()};
  auto arr = util::as_array(second);
  if (!is_vector(*arr)) return Err{CellError::NA};
  auto type = util::opt_num(args, 2, 1);
  if (!type) return Err{type.error()};
  // A wildcard pattern counts under exact matching only; the approximate types compare the
  // pattern's text like any other text.
  std::optional<std::size_t> pos;
  if (*type == 0) {
    auto indexed = math::indexed_exact_find(arr, 0, arr->data().size(), 1, *x, ctx);
    pos = indexed ? *indexed : find_exact(*x, arr->data());
  } else {
    pos = bsearch_last(*x, arr->data(), *type < 0 ? Order::Descending : Order::Ascending);
  }
  if (!pos) return Err{CellError::NA};
  return Value::number(static_cast<double>(*pos + 1));
}

// Match and search modes: given only when supplied (an empty cell by reference counts).
Result<std::int64_t, CellError> mode(Args args, std::size_t pos, std::int64_t def) {
  if (!util::supplied(args, pos)) return def;
  return util::int_(args, pos);
}

XFound xsearch_for(const Sought& x, std::span<const Value> items, std::int64_t m, std::int64_t s);

// xsearch, through the shared index for an exact match searched from either end. A whole
// column arrives cut to the sheet's used rows (`unseen` empty cells left out after them): a key
// that matches an empty cell finds the first of those cells when nothing before it matches, and
// the last of them first when searching from the end.
XFound indexed_xsearch(const Sought& x, const std::shared_ptr<const Array>& items, std::uint64_t unseen,
                       std::int64_t m, std::int64_t s, Ctx& ctx) {
  const bool finds_empty = x.empty_cell || x.value.is_empty();
  const std::size_t held = items->data().size();
  if (finds_empty && unseen > 0 && (m >= -1 && m <= 2) && s == -1)
    return XFound{XFound::Kind::Found, static_cast<std::size_t>(held + unseen - 1)};
  if ((m == 0 || m == 2) && (s == 1 || s == -1) && !finds_empty) {
    // The index gives up on wildcard patterns, so it serves both modes.
    if (auto indexed = math::indexed_exact_find(items, 0, held, 1, x.value, ctx, s == -1, sharp_s_of(m)))
      return *indexed ? XFound{XFound::Kind::Found, **indexed} : XFound{XFound::Kind::NotFound, 0};
  }
  if (!finds_empty || unseen == 0 || !(m >= -1 && m <= 2) || !(s == 1 || s == 2 || s == -2))
    return xsearch_for(x, items->data(), m, s);
  // The empty cells left out equal the key, so an exact match is there when the held items
  // give none: the first of them from the start.
  if (s == 1) {
    XFound exact = xsearch_for(x, items->data(), m == 2 ? 2 : 0, s);
    return exact.kind == XFound::Kind::Found ? exact : XFound{XFound::Kind::Found, held};
  }
  // A halving that meets no empty item among the held ones ends in the run of empty cells after
  // them: at its first cell, or at its last where the answer lies before the partition (a run
  // that reaches the last held item goes on to the column's end).
  XFound f = xsearch_for(x, items->data(), m, s);
  if (f.kind == XFound::Kind::InvalidModes) return f;
  const bool last_of_run = m != 0 && (m == -1) == (s == 2);
  if (f.kind == XFound::Kind::Found && items->data()[f.pos].is_empty() && !(last_of_run && f.pos + 1 == held))
    return f;
  return XFound{XFound::Kind::Found, static_cast<std::size_t>(last_of_run ? held + unseen - 1 : held)};
}

FnResult xmatch(Args args, Ctx& ctx) {
  auto x = x_lookup_value(args);
  if (!x) return Err{x.error()};
  const Value& second = util::value_at(args, 1);
  if (second.is_error()) return Err{second.as_error()};
  auto arr = util::as_array(second);
  if (!is_vector(*arr)) return Err{CellError::Value};
  auto m = mode(args, 2, 0);
  if (!m) return Err{m.error()};
  auto s = mode(args, 3, 1);
  if (!s) return Err{s.error()};
  XFound f = indexed_xsearch(*x, arr, args[1].unseen_empty, *m, *s, ctx);
  if (f.kind == XFound::Kind::InvalidModes) return Err{CellError::Value};
  if (f.kind == XFound::Kind::NotFound) return Err{CellError::NA};
  return Value::number(static_cast<double>(f.pos + 1));
}

FnResult xlookup(Args args, Ctx& ctx) {
  auto x = x_lookup_value(args);
  if (!x) return Err{x.error()};
  const Value& second = util::value_at(args, 1);
  if (second.is_error()) return Err{second.as_error()};
  const Value& third = util::value_at(args, 2);
  if (third.is_error()) return Err{third.as_error()};
  auto look = util::as_array(second);
  auto ret = util::as_array(third);
  if (!is_vector(*look)) return Err{CellError::Value};

  Direction dir;
  if (look->rows() > 1) {
    if (ret->rows() != look->rows()) return Err{CellError::Value};
    dir = Direction::Vertical;
  } else if (look->cols() > 1) {
    if (ret->cols() != look->cols()) return Err{CellError::Value};
    dir = Direction::Horizontal;
  } else if (ret->rows() == 1) {
    dir = Direction::Vertical;
  } else if (ret->cols() == 1) {
    dir = Direction::Horizontal;
  } else {
    return Err{CellError::Value};
  }

  auto m = mode(args, 4, 0);
  if (!m) return Err{m.error()};
  auto s = mode(args, 5, 1);
  if (!s) return Err{s.error()};
  XFound f = indexed_xsearch(*x, look, args[1].unseen_empty, *m, *s, ctx);
  if (f.kind == XFound::Kind::InvalidModes) return Err{CellError::Value};
  if (f.kind == XFound::Kind::NotFound) {
    if (util::supplied(args, 3)) return args[3].value;
    return Err{CellError::NA};
  }
  // A position past the cut return range is one of its empty cells left out.
  if (f.pos >= (dir == Direction::Vertical ? ret->rows() : ret->cols())) {
    if ((dir == Direction::Vertical ? ret->cols() : ret->rows()) == 1) return Value::number(0);
    const std::size_t count = dir == Direction::Vertical ? ret->cols() : ret->rows();
    return util::array_val(dir == Direction::Vertical ? 1 : count, dir == Direction::Vertical ? count : 1,
                           std::vector<Value>(count));
  }
  if (dir == Direction::Vertical) {
    if (ret->cols() == 1) return zero_if_empty(ret->at(f.pos, 0));
    return util::array_val(1, ret->cols(), row_of(*ret, f.pos));
  }
  if (ret->rows() == 1) return zero_if_empty(ret->at(0, f.pos));
  return util::array_val(ret->rows(), 1, column(*ret, f.pos));
}

// Closest candidate of the approximate linear pass of xsearch. Values of different kinds are
// ordered too, numbers before texts before FALSE before TRUE, so the next smaller item of a
// logical may be a text (XLOOKUP(FALSE,{2;TRUE;"ala"},…,,-1) finds "ala").
std::optional<std::size_t> closest(const Value& x, std::span<const Value> items, std::int64_t m, std::int64_t s) {
  // A blank (an omitted lookup value) lies after every value: every number, text and logical
  // is smaller than it and nothing is larger.
  const bool blank = x.is_empty();
  if (!blank && !searchable_kind(x)) return std::nullopt;
  if (blank && m == 1) return std::nullopt;
  std::optional<std::size_t> best;
  Keyed best_key{};
  const Keyed kx = keyed(x, SharpS::Distinct);
  const std::size_t n = items.size();
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = s == 1 ? k : n - 1 - k;
    const Value& item = items[i];
    if (!searchable_kind(item)) continue;
    if (!blank) {
      const auto ord = lookup_compare(item, kx);
      if (m == -1 ? !(ord < 0) : !(ord > 0)) continue;
    }
    if (best) {
      const auto vs_best = lookup_compare(item, best_key);
      if (m == -1 ? !(vs_best > 0) : !(vs_best < 0)) continue;
    }
    best = i;
    best_key = keyed(item, SharpS::Distinct);
  }
  return best;
}

XFound found(std::size_t pos) { return {XFound::Kind::Found, pos}; }
XFound not_found() { return {XFound::Kind::NotFound, 0}; }

constexpr FnSpec search_rows[] = {
    // name      min max lift      category          impl                 signature / description
    {"VLOOKUP",  3,  4,  "1011",   Category::Lookup, with_host<vlookup>,   "VLOOKUP(lookup_value, table_array, col_index_num, [range_lookup])", "Finds a value in the first column of a table and returns the value in the same row of another column."},
    {"HLOOKUP",  3,  4,  "1011",   Category::Lookup, with_host<hlookup>,   "HLOOKUP(lookup_value, table_array, row_index_num, [range_lookup])", "Finds a value in the first row of a table and returns the value in the same column of another row."},
    {"LOOKUP",   2,  3,  "100",    Category::Lookup, finished<lookup_fn>, "LOOKUP(lookup_value, lookup_vector, [result_vector])", "Approximate lookup in a sorted vector or the first row/column of an array."},
    {"MATCH",    2,  3,  "101",    Category::Lookup, with_host<match_fn>,  "MATCH(lookup_value, lookup_array, [match_type])", "Returns the 1-based position of a value in a row or column."},
    {"XLOOKUP",  3,  6,  "100000", Category::Lookup, with_host<xlookup>,   "XLOOKUP(lookup_value, lookup_array, return_array, [if_not_found], [match_mode], [search_mode])", "Searches a row or column and returns the matching item, row or column from another array."},
    {"XMATCH",   2,  4,  "1011",   Category::Lookup, with_host<xmatch>,    "XMATCH(lookup_value, lookup_array, [match_mode], [search_mode])", "Returns the position of a value in a row or column with flexible match and search modes."},
};

std::vector<FnSpec> joined_rows() {
  std::vector<FnSpec> all(std::begin(search_rows), std::end(search_rows));
  auto shape = shape_specs();
  all.insert(all.end(), shape.begin(), shape.end());
  return all;
}

}  // namespace

namespace {

std::optional<std::size_t> find_exact_in(const Value& x, Line items) {
  const auto wild = x.is_text() && criteria::has_wildcards(x.as_text()) ? Wildcards::On : Wildcards::Off;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (criteria::lookup_equal(x, items[i], wild)) return i;
  return std::nullopt;
}

std::optional<std::size_t> bsearch_last_in(const Value& x, Line items, Order order) {
  if (!searchable_kind(x) || items.size() == 0) return std::nullopt;
  const auto same_kind = [&](std::size_t i) { return items[i].kind() == x.kind(); };
  // Items of x's kind only are compared: texts need the look for "ß", other kinds none.
  const Keyed kx = keyed(x, SharpS::Distinct);
  const bool texts = x.is_text();
  const auto order_of = [&](const Value& item) { return texts ? lookup_compare(item, kx) : compare(item, x); };
  // The run of items equal to x from position p, of x's kind: its last position.
  const auto run_last = [&](std::size_t p) {
    while (p + 1 < items.size() && same_kind(p + 1) && order_of(items[p + 1]) == 0) ++p;
    return p;
  };
  if (order == Order::Descending) {
    // Descending data starts with its largest item, which is judged first: already below x,
    // nothing is at or above it, whatever follows (MATCH(2,{0;1;2;3;4},-1) is #N/A); equal to
    // x, it is the answer (MATCH(0,{0;1;2;3;4},-1) is 1, as for an empty cell).
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (!same_kind(i)) continue;
      const auto first = order_of(items[i]);
      if (first < 0) return std::nullopt;
      if (first == 0) return run_last(i);
      break;
    }
  }
  std::size_t lo = 0, hi = items.size() - 1;
  std::optional<std::size_t> remembered;
  while (true) {
    const std::size_t mid = lo + (hi - lo) / 2;
    // Probe the nearest item of x's kind at or after mid, up to hi: over mixed data the halving
    // then ends where the desktop application's does (MATCH(TRUE,{TRUE,4.1,FALSE,1.1}) is 3).
    std::optional<std::size_t> j;
    for (std::size_t k = mid; k <= hi; ++k) {
      if (same_kind(k)) {
        j = k;
        break;
      }
    }
    if (!j) {
      if (mid <= lo) break;
      hi = mid - 1;
      continue;
    }
    const auto ord = order_of(items[*j]);
    if (ord == 0) return run_last(*j);
    const bool wanted = order == Order::Ascending ? ord < 0 : ord > 0;
    if (wanted) {
      remembered = *j;
      lo = *j + 1;
      if (lo > hi) break;
    } else {
      if (mid <= lo) break;
      hi = mid - 1;
    }
  }
  return remembered;
}

}  // namespace

std::optional<std::size_t> find_exact(const Value& x, std::span<const Value> items) {
  return find_exact_in(x, whole(items));
}

std::optional<std::size_t> bsearch_last(const Value& x, std::span<const Value> items, Order order) {
  return bsearch_last_in(x, whole(items), order);
}

namespace {

std::weak_ordering keyed_order(const Value& item, Keyed x, Order order) {
  // Empty items and a blank x (an omitted lookup value, an empty cell) lie after every value,
  // where they meet as equals.
  if (item.is_empty()) return x.value->is_empty() ? std::weak_ordering::equivalent : std::weak_ordering::greater;
  if (x.value->is_empty()) return std::weak_ordering::less;
  const auto ord = lookup_compare(item, x);
  if (order == Order::Ascending) return ord;
  return 0 <=> ord;
}

}  // namespace

std::weak_ordering binary_order(const Value& item, const Value& x, Order order) {
  return keyed_order(item, keyed(x, SharpS::Distinct), order);
}

namespace {

// The halving of the binary modes: over [lo, hi], probing the middle item (rounded down), until
// an item orders equal to x or the range is empty. Every item takes part, values of different
// kinds ordered numbers before texts before FALSE before TRUE, so over unsorted data the answer is
// wherever the halving ends (XLOOKUP(4.1,{TRUE,4.1,FALSE,1.1},…,1,2) meets 4.1 at its first probe).
struct Halving {
  std::optional<std::size_t> equal;  // the equal item met, if any
  std::size_t partition = 0;         // else where x would stand
};

Halving halve(Line items, Keyed x, Order order) {
  Halving h;
  if (items.size() == 0) return h;
  std::size_t lo = 0, hi = items.size() - 1;
  while (true) {
    const std::size_t mid = lo + (hi - lo) / 2;
    const auto ord = keyed_order(items[mid], x, order);
    if (ord == 0) {
      h.equal = mid;
      return h;
    }
    if (ord < 0) {
      lo = mid + 1;
      if (lo > hi) break;
    } else {
      if (mid == lo) break;
      hi = mid - 1;
    }
  }
  h.partition = lo;
  return h;
}

// The run of items equal to x around the one the halving met: its first position, or one past
// its last.
std::size_t run_start(Line items, Keyed x, Order order, std::size_t p) {
  while (p > 0 && keyed_order(items[p - 1], x, order) == 0) --p;
  return p;
}
std::size_t run_end(Line items, Keyed x, Order order, std::size_t p) {
  while (p + 1 < items.size() && keyed_order(items[p + 1], x, order) == 0) ++p;
  return p + 1;
}

std::size_t partition_first(Line items, Keyed x, Order order) {
  const Halving h = halve(items, x, order);
  return h.equal ? run_start(items, x, order, *h.equal) : h.partition;
}
std::size_t partition_upto(Line items, Keyed x, Order order) {
  const Halving h = halve(items, x, order);
  return h.equal ? run_end(items, x, order, *h.equal) : h.partition;
}

constexpr std::int64_t regex_mode = 3;

// Match mode 3: the first item (last, searching backwards) in which the lookup value, read as a
// regular expression, finds a match anywhere, case kept. Items carry no order the pattern could
// use, so the binary search modes scan linearly in their direction. A pattern that does not
// compile, or a match that runs into the matcher's limits, makes the call fail like invalid
// modes do.
XFound regex_search(const Value& x, std::span<const Value> items, std::int64_t s) {
  auto pattern = x.to_text();
  if (!pattern) return {XFound::Kind::InvalidModes, 0};
  auto re = text::Regex::build(*pattern, false);
  if (!re) return {XFound::Kind::InvalidModes, 0};
  const std::size_t n = items.size();
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = s > 0 ? k : n - 1 - k;
    const Value& item = items[i];
    if (item.is_empty() || item.is_error()) continue;
    auto subject = item.to_text();
    if (!subject) continue;
    // The matcher refuses ill-formed UTF-8; such an item cannot match.
    if (!utf8_valid(*subject)) continue;
    auto hit = re->match_at(*subject, 0);
    if (!hit) return {XFound::Kind::InvalidModes, 0};
    if (hit->has_value()) return found(i);
  }
  return not_found();
}

}  // namespace

std::size_t bsearch_upto(std::span<const Value> items, const Value& x, Order order) {
  return partition_upto(whole(items), keyed(x, SharpS::Distinct), order);
}

std::size_t bsearch_first(std::span<const Value> items, const Value& x, Order order) {
  return partition_first(whole(items), keyed(x, SharpS::Distinct), order);
}

XFound xsearch(const Value& x, std::span<const Value> items, std::int64_t m, std::int64_t s) {
  return xsearch_for(Sought{x, false}, items, m, s);
}

namespace {

bool search_mode(std::int64_t s) { return s == -2 || s == -1 || s == 1 || s == 2; }

XFound xsearch_for(const Sought& sought, std::span<const Value> items, std::int64_t m, std::int64_t s) {
  const Value& x = sought.value;
  if (!search_mode(s)) return {XFound::Kind::InvalidModes, 0};
  if (m == regex_mode) return regex_search(x, items, s);
  if (m < -1 || m > 2) return {XFound::Kind::InvalidModes, 0};
  const std::size_t n = items.size();
  const SharpS sharp_s = sharp_s_of(m);
  if (s == 1 || s == -1) {
    const auto wild = m == 2 && x.is_text() && criteria::has_wildcards(x.as_text()) ? Wildcards::On : Wildcards::Off;
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t i = s == 1 ? k : n - 1 - k;
      if (sought.empty_cell && items[i].is_empty()) return found(i);
      if (criteria::lookup_equal(x, items[i], wild, sharp_s)) return found(i);
    }
    if (m == 0 || m == 2) return not_found();
    // Past the exact pass an empty cell is a blank, whose next smaller item is the largest of
    // all (XMATCH(<empty cell>,{4.1,3.1,2.1,1.1},-1) is 1).
    auto best = closest(sought.empty_cell ? Value() : x, items, m, s);
    return best ? found(*best) : not_found();
  }
  // Wildcard patterns need every item looked at; a halving cannot use them.
  if (m == 2) return {XFound::Kind::InvalidModes, 0};
  const Order order = s == 2 ? Order::Ascending : Order::Descending;
  const Line line = whole(items);
  // The halving orders an empty cell as a blank: it meets the empty items after the values
  // (XLOOKUP(,L:L,M:M,,1,2) finds the first empty cell of L).
  const Value blank;
  const Keyed kx = keyed(sought.empty_cell ? blank : x, sharp_s);
  const bool blank_key = kx.value->is_empty();
  const auto answers = [&](std::size_t p) { return blank_key || !items[p].is_empty(); };
  // An item equal to x answers in every mode: the first of its run over ascending data, the last
  // over descending data (XLOOKUP(7,{…;7;7;7;…},…,,-1,-2) takes the last 7, as saved workbooks
  // show). A blank key meets the empty items after the values as their equal: an exact match is
  // the run's first, the approximate modes answer around the run as around a partition.
  const Halving h = halve(line, kx, order);
  if (h.equal && !blank_key)
    return found(order == Order::Ascending ? run_start(line, kx, order, *h.equal)
                                           : run_end(line, kx, order, *h.equal) - 1);
  if (m == 0) return h.equal ? found(run_start(line, kx, order, *h.equal)) : not_found();
  // Ascending: the next smaller item lies before the partition, the next larger at it;
  // descending reverses the two.
  const bool before_partition = (m == -1) == (order == Order::Ascending);
  if (before_partition) {
    const std::size_t p = h.equal ? run_end(line, kx, order, *h.equal) : h.partition;
    return p > 0 && answers(p - 1) ? found(p - 1) : not_found();
  }
  const std::size_t p = h.equal ? run_start(line, kx, order, *h.equal) : h.partition;
  return p < n && answers(p) ? found(p) : not_found();
}

}  // namespace

namespace {

// The row or column index of VLOOKUP and HLOOKUP. An index cell the function cannot read as a
// number names no column at all: an error value, or a text that does not read as a number
// ("abc", "TRUE"), gives #REF! rather than its own error. A text that reads as a number ("2",
// "0.9", "29.9e-1") is that number. A value written into the formula keeps the ordinary reading.
Result<double, CellError> column_index(Args args) {
  if (args.size() < 3 || !args[2].by_ref) return util::num(args, 2);
  const Value v = args[2].value.scalar();
  if (v.is_error()) return Err{CellError::Ref};
  auto n = v.to_number();
  if (!n) return Err{CellError::Ref};
  return *n;
}

}  // namespace

// In order: the lookup value, the table, the search kind, the index's reading, then the search;
// only a key that is found has its index judged, so an index of 0 or past the table with a key
// that is not there gives #N/A.
Result<Value, CellError> vh_lookup(Args args, Ctx& ctx, Direction dir) {
  auto x = lookup_value(args);
  if (!x) return Err{x.error()};
  const Value& second = util::value_at(args, 1);
  if (second.is_error()) return Err{second.as_error()};
  // A table is a range or an array, and one cell given by reference a table of one cell. A single
  // value written into the formula holds nothing to find: a text there is refused
  // (HLOOKUP("Aranda","Nothing",1) is #VALUE!), a number or truth value finds nothing
  // (VLOOKUP(1,3,1) is #N/A).
  if (!second.is_array() && !args[1].by_ref) return Err{second.is_text() ? CellError::Value : CellError::NA};
  auto table = util::as_array(second);
  auto approximate = util::opt_bool(args, 3, true);
  if (!approximate) return Err{approximate.error()};
  auto index = column_index(args);
  if (!index) return Err{index.error()};

  const bool vertical = dir == Direction::Vertical;
  const Line searched = vertical ? first_column(*table) : first_row(*table);
  std::optional<std::size_t> pos;
  if (*approximate) {
    pos = bsearch_last_in(*x, searched, Order::Ascending);
  } else {
    auto indexed = math::indexed_exact_find(table, 0, searched.count, searched.stride, *x, ctx);
    pos = indexed ? *indexed : find_exact_in(*x, searched);
  }
  if (!pos) return Err{CellError::NA};

  if (!(*index >= 1)) return Err{CellError::Value};
  const double idx = std::trunc(*index);
  const std::size_t extent = vertical ? table->cols() : table->rows();
  if (idx - 1 >= static_cast<double>(extent)) return Err{CellError::Ref};
  const auto offset = static_cast<std::size_t>(idx) - 1;
  return zero_if_empty(vertical ? table->at(*pos, offset) : table->at(offset, *pos));
}

std::vector<Value> column(const Array& a, std::size_t col) {
  std::vector<Value> out;
  out.reserve(a.rows());
  for (std::size_t r = 0; r < a.rows(); ++r) out.push_back(col < a.cols() ? a.at(r, col) : Value());
  return out;
}

std::span<const FnSpec> specs() {
  static const std::vector<FnSpec> rows = joined_rows();
  return rows;
}

}  // namespace quorvane::lookup
