// FILTER, SORT, SORTBY and UNIQUE: selecting, ordering and de-duplicating lines of an array.
#include "functions/dyn_shared.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "core/num.h"

namespace quorvane::dynamic {
namespace {

// Where x's line goes relative to y's for one key: empty cells last under either order, all
// errors equal, otherwise the value order (reversed for descending).
std::weak_ordering key_order(const Value& x, const Value& y, std::int64_t order) {
  // Empties are settled before the order is looked at; otherwise a descending sort would bring
  // them to the front.
  if (x.is_empty() || y.is_empty()) {
    if (x.is_empty() && y.is_empty()) return std::weak_ordering::equivalent;
    return x.is_empty() ? std::weak_ordering::greater : std::weak_ordering::less;
  }
  if (x.is_error() && y.is_error()) return std::weak_ordering::equivalent;
  // Descending swaps the operands, so equal values stay equivalent and keep their original order
  // in the stable sort.
  return order < 0 ? compare(y, x) : compare(x, y);
}

// Sorts lines stably by their keys (keys[i] belongs to lines[i]); order k applies to key k.
Lines sort_lines(Lines lines, const std::vector<Line>& keys, const std::vector<std::int64_t>& orders) {
  // Positions are sorted instead of the lines themselves, so that keys[i] keeps belonging to
  // lines[i] while the sort runs.
  std::vector<std::size_t> idx(lines.size());
  std::iota(idx.begin(), idx.end(), std::size_t{0});
  std::stable_sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) {
    const Line& ka = keys[a];
    const Line& kb = keys[b];
    for (std::size_t k = 0; k < ka.size(); ++k) {
      auto c = key_order(ka[k], kb[k], orders[k]);
      // The first key that differs decides. Lines equal in every key compare as not less both
      // ways, which a strict ordering requires and which keeps their input order.
      if (c != 0) return c < 0;
    }
    return false;
  });
  Lines out;
  out.reserve(lines.size());
  // Each position occurs once in idx, so no line is moved from twice.
  for (std::size_t i : idx) out.push_back(std::move(lines[i]));
  return out;
}

// Puts sorted lines back into an array of the working shape, transposed back when by column.
FnResult rebuild(Lines lines, std::size_t rows, std::size_t cols, bool by_col) {
  // The lines are a permutation of the working array's rows, so their cells fill rows * cols
  // exactly and need no padding.
  std::vector<Value> cells;
  cells.reserve(rows * cols);
  for (Line& l : lines) std::move(l.begin(), l.end(), std::back_inserter(cells));
  auto out = util::array_val(rows, cols, std::move(cells));
  if (!out) return Err{CellError::Calc};
  if (by_col) return Value::array(out->as_array().transpose());
  return out;
}

FnResult filter(Args args) {
  const Value& first = util::value_at(args, 0);
  if (first.is_error()) return Err{first.as_error()};
  const Value& second = util::value_at(args, 1);
  if (second.is_error()) return Err{second.as_error()};
  auto a = util::as_array(first);
  auto inc = util::as_array(second);
  const std::size_t r = a->rows(), c = a->cols();
  // A single column as tall as the array selects rows; otherwise a single row as wide as the array
  // selects columns. The column form is tested first, so one lone flag on a one-row array keeps or
  // drops that whole row.
  const bool by_rows = inc->cols() == 1 && inc->rows() == r;
  if (!by_rows && !(inc->rows() == 1 && inc->cols() == c)) return Err{CellError::Value};
  std::vector<bool> keep;
  keep.reserve(inc->data().size());
  for (const Value& v : inc->data()) {
    auto f = truthy(v);
    // One flag that cannot be read as true or false, such as a text or an error, fails the whole
    // call even if the others are valid.
    if (!f) return Err{f.error()};
    keep.push_back(*f);
  }
  Lines kept;
  if (by_rows) {
    for (std::size_t i = 0; i < r; ++i)
      if (keep[i]) kept.push_back(row_cells(*a, i, 0, c));
  } else {
    const auto width = static_cast<std::size_t>(std::count(keep.begin(), keep.end(), true));
    // With no column selected, kept stays empty, and the call ends in the same fallback as when no
    // row is selected.
    if (width > 0) {
      kept.reserve(r);
      for (std::size_t i = 0; i < r; ++i) {
        Line l;
        l.reserve(width);
        for (std::size_t j = 0; j < c; ++j)
          if (keep[j]) l.push_back(a->at(i, j));
        kept.push_back(std::move(l));
      }
    }
  }
  const bool any = std::any_of(kept.begin(), kept.end(), [](const Line& l) { return !l.empty(); });
  if (any) return from_rows(std::move(kept), Value());
  if (args.size() < 3) return Err{CellError::Calc};
  const Arg& if_empty = args[2];
  // An empty third argument has two meanings: a reference to an empty cell is a real answer and
  // returns an empty value, while an argument left blank counts as not given.
  if (if_empty.value.is_empty()) {
    if (if_empty.by_ref) return Value();
    return Err{CellError::Calc};
  }
  return if_empty.value;
}

FnResult sort(Args args) {
  const Value& first = util::value_at(args, 0);
  if (first.is_error()) return Err{first.as_error()};
  auto by_col = util::opt_bool(args, 3, false);
  if (!by_col) return Err{by_col.error()};
  std::shared_ptr<const Array> w = util::as_array(first);
  // From here on the code sorts rows. For a sort by column the array is transposed first, and
  // rebuild transposes the result back.
  if (*by_col) w = std::make_shared<const Array>(w->transpose());
  // The defaults sort by the first column in ascending order; each is replaced on its own when its
  // argument is given.
  std::vector<std::int64_t> indexes{1}, orders{1};
  if (args.size() > 1 && !omitted(args, 1)) {
    auto l = int_list(args[1].value);
    if (!l) return Err{l.error()};
    indexes = std::move(*l);
  }
  if (args.size() > 2 && !omitted(args, 2)) {
    auto l = int_list(args[2].value);
    if (!l) return Err{l.error()};
    orders = std::move(*l);
  }
  const auto cols = static_cast<std::int64_t>(w->cols());
  if (indexes.empty()) return Err{CellError::Value};
  // Positions count from 1 in the working array, so for a sort by column they number the rows of
  // the original.
  for (std::int64_t i : indexes)
    if (i < 1 || i > cols) return Err{CellError::Value};
  for (std::int64_t o : orders)
    if (o != 1 && o != -1) return Err{CellError::Value};
  if (orders.size() != 1 && orders.size() != indexes.size()) return Err{CellError::Value};
  // A single order applies to every key: indexes 2, 1 with order -1 become orders -1, -1.
  // sort_lines needs one order per key.
  if (orders.size() == 1) orders.assign(indexes.size(), orders[0]);

  Lines lines = rows_of(*w);
  std::vector<Line> keys;
  keys.reserve(lines.size());
  for (const Line& l : lines) {
    Line k;
    k.reserve(indexes.size());
    // The key cells are copied, because sort_lines moves the lines away and needs the keys intact
    // while sorting.
    for (std::int64_t i : indexes) k.push_back(l[static_cast<std::size_t>(i - 1)]);
    keys.push_back(std::move(k));
  }
  return rebuild(sort_lines(std::move(lines), keys, orders), w->rows(), w->cols(), *by_col);
}

FnResult sortby(Args args) {
  const Value& first = util::value_at(args, 0);
  if (first.is_error()) return Err{first.as_error()};
  auto a = util::as_array(first);
  if (args.size() < 2) return Err{CellError::Value};
  std::vector<std::shared_ptr<const Array>> by;
  std::vector<std::int64_t> orders;
  // Arguments come in pairs of key array and order, and the last order may be missing, so i + 1
  // can lie past the end.
  for (std::size_t i = 1; i < args.size(); i += 2) {
    if (args[i].value.is_error()) return Err{args[i].value.as_error()};
    by.push_back(util::as_array(args[i].value));
    std::int64_t order = 1;
    if (!omitted(args, i + 1)) {
      auto x = util::num(args, i + 1);
      if (!x) return Err{x.error()};
      // Truncation turns 1.9 into 1, while 0.5 becomes 0 and is refused.
      order = saturating_cast<std::int64_t>(std::trunc(*x));
      if (order != 1 && order != -1) return Err{CellError::Value};
    }
    orders.push_back(order);
  }
  const std::size_t r = a->rows(), c = a->cols();
  // The first key array decides whether rows or columns are sorted. The others must have exactly
  // its shape, since each line needs one value from every key array.
  const Array& lead = *by.front();
  bool by_col = false;
  if (lead.cols() == 1 && lead.rows() == r) {
    for (const auto& b : by)
      if (b->cols() != 1 || b->rows() != r) return Err{CellError::Value};
  } else if (lead.rows() == 1 && lead.cols() == c) {
    for (const auto& b : by)
      if (b->rows() != 1 || b->cols() != c) return Err{CellError::Value};
    by_col = true;
  } else {
    return Err{CellError::Value};
  }
  std::shared_ptr<const Array> w = a;
  if (by_col) w = std::make_shared<const Array>(a->transpose());
  Lines lines = rows_of(*w);
  std::vector<Line> keys;
  keys.reserve(lines.size());
  // Key k of a line has to come from by[k], because sort_lines pairs it with orders[k].
  for (std::size_t i = 0; i < lines.size(); ++i) keys.push_back(sort_keys_of_row(by, i));
  return rebuild(sort_lines(std::move(lines), keys, orders), w->rows(), w->cols(), by_col);
}

FnResult unique(Args args) {
  const Value& first = util::value_at(args, 0);
  if (first.is_error()) return Err{first.as_error()};
  auto by_col = util::opt_bool(args, 1, false);
  if (!by_col) return Err{by_col.error()};
  auto exactly_once = util::opt_bool(args, 2, false);
  if (!exactly_once) return Err{exactly_once.error()};
  std::shared_ptr<const Array> w = util::as_array(first);
  if (*by_col) w = std::make_shared<const Array>(w->transpose());
  Lines lines = rows_of(*w);
  std::vector<std::string> keys;
  keys.reserve(lines.size());
  // Counting needs a full pass before any line is kept, because whether a line occurs exactly once
  // is not known until the last line is seen.
  std::unordered_map<std::string, std::size_t> counts;
  for (const Line& l : lines) {
    // Lines are compared by row_key, which lowers the case of text, so Apple and APPLE count as
    // one line and the first spelling is kept.
    keys.push_back(row_key(l));
    ++counts[keys.back()];
  }
  Lines kept;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::size_t& n = counts[keys[i]];
    // A count of 0 marks a key whose first line is already kept.
    if (n == 0) continue;
    // The count is saved before it is cleared to mark the key as handled. For the lines a, b, a
    // the result is a, b, or b alone when exactly_once is set.
    const bool once = n == 1;
    n = 0;
    if (*exactly_once && !once) continue;
    kept.push_back(std::move(lines[i]));
  }
  // Happens under exactly_once when every line has a duplicate.
  if (kept.empty()) return Err{CellError::Calc};
  auto out = from_rows(std::move(kept), Value());
  if (!out || !*by_col) return out;
  return Value::array(out->as_array().transpose());
}

}  // namespace

Value filter_fn(Args args, Ctx&) { return util::finish(filter(args)); }
Value sort_fn(Args args, Ctx&) { return util::finish(sort(args)); }
Value sortby_fn(Args args, Ctx&) { return util::finish(sortby(args)); }
Value unique_fn(Args args, Ctx&) { return util::finish(unique(args)); }

}  // namespace quorvane::dynamic
