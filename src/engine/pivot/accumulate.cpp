// Accumulating values, the eleven summary functions, and the prefix trie.
#include "engine/pivot/accumulate.h"

#include "functions/calc_kernel.h"

#include <algorithm>
#include <cmath>

namespace quorvane::pivot {

void Acc::add(const Value& x) {
  switch (x.kind()) {
    case Value::Kind::Empty: return;
    case Value::Kind::Number: {
      const double n = x.as_number();
      ++count;
      ++count_num;
      sum += n;
      // The first number replaces the zeros the fields start with; otherwise the product would
      // stay 0 and min or max could report a 0 that never occurred.
      if (count_num == 1) {
        product = min = max = n;
      } else {
        product *= n;
        if (!(n > min)) min = n;
        if (!(n < max)) max = n;
      }
      // `d` is taken from the old mean and the second factor from the new one, so the order
      // matters. For 2 then 4 the mean goes 2, 3 and m2 goes 0, 2, giving a sample variance of 2
      // and a population variance of 1.
      const double d = n - mean;
      mean += d / count_num;
      m2 += d * (n - mean);
      return;
    }
    case Value::Kind::Error:
      ++count;
      if (!has_error) {
        has_error = true;
        error = x.as_error();
      }
      return;
    case Value::Kind::Text:
    case Value::Kind::Bool:
    case Value::Kind::Array: ++count; return;
  }
}

Value finite_number(double x) { return kernel::finish_number(x); }

Value summarize(const Acc& acc, PivotFunc func) {
  const double n = acc.count_num;
  const Value div0 = Value::error(CellError::Div0);
  switch (func) {
    // Both counts are answered before the error check, so an error among the values does not
    // replace them.
    case PivotFunc::Count: return Value::number(acc.count);
    case PivotFunc::CountNumbers: return Value::number(acc.count_num);
    default: break;
  }
  if (acc.has_error) return Value::error(acc.error);
  switch (func) {
    case PivotFunc::Sum: return finite_number(acc.sum);
    case PivotFunc::Average: return n == 0 ? div0 : finite_number(acc.sum / n);
    case PivotFunc::Max: return finite_number(n == 0 ? 0 : acc.max);
    case PivotFunc::Min: return finite_number(n == 0 ? 0 : acc.min);
    case PivotFunc::Product: return finite_number(n == 0 ? 0 : acc.product);
    // Dividing by n - 1 needs two numbers. The clamp keeps a negative value from the square root,
    // yet a NaN passes through std::max as its first argument and reaches finite_number.
    case PivotFunc::StdDev: return n < 2 ? div0 : finite_number(std::sqrt(std::max(acc.m2 / (n - 1), 0.0)));
    case PivotFunc::Var: return n < 2 ? div0 : finite_number(std::max(acc.m2 / (n - 1), 0.0));
    case PivotFunc::StdDevP: return n == 0 ? div0 : finite_number(std::sqrt(std::max(acc.m2 / n, 0.0)));
    case PivotFunc::VarP: return n == 0 ? div0 : finite_number(std::max(acc.m2 / n, 0.0));
    case PivotFunc::Count:
    case PivotFunc::CountNumbers: break;
  }
  return Value::number(0);
}

std::uint32_t PrefixTrie::add_child(std::uint32_t parent, std::uint32_t item) {
  // The next id is the current size, so it must match the index the three pushes below fill; an
  // existing prefix returns before them and keeps ids dense.
  const auto fresh = static_cast<std::uint32_t>(size());
  std::uint32_t id;
  if (parent == 0) {
    if (item >= top_.size()) top_.resize(std::max<std::size_t>(item + 1, top_.size() * 2), none);
    if (top_[item] != none) return top_[item];
    id = top_[item] = fresh;
  } else {
    bool added = false;
    // The parent fills the high 32 bits and the item the low ones, so different pairs never share
    // a key.
    id = map_.insert(std::uint64_t(parent) << 32 | item, fresh, added);
    if (!added) return id;
  }
  parent_.push_back(parent);
  item_.push_back(item);
  depth_.push_back(depth_[parent] + 1);
  return id;
}

std::uint32_t PrefixTrie::find(std::span<const std::uint32_t> path) const {
  std::uint32_t id = 0;
  for (std::uint32_t item : path) {
    id = find(id, item);
    if (id == none) return none;
  }
  return id;
}

std::vector<std::uint32_t> PrefixTrie::path(std::uint32_t id) const {
  std::vector<std::uint32_t> out(depth_[id]);
  // Filled from the back while climbing the parents; the depth gives the length, so id 0 yields an
  // empty path.
  for (std::size_t i = out.size(); i-- > 0; id = parent_[id]) out[i] = item_[id];
  return out;
}

}  // namespace quorvane::pivot
