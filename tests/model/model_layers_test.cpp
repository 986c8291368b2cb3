// The model reads bottom to top (src/model/README.md, Layers): its headers include one another
// without a loop, no file includes a header standing on the file's own header, and no file of a
// folder of the model (features/, kept/, kept_content/) reaches up through a header built on that
// folder. And a formula's representation (copy words, the handle's word) is known to the handle
// and the cell alone.
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "common/include_lines.h"

namespace quorvane {
namespace QV_UNITY_ID {

namespace fs = std::filesystem;

// Each file of the model (a path below src/model/) with the model files it includes.
using Includes = std::map<std::string, std::vector<std::string>>;

Includes model_includes() {
  const fs::path root(QV_SOURCE_DIR);
  Includes out;
  for (const test::SourceFile& src : test::source_files(root, "src/model")) {
    std::vector<std::string>& list = out[src.rel.substr(std::string_view("src/model/").size())];
    test::lines_where(src, [&](std::string_view line) {
      if (auto path = test::included_below(root, src.rel, line, "src/model/")) list.push_back(*path);
      return false;
    });
  }
  return out;
}

std::string folder_of(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

// The headers `file` stands on, through any number of includes; a loop is reported once into
// `loops` and cut there.
class Closure {
 public:
  explicit Closure(const Includes& includes) : includes_(includes) {}
  const std::set<std::string>& of(const std::string& file) {
    if (const auto it = done_.find(file); it != done_.end()) return it->second;
    if (!open_.insert(file).second) {
      loops.insert(file);
      static const std::set<std::string> none;
      return none;
    }
    std::set<std::string> out;
    if (const auto it = includes_.find(file); it != includes_.end())
      for (const std::string& h : it->second) {
        out.insert(h);
        const std::set<std::string>& below = of(h);
        out.insert(below.begin(), below.end());
      }
    open_.erase(file);
    return done_[file] = std::move(out);
  }
  std::set<std::string> loops;

 private:
  const Includes& includes_;
  std::set<std::string> open_;
  std::map<std::string, std::set<std::string>> done_;
};

// Every include against the layers, as "file -> header (why)".
std::vector<std::string> layer_faults(const Includes& includes) {
  std::vector<std::string> out;
  Closure closure(includes);
  for (const auto& [file, list] : includes) {
    const std::string own = file.ends_with(".cpp") ? file.substr(0, file.size() - 4) + ".h" : file;
    const std::string folder = folder_of(file);
    for (const std::string& h : list) {
      if (h == own) continue;
      const std::set<std::string>& below = closure.of(h);
      if (below.contains(own)) out.push_back(file + " -> " + h + " (stands on " + own + ")");
      if (folder.empty() || folder_of(h) == folder) continue;
      for (const std::string& b : below)
        if (folder_of(b) == folder) {
          out.push_back(file + " -> " + h + " (stands on " + b + ", of the file's own folder)");
          break;
        }
    }
  }
  for (const std::string& loop : closure.loops) out.push_back(loop + " (includes itself)");
  return out;
}

// The rules on small trees: the back edges the model had, and what is allowed.
TEST(ModelLayers, TheRulesFindIncludesAgainstTheLayers) {
  struct Case {
    const char* name;
    Includes includes;
    std::size_t faults;
  } cases[] = {
      {"a source includes a header built on its own",
       {{"geometry.cpp", {"geometry.h", "sheet.h"}}, {"geometry.h", {"style.h"}}, {"sheet.h", {"geometry.h"}}},
       1},
      {"a feature reaches up to what holds the features",
       {{"features/stacking.cpp", {"features/stacking.h", "sheet.h"}}, {"sheet.h", {"features/picture.h"}}},
       1},
      {"a folder's header on one outside standing on the folder",
       {{"kept/content.h", {"font.h"}}, {"font.h", {"kept/markup.h"}}},
       1},
      {"two headers including each other", {{"a.h", {"b.h"}}, {"b.h", {"a.h"}}}, 3},
      {"down the layers and sideways",
       {{"sheet.cpp", {"sheet.h", "geometry.h"}}, {"sheet.h", {"geometry.h", "features/picture.h"}},
        {"features/picture.cpp", {"features/picture.h", "features/feature_json.h", "color.h"}},
        {"features/feature_json.h", {"color_json.h"}}, {"color_json.h", {"color.h"}}},
       0},
  };
  for (const Case& c : cases) EXPECT_EQ(layer_faults(c.includes).size(), c.faults) << c.name;
}

TEST(ModelLayers, NoIncludeRunsBackUp) {
  const Includes includes = model_includes();
  ASSERT_TRUE(includes.contains("sheet.h"));
  ASSERT_TRUE(includes.contains("formula_handle.cpp"));
  ASSERT_TRUE(includes.contains("kept_content/content.h"));
  EXPECT_GT(includes.size(), 80u);
  for (const std::string& fault : layer_faults(includes)) ADD_FAILURE() << fault;
}

// Only the handle and the cell read a formula's word or know a copy word from a formula; every
// other caller asks the view and the pointer (shares_shape, hashing, prefetch).
TEST(ModelLayers, OnlyTheHandleAndTheCellKnowCopyWords) {
  const fs::path root(QV_SOURCE_DIR);
  const std::set<std::string> knowing = {"src/model/formula_handle.h", "src/model/formula_handle.cpp",
                                         "src/model/cell.h", "src/model/cell.cpp"};
  const std::regex representation(R"(\bFormulaWord\b|\bis_copy_word\b|\bis_copy\s*\()");
  std::size_t seen = 0;
  for (const test::SourceFile& src : test::source_files(root, "src")) {
    if (knowing.contains(src.rel)) continue;
    ++seen;
    for (const std::string& f : test::lines_where(src, [&](std::string_view t) {
           return std::regex_search(t.begin(), t.end(), representation);
         }))
      ADD_FAILURE() << f;
  }
  EXPECT_GT(seen, 500u);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
