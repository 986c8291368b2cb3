// Chart parts of real files: what reads, written again and read back, is the same chart.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "chart_fixture.h"
#include "test_files.h"
#include "xlsx/chart_part.h"
#include "xlsx/zip.h"

namespace quorvane {
namespace {

// Takes the chart parts out of the packages under the corpus directory, reads each one, writes it
// and reads it again, then compares the two charts. Packages are picked by extension in either
// case. Anything that does not open, parse or read the first time is passed over, so the tests
// bind the writer only to charts the reader accepts. Because the writer changes some things on
// purpose, the classic test first puts the expected chart through the same changes; the extended
// test compares selected fields instead.
bool is_package(const std::filesystem::path& p) {
  std::string ext = p.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".xlsx" || ext == ".xlsm" || ext == ".xltx" || ext == ".xltm";
}

std::vector<std::filesystem::path> corpus_packages() {
  std::vector<std::filesystem::path> files;
  const std::filesystem::path root = QV_CORPUS_DIR;
  // A missing directory gives an empty list, which the tests turn into a skip.
  if (!std::filesystem::exists(root)) return files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    if (e.is_regular_file() && is_package(e.path())) files.push_back(e.path());
  // Directory iteration has no fixed order; sorting makes runs report in the same one.
  std::sort(files.begin(), files.end());
  return files;
}

// The chart parts of a package, by name: (part name, text).
std::vector<std::pair<std::string, std::string>> chart_parts(const std::string& bytes, std::string_view prefix) {
  std::vector<std::pair<std::string, std::string>> out;
  auto zip = ZipReader::open(bytes, 100'000);
  if (!zip) return out;
  for (std::size_t i = 0; i < zip->size(); ++i) {
    const std::string& name = zip->entry(i).name;
    if (!name.starts_with(prefix) || !name.ends_with(".xml")) continue;
    auto data = zip->open_entry(i);
    if (!data) continue;
    auto text = zip->inflate(i, *data, 64 << 20, 64 << 20);
    if (text) out.emplace_back(name, std::move(*text));
  }
  return out;
}

// What the writer does to a chart by design: theme colours become RGB, styles outside the file
// range become 2, bubble sizes default to the values, and some kinds fold into others.
Chart as_written(Chart c, const Theme& theme) {
  // Packs the resolved channels as 0xRRGGBB: 18, 52, 86 gives 0x123456. A colour the theme cannot
  // resolve is dropped.
  auto rgb = [&](std::optional<Color>& col) {
    if (!col) return;
    if (const auto t = col->resolve(theme)) col = Color::rgb((std::uint32_t(t->r) << 16) | (t->g << 8) | t->b);
    else col.reset();
  };
  if (c.style < 1 || c.style > 48) c.style = 2;
  // Smoothing lasts only in line and scatter kinds. A stock chart counts as one of them when it
  // has neither 3 nor 4 series, since it is then written as a line chart.
  const bool smooth_kept = c.kind == ChartKind::Line || c.kind == ChartKind::LineMarkers ||
                           c.kind == ChartKind::LineStacked || c.kind == ChartKind::Scatter ||
                           c.kind == ChartKind::ScatterLines ||
                           (c.kind == ChartKind::Stock && c.series.size() != 3 && c.series.size() != 4);
  for (Series& s : c.series) {
    if (!smooth_kept) s.smooth = false;
    if (s.values.empty()) s.values = "{}";  // an empty literal
    if (s.bubble_sizes && s.bubble_sizes->empty()) s.bubble_sizes = "{}";
    rgb(s.color);
    for (Trendline& t : s.trendlines) rgb(t.color);
  }
  const std::size_t n = c.series.size();
  // Runs after empty values have become "{}", so a bubble series with neither values nor sizes
  // ends up with "{}" for both.
  if (c.kind == ChartKind::Bubble)
    for (Series& s : c.series)
      if (!s.bubble_sizes) s.bubble_sizes = s.values;
  // Must come before the next check: a stock chart without series first turns into Line, then into
  // LineMarkers.
  if (c.kind == ChartKind::Stock && n != 3 && n != 4) c.kind = ChartKind::Line;
  if (n == 0 && c.kind == ChartKind::Line) c.kind = ChartKind::LineMarkers;
  if (n == 0 && c.kind == ChartKind::Scatter) c.kind = ChartKind::ScatterLines;
  return c;
}

TEST(ChartCorpus, ClassicChartPartsSurviveWriting) {
  const auto files = corpus_packages();
  if (files.empty()) GTEST_SKIP() << "no corpus";
  const Workbook book;
  std::size_t charts = 0;
  for (const auto& path : files) {
    for (const auto& [name, text] : chart_parts(test::read_file(path.string()), "xl/charts/chart")) {
      // The prefix for classic parts also matches the extended ones, which have their own test.
      if (name.starts_with("xl/charts/chartEx")) continue;
      SCOPED_TRACE(path.string() + " " + name);
      auto root = xml::parse(text);
      if (!root) continue;
      const auto first = read_chart(*root);
      if (!first) continue;
      ++charts;
      const auto back = read_chart(*xml::parse(write_chart(book, 0, *first)));
      ASSERT_TRUE(back);
      // Either side may be the combo, as regrouping can change what the chart reads back as.
      if (first->kind == ChartKind::Combo || back->kind == ChartKind::Combo) {
        // Combos regroup their series by kind; everything but the grouping stays.
        Chart a = as_written(*first, book.theme), b = *back;
        for (Chart* c : {&a, &b}) {
          c->kind = ChartKind::Combo;
          // Clears what depends on the group a series was in, on both copies, so that only lasting
          // differences count.
          for (Series& s : c->series) s.kind.reset(), s.secondary = false, s.bubble_sizes.reset(), s.smooth = false;
        }
        // Regrouping changes the order of the series, so both sides are lined up by their values
        // reference.
        std::sort(a.series.begin(), a.series.end(), [](const Series& x, const Series& y) { return x.values < y.values; });
        std::sort(b.series.begin(), b.series.end(), [](const Series& x, const Series& y) { return x.values < y.values; });
        EXPECT_EQ(a, b);
      } else {
        EXPECT_EQ(as_written(*first, book.theme), *back);
      }
    }
  }
  // Guards against a pass in which every part was skipped.
  EXPECT_GT(charts, 0u);
}

TEST(ChartCorpus, ExtendedChartPartsSurviveWriting) {
  const auto files = corpus_packages();
  if (files.empty()) GTEST_SKIP() << "no corpus";
  const Workbook book;
  for (const auto& path : files) {
    for (const auto& [name, text] : chart_parts(test::read_file(path.string()), "xl/charts/chartEx")) {
      SCOPED_TRACE(path.string() + " " + name);
      auto root = xml::parse(text);
      if (!root) continue;
      const auto first = read_chartex(*root);
      if (!first) continue;
      std::vector<std::string> names;
      // The writer also fills the list of names, whose entries must not start with an equals sign.
      const auto back = read_chartex(*xml::parse(write_chartex(book, 0, *first, names)));
      ASSERT_TRUE(back);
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
