// The report's shape: item trees over the row and column paths that occurred, the row tree
// flattened into report lines (compact, outline or tabular) and the column tree into column
// specs. Pure: no workbook access.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/cell_ref.h"
#include "core/value.h"
#include "engine/pivot/items.h"
#include "model/features/pivot_table.h"

namespace quorvane::pivot {

// Item positions, one per field of an axis, outermost first.
using Path = std::vector<std::uint32_t>;

struct PathHash {
  std::size_t operator()(const Path& p) const {
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ p.size();
    for (std::uint32_t x : p) h = (h ^ x) * 0x100000001B3ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

struct Node {
  std::vector<Node> children;  // the next level, in report order
  std::uint32_t item = 0;      // position in this level's items
};

enum class LineKind : std::uint8_t { Item, Group, Subtotal, GrandTotal };

struct LabelCell {
  std::size_t col = 0;  // counted from the report's left edge
  Value value;
  std::uint8_t indent = 0;
  std::optional<std::string> number_format;
};

// One report row of the row axis.
struct Line {
  Path path;
  std::vector<LabelCell> cells;
  bool record = false;      // a data row of pivot charts
  bool has_values = false;  // data cells are written on it
  LineKind kind = LineKind::Item;
};

enum class SpecKind : std::uint8_t { Item, Subtotal, GrandTotal };

// One column group of the column axis.
struct ColSpec {
  Path path;
  SpecKind kind = SpecKind::Item;
};

// The level's items whose detail is hidden: labels lower-cased in ASCII, one set per field.
class Collapsed {
 public:
  explicit Collapsed(std::span<const PivotField* const> fields);
  bool hides(std::size_t level, std::string_view label) const;

 private:
  std::vector<std::unordered_set<std::string>> sets_;
};

// Whether a node at `depth` on an axis of `fields` fields stands alone as a leaf.
bool is_leaf(const Node& node, std::size_t depth, std::size_t fields, const Collapsed& collapsed,
             std::string_view label);

// The nodes of level `depth` built from the full paths that occurred (in any order), each level
// ordered by its field's sort. Recursion goes one level per field, at most 32 in a report.
std::vector<Node> build_tree(std::span<const Path> paths, std::size_t depth, std::span<const FieldItems> items,
                             std::size_t field_count, std::span<const PivotField* const> fields);

// One level's nodes in the order of its field's sort (Asc and Desc by cmp_items, None by first
// appearance); nodes whose item the table lacks keep their places.
void sort_nodes(std::vector<Node>& nodes, const FieldItems& items, PivotSort sort);

// For every node list of the tree, the path of its parent -> the lists' item positions in order
// (the top level under the empty path; leaves map to an empty list).
using Siblings = std::unordered_map<Path, std::vector<std::uint32_t>, PathHash>;
void collect_siblings(std::span<const Node> nodes, Path& prefix, Siblings& map);

// The text, value and format a report shows for an item.
struct ItemLabel {
  std::optional<std::string> number_format;
  Value value;
  std::string label;
};

// The row axis's layout context.
struct Ctx {
  std::vector<const PivotField*> fields;
  std::span<const FieldItems> items;
  std::vector<std::string> formats;  // per row field, the code its numeric items show with
  const PivotTable* pivot = nullptr;
  Collapsed collapsed;
  // The flattenings stop soon after this many lines: a report that cannot fit is not laid out.
  std::size_t max_lines = static_cast<std::size_t>(-1);

  Ctx(std::vector<const PivotField*> fields, std::span<const FieldItems> items, std::vector<std::string> formats,
      const PivotTable& pivot);

  // Empty (no format, Empty, "") for a level or position out of range.
  ItemLabel label_cell(std::size_t level, std::uint32_t item) const;
  // Compact and outline lines: headings, items and, with subtotals at the bottom, total lines.
  void flatten(std::span<const Node> nodes, std::size_t depth, Path& path, std::vector<Line>& lines) const;
  // Tabular lines: a column per field, a group's label on the row of its first descendant.
  void flatten_tabular(std::span<const Node> nodes, std::size_t depth, Path& path,
                       const std::vector<LabelCell>& prefix, std::vector<Line>& lines) const;
};

// The column specs of a column tree; subtotal columns follow their children.
void flatten_cols(std::span<const Node> nodes, std::size_t depth, std::span<const PivotField* const> fields,
                  std::span<const FieldItems> items, bool subtotals, Path& path, std::vector<ColSpec>& specs);

// 'My Data'!$A$1:$C$10: the sheet as reference texts quote it, both corners absolute.
std::string range_text(std::string_view sheet, const RangeRef& range);

}  // namespace quorvane::pivot
