// The second half of compute: row lines and column specs, the page-filter rows, the header
// block, the body with every value shown as its field asks, and the facts pivot charts need.
#include <algorithm>
#include <unordered_map>

#include "engine/pivot/layout.h"
#include "engine/pivot/model.h"

namespace quorvane::pivot::detail {

namespace {

struct DataCol {
  std::size_t spec = 0;
  std::optional<std::size_t> v;  // the value field, when there are value fields
};

constexpr std::string_view does_not_fit = "The PivotTable report will not fit on the sheet.";

// a as a fraction of its total b.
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
  if (def.func == PivotFunc::Count || def.func == PivotFunc::CountNumbers || f.calc) return std::nullopt;
  const std::string& code = m.source.formats[f.index];
  if (code == "General") return std::nullopt;
  return code;
}

// Running totals down the first row field: the row prefixes that differ only in their first
// item form one run, ordered as the top level is; each run's sums are made once per data
// column, so a report costs one pass over its prefixes instead of one per line and item.
class RunningTotals {
 public:
  RunningTotals(const Model& m, std::span<const Node> top) : m_(m) {
    const PrefixTrie& trie = m.row_trie;
    std::vector<std::uint32_t> rank(m.row_items.empty() ? 0 : m.row_items[0].size(), PrefixTrie::none);
    for (std::size_t i = 0; i < top.size(); ++i)
      if (top[i].item < rank.size()) rank[top[i].item] = static_cast<std::uint32_t>(i);
    const std::size_t n = trie.size();
    std::vector<std::uint32_t> first(n, 0), suffix(n, 0);
    run_of_.assign(n, PrefixTrie::none);
    place_.assign(n, 0);
    PrefixTrie suffixes;  // the rest of a prefix after its first item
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

  // The sum of data column j over the prefix's run up to and including the prefix itself.
  Value at(std::uint32_t row, std::size_t j, std::uint32_t col, std::size_t v) {
    const std::uint32_t run = run_of_[row];
    const std::uint64_t key = std::uint64_t(run) << 20 | j;
    auto [it, fresh] = sums_.try_emplace(key);
    if (fresh) {
      std::vector<double>& sums = it->second;
      sums.reserve(runs_[run].size());
      double sum = 0;
      for (std::uint32_t q : runs_[run]) {
        const std::optional<Value> x = m_.value(q, col, v);
        sum += x && x->is_number() ? x->as_number() : 0.0;
        sums.push_back(sum);
      }
    }
    return finite_number(it->second[place_[row]]);
  }

 private:
  const Model& m_;
  std::vector<std::vector<std::uint32_t>> runs_;  // prefix ids per run, in top-level order
  std::vector<std::uint32_t> run_of_;
  std::vector<std::uint32_t> place_;  // a prefix's place in its run
  std::unordered_map<std::uint64_t, std::vector<double>> sums_;  // (run, data column) -> sums
};

// Ranks among siblings: each sibling set's numbers are sorted once per data column.
class Ranks {
 public:
  Ranks(const Model& m, std::span<const Node> tree) : m_(m) {
    Path prefix;
    collect_siblings(tree, prefix, siblings_);
  }

  Value at(const Path& path, std::uint32_t row, std::size_t j, std::uint32_t col, std::size_t v, double raw) {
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
    const auto above = it->second.end() - std::upper_bound(it->second.begin(), it->second.end(), raw);
    return Value::number(double(1 + above));
  }

 private:
  const Model& m_;
  Siblings siblings_;
  std::unordered_map<std::uint64_t, std::vector<double>> sorted_;  // (parent, data column) -> numbers
};

std::string join_caption(const std::vector<std::string>& parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += " - ";
    out += parts[i];
  }
  return out;
}

}  // namespace

Result<Output, std::string> lay_out(const Model& m) {
  const PivotTable& p = m.pivot;
  const std::size_t nr = m.rows.size(), nc = m.cols.size(), nv = m.values.size();
  const bool compact = p.layout == PivotLayout::Compact;

  // Trees, lines and column specs.
  std::vector<const PivotField*> row_defs, col_defs;
  std::vector<std::string> row_formats;
  for (const AxisField& f : m.rows) {
    row_defs.push_back(f.def);
    row_formats.push_back(f.format);
  }
  for (const AxisField& f : m.cols) col_defs.push_back(f.def);
  auto tree_of = [](const PrefixTrie& trie, const std::vector<std::uint32_t>& full, std::span<const FieldItems> items,
                    std::span<const PivotField* const> defs) {
    std::vector<Path> paths;
    paths.reserve(full.size());
    for (std::uint32_t id : full) paths.push_back(trie.path(id));
    return build_tree(paths, 0, items, defs.size(), defs);
  };
  const std::vector<Node> row_tree = tree_of(m.row_trie, m.row_full, m.row_items, row_defs);
  const std::vector<Node> col_tree = tree_of(m.col_trie, m.col_full, m.col_items, col_defs);

  std::vector<Line> lines;
  if (nr > 0) {
    Ctx ctx(row_defs, m.row_items, row_formats, p);
    ctx.max_lines = max_report_rows;
    Path path;
    if (p.layout == PivotLayout::Tabular) ctx.flatten_tabular(row_tree, 0, path, {}, lines);
    else ctx.flatten(row_tree, 0, path, lines);
    if (p.grand_totals_cols)
      lines.push_back(Line{{}, {LabelCell{0, Value::text("Grand Total"), 0, std::nullopt}}, false, true,
                           LineKind::GrandTotal});
  } else {
    lines.push_back(Line{{}, {}, true, true, LineKind::Item});
  }

  std::vector<ColSpec> specs;
  if (nc > 0) {
    Path path;
    flatten_cols(col_tree, 0, col_defs, m.col_items, p.subtotals, path, specs);
    if (p.grand_totals_rows) specs.push_back(ColSpec{{}, SpecKind::GrandTotal});
  } else {
    specs.push_back(ColSpec{{}, SpecKind::Item});
  }

  std::vector<DataCol> data;
  for (std::size_t s = 0; s < specs.size(); ++s) {
    if (nv > 0) {
      for (std::size_t v = 0; v < nv; ++v) data.push_back(DataCol{s, v});
    } else if (nc > 0) {
      data.push_back(DataCol{s, std::nullopt});
    }
    if (data.size() > max_data_columns) return Err{std::string(does_not_fit)};
  }

  const std::size_t label_cols = nr > 0 ? (compact ? 1 : nr) : (nc > 0 ? 1 : 0);
  const bool page_fields = std::any_of(m.filters.begin(), m.filters.end(), [](const ResolvedFilter& f) { return f.off_axis; });
  const std::size_t width = std::max<std::size_t>(label_cols + data.size(), page_fields ? 2 : 1);

  Output out;
  out.grid = Grid(width);
  out.width = static_cast<std::uint32_t>(width);
  Grid& g = out.grid;

  // The whole report's height is known now: a report past the limits fails before it is built.
  const std::size_t filter_rows = static_cast<std::size_t>(
      std::count_if(m.filters.begin(), m.filters.end(), [](const ResolvedFilter& f) { return f.off_axis; }));
  const std::size_t header_rows = 1 + (nc > 0 ? nc + (nv >= 2 ? 1 : 0) : 0);
  const bool placeholder = nr == 0 && nc == 0 && nv == 0;
  const std::uint64_t total = filter_rows + (page_fields ? 1 : 0) + (placeholder ? 1 : header_rows + lines.size());
  if (!g.fits(total)) return Err{std::string(report_too_large)};
  g.reserve(total);

  // Page filters.
  for (const ResolvedFilter& f : m.filters) {
    if (!f.off_axis) continue;
    auto r = g.push_row(RowKind::Filter);
    if (!r) return Err{std::move(r.error())};
    const auto& sel = f.def->selected;
    const std::string shown = !sel ? "(All)" : sel->size() == 1 ? (*sel)[0] : "(Multiple Items)";
    g.set(*r, 0, Value::text(m.source.names[f.col]), CellRole::Filter, 0, std::nullopt);
    g.set(*r, 1, Value::text(shown), CellRole::Filter, 0, std::nullopt);
  }
  if (page_fields) {
    if (auto r = g.push_row(RowKind::Blank); !r) return Err{std::move(r.error())};
  }
  out.header_row = static_cast<std::uint32_t>(g.row_count());

  if (placeholder) {
    auto r = g.push_row(RowKind::Placeholder);
    if (!r) return Err{std::move(r.error())};
    g.set(*r, 0, Value::text(p.name + " \u2014 choose fields"), CellRole::Placeholder, 0, std::nullopt);
    return out;
  }

  auto vname = [&](std::size_t v) { return Value::text(m.values[v].def->name); };
  std::vector<std::uint32_t> col_ids(specs.size());
  for (std::size_t s = 0; s < specs.size(); ++s) col_ids[s] = m.col_trie.find(specs[s].path);

  // Header block.
  auto h = g.push_row(RowKind::Header);
  if (!h) return Err{std::move(h.error())};
  std::size_t last_header = *h;
  if (nc > 0) {
    if (label_cols > 0 && nv == 1) g.set(*h, 0, vname(0), CellRole::Header, 0, std::nullopt);
    if (p.show_headers)
      g.set(*h, label_cols, Value::text(compact ? std::string("Column Labels") : m.cols[0].def->source_col),
            CellRole::Header, 0, std::nullopt);
    const std::size_t more = nc + (nv >= 2 ? 1 : 0);
    std::size_t t = 0;
    for (std::size_t i = 0; i < more; ++i) {
      auto r = g.push_row(RowKind::Header);
      if (!r) return Err{std::move(r.error())};
      if (i == 0) t = *r;
      last_header = *r;
    }
    for (std::size_t j = 0; j < data.size(); ++j) {
      const ColSpec& s = specs[data[j].spec];
      const ColSpec* prev = j > 0 ? &specs[data[j - 1].spec] : nullptr;
      const std::size_t col = label_cols + j;
      const std::optional<std::size_t> v = data[j].v;
      switch (s.kind) {
        case SpecKind::Item:
          for (std::size_t lvl = 0; lvl < s.path.size() && lvl < nc; ++lvl) {
            const bool continues = prev && prev->kind != SpecKind::GrandTotal && prev->path.size() > lvl &&
                                   std::equal(s.path.begin(), s.path.begin() + lvl + 1, prev->path.begin());
            if (continues || s.path[lvl] >= m.col_items[lvl].size()) continue;
            const Item& item = m.col_items[lvl].items[s.path[lvl]];
            g.set(t + lvl, col, item.value, CellRole::ColLabel, 0,
                  item.is_num ? std::optional<std::string_view>(m.cols[lvl].format) : std::nullopt);
          }
          if (nv >= 2 && v) g.set(t + nc, col, vname(*v), CellRole::ColLabel, 0, std::nullopt);
          break;
        case SpecKind::Subtotal: {
          const std::size_t k = s.path.size();
          const std::string label = k > 0 && k - 1 < m.col_items.size() ? m.col_items[k - 1].label(s.path[k - 1]) : "";
          const std::string text = nv >= 2 && v ? label + " " + m.values[*v].def->name : label + " Total";
          g.set(k > 0 ? t + k - 1 : t, col, Value::text(text), CellRole::ColLabel, 0, std::nullopt);
          break;
        }
        case SpecKind::GrandTotal: {
          const std::string text = nv >= 2 && v ? "Total " + m.values[*v].def->name : std::string("Grand Total");
          g.set(t, col, Value::text(text), CellRole::ColLabel, 0, std::nullopt);
          break;
        }
      }
    }
  } else {
    for (std::size_t j = 0; j < data.size(); ++j)
      if (data[j].v) g.set(*h, label_cols + j, vname(*data[j].v), CellRole::Header, 0, std::nullopt);
  }
  if (nr > 0 && p.show_headers) {
    if (compact) {
      g.set(last_header, 0, Value::text("Row Labels"), CellRole::Header, 0, std::nullopt);
    } else {
      for (std::size_t i = 0; i < nr; ++i)
        g.set(last_header, i, Value::text(m.rows[i].def->source_col), CellRole::Header, 0, std::nullopt);
    }
  }

  // Body.
  std::vector<std::optional<std::string>> formats(nv);
  bool wants_running = false, wants_rank = false;
  for (std::size_t v = 0; v < nv; ++v) {
    formats[v] = data_format(m, m.values[v]);
    wants_running = wants_running || m.values[v].def->show_as == PivotShowAs::RunningTotal;
    wants_rank = wants_rank || m.values[v].def->show_as == PivotShowAs::Rank;
  }
  std::optional<RunningTotals> running;
  if (wants_running) running.emplace(m, row_tree);
  std::optional<Ranks> ranks;
  if (wants_rank) ranks.emplace(m, row_tree);
  std::vector<std::optional<Value>> grand(nv);
  for (std::size_t v = 0; v < nv; ++v) grand[v] = m.value(0, 0, v);

  for (const Line& line : lines) {
    RowKind kind = RowKind::Item;
    CellRole label_role = CellRole::RowLabel, data_role = CellRole::Data;
    switch (line.kind) {
      case LineKind::Item: break;
      case LineKind::Group: kind = RowKind::Group; break;
      case LineKind::Subtotal: kind = RowKind::Subtotal, label_role = data_role = CellRole::Subtotal; break;
      case LineKind::GrandTotal: kind = RowKind::GrandTotal, label_role = data_role = CellRole::GrandTotal; break;
    }
    auto r = g.push_row(kind);
    if (!r) return Err{std::move(r.error())};
    if (line.record && nv > 0) out.data_rows.push_back(*r);
    for (const LabelCell& c : line.cells)
      g.set(*r, c.col, c.value, label_role, c.indent,
            c.number_format ? std::optional<std::string_view>(*c.number_format) : std::nullopt);
    if (!line.has_values || nv == 0) continue;
    const std::uint32_t row_id = m.row_trie.find(line.path);
    const Acc* key = nullptr;
    for (std::size_t j = 0; j < data.size(); ++j) {
      const std::size_t v = *data[j].v;
      const std::uint32_t col_id = col_ids[data[j].spec];
      // The value fields of one column group share its key.
      if (j == 0 || data[j].spec != data[j - 1].spec)
        key = row_id == PrefixTrie::none || col_id == PrefixTrie::none ? nullptr : m.accs.find(row_id, col_id);
      std::optional<Value> raw = m.value_of(key, v);
      if (!raw) continue;
      Value shown;
      switch (m.values[v].def->show_as) {
        case PivotShowAs::Normal: shown = std::move(*raw); break;
        case PivotShowAs::PercentOfGrandTotal: shown = ratio(*raw, grand[v]); break;
        case PivotShowAs::PercentOfColumnTotal: shown = ratio(*raw, m.value(0, col_id, v)); break;
        case PivotShowAs::PercentOfRowTotal: shown = ratio(*raw, m.value(row_id, 0, v)); break;
        case PivotShowAs::RunningTotal:
          shown = line.path.empty() || !raw->is_number() ? std::move(*raw) : running->at(row_id, j, col_id, v);
          break;
        case PivotShowAs::Rank:
          if (line.path.empty()) shown = Value();
          else if (!raw->is_number()) shown = std::move(*raw);
          else shown = ranks->at(line.path, row_id, j, col_id, v, raw->as_number());
          break;
      }
      g.set(*r, label_cols + j, std::move(shown), data_role, 0,
            formats[v] ? std::optional<std::string_view>(*formats[v]) : std::nullopt);
    }
  }

  // What pivot charts need.
  if (nv > 0) {
    for (std::size_t j = 0; j < data.size(); ++j) {
      const ColSpec& s = specs[data[j].spec];
      if (s.kind != SpecKind::Item) continue;
      std::vector<std::string> parts;
      for (std::size_t lvl = 0; lvl < s.path.size(); ++lvl)
        parts.push_back(lvl < m.col_items.size() ? m.col_items[lvl].label(s.path[lvl]) : std::string());
      if (data[j].v && (nv >= 2 || s.path.empty())) parts.push_back(m.values[*data[j].v].def->name);
      out.captions.emplace_back(static_cast<std::uint32_t>(label_cols + j), join_caption(parts));
    }
  }
  if (nr > 0) out.label_col = static_cast<std::uint32_t>(compact ? 0 : nr - 1);
  return out;
}

}  // namespace quorvane::pivot::detail
