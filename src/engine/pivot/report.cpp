// The second half of compute: row lines and column specs, the page-filter rows, the header
// block, the body with every value shown as its field asks, and the facts pivot charts need.
#include <algorithm>

#include "core/work_budget.h"
#include "engine/pivot/layout.h"
#include "engine/pivot/model.h"
#include "engine/pivot/show_as.h"

namespace quorvane::pivot::detail {

namespace {

// Lays a filled Model out as a grid, from the page filters down to the last line. The row items
// become lines and the column items become specs, and each spec is repeated for every value field
// to give the data columns. A body cell joins a line and a data column: their paths are looked up
// in the prefix tries, and the two ids find the accumulators. Prefix 0, the root, stands for all
// records and serves the totals. Lines and columns are complete before the grid is created, and
// since rows are only appended, the order of the calls in build is the order of the rows.
constexpr std::string_view does_not_fit = "The PivotTable report will not fit on the sheet.";

// One data column: a column spec with one value field (none without value fields).
struct DataCol {
  // An index into specs_.
  std::size_t spec = 0;
  std::optional<std::size_t> v;
};

// The view borrows the string, so s must outlive it.
std::optional<std::string_view> view(const std::optional<std::string>& s) {
  return s ? std::optional<std::string_view>(*s) : std::nullopt;
}

// The item tree of an axis straight from its prefix trie: every prefix is a prefix of some full
// path that occurred, so the trie's prefixes are the tree's nodes, and no path is grouped again.
// One level of recursion per field, at most 32.
class TrieTree {
 public:
  TrieTree(const PrefixTrie& trie, std::span<const FieldItems> items, std::span<const PivotField* const> defs)
      : trie_(trie), items_(items), defs_(defs), first_(trie.size() + 1, 0) {
    // The children of each prefix in one array, grouped by parent (a counting sort).
    const std::size_t n = trie.size();
    // Counts go one slot to the right, so that after the running sum the children of p lie from
    // first_[p] up to first_[p + 1]. With ids 1 to 4 under parents 0, 0, 1, 0, first_ becomes 0,
    // 3, 4, 4, 4, 4 and kids_ becomes 1, 2, 4, 3.
    for (std::uint32_t id = 1; id < n; ++id) ++first_[trie.parent(id) + 1];
    for (std::size_t i = 1; i <= n; ++i) first_[i] += first_[i - 1];
    // The root is nobody's child, so there is one kid fewer than prefixes; the test keeps an empty
    // trie from wrapping below zero.
    kids_.resize(n > 0 ? n - 1 : 0);
    // The write positions move in a copy, because level still needs the starts in first_.
    std::vector<std::uint32_t> fill(first_.begin(), first_.end() - 1);
    for (std::uint32_t id = 1; id < n; ++id) kids_[fill[trie.parent(id)]++] = id;
  }

  // Builds the sorted nodes below one prefix, children first. The depth is also the index of the
  // field, so past the last field a node simply has no children.
  std::vector<Node> level(std::uint32_t parent, std::size_t depth) const {
    std::vector<Node> nodes;
    if (depth >= defs_.size() || depth >= items_.size()) return nodes;
    nodes.reserve(first_[parent + 1] - first_[parent]);
    for (std::uint32_t k = first_[parent]; k < first_[parent + 1]; ++k) {
      // A million items take seconds to arrange: a stopped work leaves the tree unfinished,
      // and the caller finds it stopped.
      work::step();
      if (work::stopped()) return nodes;
      nodes.push_back(Node{level(kids_[k], depth + 1), trie_.item(kids_[k])});
    }
    // Each level is sorted by its own field's setting, ascending when the field has no definition.
    sort_nodes(nodes, items_[depth], defs_[depth] ? defs_[depth]->sort : PivotSort::Asc);
    return nodes;
  }

 private:
  const PrefixTrie& trie_;
  std::span<const FieldItems> items_;
  std::span<const PivotField* const> defs_;
  std::vector<std::uint32_t> first_;  // prefix id -> where its children start in kids_
  std::vector<std::uint32_t> kids_;
};

std::vector<Node> tree_of(const PrefixTrie& trie, std::span<const FieldItems> items,
                          std::span<const PivotField* const> defs) {
  // The search starts at the root, so the nodes returned are the items of the first field.
  return TrieTree(trie, items, defs).level(0, 0);
}

class Report {
 public:
  // The definitions and formats are gathered in field order, so that a level of the item tree
  // indexes them directly.
  explicit Report(const Model& m)
      : m_(m), p_(m.pivot), nr_(m.rows.size()), nc_(m.cols.size()), nv_(m.values.size()),
        compact_(m.pivot.layout == PivotLayout::Compact) {
    for (const AxisField& f : m.rows) {
      row_defs_.push_back(f.def);
      row_formats_.push_back(f.format);
    }
    for (const AxisField& f : m.cols) col_defs_.push_back(f.def);
  }

  Result<Output, std::string> build() {
    // Arranging, sorting and laying out the items of a million records takes seconds: the
    // budgets are looked at after each phase, and the tree and the lines look at the clock and
    // a cancel as they go.
    row_tree_ = tree_of(m_.row_trie, m_.row_items, row_defs_);
    if (work::check_all()) return Err{work::current->stop_message()};
    make_lines();
    if (work::check_all()) return Err{work::current->stop_message()};
    make_specs();
    if (work::check_all()) return Err{work::current->stop_message()};
    if (auto ok = make_data_columns(); !ok) return Err{std::string(ok.error())};
    // Three row fields take one label column in the compact layout and three otherwise. A report
    // with column fields only still keeps one, and one with neither has none.
    label_cols_ = nr_ > 0 ? (compact_ ? 1 : nr_) : (nc_ > 0 ? 1 : 0);
    const std::size_t page_fields = static_cast<std::size_t>(
        std::count_if(m_.filters.begin(), m_.filters.end(), [](const ResolvedFilter& f) { return f.off_axis; }));
    // Page filters need two columns, for the field's name and its selection, even when the table
    // itself is narrower.
    const std::size_t width = std::max<std::size_t>(label_cols_ + data_.size(), page_fields > 0 ? 2 : 1);
    out_.grid = Grid(width);
    out_.width = static_cast<std::uint32_t>(width);

    // The whole report's height is known now: a report past the limits fails before it is built.
    const bool placeholder = nr_ == 0 && nc_ == 0 && nv_ == 0;
    // Two column fields and three value fields make 1 + 2 + 1 = 4 header rows; without column
    // fields there is one. This and the total below must agree with the rows that page_filters,
    // header and body push.
    const std::size_t header_rows = 1 + (nc_ > 0 ? nc_ + (nv_ >= 2 ? 1 : 0) : 0);
    const std::uint64_t total =
        page_fields + (page_fields > 0 ? 1 : 0) + (placeholder ? 1 : header_rows + lines_.size());
    if (!out_.grid.fits(total)) return Err{std::string(report_too_large)};
    out_.grid.reserve(total);

    if (auto ok = page_filters(); !ok) return Err{std::string(ok.error())};
    // Taken between the filters and the header, so the row count is the index of the next row.
    out_.header_row = static_cast<std::uint32_t>(out_.grid.row_count());
    if (placeholder) {
      auto r = push(RowKind::Placeholder);
      if (!r) return Err{std::string(r.error())};
      set(*r, 0, Value::text(p_.name + " \u2014 choose fields"), CellRole::Placeholder);
      return std::move(out_);
    }
    if (auto ok = header(); !ok) return Err{std::string(ok.error())};
    if (auto ok = body(); !ok) return Err{std::string(ok.error())};
    captions();
    if (nr_ > 0) out_.label_col = static_cast<std::uint32_t>(compact_ ? 0 : nr_ - 1);
    return std::move(out_);
  }

 private:
  Result<std::uint32_t, std::string> push(RowKind kind) { return out_.grid.push_row(kind); }
  // Writes a cell with no indent; body calls the grid directly for labels, which may have one.
  void set(std::size_t r, std::size_t c, Value v, CellRole role, std::optional<std::string_view> format = {}) {
    out_.grid.set(r, c, std::move(v), role, 0, format);
  }
  Value value_name(std::size_t v) const { return Value::text(m_.values[v].def->name); }

  void make_lines() {
    if (nr_ == 0) {
      // Without row fields there is still one line, whose empty path covers all records.
      lines_.push_back(Line{{}, {}, true, true, LineKind::Item});
      return;
    }
    Ctx ctx(row_defs_, m_.row_items, row_formats_, p_);
    ctx.max_lines = max_report_rows;
    Path path;
    if (p_.layout == PivotLayout::Tabular) ctx.flatten_tabular(row_tree_, 0, path, {}, lines_);
    else ctx.flatten(row_tree_, 0, path, lines_);
    // Totals of the columns form a row at the foot, so grand_totals_cols decides here, while
    // grand_totals_rows adds the column in make_specs. The empty path makes the line read the root
    // prefix.
    if (p_.grand_totals_cols)
      lines_.push_back(Line{{}, {LabelCell{0, Value::text("Grand Total"), 0, std::nullopt}}, false, true,
                            LineKind::GrandTotal});
  }

  void make_specs() {
    if (nc_ == 0) {
      // The single spec has an empty path, so its cells summarise each line over all columns.
      specs_.push_back(ColSpec{{}, SpecKind::Item});
    } else {
      const std::vector<Node> col_tree = tree_of(m_.col_trie, m_.col_items, col_defs_);
      Path path;
      flatten_cols(col_tree, 0, col_defs_, m_.col_items, p_.subtotals, path, specs_);
      if (p_.grand_totals_rows) specs_.push_back(ColSpec{{}, SpecKind::GrandTotal});
    }
    // Each spec's prefix is looked up once here instead of once per line; body handles a path that
    // was not found.
    col_ids_.resize(specs_.size());
    for (std::size_t s = 0; s < specs_.size(); ++s) col_ids_[s] = m_.col_trie.find(specs_[s].path);
  }

  Result<void, std::string> make_data_columns() {
    for (std::size_t s = 0; s < specs_.size(); ++s) {
      if (nv_ > 0) {
        // Value fields vary fastest: three specs and two value fields give six columns, in pairs.
        // Columns of one spec must stay adjacent, because body reuses the key and column_header
        // compares with the previous column.
        for (std::size_t v = 0; v < nv_; ++v) data_.push_back(DataCol{s, v});
      } else if (nc_ > 0) {
        data_.push_back(DataCol{s, std::nullopt});
      }
      // Checked after each spec, so the list stops growing soon after it passes the limit.
      if (data_.size() > max_data_columns) return Err{std::string(does_not_fit)};
    }
    return {};
  }

  Result<void, std::string> page_filters() {
    bool any = false;
    for (const ResolvedFilter& f : m_.filters) {
      if (!f.off_axis) continue;
      auto r = push(RowKind::Filter);
      if (!r) return Err{std::string(r.error())};
      const auto& sel = f.def->selected;
      // No selection shows as "(All)" and a single item by its own text; every other selection, an
      // empty one included, shows as "(Multiple Items)".
      const std::string shown = !sel ? "(All)" : sel->size() == 1 ? (*sel)[0] : "(Multiple Items)";
      set(*r, 0, Value::text(m_.source.names[f.col]), CellRole::Filter);
      set(*r, 1, Value::text(shown), CellRole::Filter);
      any = true;
    }
    // The blank row follows only when a filter row was written, as the height computed in build
    // assumes.
    if (any)
      if (auto r = push(RowKind::Blank); !r) return Err{std::string(r.error())};
    return {};
  }

  Result<void, std::string> header() {
    auto h = push(RowKind::Header);
    if (!h) return Err{std::string(h.error())};
    // Ends as the lowest header row, where the row labels go; without column fields that is the
    // top row itself.
    std::size_t last = *h;
    if (nc_ > 0) {
      // A single value field is named once in the corner; with two or more, each column carries
      // its own name.
      if (label_cols_ > 0 && nv_ == 1) set(*h, 0, value_name(0), CellRole::Header);
      if (p_.show_headers)
        set(*h, label_cols_, Value::text(compact_ ? std::string("Column Labels") : m_.cols[0].def->source_col),
            CellRole::Header);
      const std::size_t more = nc_ + (nv_ >= 2 ? 1 : 0);
      const std::size_t first = out_.grid.row_count();
      for (std::size_t i = 0; i < more; ++i) {
        auto r = push(RowKind::Header);
        if (!r) return Err{std::string(r.error())};
        last = *r;
      }
      // Runs after all header rows exist, because one column may write to several of them.
      for (std::size_t j = 0; j < data_.size(); ++j) column_header(first, j);
    } else {
      for (std::size_t j = 0; j < data_.size(); ++j)
        if (data_[j].v) set(*h, label_cols_ + j, value_name(*data_[j].v), CellRole::Header);
    }
    if (nr_ > 0 && p_.show_headers) {
      if (compact_) {
        set(last, 0, Value::text("Row Labels"), CellRole::Header);
      } else {
        for (std::size_t i = 0; i < nr_; ++i) set(last, i, Value::text(m_.rows[i].def->source_col), CellRole::Header);
      }
    }
    return {};
  }

  // The header cells above data column j; row t is the first below the header's top row.
  void column_header(std::size_t t, std::size_t j) {
    const ColSpec& s = specs_[data_[j].spec];
    // The first column has no predecessor, so it shows all its labels.
    const ColSpec* prev = j > 0 ? &specs_[data_[j - 1].spec] : nullptr;
    const std::size_t col = label_cols_ + j;
    const std::optional<std::size_t> v = data_[j].v;
    const bool named = nv_ >= 2 && v;
    switch (s.kind) {
      case SpecKind::Item:
        // An item stands only above the first column of its group.
        for (std::size_t lvl = 0; lvl < s.path.size() && lvl < nc_; ++lvl) {
          // Compares the whole path down to this level, not just the item. After path 2, 4 the
          // path 2, 5 repeats nothing at level 0 and writes only level 1, while 3, 4 writes both.
          // The second value field of a spec has the same path, so it writes no item label again.
          const bool continues = prev && prev->kind != SpecKind::GrandTotal && prev->path.size() > lvl &&
                                 std::equal(s.path.begin(), s.path.begin() + lvl + 1, prev->path.begin());
          if (continues || s.path[lvl] >= m_.col_items[lvl].size()) continue;
          const Item& item = m_.col_items[lvl].items[s.path[lvl]];
          set(t + lvl, col, item.value, CellRole::ColLabel,
              item.is_num ? std::optional<std::string_view>(m_.cols[lvl].format) : std::nullopt);
        }
        if (named) set(t + nc_, col, value_name(*v), CellRole::ColLabel);
        break;
      case SpecKind::Subtotal: {
        // A subtotal's path ends at the item it totals, so its label stands in that item's header
        // row: a path of one item uses the first row.
        const std::size_t k = s.path.size();
        const std::string label = k > 0 && k - 1 < m_.col_items.size() ? m_.col_items[k - 1].label(s.path[k - 1]) : "";
        const std::string text = named ? label + " " + m_.values[*v].def->name : label + " Total";
        set(k > 0 ? t + k - 1 : t, col, Value::text(text), CellRole::ColLabel);
        break;
      }
      case SpecKind::GrandTotal:
        set(t, col, Value::text(named ? "Total " + m_.values[*v].def->name : std::string("Grand Total")),
            CellRole::ColLabel);
        break;
    }
  }

  Result<void, std::string> body() {
    std::vector<std::optional<std::string>> formats(nv_);
    std::vector<std::optional<Value>> grand(nv_);
    bool wants_running = false, wants_rank = false;
    for (std::size_t v = 0; v < nv_; ++v) {
      formats[v] = data_format(m_, m_.values[v]);
      // The summary of all records, computed once per value field as the base for shares of the
      // grand total.
      grand[v] = m_.value(0, 0, v);
      wants_running = wants_running || m_.values[v].def->show_as == PivotShowAs::RunningTotal;
      wants_rank = wants_rank || m_.values[v].def->show_as == PivotShowAs::Rank;
    }
    std::optional<RunningTotals> running;
    // These helpers are built only when a value field asks for them, from the row tree kept since
    // build.
    if (wants_running) running.emplace(m_, row_tree_);
    std::optional<Ranks> ranks;
    if (wants_rank) ranks.emplace(m_, row_tree_);

    Grid& g = out_.grid;
    work::Steps steps;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      if (steps.step()) return Err{work::current->stop_message()};
      const Line& line = lines_[i];
      RowKind kind = RowKind::Item;
      CellRole label_role = CellRole::RowLabel, data_role = CellRole::Data;
      switch (line.kind) {
        case LineKind::Item: break;
        case LineKind::Group: kind = RowKind::Group; break;
        case LineKind::Subtotal: kind = RowKind::Subtotal, label_role = data_role = CellRole::Subtotal; break;
        case LineKind::GrandTotal: kind = RowKind::GrandTotal, label_role = data_role = CellRole::GrandTotal; break;
      }
      auto r = push(kind);
      if (!r) return Err{std::string(r.error())};
      if (line.record && nv_ > 0) out_.data_rows.push_back(*r);
      for (const LabelCell& c : line.cells) g.set(*r, c.col, c.value, label_role, c.indent, view(c.number_format));
      // Lines without values keep their labels and leave the data cells unset.
      if (!line.has_values || nv_ == 0) continue;
      const std::uint32_t row_id = m_.row_trie.find(line.path);
      // Starts anew for each line, since the row prefix is half of the key. With three value
      // fields, one search serves three neighbouring cells.
      const Acc* key = nullptr;
      for (std::size_t j = 0; j < data_.size(); ++j) {
        // Always set here, because a report without value fields has already gone on to the next
        // line.
        const std::size_t v = *data_[j].v;
        const std::uint32_t col_id = col_ids_[data_[j].spec];
        // The value fields of one column group share its key.
        if (j == 0 || data_[j].spec != data_[j - 1].spec)
          key = row_id == PrefixTrie::none || col_id == PrefixTrie::none ? nullptr : m_.accs.find(row_id, col_id);
        std::optional<Value> raw = m_.value_of(key, v);
        // A combination that never occurred leaves its cell unset instead of showing a zero.
        if (!raw) continue;
        Value shown;
        // The base of a share is the same value field under a wider key: row prefix 0 for the
        // column total, column prefix 0 for the row total, both for the grand total. A cell of 30
        // in a column whose summary is 120 is set against 120. The base comes from the
        // accumulators and is not added up from displayed cells.
        switch (m_.values[v].def->show_as) {
          case PivotShowAs::Normal: shown = std::move(*raw); break;
          case PivotShowAs::PercentOfGrandTotal: shown = ratio(*raw, grand[v]); break;
          case PivotShowAs::PercentOfColumnTotal: shown = ratio(*raw, m_.value(0, col_id, v)); break;
          case PivotShowAs::PercentOfRowTotal: shown = ratio(*raw, m_.value(row_id, 0, v)); break;
          case PivotShowAs::RunningTotal:
            // A line with an empty path has no place in a sequence of items, so it keeps its plain
            // value, and so does a result that is not a number, such as an error.
            shown = line.path.empty() || !raw->is_number() ? std::move(*raw) : running->at(row_id, j, col_id, v);
            break;
          case PivotShowAs::Rank:
            // A total has no rank among items, so its cell is set to an empty value.
            if (line.path.empty()) shown = Value();
            else if (!raw->is_number()) shown = std::move(*raw);
            else shown = ranks->at(line.path, row_id, j, col_id, v, raw->as_number());
            break;
        }
        g.set(*r, label_cols_ + j, std::move(shown), data_role, 0, view(formats[v]));
      }
    }
    return {};
  }

  // Series names of pivot charts: the items above each item column, and its value field's name
  // where that tells the columns apart.
  void captions() {
    if (nv_ == 0) return;
    for (std::size_t j = 0; j < data_.size(); ++j) {
      const ColSpec& s = specs_[data_[j].spec];
      // Subtotal and grand total columns get no caption.
      if (s.kind != SpecKind::Item) continue;
      std::vector<std::string> parts;
      for (std::size_t lvl = 0; lvl < s.path.size(); ++lvl)
        parts.push_back(lvl < m_.col_items.size() ? m_.col_items[lvl].label(s.path[lvl]) : std::string());
      // For the items East and Q1 the caption is "East - Q1" with one value field and "East - Q1 -
      // Sales" with several. Without column fields the value field's name is the whole caption.
      if (data_[j].v && (nv_ >= 2 || s.path.empty())) parts.push_back(m_.values[*data_[j].v].def->name);
      std::string caption;
      for (std::size_t i = 0; i < parts.size(); ++i) caption += (i ? " - " : "") + parts[i];
      out_.captions.emplace_back(static_cast<std::uint32_t>(label_cols_ + j), std::move(caption));
    }
  }

  const Model& m_;
  const PivotTable& p_;
  const std::size_t nr_, nc_, nv_;
  const bool compact_;
  std::vector<const PivotField*> row_defs_, col_defs_;
  std::vector<std::string> row_formats_;
  // Kept after the lines are made, because running totals and ranks read it in body.
  std::vector<Node> row_tree_;
  std::vector<Line> lines_;
  std::vector<ColSpec> specs_;
  std::vector<std::uint32_t> col_ids_;  // the column prefix of each spec
  // Entry j fills grid column label_cols_ + j.
  std::vector<DataCol> data_;
  std::size_t label_cols_ = 0;
  // build moves this out on success, so a Report is good for one build.
  Output out_;
};

}  // namespace

Result<Output, std::string> lay_out(const Model& m) { return Report(m).build(); }

}  // namespace quorvane::pivot::detail
