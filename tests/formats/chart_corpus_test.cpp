// Chart parts of real files: what reads, written again and read back, is the same chart.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "chart_fixture.h"
#include "common/corpus.h"
#include "formats/package/zip.h"
#include "formats/xlsx/charts/chart_part.h"
#include "test_files.h"

namespace quorvane {
namespace {


// The chart parts of a package, by name: (part name, text).
std::vector<std::pair<std::string, std::string>> chart_parts(const std::string& bytes, std::string_view prefix) {
  std::vector<std::pair<std::string, std::string>> out;
  auto zip = ZipReader::open(bytes, 100'000);
  // A package that will not open gives an empty list, so the callers' loops skip that file without
  // failing.
  if (!zip) return out;
  for (std::size_t i = 0; i < zip->size(); ++i) {
    const std::string& name = zip->entry(i).name;
    if (!name.starts_with(prefix) || !name.ends_with(".xml")) continue;
    auto data = zip->open_entry(i);
    if (!data) continue;
    auto text = zip->inflate(i, *data, 64 << 20, 64 << 20);
    // Name and text are stored as strings of their own, so the list stays valid after the zip and
    // the package bytes are gone.
    if (text) out.emplace_back(name, std::move(*text));
  }
  return out;
}

TEST(ChartCorpus, ClassicChartPartsSurviveWriting) {
  const auto files = test::corpus_packages();
  if (files.empty()) QV_CORPUS_MISSING("no corpus");
  // With no cell values to show, a title linked to a cell can come back empty; expect_written_as
  // accepts that for linked titles.
  const Workbook book;
  std::size_t charts = 0;
  for (const auto& path : files) {
    for (const auto& [name, text] : chart_parts(test::read_file(path.string()), "xl/charts/chart")) {
      // The prefix "xl/charts/chart" also matches names such as xl/charts/chartEx1.xml, which need
      // read_chartex and are covered by the next test.
      if (name.starts_with("xl/charts/chartEx")) continue;
      SCOPED_TRACE(path.string() + " " + name);
      auto root = xml::parse(text);
      if (!root) continue;
      const auto first = read_chart(*root);
      if (!first) continue;
      ++charts;
      const auto back = read_chart(*xml::parse(write_chart(book, 0, *first)));
      // A failed ASSERT leaves the whole test, so later parts and files go unchecked.
      ASSERT_TRUE(back);
      // The comparison allows for the writer's deliberate changes: a style of 60, for example, is
      // expected back as 2.
      test::expect_written_as(*first, *back, book.theme);
    }
  }
  // Unreadable parts are skipped silently, so without this count a corpus where nothing reads
  // would pass.
  EXPECT_GT(charts, 0u);
}

TEST(ChartCorpus, ExtendedChartPartsSurviveWriting) {
  const auto files = test::corpus_packages();
  if (files.empty()) QV_CORPUS_MISSING("no corpus");
  const Workbook book;
  for (const auto& path : files) {
    for (const auto& [name, text] : chart_parts(test::read_file(path.string()), "xl/charts/chartEx")) {
      SCOPED_TRACE(path.string() + " " + name);
      auto root = xml::parse(text);
      if (!root) continue;
      const auto first = read_chartex(*root);
      if (!first) continue;
      std::vector<std::string> names;
      const auto back = read_chartex(*xml::parse(write_chartex(book, 0, *first, names)));
      ASSERT_TRUE(back);
      // Only these fields are compared, and series only by their number, so a change inside a
      // series goes unnoticed here.
      EXPECT_EQ(back->kind, first->kind);
      EXPECT_EQ(back->title, first->title);
      EXPECT_EQ(back->legend, first->legend);
      EXPECT_EQ(back->data_labels, first->data_labels);
      ASSERT_EQ(back->series.size(), first->series.size());
      for (std::size_t i = 0; i < names.size(); ++i) EXPECT_FALSE(names[i].starts_with("=")) << names[i];
    }
  }
}

}  // namespace
}  // namespace quorvane
