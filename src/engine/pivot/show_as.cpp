// Show-as modes: fractions of totals, running totals in report order, ranks among siblings, and
// the number formats of data cells.
#include "engine/pivot/show_as.h"

#include <algorithm>

namespace quorvane::pivot::detail {

// Turns the raw values of a pivot model into the figures a data cell shows. Both classes work out
// a whole set of prefixes when a cell of it is first asked for and keep the result in a map, so
// later calls only look it up. The map key packs the set's id from bit 20 up and the data column j
// below it, which needs j under 1,048,576 and the same col and v with each j. Both hold the model
// by reference, so it must outlive them.
Value ratio(const Value& a, const std::optional<Value>& b) {
  if (a.is_error()) return a;
  if (b && b->is_number()) {
    if (!a.is_number()) return a;
    if (b->as_number() == 0) return Value::error(CellError::Div0);
    return finite_number(a.as_number() / b->as_number());
  }
  if (b && b->is_error()) return *b;
  return a;
}

std::optional<std::string> data_format(const Model& m, const ValueField& f) {
  const PivotValue& def = *f.def;
  if (def.number_format) return def.number_format;
  switch (def.show_as) {
    case PivotShowAs::PercentOfGrandTotal:
    case PivotShowAs::PercentOfColumnTotal:
    case PivotShowAs::PercentOfRowTotal: return "0.00%";
    case PivotShowAs::Rank: return std::nullopt;
    default: break;
  }
  // Counts and calculated fields don't take over the source column's format, and testing f.calc
  // here keeps calculated fields from reaching the f.index lookup below.
  if (def.func == PivotFunc::Count || def.func == PivotFunc::CountNumbers || f.calc) return std::nullopt;
  const std::string& code = m.source.formats[f.index];
  if (code == "General") return std::nullopt;
  return code;
}

RunningTotals::RunningTotals(const Model& m, std::span<const Node> top) : m_(m) {
  const PrefixTrie& trie = m.row_trie;
  std::vector<std::uint32_t> rank(m.row_items.empty() ? 0 : m.row_items[0].size(), PrefixTrie::none);
  for (std::size_t i = 0; i < top.size(); ++i)
    if (top[i].item < rank.size()) rank[top[i].item] = static_cast<std::uint32_t>(i);
  const std::size_t n = trie.size();
  std::vector<std::uint32_t> first(n, 0), suffix(n, 0);
  run_of_.assign(n, PrefixTrie::none);
  place_.assign(n, 0);
  PrefixTrie suffixes;  // the rest of a prefix after its first item
  // A parent's id must be smaller than its children's, as first and suffix are read from the
  // parent here. The prefixes (East, Pens) and (West, Pens) get the same suffix id and so share a
  // run; one-item prefixes share suffix 0. The root, id 0, joins no run, so at() must not be given
  // it.
  for (std::uint32_t id = 1; id < n; ++id) {
    const std::uint32_t parent = trie.parent(id);
    if (trie.depth(id) == 1) {
      first[id] = trie.item(id);
      suffix[id] = 0;
    } else {
      first[id] = first[parent];
      suffix[id] = suffixes.child(suffix[parent], trie.item(id));
    }
    if (suffix[id] >= runs_.size()) runs_.resize(suffix[id] + 1);
    runs_[suffix[id]].push_back(id);
    run_of_[id] = suffix[id];
  }
  auto rank_of = [&](std::uint32_t id) { return first[id] < rank.size() ? rank[first[id]] : PrefixTrie::none; };
  for (std::vector<std::uint32_t>& run : runs_) {
    std::stable_sort(run.begin(), run.end(), [&](std::uint32_t a, std::uint32_t b) { return rank_of(a) < rank_of(b); });
    for (std::size_t i = 0; i < run.size(); ++i) place_[run[i]] = static_cast<std::uint32_t>(i);
  }
}

Value RunningTotals::at(std::uint32_t row, std::size_t j, std::uint32_t col, std::size_t v) {
  const std::uint32_t run = run_of_[row];
  const std::uint64_t key = std::uint64_t(run) << 20 | j;
  auto [it, fresh] = sums_.try_emplace(key);
  if (fresh) {
    std::vector<double>& sums = it->second;
    sums.reserve(runs_[run].size());
    double sum = 0;
    for (std::uint32_t q : runs_[run]) {
      const std::optional<Value> x = m_.value(q, col, v);
      // Missing, text and error values add nothing: 5, none, 7 gives the sums 5, 5, 12.
      sum += x && x->is_number() ? x->as_number() : 0.0;
      sums.push_back(sum);
    }
  }
  return finite_number(it->second[place_[row]]);
}

Ranks::Ranks(const Model& m, std::span<const Node> tree) : m_(m) {
  Path prefix;
  collect_siblings(tree, prefix, siblings_);
}

Value Ranks::at(const Path& path, std::uint32_t row, std::size_t j, std::uint32_t col, std::size_t v, double raw) {
  const Path parent(path.begin(), path.end() - 1);
  auto sib = siblings_.find(parent);
  if (sib == siblings_.end()) return Value::number(1);
  const std::uint32_t parent_id = m_.row_trie.parent(row);
  const std::uint64_t key = std::uint64_t(parent_id) << 20 | j;
  auto [it, fresh] = sorted_.try_emplace(key);
  if (fresh) {
    for (std::uint32_t s : sib->second) {
      const std::optional<Value> x = m_.value(m_.row_trie.find(parent_id, s), col, v);
      if (x && x->is_number()) it->second.push_back(x->as_number());
    }
    std::sort(it->second.begin(), it->second.end());
  }
  // upper_bound steps past numbers equal to raw, so ties share a rank: among 10, 20, 20, 30 a raw
  // of 20 has one number above it and ranks 2, while 10 ranks 4.
  const auto above = it->second.end() - std::upper_bound(it->second.begin(), it->second.end(), raw);
  return Value::number(double(1 + above));
}

}  // namespace quorvane::pivot::detail
