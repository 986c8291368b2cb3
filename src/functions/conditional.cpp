// SUMIF, SUMIFS, COUNTIF, COUNTIFS, AVERAGEIF, AVERAGEIFS, MAXIFS and MINIFS.
#include "functions/conditional.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "functions/array_index.h"
#include "functions/criteria.h"
#include "functions/criteria_index.h"
#include "functions/util.h"

namespace quorvane::math {

// What a sum reads of each cell of a large aggregated range, packed side by side in a ninth of
// the room of its values (see packed below); empty until the array's second sight.
struct PackedCells {
  static constexpr std::uint8_t skipped = 0, number = 1, error = 2;
  std::vector<std::uint8_t> kinds;
  std::vector<double> numbers;  // a number's value, an error's code
};

// The sum and count of the selected numbers, added in the order they are met.
struct Total {
  double sum = 0;
  std::size_t count = 0;
};
// A total worked out for a SUMIFS or AVERAGEIFS call, kept with its aggregated range: the
// criteria ranges (held weakly, as the table holds arrays) and the criteria it was made for.
struct KnownTotal {
  std::vector<std::weak_ptr<const Array>> ranges;
  std::vector<Value> criteria;
  Total total;
  std::optional<CellError> error;
};
struct KnownTotals {
  std::vector<KnownTotal> list;
};

namespace {

// Adds a selected cell: a number counts, an error ends the walk, anything else is skipped.
Result<bool, CellError> take(const Value& v, std::vector<double>& out) {
  if (v.is_number()) out.push_back(v.as_number());
  else if (v.is_error()) return Err{v.as_error()};
  return true;
}

// A (criteria range, criterion) pair of a call. Most calls have one or two: they are kept in
// place, more go to the heap.
struct Pair {
  std::shared_ptr<const Array> range;
  Criterion crit;
};
class Pairs {
 public:
  explicit Pairs(std::size_t n) {
    if (n > inline_.size()) heap_.resize(n);
    all_ = n > inline_.size() ? std::span<Pair>(heap_) : std::span<Pair>(inline_.data(), n);
  }
  std::span<Pair> all() { return all_; }

 private:
  std::array<Pair, 3> inline_;
  std::vector<Pair> heap_;
  std::span<Pair> all_;
};

// The walk of one numeric criterion over the candidate positions, its operator fixed: the
// commonest loop of SUMIFS (a key's candidates tested against a bound). Out of line, so that its
// few values stay in registers rather than in the frame of the function around it.
template <Criterion::Op op, class At, class Prefetch>
[[gnu::noinline]] void walk_numeric(std::span<const std::uint32_t> positions, const Value* cells, const Criterion& crit,
                                    At& at, Prefetch& prefetch_at) {
  const double n = crit.number();
  constexpr std::size_t cells_ahead = 48;
  const std::size_t size = positions.size();
  auto one = [&](std::uint32_t i) {
    const Value& v = cells[i];
    bool selected = false;
    if (!(v.is_number() && Criterion::far_answer(v.as_number(), n, op, selected))) selected = crit.matches(v);
    return !selected || at(i);
  };
  std::size_t j = 0;
  for (; j + cells_ahead < size; ++j) {
    __builtin_prefetch(&cells[positions[j + cells_ahead]]);
    prefetch_at(positions[j + cells_ahead]);
    if (!one(positions[j])) return;
  }
  for (; j < size; ++j)
    if (!one(positions[j])) return;
}

// Calls at(i) with each position, ascending, that every pair from position `first` on
// selects, found through an index of one criteria range, until at(i) answers false; true when
// an index served. False (nothing called) when no pair can use an index: the caller then
// builds the mask, which also reports the errors.
// `prefetch_at(i)` is told of position i some positions before at(i) is called with it.
template <class At, class Prefetch>
bool each_criteria_position(Args args, Ctx& ctx, std::size_t first, std::size_t rows, std::size_t cols, At&& at,
                            Prefetch&& prefetch_at) {
  if (args.size() <= first || (args.size() - first) % 2 != 0) return false;
  Pairs held((args.size() - first) / 2);
  const std::span<Pair> pairs = held.all();
  CriteriaTexts* texts = ctx.criteria_texts();
  for (std::size_t p = first, k = 0; p + 1 < args.size(); p += 2, ++k) {
    auto range = util::as_array(args[p].value);
    if (range->rows() != rows || range->cols() != cols) return false;  // the mask tells the error
    pairs[k] = Pair{std::move(range), Criterion::parse(args[p + 1].value, texts)};
  }
  for (const Pair& indexed : pairs) {
    auto candidates = EqualityCandidates::find(indexed.range, indexed.crit, ctx);
    if (!candidates) continue;
    const Pair* known = candidates->exact() ? &indexed : nullptr;
    // The pairs each candidate still takes, in their order, with their cells at hand.
    struct Test {
      const Value* cells;
      const Criterion* crit;
    };
    std::array<Test, 3> few{};
    std::vector<Test> many;
    Test* tests = few.data();
    if (pairs.size() > few.size()) {
      many.resize(pairs.size());
      tests = many.data();
    }
    std::size_t test_count = 0;
    for (const Pair& p : pairs)
      if (&p != known) tests[test_count++] = Test{p.range->data().data(), &p.crit};
    // One pair left to test, the commonest case: a number's operator fixed for the walk.
    if (test_count == 1) {
      const Value* cells = tests[0].cells;
      const Criterion& crit = *tests[0].crit;
      if (crit.compares_numbers()) {
        using Op = Criterion::Op;
        const std::span<const std::uint32_t> positions = candidates->positions();
        switch (crit.op()) {
          case Op::Eq: walk_numeric<Op::Eq>(positions, cells, crit, at, prefetch_at); break;
          case Op::Ne: walk_numeric<Op::Ne>(positions, cells, crit, at, prefetch_at); break;
          case Op::Lt: walk_numeric<Op::Lt>(positions, cells, crit, at, prefetch_at); break;
          case Op::Le: walk_numeric<Op::Le>(positions, cells, crit, at, prefetch_at); break;
          case Op::Gt: walk_numeric<Op::Gt>(positions, cells, crit, at, prefetch_at); break;
          case Op::Ge: walk_numeric<Op::Ge>(positions, cells, crit, at, prefetch_at); break;
        }
        return true;
      }
      const std::span<const std::uint32_t> positions = candidates->positions();
      constexpr std::size_t cells_ahead = 48;
      for (std::size_t j = 0; j < positions.size(); ++j) {
        if (j + cells_ahead < positions.size()) {
          __builtin_prefetch(&cells[positions[j + cells_ahead]]);
          prefetch_at(positions[j + cells_ahead]);
        }
        const std::uint32_t i = positions[j];
        if (crit.matches(cells[i]) && !at(i)) break;
      }
      return true;
    }
    // The positions ascend far apart in the aggregated range: each one's cell is asked of
    // memory some positions ahead.
    constexpr std::size_t cells_ahead = 48;
    const std::span<const std::uint32_t> positions = candidates->positions();
    for (std::size_t j = 0; j < positions.size(); ++j) {
      if (j + cells_ahead < positions.size()) prefetch_at(positions[j + cells_ahead]);
      const std::uint32_t i = positions[j];
      bool all = true;
      for (std::size_t k = 0; k < test_count; ++k) {
        if (!tests[k].crit->matches(tests[k].cells[i])) {
          all = false;
          break;
        }
      }
      if (all && !at(i)) break;
    }
    return true;
  }
  return false;
}

template <class At>
bool each_criteria_position(Args args, Ctx& ctx, std::size_t first, std::size_t rows, std::size_t cols, At&& at) {
  return each_criteria_position(args, ctx, first, rows, cols, std::forward<At>(at), [](std::size_t) {});
}

// A large aggregated range summed under many keys (a summary's column, once per key) is read
// at positions scattered all over it, again and again. From its second sight on, what a sum
// reads of each cell is kept packed side by side: the positions each key selects are then read
// from cache, not from memory.
constexpr std::size_t min_packed_cells = 4'096;

// The array's packed cells, or null (first sight, a small array, a host keeping nothing);
// `kept` is the index the host keeps for it.
const PackedCells* packed(const std::shared_ptr<const Array>& a, ArrayIndex* kept) {
  if (!kept || a->data().size() < min_packed_cells) return nullptr;
  if (!kept->packed) {
    kept->packed = std::make_shared<PackedCells>();
    return nullptr;
  }
  PackedCells& p = *kept->packed;
  if (p.kinds.empty()) {
    const auto& cells = a->data();
    p.kinds.resize(cells.size());
    p.numbers.resize(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const Value& v = cells[i];
      if (v.is_number()) {
        p.kinds[i] = PackedCells::number;
        p.numbers[i] = v.as_number();
      } else if (v.is_error()) {
        p.kinds[i] = PackedCells::error;
        p.numbers[i] = static_cast<double>(static_cast<int>(v.as_error()));
      }
    }
  }
  return &p;
}

// Hands each number of the aggregated range (position 0) at a position every pair selects to
// add(x), in row-major order; an error met there ends the walk and is answered.
template <class Add>
std::optional<CellError> each_ifs_number(Args args, Ctx& ctx, Add&& add) {
  auto target = util::as_array(util::value_at(args, 0));
  const auto& cells = target->data();
  std::optional<CellError> err;
  auto take_at = [&](std::size_t i) {
    const Value& v = cells[i];
    if (v.is_number()) {
      add(v.as_number());
    } else if (v.is_error()) {
      err = v.as_error();
      return false;
    }
    return true;
  };
  if (each_criteria_position(args, ctx, 1, target->rows(), target->cols(), take_at,
                             [&](std::size_t i) { __builtin_prefetch(&cells[i]); }))
    return err;
  auto mask = criteria_mask(args, ctx, 1, target->rows(), target->cols());
  if (!mask) return mask.error();
  for (std::size_t i = 0; i < cells.size(); ++i)
    if ((*mask)[i] && !take_at(i)) break;
  return err;
}

// SUMIFS and AVERAGEIFS over the same large ranges with the same criteria (a summary asks both
// for each key) select the same cells: their total is worked out once while the arrays live,
// kept with the aggregated range. An array never changes, so one seen again (the same live
// object) holds the same values.
constexpr std::size_t known_totals = 64;  // kept per aggregated range; the oldest makes room
constexpr std::size_t min_known_cells = 4'096;

bool same_array(const std::weak_ptr<const Array>& known, const std::shared_ptr<const Array>& a) {
  return !known.expired() && !known.owner_before(a) && !a.owner_before(known);
}

// The call's entry among the known totals: its ranges large arrays and its criteria scalars;
// null for any other call, or when the host keeps nothing (`kept`: the index it keeps for the
// aggregated range).
KnownTotal* known_total(Args args, ArrayIndex* kept, bool& fresh) {
  fresh = false;
  if (args.size() < 3 || args.size() % 2 == 0 || !args[0].value.is_array() ||
      args[0].value.as_array().data().size() < min_known_cells)
    return nullptr;
  for (std::size_t p = 1; p + 1 < args.size(); p += 2)
    if (!args[p].value.is_array() || args[p + 1].value.is_array()) return nullptr;
  if (!kept) return nullptr;
  if (!kept->totals) kept->totals = std::make_shared<KnownTotals>();
  std::vector<KnownTotal>& totals = kept->totals->list;
  auto matches = [&](const KnownTotal& k) {
    if (k.ranges.size() != args.size() / 2) return false;
    for (std::size_t p = 1, n = 0; p + 1 < args.size(); p += 2, ++n)
      if (!same_array(k.ranges[n], args[p].value.array_ptr()) || !k.criteria[n].reads_alike(args[p + 1].value))
        return false;
    return true;
  };
  for (KnownTotal& k : totals)
    if (matches(k)) return &k;
  std::erase_if(totals, [](const KnownTotal& k) {
    return std::any_of(k.ranges.begin(), k.ranges.end(), [](const auto& a) { return a.expired(); });
  });
  if (totals.size() >= known_totals) totals.erase(totals.begin());
  KnownTotal& made = totals.emplace_back();
  for (std::size_t p = 1; p + 1 < args.size(); p += 2) {
    made.ranges.push_back(args[p].value.array_ptr());
    made.criteria.push_back(args[p + 1].value);
  }
  fresh = true;
  return &made;
}

// The total of the positions an index selects, read from the aggregated range's packed cells;
// none when it has none yet or no index serves.
std::optional<Result<Total, CellError>> packed_total(Args args, Ctx& ctx, ArrayIndex* kept) {
  auto target = util::as_array(util::value_at(args, 0));
  const PackedCells* p = packed(target, kept);
  if (!p) return std::nullopt;
  auto positions = criteria_positions(args, ctx, 1, target->rows(), target->cols());
  if (!positions) return std::nullopt;
  // Added in registers, in the order of the positions, as the cells' walk adds them.
  double sum = 0;
  std::size_t count = 0;
  for (std::uint32_t i : *positions) {
    if (p->kinds[i] == PackedCells::number) {
      sum += p->numbers[i];
      ++count;
    } else if (p->kinds[i] == PackedCells::error) {
      return Result<Total, CellError>(Err{static_cast<CellError>(static_cast<int>(p->numbers[i]))});
    }
  }
  return Result<Total, CellError>(Total{sum, count});
}

Result<Total, CellError> ifs_total(Args args, Ctx& ctx) {
  bool fresh = false;
  // The index of a large aggregated range, asked of the host once for both uses.
  const Value& first = util::value_at(args, 0);
  ArrayIndex* kept = first.is_array() && first.as_array().data().size() >= min_packed_cells
                         ? ctx.index_for(first.array_ptr())
                         : nullptr;
  KnownTotal* known = known_total(args, kept, fresh);
  if (known && !fresh) {
    if (known->error) return Err{*known->error};
    return known->total;
  }
  if (auto packed_result = packed_total(args, ctx, kept)) {
    if (known && *packed_result) known->total = **packed_result;
    if (known && !*packed_result) known->error = packed_result->error();
    return *packed_result;
  }
  Total t;
  if (auto err = each_ifs_number(args, ctx, [&](double x) {
        t.sum += x;
        ++t.count;
      })) {
    if (known) known->error = *err;
    return Err{*err};
  }
  if (known) known->total = t;
  return t;
}

FnResult sumif(Args args, Ctx& ctx) {
  auto xs = if_numbers(args, ctx);
  if (!xs) return Err{xs.error()};
  double s = 0;
  for (double x : *xs) s += x;
  return Value::number(s);
}

FnResult averageif(Args args, Ctx& ctx) {
  auto xs = if_numbers(args, ctx);
  if (!xs) return Err{xs.error()};
  if (xs->empty()) return Err{CellError::Div0};
  double s = 0;
  for (double x : *xs) s += x;
  return Value::number(s / static_cast<double>(xs->size()));
}

FnResult sumifs(Args args, Ctx& ctx) {
  auto t = ifs_total(args, ctx);
  if (!t) return Err{t.error()};
  return Value::number(t->sum);
}

FnResult averageifs(Args args, Ctx& ctx) {
  auto t = ifs_total(args, ctx);
  if (!t) return Err{t.error()};
  if (t->count == 0) return Err{CellError::Div0};
  return Value::number(t->sum / static_cast<double>(t->count));
}

// The largest (smallest) selected number as max_element (min_element) finds it; 0 for none.
template <bool Largest>
FnResult extreme_ifs(Args args, Ctx& ctx) {
  std::optional<double> best;
  if (auto err = each_ifs_number(args, ctx, [&](double x) {
        if (!best || (Largest ? *best < x : x < *best)) best = x;
      }))
    return Err{*err};
  return Value::number(best ? *best : 0);
}

FnResult maxifs(Args args, Ctx& ctx) { return extreme_ifs<true>(args, ctx); }

FnResult minifs(Args args, Ctx& ctx) { return extreme_ifs<false>(args, ctx); }

FnResult countif(Args args, Ctx& ctx) {
  auto range = util::as_array(util::value_at(args, 0));
  Criterion crit = Criterion::parse(util::value_at(args, 1), ctx.criteria_texts());
  double n = 0;
  if (auto counted = indexed_comparison_count(range, crit, ctx)) {
    n = static_cast<double>(*counted);
  } else if (auto candidates = EqualityCandidates::find(range, crit, ctx)) {
    if (candidates->exact()) {
      n = static_cast<double>(candidates->positions().size());
    } else {
      for (std::uint32_t i : candidates->positions())
        if (crit.matches(range->data()[i])) ++n;
    }
  } else {
    for (const Value& v : range->data())
      if (crit.matches(v)) ++n;
  }
  // The cells cut off beyond the used area are empty: they count together or not at all.
  if (!args.empty() && args[0].unseen_empty > 0 && crit.matches(Value())) n += static_cast<double>(args[0].unseen_empty);
  return Value::number(n);
}

FnResult countifs(Args args, Ctx& ctx) {
  auto first = util::as_array(util::value_at(args, 0));
  CriteriaTexts* texts = ctx.criteria_texts();
  double n = 0;
  std::optional<std::uint64_t> counted;
  if (args.size() == 2) counted = indexed_comparison_count(first, Criterion::parse(args[1].value, texts), ctx);
  if (counted) {
    n = static_cast<double>(*counted);
  } else if (std::uint64_t selected = 0; each_criteria_position(args, ctx, 0, first->rows(), first->cols(), [&](std::size_t) {
               ++selected;
               return true;
             })) {
    n = static_cast<double>(selected);
  } else {
    auto mask = criteria_mask(args, ctx, 0, first->rows(), first->cols());
    if (!mask) return Err{mask.error()};
    for (bool b : *mask)
      if (b) ++n;
  }
  // The empty cells cut off beyond the used area line up only when every range lost the same
  // number of them; then they count when every criterion accepts an empty cell.
  const std::uint64_t cut = args.empty() ? 0 : args[0].unseen_empty;
  bool all_empty_match = cut > 0;
  for (std::size_t p = 0; all_empty_match && p + 1 < args.size(); p += 2)
    all_empty_match = args[p].unseen_empty == cut && Criterion::parse(args[p + 1].value, texts).matches(Value());
  if (all_empty_match) n += static_cast<double>(cut);
  return Value::number(n);
}

// Positions 0 and 1 whole, then criteria ranges whole and criteria lifted.
constexpr auto pairs_after_target = lift_pattern("00", "10");
constexpr auto pairs_from_start = lift_pattern("", "01");
constexpr std::string_view lift_ifs(pairs_after_target.data(), pairs_after_target.size());
constexpr std::string_view lift_countifs(pairs_from_start.data(), pairs_from_start.size());

constexpr FnSpec rows[] = {
    // name         min max       lift           category               impl                   signature / description
    {"SUMIF",       2,  3,        "010",         Category::MathTrig,    with_host<sumif>,       "SUMIF(range, criteria, [sum_range])", "Adds the cells that meet a condition."},
    {"SUMIFS",      3,  variadic, lift_ifs,      Category::MathTrig,    with_host<sumifs>,      "SUMIFS(sum_range, criteria_range1, criteria1, ...)", "Adds the cells that meet every condition."},
    {"COUNTIF",     2,  2,        "01",          Category::Statistical, with_host<countif>,     "COUNTIF(range, criteria)", "Counts the cells that meet a condition."},
    {"COUNTIFS",    2,  variadic, lift_countifs, Category::Statistical, with_host<countifs>,    "COUNTIFS(criteria_range1, criteria1, ...)", "Counts the cells that meet every condition."},
    {"AVERAGEIF",   2,  3,        "010",         Category::Statistical, with_host<averageif>,   "AVERAGEIF(range, criteria, [average_range])", "Average of the cells that meet a condition."},
    {"AVERAGEIFS",  3,  variadic, lift_ifs,      Category::Statistical, with_host<averageifs>,  "AVERAGEIFS(average_range, criteria_range1, criteria1, ...)", "Average of the cells that meet every condition."},
    {"MAXIFS",      3,  variadic, lift_ifs,      Category::Statistical, with_host<maxifs>,      "MAXIFS(max_range, criteria_range1, criteria1, ...)", "Largest value among cells that meet every condition."},
    {"MINIFS",      3,  variadic, lift_ifs,      Category::Statistical, with_host<minifs>,      "MINIFS(min_range, criteria_range1, criteria1, ...)", "Smallest value among cells that meet every condition."},
};

}  // namespace

Result<std::vector<double>, CellError> if_numbers(Args args, Ctx& ctx) {
  auto range = util::as_array(util::value_at(args, 0));
  Criterion crit = Criterion::parse(util::value_at(args, 1), ctx.criteria_texts());
  std::shared_ptr<const Array> target = util::supplied(args, 2) ? util::as_array(util::value_at(args, 2)) : range;
  std::vector<double> out;
  if (auto candidates = EqualityCandidates::find(range, crit, ctx)) {
    // The candidates ascend, so the cells are taken in the order of the scan below.
    const std::size_t cols = range->cols();
    for (std::uint32_t i : candidates->positions()) {
      if (!candidates->exact() && !crit.matches(range->data()[i])) continue;
      const std::size_t r = i / cols, c = i % cols;
      if (r >= target->rows() || c >= target->cols()) continue;
      auto ok = take(target->at(r, c), out);
      if (!ok) return Err{ok.error()};
    }
    return out;
  }
  for (std::size_t r = 0; r < range->rows(); ++r) {
    for (std::size_t c = 0; c < range->cols(); ++c) {
      if (!crit.matches(range->at(r, c))) continue;
      // The aggregated range keeps its own shape: positions outside it are skipped.
      if (r >= target->rows() || c >= target->cols()) continue;
      auto ok = take(target->at(r, c), out);
      if (!ok) return Err{ok.error()};
    }
  }
  return out;
}

Result<std::vector<bool>, CellError> criteria_mask(Args args, Ctx& ctx, std::size_t first, std::size_t rows,
                                                  std::size_t cols) {
  if (args.size() <= first || (args.size() - first) % 2 != 0) return Err{CellError::Value};
  std::vector<bool> mask(rows * cols, true);
  CriteriaTexts* texts = ctx.criteria_texts();
  for (std::size_t p = first; p + 1 < args.size(); p += 2) {
    auto range = util::as_array(args[p].value);
    if (range->rows() != rows || range->cols() != cols) return Err{CellError::Value};
    Criterion crit = Criterion::parse(args[p + 1].value, texts);
    const auto& cells = range->data();
    for (std::size_t i = 0; i < mask.size(); ++i)
      if (mask[i] && !crit.matches(cells[i])) mask[i] = false;
  }
  return mask;
}

std::optional<std::vector<std::uint32_t>> criteria_positions(Args args, Ctx& ctx, std::size_t first,
                                                             std::size_t rows, std::size_t cols) {
  std::vector<std::uint32_t> out;
  if (!each_criteria_position(args, ctx, first, rows, cols, [&](std::size_t i) {
        out.push_back(static_cast<std::uint32_t>(i));
        return true;
      }))
    return std::nullopt;
  return out;
}

std::span<const FnSpec> conditional_specs() { return rows; }

}  // namespace quorvane::math
