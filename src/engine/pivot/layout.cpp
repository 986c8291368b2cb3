// Item trees, their flattening into report lines and column specs, and range texts.
#include "engine/pivot/layout.h"

#include <algorithm>

#include "core/text.h"
#include "core/work_budget.h"
#include "core/sheet_name.h"

namespace quorvane::pivot {

namespace {

// The nodes of one level from the paths of one group (by index into `paths`).
std::vector<Node> build_level(std::span<const Path> paths, std::span<const std::uint32_t> group, std::size_t d,
                              std::span<const FieldItems> items, std::size_t field_count,
                              std::span<const PivotField* const> fields) {
  std::vector<Node> nodes;
  // Ends the recursion below the last field, or where no item table exists for the level.
  if (d >= field_count || d >= items.size()) return nodes;
  // Positions in the order first met, each with the paths that share it.
  std::unordered_map<std::uint32_t, std::size_t> slot;
  // members[i] lists the paths of nodes[i]. Paths {2,0}, {1,0}, {2,3} at level 0 give nodes 2 and
  // 1 with members {0,2} and {1}.
  std::vector<std::vector<std::uint32_t>> members;
  for (std::uint32_t p : group) {
    // A path that stops above this level adds no node here, so its last node may end up without
    // children.
    if (paths[p].size() < d + 1) continue;
    auto [it, fresh] = slot.try_emplace(paths[p][d], members.size());
    if (fresh) {
      members.emplace_back();
      nodes.push_back(Node{{}, paths[p][d]});
    }
    members[it->second].push_back(p);
  }
  // Children are built before the sort, while nodes[i] and members[i] still belong together;
  // sorting first would hand nodes the children of others.
  for (std::size_t i = 0; i < nodes.size(); ++i)
    nodes[i].children = build_level(paths, members[i], d + 1, items, field_count, fields);

  // A level without a field is sorted ascending.
  sort_nodes(nodes, items[d], d < fields.size() && fields[d] ? fields[d]->sort : PivotSort::Asc);
  return nodes;
}

// One line's look at the clock and a cancel (the clock is read once per few thousand); a stopped
// flattening leaves lines that its caller drops.
bool over_budget() {
  work::step();
  return work::stopped();
}

LabelCell subtotal_cell(const LabelCell& heading, const std::string& label) {
  // The total takes the heading's column and indent but no number format, because its value is
  // text such as "East Total".
  return LabelCell{heading.col, Value::text(label + " Total"), heading.indent, std::nullopt};
}

void cols_level(std::span<const Node> nodes, std::size_t d, std::size_t n, const Collapsed& collapsed,
                std::span<const FieldItems> items, bool subtotals, Path& path, std::vector<ColSpec>& specs) {
  for (const Node& node : nodes) {
    // path works as a stack shared by the whole recursion: each spec copies it, and the pop below
    // restores it for the next sibling.
    path.push_back(node.item);
    const std::string label = d < items.size() ? items[d].label(node.item) : std::string();
    if (is_leaf(node, d, n, collapsed, label)) {
      // A collapsed node also ends here, so its spec has a path shorter than the number of fields.
      specs.push_back(ColSpec{path, SpecKind::Item});
    } else {
      // Children go first: East with Q1 and Q2 gives East/Q1, East/Q2 and then East's subtotal
      // under the path of East alone.
      cols_level(node.children, d + 1, n, collapsed, items, subtotals, path, specs);
      if (subtotals) specs.push_back(ColSpec{path, SpecKind::Subtotal});
    }
    path.pop_back();
  }
}

}  // namespace

void sort_nodes(std::vector<Node>& nodes, const FieldItems& table, PivotSort sort) {
  // Nodes whose item the table lacks keep their places; the others are sorted among themselves.
  std::vector<std::size_t> places;
  for (std::size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].item < table.size()) places.push_back(i);
  std::vector<Node> sorted;
  sorted.reserve(places.size());
  for (std::size_t i : places) sorted.push_back(std::move(nodes[i]));
  // Needs no range check, because only nodes whose item lies inside the table were gathered.
  auto item = [&](const Node& n) -> const Item& { return table.items[n.item]; };
  switch (sort) {
    case PivotSort::Asc:
      std::stable_sort(sorted.begin(), sorted.end(),
                       [&](const Node& a, const Node& b) { return cmp_items(item(a), item(b)) < 0; });
      break;
    case PivotSort::Desc:
      // The arguments are swapped instead of the result reversed, so equal items keep their order.
      // The kinds turn round too: blanks come first and numbers last.
      std::stable_sort(sorted.begin(), sorted.end(),
                       [&](const Node& a, const Node& b) { return cmp_items(item(b), item(a)) < 0; });
      break;
    case PivotSort::None:
      // Ranks count only when there is one for each item; an empty or outdated list falls through
      // to the order of first records.
      if (table.ranks.size() == table.size()) {
        std::stable_sort(sorted.begin(), sorted.end(), [&](const Node& a, const Node& b) {
          const std::uint32_t ra = table.ranks[a.item], rb = table.ranks[b.item];
          return ra != rb ? ra < rb : item(a).first_row < item(b).first_row;
        });
        break;
      }
      std::stable_sort(sorted.begin(), sorted.end(),
                       [&](const Node& a, const Node& b) { return item(a).first_row < item(b).first_row; });
      break;
  }
  // The places ascend, so the sorted nodes fill the gaps in order: with item 7 unknown to the
  // table, 7, 3, 1 becomes 7, 1, 3 when ascending order puts 1 before 3.
  for (std::size_t k = 0; k < places.size(); ++k) nodes[places[k]] = std::move(sorted[k]);
}

Collapsed::Collapsed(std::span<const PivotField* const> fields) {
  // One set per field, left empty for a null field, so that a level indexes its own set.
  sets_.resize(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i])
      for (const std::string& label : fields[i]->collapsed_items) sets_[i].insert(ascii_lower(label));
}

bool Collapsed::hides(std::size_t level, std::string_view label) const {
  // Both sides are lower-cased in ASCII only, so letters beyond ASCII must match in case as well.
  return level < sets_.size() && !sets_[level].empty() && sets_[level].contains(ascii_lower(label));
}

bool is_leaf(const Node& node, std::size_t depth, std::size_t fields, const Collapsed& collapsed,
             std::string_view label) {
  // Adding to depth rather than subtracting from fields keeps the test right when fields is 0.
  if (depth + 1 >= fields || node.children.empty()) return true;
  return collapsed.hides(depth, label);
}

std::vector<Node> build_tree(std::span<const Path> paths, std::size_t depth, std::span<const FieldItems> items,
                             std::size_t field_count, std::span<const PivotField* const> fields) {
  std::vector<std::uint32_t> all(paths.size());
  // All paths start as one group. With a depth above 0, paths that differ only in outer levels
  // therefore share nodes.
  for (std::size_t i = 0; i < paths.size(); ++i) all[i] = static_cast<std::uint32_t>(i);
  return build_level(paths, all, depth, items, field_count, fields);
}

void collect_siblings(std::span<const Node> nodes, Path& prefix, Siblings& map) {
  std::vector<std::uint32_t>& list = map[prefix];
  // Cleared first, so a map that is used again does not keep the old positions of this prefix. The
  // list is complete before the recursion adds further entries to the map.
  list.clear();
  list.reserve(nodes.size());
  for (const Node& n : nodes) list.push_back(n.item);
  for (const Node& n : nodes) {
    prefix.push_back(n.item);
    collect_siblings(n.children, prefix, map);
    prefix.pop_back();
  }
}

// collapsed is built from the member fields, which is declared before it and so already filled.
// items and pivot only refer to the caller's objects, which must outlive the context.
Ctx::Ctx(std::vector<const PivotField*> fields_, std::span<const FieldItems> items_, std::vector<std::string> formats_,
         const PivotTable& pivot_)
    : fields(std::move(fields_)), items(items_), formats(std::move(formats_)), pivot(&pivot_), collapsed(fields) {}

ItemLabel Ctx::label_cell(std::size_t level, std::uint32_t item) const {
  if (level >= items.size() || item >= items[level].size()) return {};
  const Item& it = items[level].items[item];
  ItemLabel out;
  // Only plain numbers carry a format; texts and grouped dates go without one.
  if (it.is_num && level < formats.size()) out.number_format = formats[level];
  out.value = it.value;
  out.label = it.label;
  return out;
}

void Ctx::flatten(std::span<const Node> nodes, std::size_t depth, Path& path, std::vector<Line>& lines) const {
  const std::size_t n = fields.size();
  const bool compact = pivot->layout == PivotLayout::Compact;
  for (const Node& node : nodes) {
    // Returns before the push, so path stays balanced for the callers. Enclosing groups may still
    // add their total lines on the way out, so the count can pass max_lines slightly.
    if (lines.size() > max_lines || over_budget()) return;
    path.push_back(node.item);
    ItemLabel lc = label_cell(depth, node.item);
    // At depth 2 a compact label sits in column 0 with indent 2, an outline label in column 2 with
    // indent 0. The cap of 250 keeps the indent within its 8 bits.
    LabelCell cell{compact ? 0 : depth, lc.value, static_cast<std::uint8_t>(compact ? std::min<std::size_t>(depth, 250) : 0),
                   lc.number_format};
    if (is_leaf(node, depth, n, collapsed, lc.label)) {
      // A leaf above the last level, collapsed or childless, is a Group line but still a data row
      // with values.
      lines.push_back(Line{path, {std::move(cell)}, true, true, depth + 1 < n ? LineKind::Group : LineKind::Item});
    } else {
      const bool on_top = pivot->subtotals && pivot->subtotals_top;
      // Built before the cell is moved into the heading's line, since it copies the cell's column
      // and indent.
      LabelCell total = subtotal_cell(cell, lc.label);
      // The heading carries values only when subtotals are shown on top; otherwise they go on the
      // total line after the children, or nowhere.
      lines.push_back(Line{path, {std::move(cell)}, false, on_top, LineKind::Group});
      flatten(node.children, depth + 1, path, lines);
      if (pivot->subtotals && !pivot->subtotals_top)
        lines.push_back(Line{path, {std::move(total)}, false, true, LineKind::Subtotal});
    }
    path.pop_back();
  }
}

void Ctx::flatten_tabular(std::span<const Node> nodes, std::size_t depth, Path& path,
                          const std::vector<LabelCell>& prefix, std::vector<Line>& lines) const {
  const std::size_t n = fields.size();
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (lines.size() > max_lines || over_budget()) return;
    const Node& node = nodes[i];
    path.push_back(node.item);
    ItemLabel lc = label_cell(depth, node.item);
    LabelCell cell{depth, lc.value, 0, lc.number_format};
    std::vector<LabelCell> cells;
    // Only the first child takes the ancestors' labels: East with Q1 and Q2 gives a line with East
    // and Q1, then one with Q2 alone.
    if (i == 0) cells = prefix;
    cells.push_back(cell);
    if (is_leaf(node, depth, n, collapsed, lc.label)) {
      lines.push_back(Line{path, std::move(cells), true, true, LineKind::Item});
    } else {
      // A group has no line of its own here; its label travels down in cells to its first
      // descendant. Its subtotal follows the children whatever subtotals_top says.
      flatten_tabular(node.children, depth + 1, path, cells, lines);
      if (pivot->subtotals)
        lines.push_back(Line{path, {subtotal_cell(LabelCell{depth, {}, 0, {}}, lc.label)}, false, true,
                             LineKind::Subtotal});
    }
    path.pop_back();
  }
}

void flatten_cols(std::span<const Node> nodes, std::size_t depth, std::span<const PivotField* const> fields,
                  std::span<const FieldItems> items, bool subtotals, Path& path, std::vector<ColSpec>& specs) {
  // Built once here and shared by the whole recursion, so the label sets are not made again for
  // each level.
  const Collapsed collapsed(fields);
  cols_level(nodes, depth, fields.size(), collapsed, items, subtotals, path, specs);
}

std::string range_text(std::string_view sheet, const RangeRef& range) {
  std::string out = quote_sheet(sheet, SheetQuoting::Link);
  auto corner = [&](const CellRef& c) {
    out += '$';
    append_col_letters(out, c.col);
    out += '$';
    // Rows count from 0 and are written from 1; widening to 64 bits comes before the addition, so
    // the largest 32-bit row does not wrap to 0.
    out += std::to_string(std::uint64_t(c.row) + 1);
  };
  out += '!';
  corner(range.start);
  out += ':';
  corner(range.end);
  return out;
}

}  // namespace quorvane::pivot
