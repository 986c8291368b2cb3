// Sort keys and the stable order of a block's lines. Key values are gathered once per line; the
// comparison reads only them and is a strict weak order, as the stable sort requires.
#include "engine/cmd/data/sort_order.h"

#include <algorithm>
#include <numeric>

#include <unicode/uchar.h>

#include "core/text.h"
#include "engine/cmd/data/block.h"

namespace quorvane::cmd::data {
namespace {

// An automatic colour, or no fill, sorts after every real colour.
constexpr std::uint64_t no_colour = 0xFFFFFFFF;
// A `row` of 0 in the column orientation names no row: every key value there is Empty.
constexpr std::uint32_t no_line = 0xFFFFFFFF;

enum class By : std::uint8_t { Values, CustomList, CellColor, FontColor, Other };

By kind_of(const SortKey& k) {
  if (k.by == "values") return k.custom_list ? By::CustomList : By::Values;
  if (k.by == "cellColor") return By::CellColor;
  if (k.by == "fontColor") return By::FontColor;
  return By::Other;
}

std::optional<std::uint32_t> whole(const Json& v) {
  if (v.kind() != Json::Kind::UInt) return std::nullopt;
  const std::uint64_t n = *v.as_u64();
  if (n > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<std::uint32_t>(n);
}

std::optional<std::uint32_t> key_line(const Json& key, const RangeRef& block, bool columns) {
  if (columns) {
    if (const Json* row = key.get("row")) {
      if (auto n = whole(*row)) return *n == 0 ? no_line : *n - 1;
    }
  }
  const Json* column = key.get("column");
  if (!column) return std::nullopt;
  if (const std::string* text = column->as_string()) return column_letters(*text);
  if (auto n = whole(*column)) {
    const std::uint64_t line = std::uint64_t{columns ? block.start.row : block.start.col} + *n;
    if (line > (columns ? CellRef::max_row : CellRef::max_col)) return std::nullopt;
    return static_cast<std::uint32_t>(line);
  }
  return std::nullopt;
}

std::uint64_t colour_number(const Color& c, const Theme& theme) {
  if (c.is_auto()) return no_colour;
  if (const auto* rgb = std::get_if<Color::Rgb>(&c.variant())) return rgb->value & 0xFFFFFF;
  if (const auto* t = std::get_if<Color::Theme>(&c.variant()); t && t->index >= 12) return 0;
  const auto shown = c.resolve(theme);
  if (!shown) return no_colour;
  return (std::uint64_t{shown->r} << 16) | (std::uint64_t{shown->g} << 8) | shown->b;
}

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

bool lower_case(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE); }

int sign(std::weak_ordering o) { return o < 0 ? -1 : o > 0 ? 1 : 0; }

template <class T>
int three_way(T a, T b) {
  return a < b ? -1 : b < a ? 1 : 0;
}

// What one line holds for one key.
struct Entry {
  Value value;
  std::uint64_t order = 0;     // colour number or custom-list position
  std::uint64_t low_at = 0;    // lower-cased text in the pool (texts of "values" keys only)
  std::uint32_t low_len = 0;
};

class Keys {
 public:
  Keys(const Workbook& wb, const Sheet& sheet, const RangeRef& block, std::span<const SortKey> keys, bool columns,
       bool match_case)
      : keys_(keys), match_case_(match_case) {
    n_ = columns ? block.col_count() : block.row_count();
    for (const SortKey& k : keys) kinds_.push_back(kind_of(k));
    entries_.resize(std::size_t{n_} * keys.size());
    for (std::uint32_t i = 0; i < n_; ++i) {
      for (std::size_t k = 0; k < keys.size(); ++k) {
        Entry& e = entries_[std::size_t{i} * keys.size() + k];
        const std::uint32_t line = keys[k].line;
        if (line == no_line) continue;
        const std::uint32_t row = columns ? line : block.start.row + i;
        const std::uint32_t col = columns ? block.start.col + i : line;
        if (row > CellRef::max_row || col > CellRef::max_col) continue;
        if (const Value* v = sheet.value_ref(row, col)) e.value = *v;
        gather(e, k, wb, sheet, row, col);
      }
    }
  }

  bool before(std::uint32_t a, std::uint32_t b) const {
    const Entry* ea = &entries_[std::size_t{a} * keys_.size()];
    const Entry* eb = &entries_[std::size_t{b} * keys_.size()];
    for (std::size_t k = 0; k < keys_.size(); ++k)
      if (int r = compare(k, ea[k], eb[k]); r != 0) return r < 0;
    return false;
  }

  std::uint32_t lines() const { return n_; }

 private:
  void gather(Entry& e, std::size_t k, const Workbook& wb, const Sheet& sheet, std::uint32_t row, std::uint32_t col) {
    switch (kinds_[k]) {
      case By::Values:
        if (e.value.is_text()) {
          const std::string& text = e.value.as_text();
          e.low_at = pool_.size();
          bool ascii = true;
          for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
          if (ascii) {
            for (char c : text) pool_.push_back(ascii_lower(c));
          } else {
            pool_ += to_lower_full(text);  // the mapping the value comparison of texts uses
          }
          e.low_len = static_cast<std::uint32_t>(pool_.size() - e.low_at);
        }
        break;
      case By::CustomList: {
        const auto& list = *keys_[k].custom_list;
        e.order = list.size();
        if (e.value.is_text()) {
          for (std::size_t i = 0; i < list.size(); ++i)
            if (ascii_iequal(list[i], e.value.as_text())) {
              e.order = i;
              break;
            }
        }
        break;
      }
      case By::CellColor: {
        const Style& st = wb.styles.get(sheet.style_id(row, col));
        e.order = st.fill.pattern == PatternType::None ? no_colour : colour_number(st.fill.fg, wb.theme);
        break;
      }
      case By::FontColor:
        e.order = colour_number(wb.styles.get(sheet.style_id(row, col)).font.color, wb.theme);
        break;
      case By::Other:
        break;
    }
  }

  std::string_view low(const Entry& e) const { return std::string_view(pool_).substr(e.low_at, e.low_len); }

  int compare(std::size_t k, const Entry& a, const Entry& b) const {
    const bool ea = a.value.is_empty(), eb = b.value.is_empty();
    const bool desc = keys_[k].descending;
    if (kinds_[k] != By::Values) {
      // Blank key cells go last under a descending key, so the order stays consistent where
      // reversing would otherwise skip the pairs that hold a blank.
      if (desc && (ea || eb)) return three_way(ea, eb);
      const int r = three_way(a.order, b.order);
      return desc ? -r : r;
    }
    if (ea || eb) return three_way(ea, eb);
    int r = 0;
    if (a.value.is_error() && b.value.is_error()) {
      r = 0;
    } else if (a.value.is_text() && b.value.is_text()) {
      r = three_way(low(a), low(b));
      if (r == 0 && match_case_) r = case_order(a.value.as_text(), b.value.as_text());
    } else {
      r = sign(quorvane::compare(a.value, b.value));
    }
    return desc ? -r : r;
  }

  std::span<const SortKey> keys_;
  std::vector<By> kinds_;
  std::vector<Entry> entries_;
  std::string pool_;
  std::uint32_t n_ = 0;
  bool match_case_;
};

}  // namespace

std::vector<SortKey> read_keys(const Json* keys, const RangeRef& block, bool columns, std::size_t limit) {
  std::vector<SortKey> out;
  const JsonArray* list = keys ? keys->as_array() : nullptr;
  if (!list) return out;
  for (const Json& element : *list) {
    if (out.size() >= limit) break;
    if (!element.is_object()) continue;
    auto line = key_line(element, block, columns);
    if (!line) continue;
    SortKey k;
    k.line = *line;
    if (const Json* order = element.get("order"); order && order->as_string() && *order->as_string() == "desc")
      k.descending = true;
    if (const Json* by = element.get("by"); by && by->as_string()) k.by = *by->as_string();
    if (const Json* list_json = element.get("customList"); list_json && list_json->as_array()) {
      std::vector<std::string> items;
      for (const Json& item : *list_json->as_array())
        if (const std::string* text = item.as_string()) items.push_back(*text);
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
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return table.before(a, b); });
  return order;
}

}  // namespace quorvane::cmd::data
