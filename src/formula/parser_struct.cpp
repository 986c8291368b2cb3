// Structured references: the text of one bracket token after a table name, read into a StructRef.
#include "formula/parser.h"

#include <string>
#include <vector>

#include "core/text.h"

namespace quorvane {
namespace {

// Matches an item keyword without regard to ASCII case or surrounding white space. Getting nullopt
// is not an error: parse_struct then takes the part as a column.
std::optional<StructItem> struct_item(std::string_view part) {
  part = trim(part);
  static constexpr StructItem items[] = {StructItem::All, StructItem::Data, StructItem::Headers, StructItem::Totals,
                                         StructItem::ThisRow};
  for (StructItem it : items)
    if (iequals_ascii(part, struct_item_text(it))) return it;
  return std::nullopt;
}

std::string struct_message(std::string_view what) {
  return "unexpected `" + std::string(what) + "` in structured reference";
}

// Undoes the apostrophe escapes of a column text.
Result<std::string, std::string> unescape_column(std::string_view raw) {
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '\'') {
      // The character after an apostrophe is taken literally, brackets and apostrophes included:
      // "a'[b" gives "a[b". An apostrophe at the very end is dropped.
      if (i + 1 < raw.size()) out += raw[++i];
      continue;
    }
    if (c == '[' || c == ']') return Err{struct_message(raw)};
    out += c;
  }
  return out;
}

}  // namespace

// Tells three forms apart by the first character after trimming: "@" for this row, "[" for a list
// of bracketed parts, and anything else for a single item or column. Empty text gives the table
// with no items or columns. Columns are collected in a local list and moved into the result only
// at the end, once every check has passed.
Result<StructRef, std::string> parse_struct(std::string_view table, std::string_view text) {
  StructRef out;
  out.table = std::string(table);
  std::vector<std::string> columns;
  // Returns the error text, or nullopt when the column was added.
  auto add_column = [&](std::string_view raw) -> std::optional<std::string> {
    auto col = unescape_column(raw);
    if (!col) return std::move(col).error();
    if (columns.size() == 2) return std::string("a structured reference names at most two columns");
    columns.push_back(std::move(*col));
    return std::nullopt;
  };
  std::string_view t = trim(text);
  if (!t.empty() && t.front() == '@') {
    out.items.push_back(StructItem::ThisRow);
    std::string_view rest = trim(t.substr(1));
    // "@[a b]" and "@a" both name a column; the size test leaves "[]" to the next branch, where it
    // adds none.
    if (rest.size() > 2 && rest.front() == '[' && rest.back() == ']') {
      if (auto e = add_column(rest.substr(1, rest.size() - 2))) return Err{std::move(*e)};
    } else if (!rest.empty() && rest != "[]") {
      if (auto e = add_column(rest)) return Err{std::move(*e)};
    }
    // A lone escape ("[@']") leaves no column, as "[@[]]" names none.
    if (!columns.empty() && columns.back().empty()) columns.pop_back();
  } else if (!t.empty() && t.front() == '[') {
    std::size_t i = 0;
    // Each turn reads a separator and then one bracketed part, with i just past the last part
    // read.
    while (true) {
      // The text up to the next part, which must be a separator.
      std::size_t j = i;
      while (j < t.size() && t[j] != '[') {
        if (t[j] == ']') return Err{struct_message("]")};
        ++j;
      }
      if (j == t.size()) break;
      std::string_view between = trim(t.substr(i, j - i));
      // The separator is checked but not stored; only the order of the parts reaches the result.
      if (!between.empty() && between != "," && between != ":") return Err{struct_message(between)};
      std::size_t k = j + 1;
      int depth = 1;
      while (k < t.size()) {
        char c = t[k];
        if (c == '\'') {
          // Skips the escaped character too, so that an escaped bracket does not change the depth.
          // An escape at the end can carry k past the size, which the test after the loop reports
          // as unclosed.
          k += 2;
          continue;
        }
        if (c == '[') ++depth;
        if (c == ']' && --depth == 0) break;
        ++k;
      }
      if (k >= t.size()) return Err{std::string("unclosed `[` in structured reference")};
      std::string_view part = t.substr(j + 1, k - j - 1);
      // Items are tried before columns. The item test trims the part, but a column keeps its white
      // space: "[ a]" names " a".
      if (auto item = struct_item(part)) {
        out.items.push_back(*item);
      } else if (auto e = add_column(part)) {
        return Err{std::move(*e)};
      }
      i = k + 1;
    }
    std::string_view rem = trim(t.substr(i));
    if (!rem.empty()) {
      // The one tail allowed after the last part is a comma and a bare column name, and only when
      // a lone this-row item came before it. The name may hold no apostrophe, so it needs no
      // unescaping.
      bool this_row_only = out.items.size() == 1 && out.items[0] == StructItem::ThisRow && columns.empty();
      std::string_view name = rem.front() == ',' ? trim(rem.substr(1)) : std::string_view();
      bool clean = !name.empty() && name.find_first_of("#',:[]") == std::string_view::npos;
      if (!(this_row_only && rem.front() == ',' && clean)) return Err{struct_message(rem)};
      columns.emplace_back(name);
    }
  } else if (auto item = struct_item(t)) {
    out.items.push_back(*item);
  } else if (!t.empty()) {
    if (auto e = add_column(t)) return Err{std::move(*e)};
  }
  if (!columns.empty()) out.first_column = std::move(columns[0]);
  // With a single column, last_column stays unset.
  if (columns.size() > 1) out.last_column = std::move(columns[1]);
  return out;
}

namespace {
// The innermost live scope on this thread, or null when there is none.
constinit thread_local ReadTableRenames* read_renames = nullptr;
constinit thread_local std::uint64_t renamed_reads = 0;
}  // namespace

// Scopes nest: each remembers the one it replaces, and the destructor puts that back, so they must
// end in reverse order on the thread that made them. The longest old name is kept so that longer
// texts can be turned away without a lookup.
ReadTableRenames::ReadTableRenames(const TableRenames& renames) : prev_(read_renames), renames_(renames) {
  for (const auto& [old_name, to] : renames) longest_ = std::max(longest_, old_name.size());
  read_renames = this;
}

ReadTableRenames::~ReadTableRenames() { read_renames = prev_; }

// A scope with no renames counts as inactive, yet still hides the one outside it.
bool ReadTableRenames::active() { return read_renames && !read_renames->renames_.empty(); }

std::optional<std::string_view> ReadTableRenames::renamed(std::string_view text) {
  // active() must come first, since it also guards against the null pointer.
  if (!active() || text.size() > read_renames->longest_) return std::nullopt;
  // The text is lowered before the search, so old names are found only if their keys are in lower
  // case.
  const auto it = read_renames->renames_.find(ascii_lower(text));
  if (it == read_renames->renames_.end()) return std::nullopt;
  ++renamed_reads;
  // This is a view, not a copy, so the new name's text must outlive its use.
  return std::string_view(it->second);
}

// Counts successful lookups on this thread across all scopes and is not reset when one ends, so
// only the difference between two readings tells whether a rename was applied in between.
std::uint64_t ReadTableRenames::uses() { return renamed_reads; }

}  // namespace quorvane
