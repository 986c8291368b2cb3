// Sort keys and the stable order of a block's lines. Key values are gathered once per line; the
// comparison reads only them and is a strict weak order, as the stable sort requires.
#include "engine/cmd/data/sort_order.h"

#include <algorithm>
#include <bit>
#include <utility>
#include <cmath>
#include <numeric>
#include <unordered_map>

#include <unicode/uchar.h>

#include "core/num.h"
#include "core/text.h"
#include "core/work_budget.h"
#include "engine/cmd/data/block.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::data {
namespace {

// An automatic colour, or no fill, sorts after every real colour.
constexpr std::uint64_t no_colour = 0xFFFFFFFF;
// A `row` of 0 in the column orientation names no row: every key value there is Empty.
constexpr std::uint32_t no_line = 0xFFFFFFFF;

enum class By : std::uint8_t { Values, CustomList, CellColor, FontColor, Other };

By kind_of(const SortKey& k) {
  switch (k.by) {
    case SortBy::Values: return k.custom_list ? By::CustomList : By::Values;
    case SortBy::CellColor: return By::CellColor;
    case SortBy::FontColor: return By::FontColor;
    case SortBy::None: break;
  }
  return By::Other;
}

std::optional<std::uint32_t> key_line(const Params& key, const RangeRef& block, bool columns) {
  if (columns)
    if (auto row = key.whole("row")) return *row == 0 ? no_line : *row - 1;
  const auto column = key.column("column");
  if (!column || column->form == ColumnPick::Form::Name) return std::nullopt;
  if (column->form == ColumnPick::Form::Letters) return column->index;
  const std::uint64_t line = std::uint64_t{columns ? block.start.row : block.start.col} + column->index;
  if (line > (columns ? CellRef::max_row : CellRef::max_col)) return std::nullopt;
  return static_cast<std::uint32_t>(line);
}

std::uint64_t colour_number(const Color& c, const Theme& theme) {
  if (c.is_auto()) return no_colour;
  if (const auto* rgb = std::get_if<Color::Rgb>(&c.variant())) return rgb->value & 0xFFFFFF;
  if (const auto* t = std::get_if<Color::Theme>(&c.variant()); t && t->index >= 12) return 0;
  const auto shown = c.resolve(theme);
  if (!shown) return no_colour;
  return (std::uint64_t{shown->r} << 16) | (std::uint64_t{shown->g} << 8) | shown->b;
}

bool lower_case(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE); }

// Hashes texts and text views alike, so a lookup needs no string of its own.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

template <class T>
int three_way(T a, T b) {
  return a < b ? -1 : b < a ? 1 : 0;
}

// One line's key value, reduced to a class and a position within it, so that comparing two
// lines reads two small integers per key. Descending keys are stored reversed, blanks kept last.
struct Code {
  std::uint8_t cls = 0;
  std::uint64_t v = 0;
};

constexpr std::uint8_t blank_class = 4;

// Powers of ten a double holds exactly.
constexpr double exact_tens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// x rounded to 15 significant digits, as round15 rounds it. Most numbers of a sheet were typed or
// read as short decimals: when x is the nearest double to m / 10^k with |m| < 10^15, rounding it
// to 15 digits gives that decimal back, so x itself is the answer, found without printing it
// (the check divides exactly-held integers, so the quotient is the decimal's nearest double).
double rounded15(double x) {
  const double a = std::fabs(x);
  if (a >= 1e-3 && a < 1e15) {
    for (const double ten : exact_tens) {
      const double scaled = a * ten;
      if (scaled >= 1e15) break;
      const double m = std::nearbyint(scaled);
      if (m / ten == a) return x;
    }
  }
  return round15(x);
}

// A number's place in the value order: numbers compare as their 15-digit roundings do.
std::uint64_t number_code(double x) {
  const double r = unsigned_zero(rounded15(x));
  const auto bits = std::bit_cast<std::uint64_t>(r);
  return (bits >> 63) ? ~bits : bits | (std::uint64_t{1} << 63);
}

std::uint8_t value_class(Value::Kind kind) {
  switch (kind) {
    case Value::Kind::Number: return 0;
    case Value::Kind::Text: return 1;
    case Value::Kind::Bool: return 2;
    case Value::Kind::Error: return 3;
    case Value::Kind::Empty: return blank_class;
    case Value::Kind::Array: return 3;
  }
  return 3;
}

// Sorts `items` stably by the low `bits` bits of key(item), a digit of 11 bits a pass, through
// `spare` (resized to match): digits every item shares are skipped, so a key of few distinct
// high bits costs few passes. Sorting a million lines this way moves each a few times where a
// comparison sort compares each some twenty.
template <class T, class KeyOf>
void radix_sort(std::vector<T>& items, std::vector<T>& spare, unsigned bits, KeyOf key) {
  constexpr unsigned digit_bits = 11;
  constexpr std::size_t buckets = std::size_t{1} << digit_bits;
  const unsigned digits = (bits + digit_bits - 1) / digit_bits;
  if (digits == 0 || items.size() < 2) return;
  std::vector<std::uint32_t> counts(std::size_t{digits} * buckets, 0);
  for (const T& item : items) {
    const std::uint64_t k = key(item);
    for (unsigned d = 0; d < digits; ++d) ++counts[d * buckets + ((k >> (d * digit_bits)) & (buckets - 1))];
  }
  spare.resize(items.size());
  for (unsigned d = 0; d < digits; ++d) {
    std::uint32_t* c = &counts[d * buckets];
    const unsigned shift = d * digit_bits;
    if (c[(key(items[0]) >> shift) & (buckets - 1)] == items.size()) continue;  // one digit for all
    std::uint32_t sum = 0;
    for (std::size_t b = 0; b < buckets; ++b) sum += std::exchange(c[b], sum);
    for (const T& item : items) spare[c[(key(item) >> shift) & (buckets - 1)]++] = item;
    items.swap(spare);
  }
}

// What a line's key cell shows, read from the cell once: the kind, and a number's value, a
// truth's (1 or 0) or a text's characters. The ranking then reads these in line order instead of
// going back to a million cells all over the sheet.
struct KeyValue {
  const std::string* text = nullptr;
  double number = 0;
  Value::Kind kind = Value::Kind::Empty;
};

KeyValue key_value(const Value* v) {
  KeyValue out;
  if (!v) return out;
  out.kind = v->kind();
  if (v->is_number()) out.number = v->as_number();
  else if (v->is_bool()) out.number = v->as_bool() ? 1 : 0;
  else if (v->is_text()) out.text = &v->as_text();
  return out;
}

class Keys {
 public:
  Keys(const Workbook& wb, const Sheet& sheet, const RangeRef& block, std::span<const SortKey> keys, bool columns,
       bool match_case)
      : k_(keys.size()) {
    n_ = columns ? block.col_count() : block.row_count();
    // The codes take 16 bytes a line and key, asked of the memory budget first; each key's pass
    // over the lines is one piece of the sort's work. A stopped sort sorts nothing.
    const std::uint64_t bytes = std::uint64_t{n_} * k_ * sizeof(Code);
    if (!memory_budget::allow(bytes) && work::stopped()) {
      n_ = 0;
      return;
    }
    codes_.resize(std::size_t{n_} * k_);
    std::vector<KeyValue> values(n_);
    for (std::size_t k = 0; k < k_; ++k) {
      if (work::piece(std::uint64_t{n_} * sizeof(Code))) return;
      read_values(sheet, block, keys[k].line, columns, values);
      const By by = kind_of(keys[k]);
      if (by == By::Values)
        value_codes(k, values, keys[k].descending, match_case);
      else
        order_codes(k, by, keys[k], values, wb, sheet, block, columns);
    }
  }

  bool before(std::uint32_t a, std::uint32_t b) const {
    const Code* ca = &codes_[std::size_t{a} * k_];
    const Code* cb = &codes_[std::size_t{b} * k_];
    for (std::size_t k = 0; k < k_; ++k) {
      if (ca[k].cls != cb[k].cls) return ca[k].cls < cb[k].cls;
      if (ca[k].v != cb[k].v) return ca[k].v < cb[k].v;
    }
    return false;
  }

  std::uint32_t lines() const { return n_; }

  // The sorted order when every key's distinct values, ranked, fit together in 32 bits: each
  // line becomes one integer (the ranks, first key highest, then the line itself, which keeps
  // equal lines in their order), and sorting those needs no comparison of keys. None otherwise.
  std::optional<std::vector<std::uint32_t>> packed_order() const {
    struct Entry {
      std::uint64_t v;
      std::uint32_t line;
      std::uint8_t cls;
    };
    std::vector<std::uint64_t> packed(n_, 0);
    std::vector<Entry> entries, spare;
    unsigned used = 0;
    std::vector<std::uint32_t> counts;
    for (std::size_t k = k_; k-- > 0;) {
      auto code = [&](std::uint32_t i) -> const Code& { return codes_[std::size_t{i} * k_ + k]; };
      std::uint64_t rank = 0;
      // Values of one class within a span no wider than the lines (texts, ranked already; small
      // whole numbers) are ranked by counting, without a sort.
      std::uint64_t lo = ~std::uint64_t{0}, hi = 0;
      bool one_class = true;
      for (std::uint32_t i = 0; i < n_ && one_class; ++i) {
        one_class = code(i).cls == code(0).cls;
        lo = std::min(lo, code(i).v);
        hi = std::max(hi, code(i).v);
      }
      if (one_class && hi - lo < std::uint64_t{n_}) {
        counts.assign(hi - lo + 1, 0);
        for (std::uint32_t i = 0; i < n_; ++i) counts[code(i).v - lo] = 1;
        std::uint32_t next = 0;
        for (std::uint32_t& c : counts) c = c ? next++ : 0;
        for (std::uint32_t i = 0; i < n_; ++i) packed[i] |= std::uint64_t{counts[code(i).v - lo]} << used;
        rank = next - 1;
      } else {
        entries.resize(n_);
        for (std::uint32_t i = 0; i < n_; ++i) entries[i] = Entry{code(i).v, i, code(i).cls};
        // By value, then by class: the class pass, stable, keeps values in order within a class.
        radix_sort(entries, spare, 64, [](const Entry& e) { return e.v; });
        radix_sort(entries, spare, 3, [](const Entry& e) { return std::uint64_t{e.cls}; });
        for (std::uint32_t j = 0; j < n_; ++j) {
          if (j > 0 && (entries[j].cls != entries[j - 1].cls || entries[j].v != entries[j - 1].v)) ++rank;
          packed[entries[j].line] |= rank << used;
        }
      }
      used += static_cast<unsigned>(std::bit_width(rank));
      if (used > 32) return std::nullopt;
    }
    for (std::uint32_t i = 0; i < n_; ++i) packed[i] = packed[i] << 32 | i;
    // The lines start in order, so a stable sort by the ranks alone leaves equal lines in order.
    std::vector<std::uint64_t> spare_packed;
    radix_sort(packed, spare_packed, used, [](std::uint64_t p) { return p >> 32; });
    std::vector<std::uint32_t> order(n_);
    for (std::uint32_t i = 0; i < n_; ++i) order[i] = static_cast<std::uint32_t>(packed[i]);
    return order;
  }

 private:
  // The value shown at each line's key cell (null for Empty), read in one pass over the stored
  // cells of the key's line when nothing spills onto the sheet.
  void read_values(const Sheet& sheet, const RangeRef& block, std::uint32_t line, bool columns,
                   std::vector<KeyValue>& out) const {
    std::fill(out.begin(), out.end(), KeyValue{});
    if (line == no_line) return;
    if (columns ? line > CellRef::max_row : line > CellRef::max_col) return;
    if (!columns && sheet.spilled_values.empty()) {
      sheet.cells.for_each_in(RangeRef(block.start.row, line, block.end.row, line), [&](CellRef at, const Cell& c) {
        if (c.formula || !c.value.is_empty()) out[at.row - block.start.row] = key_value(&c.value);
      });
      return;
    }
    for (std::uint32_t i = 0; i < n_; ++i)
      out[i] = key_value(columns ? sheet.value_ref(line, block.start.col + i) : sheet.value_ref(block.start.row + i, line));
  }

  Code& at(std::uint32_t line, std::size_t k) { return codes_[std::size_t{line} * k_ + k]; }

  void value_codes(std::size_t k, const std::vector<KeyValue>& values, bool desc, bool match_case) {
    const std::vector<std::uint64_t> ranks = text_ranks(values, match_case);
    for (std::uint32_t i = 0; i < n_; ++i) {
      const KeyValue& v = values[i];
      Code& c = at(i, k);
      if (v.kind == Value::Kind::Empty) {
        c = Code{blank_class, 0};
        continue;
      }
      c.cls = value_class(v.kind);
      switch (v.kind) {
        case Value::Kind::Number: c.v = number_code(v.number); break;
        case Value::Kind::Text: c.v = ranks[i]; break;
        case Value::Kind::Bool: c.v = v.number != 0 ? 1 : 0; break;
        default: c.v = 0; break;  // errors tie whatever their kind
      }
      if (desc) {
        c.cls = static_cast<std::uint8_t>(3 - c.cls);
        c.v = ~c.v;
      }
    }
  }

  // Each text's place among the block's texts: lower-cased order, then with match case the
  // letter-case order; texts that compare equal share a place. A column repeats few texts many
  // times: each line finds its text among the distinct ones as stored, and only those are
  // lowered and compared.
  std::vector<std::uint64_t> text_ranks(const std::vector<KeyValue>& values, bool match_case) const {
    std::vector<std::uint64_t> out(n_, 0);
    // The texts as stored (viewed in place: the sheet outlives the ranking), each with its entry
    // among the texts that compare equal.
    std::unordered_map<std::string_view, std::uint32_t> stored;
    std::vector<std::uint32_t> id(n_, 0);
    struct Distinct {
      std::string low;
      std::string_view original;
    };
    std::vector<Distinct> distinct;
    std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> seen;
    std::string low;
    const std::string* last = nullptr;
    std::uint32_t last_id = 0;
    for (std::uint32_t i = 0; i < n_; ++i) {
      if (values[i].kind != Value::Kind::Text) continue;
      const std::string& text = *values[i].text;
      if (&text == last) {
        id[i] = last_id;
        continue;
      }
      auto [at, fresh] = stored.try_emplace(std::string_view(text), 0);
      if (fresh) {
        lower_for_compare(text, low);
        const std::string_view key = match_case ? std::string_view(text) : std::string_view(low);
        auto it = seen.find(key);
        if (it == seen.end()) {
          it = seen.emplace(std::string(key), static_cast<std::uint32_t>(distinct.size())).first;
          distinct.push_back(Distinct{low, text});
        }
        at->second = it->second;
      }
      last = &text;
      last_id = id[i] = at->second;
    }
    std::vector<std::uint32_t> order(distinct.size());
    std::iota(order.begin(), order.end(), 0u);
    auto less = [&](std::uint32_t a, std::uint32_t b) {
      if (distinct[a].low != distinct[b].low) return distinct[a].low < distinct[b].low;
      return match_case && case_order(distinct[a].original, distinct[b].original) < 0;
    };
    std::sort(order.begin(), order.end(), less);
    std::vector<std::uint64_t> rank(distinct.size(), 0);
    std::uint64_t r = 0;
    for (std::size_t j = 0; j < order.size(); ++j) {
      if (j > 0 && less(order[j - 1], order[j])) ++r;
      rank[order[j]] = r;
    }
    for (std::uint32_t i = 0; i < n_; ++i)
      if (values[i].kind == Value::Kind::Text) out[i] = rank[id[i]];
    return out;
  }

  // The texts compare by their characters' full lower-case mapping, one character at a time.
  static void lower_for_compare(const std::string& text, std::string& out) {
    for (char c : text) {
      if (static_cast<unsigned char>(c) >= 0x80) {
        out = to_lower_full(text);
        return;
      }
    }
    out.assign(text);
    for (char& c : out) c = ascii_lower(c);
  }

  void order_codes(std::size_t k, By by, const SortKey& key, const std::vector<KeyValue>& values, const Workbook& wb,
                   const Sheet& sheet, const RangeRef& block, bool columns) {
    for (std::uint32_t i = 0; i < n_; ++i) {
      std::uint64_t order = 0;
      const KeyValue& v = values[i];
      if (by == By::CustomList) {
        const auto& list = *key.custom_list;
        order = list.size();
        if (v.kind == Value::Kind::Text) {
          for (std::size_t j = 0; j < list.size(); ++j)
            if (iequals_ascii(list[j], *v.text)) {
              order = j;
              break;
            }
        }
      } else if ((by == By::CellColor || by == By::FontColor) && key.line != no_line) {
        const std::uint32_t row = columns ? key.line : block.start.row + i;
        const std::uint32_t col = columns ? block.start.col + i : key.line;
        if (row <= CellRef::max_row && col <= CellRef::max_col) {
          const Style& st = wb.styles.get(sheet.style_id(row, col));
          if (by == By::FontColor)
            order = colour_number(st.font.color, wb.theme);
          else
            order = st.fill.pattern() == PatternType::None ? no_colour : colour_number(st.fill.fg(), wb.theme);
        }
      }
      // Under a descending key blank key cells go last, so the order stays consistent where
      // reversing would otherwise skip the pairs that hold a blank.
      const bool blank = v.kind == Value::Kind::Empty;
      at(i, k) = !key.descending ? Code{0, order} : blank ? Code{blank_class, 0} : Code{0, ~order};
    }
  }

  std::vector<Code> codes_;
  std::size_t k_;
  std::uint32_t n_ = 0;
};

}  // namespace

std::vector<SortKey> read_keys(std::span<const Params> keys, const RangeRef& block, bool columns, std::size_t limit) {
  std::vector<SortKey> out;
  for (const Params& key : keys) {
    if (out.size() >= limit) break;
    if (key.shape() != Params::Shape::Object) continue;
    auto line = key_line(key, block, columns);
    if (!line) continue;
    SortKey k;
    k.line = *line;
    k.descending = key.choice<SortOrder>("order") == SortOrder::Desc;
    k.by = *key.choice<SortBy>("by");
    if (key.given("customList")) {
      std::vector<std::string> items;
      for (std::string_view item : key.texts("customList")) items.emplace_back(item);
      k.custom_list = std::move(items);
    }
    out.push_back(std::move(k));
  }
  return out;
}

int case_order(std::string_view a, std::string_view b) {
  // Lexicographic on the lower-case flags; at equal characters the flags agree, so the first
  // difference lies where the characters differ.
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const Utf8Char ca = utf8_decode(a, i), cb = utf8_decode(b, j);
    i += ca.len;
    j += cb.len;
    const bool la = lower_case(ca.cp), lb = lower_case(cb.cp);
    if (la != lb) return la ? -1 : 1;
  }
  return three_way(i < a.size(), j < b.size());
}

std::vector<std::uint32_t> sorted_lines(const Workbook& wb, const Sheet& sheet, const RangeRef& block,
                                        std::span<const SortKey> keys, bool columns, bool match_case) {
  const Keys table(wb, sheet, block, keys, columns, match_case);
  std::vector<std::uint32_t> order(table.lines());
  std::iota(order.begin(), order.end(), 0u);
  // The caller fails with the budget's message: the lines stay in their order.
  if (work::stopped()) return order;
  if (auto packed = table.packed_order()) return std::move(*packed);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return table.before(a, b); });
  return order;
}

}  // namespace quorvane::cmd::data
