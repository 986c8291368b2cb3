// Golden display lists: every case of tests/chart/cases/NAME.json (a chart, its data and a box)
// is rendered with the fixed test measurer and compared with tests/chart/golden/NAME.json,
// coordinates to 1e-3. QV_UPDATE_GOLDENS=1 writes the golden files from the renderer instead.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chart/render.h"
#include "core/num.h"
#include "json/json.h"

namespace quorvane::render {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

namespace fs = std::filesystem;

// QV_SOURCE_DIR has to be defined by the build. Update mode writes its golden files below this
// same directory, so it changes the source tree.
const fs::path chart_tests = fs::path(QV_SOURCE_DIR) / "tests" / "chart";

// A file that cannot be opened gives an empty string, so the problem surfaces where the caller
// parses the text.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// `E{}` only selects the right list of names. The position of a name is cast to the enum, so the
// list must follow the enumerators in order, counting from 0. A missing key falls back silently,
// while an unknown name fails the test but lets it run on with the fallback.
template <class E>
E enum_named(const Json* j, E fallback) {
  if (!j || !j->as_string()) return fallback;
  const auto names = json_variant_names(E{});
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == *j->as_string()) return static_cast<E>(i);
  ADD_FAILURE() << "unknown name " << *j->as_string();
  return fallback;
}

double num(const Json& o, std::string_view key, double fallback) {
  const Json* j = o.get(key);
  return j && j->as_f64() ? *j->as_f64() : fallback;
}
// Absent and false look alike here. Settings that default to on, such as "gridlines" and "dash",
// therefore test for the key first.
bool flag(const Json& o, std::string_view key) {
  const Json* j = o.get(key);
  return j && j->as_bool() && *j->as_bool();
}
std::optional<std::string> text(const Json& o, std::string_view key) {
  const Json* j = o.get(key);
  if (!j || !j->as_string()) return std::nullopt;
  return *j->as_string();
}
// An entry that is not a number, such as null, becomes a missing value instead of being skipped,
// so that later values keep their positions against the categories.
NumList nums(const Json* j) {
  NumList out;
  if (j && j->as_array())
    for (const Json& v : *j->as_array()) out.push_back(v.as_f64() ? *v.as_f64() : missing_num);
  return out;
}
// The seven characters are "#" and six hex digits; other lengths give the fallback. `stoul` throws
// if no hex digit follows the "#".
Rgba color(const Json& o, std::string_view key, Rgba fallback) {
  const auto t = text(o, key);
  if (!t || t->size() != 7) return fallback;
  return Rgba::hex(std::uint32_t(std::stoul(t->substr(1), nullptr, 16)));
}

TrendlineData trendline(const Json& t) {
  TrendlineData d;
  // "Linear" has no branch below: it leaves `d.kind` at the default of TrendlineData.
  const std::string kind = text(t, "kind").value_or("Linear");
  if (kind == "Exponential") d.kind = TrendlineKind::Exponential{};
  if (kind == "Logarithmic") d.kind = TrendlineKind::Logarithmic{};
  if (kind == "Power") d.kind = TrendlineKind::Power{};
  if (kind == "Polynomial") d.kind = TrendlineKind::Polynomial{std::uint8_t(num(t, "order", 2))};
  if (kind == "MovingAverage") d.kind = TrendlineKind::MovingAverage{std::uint32_t(num(t, "period", 2))};
  d.name = text(t, "name");
  d.forward = num(t, "forward", 0);
  d.backward = num(t, "backward", 0);
  // Set only when the key is there, because an intercept of 0 differs from having none.
  if (t.get("intercept")) d.intercept = num(t, "intercept", 0);
  d.display_equation = flag(t, "eq");
  d.display_r_squared = flag(t, "r2");
  d.dash = !t.get("dash") || flag(t, "dash");
  if (t.get("width")) d.width = float(num(t, "width", 1.5));
  d.color = color(t, "color", Rgba::hex(0x156082));
  return d;
}

struct Case {
  Chart chart;
  ChartData data;
  float width = 480, height = 288;
};

Case read_case(const Json& c) {
  static constexpr std::uint32_t palette[] = {0x156082, 0xE97132, 0x196B24, 0x0F9ED5, 0xA02B93, 0x4EA72E};
  Case out;
  // The chart's kind must be read before the series, which use it as their fallback.
  out.chart.kind = enum_named(c.get("kind"), ChartKind::ColumnClustered);
  out.chart.legend = enum_named(c.get("legend"), LegendPos::None);
  out.chart.title = text(c, "title");
  out.chart.x_title = text(c, "x_title");
  out.chart.y_title = text(c, "y_title");
  out.chart.data_labels = flag(c, "data_labels");
  out.chart.gridlines = !c.get("gridlines") || flag(c, "gridlines");
  out.width = float(num(c, "width", 480));
  out.height = float(num(c, "height", 288));
  if (const Json* cats = c.get("categories"); cats && cats->as_array())
    for (const Json& t : *cats->as_array()) out.data.categories.push_back(t.as_string() ? *t.as_string() : "");
  if (const Json* ss = c.get("series"); ss && ss->as_array()) {
    for (const Json& s : *ss->as_array()) {
      SeriesData d;
      d.name = text(s, "name").value_or("");
      d.values = nums(s.get("values"));
      // These lists stay unset when the key is absent, which differs from a list that is present
      // but empty.
      if (s.get("x")) d.x_values = nums(s.get("x"));
      if (s.get("sizes")) d.bubble_sizes = nums(s.get("sizes"));
      d.num_fmt = text(s, "fmt").value_or("General");
      // The size is read before the push, so it is this series' own index; a seventh series takes
      // the first colour again.
      d.color = color(s, "color", Rgba::hex(palette[out.data.series.size() % 6]));
      d.secondary = flag(s, "secondary");
      d.smooth = flag(s, "smooth");
      d.kind = enum_named(s.get("kind"), out.chart.kind);
      if (const Json* ts = s.get("trendlines"); ts && ts->as_array())
        for (const Json& t : *ts->as_array()) d.trendlines.push_back(trendline(t));
      out.data.series.push_back(std::move(d));
    }
  }
  return out;
}

// Numbers to three decimals: what the comparison needs, and short lines.
std::string n3(float v) {
  std::string s = fixed_text(double(v), 3);
  // Zeros are stripped only after a decimal point, or "100" would shrink to "1". So 2.500 gives
  // 2.5 and 3.000 gives 3.
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // A tiny negative such as -0.0001 rounds to "-0.000" and is stripped to "-0".
  return s == "-0" ? "0" : s;
}
std::string hex(Rgba c) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string s = "\"#";
  for (std::uint8_t b : {c.r, c.g, c.b}) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  // Alpha is written only when the colour is not opaque, so a colour has six digits or eight.
  if (c.a != 255) {
    s += digits[c.a >> 4];
    s += digits[c.a & 15];
  }
  return s + "\"";
}
std::string opt(const std::optional<Rgba>& c) { return c ? hex(*c) : "null"; }
std::string opt(const std::optional<Stroke>& s) { return s ? "[" + hex(s->color) + "," + n3(s->width) + "]" : "null"; }
std::string points(const std::vector<Point>& pts) {
  std::string s = "[";
  for (std::size_t i = 0; i < pts.size(); ++i) s += (i ? ",[" : "[") + n3(pts[i].x) + "," + n3(pts[i].y) + "]";
  return s + "]";
}

// One primitive as one line of JSON: its variant name, then its fields in declaration order.
std::string line(const Prim& prim) {
  // The last branch takes whatever the others leave, so a new kind of primitive needs its own
  // branch before it. The order of fields is the golden format: changing it means writing the
  // golden files again.
  return std::visit(
      [](const auto& p) -> std::string {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, Prim::Rect>) {
          return "[\"rect\"," + n3(p.x) + "," + n3(p.y) + "," + n3(p.w) + "," + n3(p.h) + "," + n3(p.radius) + "," +
                 opt(p.fill) + "," + opt(p.stroke) + "]";
        } else if constexpr (std::is_same_v<P, Prim::Polyline>) {
          return "[\"line\"," + points(p.points) + "," + hex(p.color) + "," + n3(p.width) + "," +
                 (p.dashed ? "true" : "false") + "]";
        } else if constexpr (std::is_same_v<P, Prim::Polygon>) {
          return "[\"polygon\"," + points(p.points) + "," + hex(p.fill) + "," + opt(p.stroke) + "]";
        } else if constexpr (std::is_same_v<P, Prim::Wedge>) {
          return "[\"wedge\"," + n3(p.cx) + "," + n3(p.cy) + "," + n3(p.r) + "," + n3(p.inner) + "," + n3(p.start) + "," +
                 n3(p.end) + "," + hex(p.fill) + "," + opt(p.stroke) + "]";
        } else if constexpr (std::is_same_v<P, Prim::Circle>) {
          return "[\"circle\"," + n3(p.cx) + "," + n3(p.cy) + "," + n3(p.r) + "," + opt(p.fill) + "," + opt(p.stroke) + "]";
        } else {
          // Indexed by the enum's value, so these names must stay in the order of the enumerators.
          static constexpr const char* anchors[] = {"start", "middle", "end"};
          static constexpr const char* baselines[] = {"top", "middle", "bottom"};
          // Dumping through Json quotes and escapes the text, which may hold quotes or backslashes
          // that would break the line.
          return "[\"text\"," + Json(p.text).dump() + "," + n3(p.x) + "," + n3(p.y) + "," + n3(p.size) + "," +
                 hex(p.color) + "," + n3(p.rotation) + "," + (p.bold ? "true" : "false") + ",\"" +
                 anchors[int(p.anchor)] + "\",\"" + baselines[int(p.baseline)] + "\"]";
        }
      },
      prim.variant());
}

// Equal up to 1e-3 in every number; `where` names the first difference.
bool close(const Json& a, const Json& b, std::string& where) {
  if (a.is_number() && b.is_number()) {
    // The extra 1e-9 lets a difference of one in the third decimal pass, since decimals such as
    // 0.001 are not exact in binary.
    if (std::abs(*a.as_f64() - *b.as_f64()) <= 1e-3 + 1e-9) return true;
    where = a.dump() + " against " + b.dump();
    return false;
  }
  if (a.is_array() && b.is_array()) {
    const auto &x = *a.as_array(), &y = *b.as_array();
    if (x.size() != y.size()) {
      where = "lengths " + std::to_string(x.size()) + " against " + std::to_string(y.size());
      return false;
    }
    // The innermost call writes the two values and each level on the way out puts its index in
    // front. A difference in field 1 of primitive 3 reads "[3] [1] 10 against 12".
    for (std::size_t i = 0; i < x.size(); ++i)
      if (!close(x[i], y[i], where)) {
        where = "[" + std::to_string(i) + "] " + where;
        return false;
      }
    return true;
  }
  // Strings, booleans, nulls and values of differing kinds must match exactly.
  if (a == b) return true;
  where = a.dump() + " against " + b.dump();
  return false;
}

TEST(ChartGolden, DisplayListsMatch) {
  // Being set is enough: a value of 0 or an empty one turns updating on too.
  const bool update = std::getenv("QV_UPDATE_GOLDENS") != nullptr;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(chart_tests / "cases"))
    if (e.path().extension() == ".json") files.push_back(e.path());
  // Directory iteration has no fixed order; sorting makes runs and their failures come in the same
  // sequence.
  std::sort(files.begin(), files.end());
  // Without this check a wrong path or an empty directory would pass with nothing compared.
  ASSERT_FALSE(files.empty());
  const TestMeasure measure;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const auto cases = parse_json(read_file(file));
    // A failed ASSERT leaves the whole test, so the files after this one are not compared in that
    // run.
    ASSERT_TRUE(cases && cases->as_object()) << "not a JSON object";
    std::string golden = "{";
    bool first = true;
    for (const auto& [name, c] : *cases->as_object()) {
      const Case k = read_case(c);
      const PrimList prims = render(k.chart, k.data, k.width, k.height, measure);
      golden += std::string(first ? "\n" : ",\n") + Json(name).dump() + ": [";
      first = false;
      for (std::size_t i = 0; i < prims.size(); ++i) golden += (i ? ",\n  " : "\n  ") + line(prims[i]);
      golden += "\n]";
    }
    golden += "\n}\n";
    const fs::path want_path = chart_tests / "golden" / file.filename();
    // Updating skips the comparison, so such a run says nothing about whether the output was
    // right; the changed golden files have to be read through.
    if (update) {
      std::ofstream(want_path, std::ios::binary) << golden;
      continue;
    }
    const auto want = parse_json(read_file(want_path));
    ASSERT_TRUE(want && want->as_object()) << "no golden file " << want_path << " (QV_UPDATE_GOLDENS=1 writes it)";
    // The fresh text is parsed back so that both sides have gone through the same rounding to
    // three decimals and the same parser.
    const auto got = parse_json(golden);
    ASSERT_TRUE(got);
    for (const auto& [name, list] : *got->as_object()) {
      SCOPED_TRACE(name);
      const Json* w = want->get(name);
      ASSERT_TRUE(w) << "case missing from the golden file";
      std::string where;
      EXPECT_TRUE(close(list, *w, where)) << "primitive " << where;
    }
    // The loop looks up rendered cases in the golden file, not the reverse. Comparing the counts
    // catches golden entries whose case is gone.
    EXPECT_EQ(got->as_object()->size(), want->as_object()->size());
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::render
