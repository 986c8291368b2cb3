// Text-equality indexes of arrays tested by criteria, kept by the host with each array.
#include "functions/criteria_index.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "core/text.h"
#include "core/typed_input.h"
#include "functions/array_index.h"

namespace quorvane::math {

// Positions of the ASCII text items by their lower-cased text, and of the finite numbers
// sorted by value; every other item a key could still match (non-ASCII text, whose case
// mapping may reach ASCII letters, a nested array, a number beyond the finite ones) is listed
// apart and offered to every key.
struct TextIndex {
  std::unordered_map<std::string, std::vector<std::uint32_t>> by_text;
  std::vector<std::uint32_t> others;
  std::vector<std::pair<double, std::uint32_t>> numbers;
  // The ASCII texts that read as numbers, which an equality on a number also tests; listed
  // when a number criterion first asks, so that ranges only ever tested against texts never
  // read their texts as numbers.
  mutable std::optional<std::vector<std::uint32_t>> numeric_texts;
};

namespace {

// Smaller arrays are cheaper to test than to index.
constexpr std::size_t min_indexed_cells = 64;
// Lines of one array indexed at most; the oldest makes room.
constexpr std::size_t max_lines = 8;

bool ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Equal numbers differ by at most 1e-13 of the larger (criteria and exact lookups alike); the
// sorted numbers within this window around `n` hold every one.
std::pair<double, double> equal_window(double n) {
  const double reach = 2e-13 * std::fabs(n);
  return {n - reach, n + reach};
}

// A line of an array: `count` items from `start`, `stride` apart.
struct LineOf {
  std::size_t start = 0, count = 0, stride = 1;
  friend bool operator==(const LineOf&, const LineOf&) = default;
};

std::shared_ptr<const TextIndex> build(const Array& a, LineOf line) {
  auto index = std::make_shared<TextIndex>();
  const auto& cells = a.data();
  for (std::size_t i = 0; i < line.count; ++i) {
    const Value& v = cells[line.start + i * line.stride];
    const auto pos = static_cast<std::uint32_t>(i);
    if (v.is_text()) {
      if (ascii(v.as_text())) index->by_text[ascii_lower(v.as_text())].push_back(pos);
      else index->others.push_back(pos);
    } else if (v.is_array()) {
      index->others.push_back(pos);
    } else if (v.is_number()) {
      if (std::isfinite(v.as_number())) index->numbers.emplace_back(v.as_number(), pos);
      else index->others.push_back(pos);  // kept out of the sort
    }
  }
  std::sort(index->numbers.begin(), index->numbers.end());
  return index;
}

// The index of that line of `a` kept by the host; null at its first sight (only noted) or when
// the host keeps none.
std::shared_ptr<const TextIndex> index_of(const std::shared_ptr<const Array>& a, LineOf line, Ctx& ctx) {
  ArrayIndex* kept = ctx.index_for(a);
  if (!kept) return nullptr;
  for (ArrayIndex::Line& l : kept->lines) {
    if (LineOf{l.start, l.count, l.stride} != line) continue;
    if (!l.index) l.index = build(*a, line);
    return l.index;
  }
  if (kept->lines.size() >= max_lines) kept->lines.erase(kept->lines.begin());
  kept->lines.push_back(ArrayIndex::Line{line.start, line.count, line.stride, nullptr});
  return nullptr;
}

// Each text is read as it stands, not lower-cased: reading a number may depend on case.
const std::vector<std::uint32_t>& numeric_texts(const Array& a, LineOf line, const TextIndex& index) {
  if (!index.numeric_texts) {
    std::vector<std::uint32_t> out;
    const auto& cells = a.data();
    for (const auto& [text, bucket] : index.by_text)
      for (std::uint32_t pos : bucket)
        if (parse_number_text(cells[line.start + pos * line.stride].as_text())) out.push_back(pos);
    std::sort(out.begin(), out.end());
    index.numeric_texts = std::move(out);
  }
  return *index.numeric_texts;
}

}  // namespace

std::optional<EqualityCandidates> EqualityCandidates::find(const std::shared_ptr<const Array>& range,
                                                           const Criterion& crit, Ctx& ctx) {
  if (!range || range->data().size() < min_indexed_cells) return std::nullopt;
  if (range->data().size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  if (crit.op() != Criterion::Op::Eq || crit.empty_text()) return std::nullopt;
  if (crit.operand() == Criterion::Operand::Number) return find_number(range, crit.number(), ctx);
  if (crit.operand() != Criterion::Operand::Text) return std::nullopt;
  const std::string& text = crit.text();
  if (!ascii(text) || criteria::has_wildcards(text)) return std::nullopt;
  auto index = index_of(range, LineOf{0, range->data().size(), 1}, ctx);
  if (!index) return std::nullopt;
  EqualityCandidates out;
  static const std::vector<std::uint32_t> none;
  auto it = index->by_text.find(ascii_lower(text));
  const std::vector<std::uint32_t>& bucket = it == index->by_text.end() ? none : it->second;
  if (index->others.empty()) {
    out.bucket_ = bucket;
  } else {
    out.merged_.resize(bucket.size() + index->others.size());
    std::merge(bucket.begin(), bucket.end(), index->others.begin(), index->others.end(), out.merged_.begin());
    out.use_merged_ = true;
  }
  out.keep_ = std::move(index);
  return out;
}

// A number criterion matches the numbers equal to it and the texts reading as such a number;
// every candidate is tested again by the caller.
std::optional<EqualityCandidates> EqualityCandidates::find_number(const std::shared_ptr<const Array>& range,
                                                                  double n, Ctx& ctx) {
  if (!std::isfinite(n)) return std::nullopt;
  const LineOf whole{0, range->data().size(), 1};
  auto index = index_of(range, whole, ctx);
  if (!index) return std::nullopt;
  const auto [lo, hi] = equal_window(n);
  EqualityCandidates out;
  auto it = std::lower_bound(index->numbers.begin(), index->numbers.end(), std::make_pair(lo, std::uint32_t{0}));
  for (; it != index->numbers.end() && it->first <= hi; ++it) out.merged_.push_back(it->second);
  std::sort(out.merged_.begin(), out.merged_.end());
  for (const std::vector<std::uint32_t>* more : {&numeric_texts(*range, whole, *index), &index->others}) {
    if (more->empty()) continue;
    const std::size_t mid = out.merged_.size();
    out.merged_.insert(out.merged_.end(), more->begin(), more->end());
    std::inplace_merge(out.merged_.begin(), out.merged_.begin() + static_cast<std::ptrdiff_t>(mid), out.merged_.end());
  }
  out.use_merged_ = true;
  out.keep_ = std::move(index);
  return out;
}

std::optional<std::uint64_t> indexed_comparison_count(const std::shared_ptr<const Array>& range,
                                                      const Criterion& crit, Ctx& ctx) {
  if (!range || range->data().size() < min_indexed_cells) return std::nullopt;
  if (range->data().size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  if (crit.empty_text() || crit.operand() != Criterion::Operand::Number) return std::nullopt;
  const Criterion::Op op = crit.op();
  const bool below = op == Criterion::Op::Lt || op == Criterion::Op::Le;
  if (!below && op != Criterion::Op::Gt && op != Criterion::Op::Ge) return std::nullopt;
  if (!std::isfinite(crit.number())) return std::nullopt;
  auto index = index_of(range, LineOf{0, range->data().size(), 1}, ctx);
  if (!index) return std::nullopt;
  // Outside the window the comparison is the plain order of the numbers, which the sort
  // already gives; the numbers within it take the criterion's own test. Items that are no
  // number never satisfy a comparison with one, except through an array's first element.
  const auto [lo, hi] = equal_window(crit.number());
  const auto& numbers = index->numbers;
  const auto first = std::lower_bound(numbers.begin(), numbers.end(), std::make_pair(lo, std::uint32_t{0}));
  const auto last = std::partition_point(first, numbers.end(), [hi = hi](const auto& e) { return e.first <= hi; });
  std::uint64_t n = below ? static_cast<std::uint64_t>(first - numbers.begin())
                          : static_cast<std::uint64_t>(numbers.end() - last);
  const auto& cells = range->data();
  for (auto it = first; it != last; ++it)
    if (crit.matches(cells[it->second])) ++n;
  for (std::uint32_t pos : index->others)
    if (crit.matches(cells[pos])) ++n;
  return n;
}

std::optional<std::optional<std::size_t>> indexed_exact_find(const std::shared_ptr<const Array>& array,
                                                             std::size_t start, std::size_t count,
                                                             std::size_t stride, const Value& x, Ctx& ctx,
                                                             bool last, criteria::SharpS sharp_s) {
  if (!array || count < min_indexed_cells || count > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  if (stride == 0 || start + (count - 1) * stride >= array->data().size()) return std::nullopt;
  double lo = 0, hi = 0;
  if (x.is_text()) {
    if (!ascii(x.as_text()) || criteria::has_wildcards(x.as_text())) return std::nullopt;
  } else if (x.is_number() && std::isfinite(x.as_number())) {
    std::tie(lo, hi) = equal_window(x.as_number());
  } else {
    return std::nullopt;
  }
  auto index = index_of(array, LineOf{start, count, stride}, ctx);
  if (!index) return std::nullopt;
  const auto& cells = array->data();
  auto equal_at = [&](std::uint32_t pos) {
    return criteria::lookup_equal(x, cells[start + pos * stride], criteria::Wildcards::Off, sharp_s);
  };
  // The position found so far: the smallest equal one, or the largest with `last` set.
  std::optional<std::size_t> found;
  auto beats = [&](std::uint32_t pos) { return !found || (last ? pos > *found : pos < *found); };
  auto consider = [&](std::uint32_t pos) {
    if (beats(pos) && equal_at(pos)) found = pos;
  };
  if (x.is_text()) {
    if (auto it = index->by_text.find(ascii_lower(x.as_text())); it != index->by_text.end()) {
      const auto& bucket = it->second;
      for (std::size_t k = 0; k < bucket.size() && !found; ++k) consider(bucket[last ? bucket.size() - 1 - k : k]);
    }
  } else {
    auto it = std::lower_bound(index->numbers.begin(), index->numbers.end(), std::make_pair(lo, std::uint32_t{0}));
    for (; it != index->numbers.end() && it->first <= hi; ++it) consider(it->second);
  }
  const auto& others = index->others;
  for (std::size_t k = 0; k < others.size(); ++k) {
    const std::uint32_t pos = others[last ? others.size() - 1 - k : k];
    if (!beats(pos)) break;
    consider(pos);
  }
  return found;
}

}  // namespace quorvane::math
