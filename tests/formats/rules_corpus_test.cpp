// Real files: rules, validations, filters, tables and comments come back from a save.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <numeric>

#include "common/corpus.h"
#include "formats/xlsx/comments/comments_part.h"
#include "formats/xlsx/tables/table_part.h"
#include "rules_fixture.h"
#include "test_files.h"

// Only what the writer settles on purpose may differ: renumbered priorities (among the kept
// extension rules), table ids, names and (for tables written from the model) default style, icon thresholds standing for the defaults,
// dates that are not date-times.

namespace quorvane {
namespace {

// Priorities count the extension rules kept beside the model's (their own priority attribute).
std::vector<CondFormat> conds_as_written(std::vector<CondFormat> conds, const KeptContent* kept) {
  // Holds the model's priorities first, in order, then those of the kept rules, so an index below
  // conds.size() names a model rule and a higher one a kept rule.
  std::vector<std::uint32_t> given;
  for (const CondFormat& c : conds) given.push_back(c.priority);
  if (kept)
    for (const KeptText& rule : kept->cells.extension_rules) {
      const std::string_view x = rule.markup();
      const std::size_t at = x.find("priority=\"");
      // Skips the ten characters of priority=" and lets stoul stop at the closing quote. A rule
      // without the attribute counts as 0, so it ranks ahead of every positive priority.
      given.push_back(at == std::string::npos ? 0 : static_cast<std::uint32_t>(std::stoul(std::string(x.substr(at + 10)))));
    }
  std::vector<std::size_t> order(given.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Sorts indices, not rules, so conds keeps its order. Stability settles ties by position: equal
  // priorities leave model rules in their own order and ahead of kept ones.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return given[a] < given[b]; });
  // Ranks start at 1, and a kept rule uses up its rank without being stored. Model priorities 5
  // and 2 with a kept rule at 3 sort as 2, 3, 5, so the model rules become 3 and 1.
  for (std::size_t place = 0; place < order.size(); ++place)
    if (order[place] < conds.size()) conds[order[place]].priority = static_cast<std::uint32_t>(place + 1);
  for (CondFormat& c : conds)
    if (auto* icons = std::get_if<CfRule::IconSet>(&c.rule.variant()))
      icons->thresholds = icon_file_thresholds(icons->set, icons->thresholds);
  return conds;
}

// Builds the tables expected after a save. The caller owns next_id so that numbering runs on from
// sheet to sheet; a table that is not written takes no number.
std::vector<Table> tables_as_written(const std::vector<Table>& tables, std::uint32_t& next_id) {
  std::vector<Table> out;
  table_part::UniqueNames names = table_part::table_names();
  for (const Table& t : tables) {
    if (!table_part::is_written(t)) continue;
    Table w = t;
    // The id must be set before the name, because written_name takes it as an argument.
    w.id = next_id++;
    w.name = table_part::written_name(t.name, w.id, names);
    // A table as read goes back as its part was written.
    if (t.kept.against(t).holds) {
      out.push_back(std::move(w));
      continue;
    }
    if (w.style.empty()) w.style = "TableStyleMedium2";
    if (!w.header_row) {
      w.filter_button = false;
      w.filter.clear();
    }
    // The column list is worked out from the untouched table t, then w.columns is cut or padded to
    // its length, so added columns start from defaults.
    const auto cols = table_part::table_columns(t);
    w.columns.resize(cols.size());
    for (std::size_t i = 0; i < cols.size(); ++i) {
      TableColumn& c = w.columns[i];
      c.name = cols[i];
      // Without a totals row, both function and label go. With one, a label lasts only beside None
      // or Custom; a column with Sum, say, loses it.
      if (!t.totals_row) c.totals = TotalsFn::None, c.totals_label.reset();
      else if (c.totals != TotalsFn::None && c.totals != TotalsFn::Custom) c.totals_label.reset();
      if (c.formula && c.formula->empty()) c.formula.reset();
    }
    out.push_back(std::move(w));
  }
  return out;
}

std::map<CellRef, Comment> comments_as_written(std::map<CellRef, Comment> comments) {
  for (auto& [cell, c] : comments) {
    // A date of the wrong shape is blanked, not erased, so later dates keep their index; only
    // blanks at the end are then removed. Bad, good, bad becomes blank, good.
    for (std::string& d : c.dates)
      if (!comments_part::iso_shaped(d)) d.clear();
    while (!c.dates.empty() && c.dates.back().empty()) c.dates.pop_back();
  }
  return comments;
}

TEST(RulesCorpus, FeaturesSurviveASave) {
  const std::vector<std::filesystem::path> files = test::corpus_packages();
  if (files.empty()) QV_CORPUS_MISSING("no corpus");
  std::size_t with_features = 0;
  for (const auto& path : files) {
    auto first = read_xlsx(test::read_file(path.string()));
    // A file the reader rejects is passed over, not failed; only a file that was read must survive
    // the save.
    if (!first) continue;
    const Workbook& book = first->first;
    bool any = false;
    for (const auto& s : book.sheets)
      any = any || !s->cond_formats.empty() || !s->validations.empty() || s->autofilter || !s->tables.empty() ||
            !s->comments.empty();
    if (!any) continue;
    ++with_features;
    SCOPED_TRACE(path.string());
    auto saved = write_xlsx(book, XlsxKind::Workbook);
    ASSERT_TRUE(saved) << saved.error().text();
    auto second = read_xlsx(*saved);
    ASSERT_TRUE(second) << second.error().text();
    const Workbook& back = second->first;
    ASSERT_EQ(back.sheets.size(), book.sheets.size());
    // Restarts for each workbook but not for each sheet.
    std::uint32_t next_id = 1;
    for (std::size_t i = 0; i < book.sheets.size(); ++i) {
      const Sheet& a = book.sheet(i);
      const Sheet& b = back.sheet(i);
      SCOPED_TRACE(a.name);
      EXPECT_EQ(b.cond_formats, conds_as_written(a.cond_formats, a.kept.get()));
      EXPECT_EQ(b.validations, a.validations);
      // An autofilter that overlaps a table's range is expected to be gone after the save.
      std::optional<AutoFilter> filter = a.autofilter;
      for (const Table& t : a.tables)
        if (filter && filter->range.intersection(t.range)) filter.reset();
      EXPECT_EQ(b.autofilter, filter);
      // Ids come from the reader's sequence, shared with pictures, shapes and charts.
      std::vector<Table> expected = tables_as_written(a.tables, next_id);
      // Copies the ids read back, so this comparison does not test them. With unequal counts the
      // copy is skipped, since indexing could overrun, and the comparison below reports the
      // difference.
      if (expected.size() == b.tables.size())
        for (std::size_t t = 0; t < expected.size(); ++t) expected[t].id = b.tables[t].id;
      EXPECT_EQ(b.tables, expected);
      EXPECT_EQ(b.comments, comments_as_written(a.comments));
    }
  }
  // Keeps the test from passing when no corpus file held a feature to check.
  EXPECT_GT(with_features, 0u);
}

}  // namespace
}  // namespace quorvane
