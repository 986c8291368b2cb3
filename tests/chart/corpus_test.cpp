// Real files: every chart of the corpus's XLSX packages resolves against its workbook.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "chart/render.h"
#include "chart/resolve.h"
#include "common/corpus.h"
#include "formats/xlsx/xlsx_read.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// Takes real spreadsheet packages through reading, resolving and drawing, and checks the
// primitives that come out. Bytes go to the reader, whose result holds the workbook first; each
// chart is resolved against that workbook and its sheet index, then rendered at 480 by 288. One
// test sweeps all the packages found under the corpus directory for general rules, while the other
// two open named files and look for particular texts, colours and lines.
std::vector<std::filesystem::path> packages() {
  std::vector<std::filesystem::path> files;
  const std::filesystem::path root = QV_CORPUS_DIR;
  // The directory iterator throws when its root does not exist, so an absent corpus has to return
  // an empty list before it is built.
  if (!std::filesystem::exists(root)) return files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::string ext = e.path().extension().string();
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold for bytes above 127.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".xlsx" || ext == ".xlsm") files.push_back(e.path());
  }
  // Directory iteration has no specified order; sorting gives the same order of files, and so of
  // failures, on each run.
  std::sort(files.begin(), files.end());
  return files;
}

// Whether every primitive lies inside the box (texts by their anchor points).
bool inside(const render::Prim& prim, float w, float h) {
  using render::Prim;
  // A NaN coordinate fails too, since each comparison with it is false.
  auto in = [&](float x, float y) { return x >= 0 && x <= w && y >= 0 && y <= h; };
  return std::visit(
      [&](const auto& p) {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, Prim::Rect>) {
          // Two opposite corners are enough, and a width or height of zero passes.
          return in(p.x, p.y) && in(p.x + p.w, p.y + p.h);
        } else if constexpr (std::is_same_v<P, Prim::Polyline> || std::is_same_v<P, Prim::Polygon>) {
          for (const auto& q : p.points)
            if (!in(q.x, q.y)) return false;
          return true;
        } else if constexpr (std::is_same_v<P, Prim::Wedge> || std::is_same_v<P, Prim::Circle>) {
          return in(p.cx - p.r, p.cy - p.r) && in(p.cx + p.r, p.cy + p.r);
        } else {
          return in(p.x, p.y) && !p.text.empty();
        }
      },
      prim.variant());
}

// Binary mode keeps line-end translation from altering the package. A file that cannot be opened
// gives an empty string rather than an error, so the caller learns of it only through what the
// reader returns.
std::string bytes_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ChartCorpus, EveryChartResolvesAndRendersInsideItsBox) {
  const auto files = packages();
  if (files.empty()) QV_CORPUS_MISSING("no corpus");
  std::size_t books = 0, charts = 0, series = 0, with_categories = 0;
  for (const auto& path : files) {
    auto read = read_xlsx(bytes_of(path));
    // A package the reader rejects is passed over, not counted as a failure.
    if (!read) continue;
    const Workbook& wb = read->first;
    bool any = false;
    for (std::size_t s = 0; s < wb.sheets.size(); ++s) {
      for (const Chart& chart : wb.sheet(s).charts) {
        SCOPED_TRACE(path.string());
        const ChartData d = resolve(wb, s, chart);
        any = true;
        ++charts;
        series += d.series.size();
        // Series beyond the limit are dropped, but none below it may go missing, so the counts
        // must match exactly.
        EXPECT_EQ(d.series.size(), std::min(chart.series.size(), max_chart_series));
        for (const SeriesData& sd : d.series) {
          // Holds for each series, so one that the file leaves unnamed still has to come out of
          // resolving with a name.
          EXPECT_FALSE(sd.name.empty());
          EXPECT_EQ(sd.color.a, 255);
          EXPECT_LE(sd.values.size(), max_chart_values);
        }
        if (!d.categories.empty()) ++with_categories;
        const render::PrimList prims = render::render(chart, d, 480, 288, render::TestMeasure{});
        EXPECT_FALSE(prims.empty());
        for (const auto& p : prims) EXPECT_TRUE(inside(p, 480, 288));
      }
    }
    // Adds one for a workbook with at least one chart, however many it holds.
    books += any;
  }
  std::cout << "corpus charts: " << books << " workbooks, " << charts << " charts, " << series << " series, "
            << with_categories << " with category labels\n";
  // Keeps the sweep from passing with nothing checked, as it would if each package were rejected
  // or had no charts.
  EXPECT_GT(charts, 0u);
}

// The charts of three sample templates as their pages would show them.
TEST(ChartCorpus, SampleTemplates) {
  const std::filesystem::path root = std::filesystem::path(QV_CORPUS_DIR) / "PhpSpreadsheet/samples/templates";
  if (!std::filesystem::exists(root)) QV_CORPUS_MISSING("no corpus");
  const render::TestMeasure measure;
  // Draws the first chart of the wanted kind in sheet order. ASSERT macros return void and cannot
  // be used in a lambda that returns a list, so failures are recorded with EXPECT_TRUE and
  // ADD_FAILURE, and the empty list then fails the caller's check as well.
  auto draw = [&](const char* file, ChartKind kind) {
    auto read = read_xlsx(bytes_of(root / file));
    EXPECT_TRUE(read) << file;
    if (!read) return render::PrimList{};
    const Workbook& wb = read->first;
    for (std::size_t s = 0; s < wb.sheets.size(); ++s)
      for (const Chart& c : wb.sheet(s).charts)
        if (c.kind == kind) return render::render(c, resolve(wb, s, c), 480, 288, measure);
    ADD_FAILURE() << "no chart of that kind in " << file;
    return render::PrimList{};
  };
  auto has_text = [](const render::PrimList& l, std::string_view t) {
    return std::any_of(l.begin(), l.end(), [&](const render::Prim& p) {
      const auto* x = std::get_if<render::Prim::Text>(&p.variant());
      return x && x->text == t;
    });
  };
  // Knows an axis line by its colour alone: any polyline in this grey counts, and changing the
  // grey in the renderer means changing it here.
  auto has_axis_line = [](const render::PrimList& l) {
    return std::any_of(l.begin(), l.end(), [](const render::Prim& p) {
      const auto* x = std::get_if<render::Prim::Polyline>(&p.variant());
      return x && x->color == render::Rgba::hex(0xBFBFBF);
    });
  };
  EXPECT_TRUE(has_text(draw("32readwritePieChart4.xlsx", ChartKind::Pie), "Qtr 1 - 2008"));
  EXPECT_TRUE(has_axis_line(draw("32readwriteScatterChart4.xlsx", ChartKind::ScatterLines)));
  EXPECT_TRUE(has_axis_line(draw("32readwriteStockChart5.xlsx", ChartKind::Stock)));
}

// A file that deletes its charts' automatic titles and colours its slices point by point is drawn
// as its readers draw it: no title from the one series' name, the slices in the file's colours.
TEST(ChartCorpus, DeletedTitlesAndColoursOfPoints) {
  const std::filesystem::path file =
      std::filesystem::path(QV_CORPUS_DIR) / "PhpSpreadsheet/tests/data/Reader/XLSX/issue.2506.xlsx";
  if (!std::filesystem::exists(file)) QV_CORPUS_MISSING("no corpus");
  auto read = read_xlsx(bytes_of(file));
  ASSERT_TRUE(read);
  const Workbook& wb = read->first;
  std::size_t bars = 0, pies = 0;
  for (const Chart& c : wb.sheet(0).charts) {
    const render::PrimList prims = render::render(c, resolve(wb, 0, c), 480, 288, render::TestMeasure{});
    std::vector<render::Rgba> fills;
    for (const render::Prim& p : prims) {
      if (const auto* t = std::get_if<render::Prim::Text>(&p.variant())) EXPECT_NE(t->text, "Series1");
      // Fills are kept in drawing order, so the checks on the first two below rely on slices being
      // drawn in the order of their points.
      if (const auto* w = std::get_if<render::Prim::Wedge>(&p.variant())) fills.push_back(w->fill);
    }
    if (c.kind == ChartKind::Pie) {
      ++pies;
      // Must stop the test here, because the next lines index the first two fills.
      ASSERT_GE(fills.size(), 2u);
      EXPECT_EQ(fills[0], render::Rgba::hex(0x004586));
      EXPECT_EQ(fills[1], render::Rgba::hex(0xFF420E));
    } else {
      // Counts any chart that is not a pie, whatever its kind, so the totals below also fix the
      // sheet at four charts.
      ++bars;
    }
  }
  EXPECT_EQ(bars, 1u);
  EXPECT_EQ(pies, 3u);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
