// The engine's layers, bottom up: the services (every folder of src/engine but cmd/ and bus/,
// the parameter layer engine/typed included) stand on the session's state; the command bus
// (src/engine/bus) runs the command families (src/engine/cmd) over that state. So a service
// includes neither a command family nor the bus, and never names the bus's type: it takes the
// state (engine/state/session_state.h), and can be built, read and tested without the commands
// that use it or the bus that runs them. The services are layered among themselves too: each
// folder includes only folders of a lower level, so no two of them include each other.
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace quorvane {
namespace QV_UNITY_ID {

namespace fs = std::filesystem;

// The registry joins every family's rows, so it alone of the bus includes the families.
constexpr std::string_view joins_families = "src/engine/bus/families.cpp";

struct Source {
  std::string rel;
  fs::path path;
};

// The sources of src/engine, each with its path from the checkout's root.
std::vector<Source> engine_sources(const fs::path& root) {
  std::vector<Source> out;
  for (const auto& entry : fs::recursive_directory_iterator(root / "src/engine")) {
    const fs::path& path = entry.path();
    if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h")) continue;
    out.push_back({fs::relative(path, root).generic_string(), path});
  }
  return out;
}

bool is_service(std::string_view rel) {
  return !rel.starts_with("src/engine/cmd/") && !rel.starts_with("src/engine/bus/");
}

// Each line of the file that `matches` accepts, as "path:line: text". Comments are left out.
template <class Match>
std::vector<std::string> lines_where(const Source& src, Match matches) {
  std::vector<std::string> out;
  std::ifstream in(src.path);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::string_view text(line);
    if (const std::size_t comment = text.find("//"); comment != std::string_view::npos) text = text.substr(0, comment);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    if (matches(text)) out.push_back(src.rel + ":" + std::to_string(number) + ": " + line);
  }
  return out;
}

bool includes(std::string_view text, std::string_view folder) {
  return text.starts_with("#include") && text.find("\"" + std::string(folder)) != std::string_view::npos;
}

TEST(EngineLayers, ServicesNeverIncludeCommandFamilies) {
  const fs::path root(QV_SOURCE_DIR);
  ASSERT_TRUE(fs::is_directory(root / "src/engine/cmd"));
  ASSERT_TRUE(fs::exists(root / joins_families)) << joins_families << " is gone: take it off the test";
  for (const Source& src : engine_sources(root)) {
    if (src.rel.starts_with("src/engine/cmd/") || src.rel == joins_families) continue;
    for (const std::string& f : lines_where(src, [](std::string_view t) { return includes(t, "engine/cmd/") || includes(t, "cmd/"); }))
      ADD_FAILURE() << f << " (includes a command family)";
  }
}

// The bus's header, the registry's and anything else in bus/ are the command layer's to include.
TEST(EngineLayers, ServicesNeverIncludeTheBus) {
  const fs::path root(QV_SOURCE_DIR);
  ASSERT_TRUE(fs::exists(root / "src/engine/bus/session.h"));
  ASSERT_TRUE(fs::exists(root / "src/engine/state/session_state.h"));
  std::size_t services = 0;
  std::size_t typed = 0;
  for (const Source& src : engine_sources(root)) {
    if (!is_service(src.rel)) continue;
    ++services;
    if (src.rel.starts_with("src/engine/typed/")) ++typed;
    for (const std::string& f : lines_where(src, [](std::string_view t) { return includes(t, "engine/bus/"); }))
      ADD_FAILURE() << f << " (a service includes the bus: it takes the SessionState)";
  }
  // The walk saw the services, the parameter layer among them.
  EXPECT_GT(services, 100u);
  EXPECT_GT(typed, 3u);
}

// A forward declaration would let a service take the bus without its header.
TEST(EngineLayers, ServicesNeverNameTheBus) {
  const fs::path root(QV_SOURCE_DIR);
  const std::regex bus_type(R"(\bSession\b)");
  for (const Source& src : engine_sources(root)) {
    if (!is_service(src.rel)) continue;
    for (const std::string& f : lines_where(src, [&](std::string_view t) { return std::regex_search(t.begin(), t.end(), bus_type); }))
      ADD_FAILURE() << f << " (a service names the bus: it takes the SessionState)";
  }
}

// The service folders by level, as src/engine/README.md draws them. A folder includes its own
// files, the files at the top of src/engine (engine_error.h, refusals.h) and folders of a lower
// level. Folders on one level stand apart: when one comes to need another, it moves up a level
// here, which is a design change to make on purpose, not by an include.
struct ServiceLevel {
  std::string_view folder;
  int level;
};
constexpr ServiceLevel service_levels[] = {
    // The floor: the session's state, what a cell shows, outline levels, the Solver's methods.
    {"state", 1}, {"display", 1}, {"outline", 1}, {"solver", 1},
    // On the state: parameters, name uses and the stash, trials, files, the edit and its context.
    {"typed", 2}, {"names", 2}, {"whatif", 2}, {"file", 2}, {"edit", 2},
    // Changes made inside an edit, and what they read: tables, formulas through moves, styles,
    // fills, pivot reports; conditional formats and pictures.
    {"tables", 3}, {"rewrite", 3}, {"style", 3}, {"fill", 3}, {"pivot", 3}, {"cf", 3}, {"image", 3},
    // Built from those: lines and sheets, pastes, printed pages.
    {"structure", 4}, {"clipboard", 4}, {"print", 4},
};

// The files at the top of src/engine ("") sit below every folder.
std::optional<int> level_of(std::string_view folder) {
  if (folder.empty()) return 0;
  for (const ServiceLevel& l : service_levels)
    if (l.folder == folder) return l.level;
  return std::nullopt;
}

// The engine folder an include line names ("edit" for "engine/edit/edit.h"); none for another
// module's header or a file at the top of src/engine.
std::optional<std::string> included_folder(std::string_view text) {
  if (!text.starts_with("#include \"engine/")) return std::nullopt;
  const std::string_view path = text.substr(std::string_view("#include \"engine/").size());
  const std::size_t slash = path.find('/');
  const std::size_t quote = path.find('"');
  if (slash == std::string_view::npos || (quote != std::string_view::npos && quote < slash)) return std::nullopt;
  return std::string(path.substr(0, slash));
}

// Why a service folder may not include the line; none when it may. The command layer's folders
// are the other tests' to judge.
std::optional<std::string> level_fault(std::string_view folder, std::string_view line) {
  const auto target = included_folder(line);
  if (!target || *target == folder || *target == "cmd" || *target == "bus") return std::nullopt;
  const auto own = level_of(folder);
  const auto theirs = level_of(*target);
  if (!own) return "`" + std::string(folder) + "` has no level in service_levels";
  if (!theirs) return "`" + *target + "` has no level in service_levels";
  if (*theirs >= *own)
    return "level " + std::to_string(*own) + " `" + std::string(folder) + "` includes level " +
           std::to_string(*theirs) + " `" + *target + "`";
  return std::nullopt;
}

TEST(EngineLayers, LevelFaultJudgesOneInclude) {
  struct Case {
    std::string_view folder, line;
    bool fault;
  };
  const Case cases[] = {
      {"tables", "#include \"engine/edit/edit.h\"", false},          // down a level
      {"edit", "#include \"engine/tables/table_make.h\"", true},     // up: the back edge
      {"style", "#include \"engine/fill/fill.h\"", true},            // sideways on one level
      {"edit", "#include \"engine/edit/entry.h\"", false},           // its own folder
      {"edit", "#include \"engine/engine_error.h\"", false},         // the top files
      {"edit", "#include \"model/workbook.h\"", false},              // another module
      {"print", "#include \"engine/bus/services.h\"", false},        // the other tests' to judge
      {"edit", "#include \"engine/newfolder/x.h\"", true},           // a folder without a level
      {"newfolder", "#include \"engine/state/document.h\"", true},
      {"", "#include \"engine/state/document.h\"", true},           // the top files include no folder
  };
  for (const Case& c : cases) EXPECT_EQ(level_fault(c.folder, c.line).has_value(), c.fault) << c.folder << ": " << c.line;
}

// Every service folder has its level, and every level names a folder that is there.
TEST(EngineLayers, EveryServiceFolderHasALevel) {
  const fs::path root(QV_SOURCE_DIR);
  std::set<std::string> folders;
  for (const auto& entry : fs::directory_iterator(root / "src/engine"))
    if (entry.is_directory()) folders.insert(entry.path().filename().string());
  ASSERT_TRUE(folders.contains("cmd") && folders.contains("bus"));
  for (const std::string& f : folders)
    if (f != "cmd" && f != "bus")
      EXPECT_TRUE(level_of(f)) << "src/engine/" << f << "/ has no level in service_levels";
  for (const ServiceLevel& l : service_levels)
    EXPECT_TRUE(folders.contains(std::string(l.folder))) << l.folder << " is gone: take it off service_levels";
}

TEST(EngineLayers, ServicesIncludeOnlyLowerLevels) {
  const fs::path root(QV_SOURCE_DIR);
  std::size_t judged = 0;
  for (const Source& src : engine_sources(root)) {
    if (!is_service(src.rel)) continue;
    const std::string_view rel(src.rel);
    const std::string_view inside = rel.substr(std::string_view("src/engine/").size());
    const std::size_t slash = inside.find('/');
    const std::string folder(slash == std::string_view::npos ? std::string_view() : inside.substr(0, slash));
    std::vector<std::string> why;
    const auto faults = lines_where(src, [&](std::string_view t) {
      if (included_folder(t)) ++judged;
      auto fault = level_fault(folder, t);
      if (fault) why.push_back(std::move(*fault));
      return fault.has_value();
    });
    for (std::size_t i = 0; i < faults.size(); ++i) ADD_FAILURE() << faults[i] << " (" << why[i] << ")";
  }
  EXPECT_GT(judged, 200u);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
