// The engine's layers, bottom up: the services (every folder of src/engine but cmd/ and bus/,
// the parameter layer engine/typed included) stand on the session's state; the command bus
// (src/engine/bus) runs the command families (src/engine/cmd) over that state. So a service
// includes neither a command family nor the bus, and never names the bus's type: it takes the
// state (engine/state/session_state.h), and can be built, read and tested without the commands
// that use it or the bus that runs them. The services are layered among themselves too: each
// folder includes only folders of a lower level, so no two of them include each other.
#include <filesystem>
#include <optional>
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

// The registry joins every family's rows, so it alone of the bus includes the families.
constexpr std::string_view joins_families = "src/engine/bus/families.cpp";

using test::included_below;
using test::lines_where;
using Source = test::SourceFile;

// The sources of src/engine, each with its path from the checkout's root.
std::vector<Source> engine_sources(const fs::path& root) { return test::source_files(root, "src/engine"); }

bool is_service(std::string_view rel) {
  return !rel.starts_with("src/engine/cmd/") && !rel.starts_with("src/engine/bus/");
}

// The path below src/engine that a line of `src` includes, however the include is spelled.
std::optional<std::string> engine_include(const Source& src, std::string_view line) {
  return included_below(fs::path(QV_SOURCE_DIR), src.rel, line, "src/engine/");
}

bool includes(const Source& src, std::string_view line, std::string_view engine_folder) {
  const auto path = engine_include(src, line);
  return path && path->starts_with(engine_folder);
}

TEST(EngineLayers, ServicesNeverIncludeCommandFamilies) {
  const fs::path root(QV_SOURCE_DIR);
  ASSERT_TRUE(fs::is_directory(root / "src/engine/cmd"));
  ASSERT_TRUE(fs::exists(root / joins_families)) << joins_families << " is gone: take it off the test";
  for (const Source& src : engine_sources(root)) {
    if (src.rel.starts_with("src/engine/cmd/") || src.rel == joins_families) continue;
    for (const std::string& f : lines_where(src, [&](std::string_view t) { return includes(src, t, "cmd/"); }))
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
    for (const std::string& f : lines_where(src, [&](std::string_view t) { return includes(src, t, "bus/"); }))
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
    // Built from those: lines and sheets and the register of what names cells, printed pages.
    {"structure", 4}, {"print", 4},
    // Pastes: a cut block moved carries what names its cells through the register.
    {"clipboard", 5},
};

// The files at the top of src/engine ("") sit below every folder.
std::optional<int> level_of(std::string_view folder) {
  if (folder.empty()) return 0;
  for (const ServiceLevel& l : service_levels)
    if (l.folder == folder) return l.level;
  return std::nullopt;
}

// The engine folder a file lies in, or that an include line of `includer` names ("edit" for
// "src/engine/edit/edit.h", however the line spells it: "engine/edit/edit.h", "../edit/edit.h",
// "edit.h" beside it, <engine/edit/edit.h>); "" for a file at the top of src/engine; none for
// another module's header.
std::string folder_of(std::string_view below_engine) {
  const std::size_t slash = below_engine.find('/');
  return std::string(slash == std::string_view::npos ? std::string_view() : below_engine.substr(0, slash));
}

std::optional<std::string> included_folder(std::string_view includer, std::string_view line) {
  const auto path = included_below(fs::path(QV_SOURCE_DIR), includer, line, "src/engine/");
  if (!path) return std::nullopt;
  return folder_of(*path);
}

// Why a service file (its path from the checkout's root) may not include the line; none when it
// may. The command layer's folders are the other tests' to judge.
std::optional<std::string> level_fault(std::string_view includer, std::string_view line) {
  const std::string folder = folder_of(includer.substr(std::string_view("src/engine/").size()));
  const auto target = included_folder(includer, line);
  if (!target || *target == folder || *target == "cmd" || *target == "bus") return std::nullopt;
  const auto own = level_of(folder);
  const auto theirs = level_of(*target);
  if (!own) return "`" + folder + "` has no level in service_levels";
  if (!theirs) return "`" + *target + "` has no level in service_levels";
  if (*theirs >= *own)
    return "level " + std::to_string(*own) + " `" + folder + "` includes level " + std::to_string(*theirs) + " `" +
           *target + "`";
  return std::nullopt;
}

TEST(EngineLayers, LevelFaultJudgesOneInclude) {
  struct Case {
    std::string_view includer, line;
    bool fault;
  };
  const Case cases[] = {
      {"src/engine/tables/t.cpp", "#include \"engine/edit/edit.h\"", false},          // down a level
      {"src/engine/edit/e.cpp", "#include \"engine/tables/table_make.h\"", true},     // up: the back edge
      {"src/engine/style/s.cpp", "#include \"engine/fill/fill.h\"", true},            // sideways on one level
      {"src/engine/edit/e.cpp", "#include \"engine/edit/entry.h\"", false},           // its own folder
      {"src/engine/edit/e.cpp", "#include \"engine/engine_error.h\"", false},         // the top files
      {"src/engine/edit/e.cpp", "#include \"model/workbook.h\"", false},              // another module
      {"src/engine/print/p.cpp", "#include \"engine/bus/services.h\"", false},        // the other tests' to judge
      {"src/engine/edit/e.cpp", "#include \"engine/newfolder/x.h\"", true},           // a folder without a level
      {"src/engine/newfolder/n.cpp", "#include \"engine/state/document.h\"", true},
      {"src/engine/e.cpp", "#include \"engine/state/document.h\"", true},           // the top files include no folder
      // However the include is spelled, it names the same file: relative to the including
      // folder, beside it, angled from src/, with blanks after the "#".
      {"src/engine/edit/e.cpp", "#include \"../tables/table_make.h\"", true},         // a folder above, relatively
      {"src/engine/structure/s.cpp", "#include \"../edit/entry.h\"", false},
      {"src/engine/edit/e.cpp", "#include \"./../fill/fill.h\"", true},
      {"src/engine/edit/e.cpp", "#include \"entry.h\"", false},                       // beside it
      {"src/engine/edit/e.cpp", "#include \"../engine_error.h\"", false},
      {"src/engine/e.cpp", "#include \"state/document.h\"", true},                    // beside the top file
      {"src/engine/edit/e.cpp", "#include <engine/tables/table_make.h>", true},       // angled
      {"src/engine/edit/e.cpp", "#  include \"engine/tables/table_make.h\"", true},
      {"src/engine/edit/e.cpp", "#include \"../../model/workbook.h\"", false},        // another module, relatively
      {"src/engine/edit/e.cpp", "#include <vector>", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(level_fault(c.includer, c.line).has_value(), c.fault) << c.includer << ": " << c.line;
}

// The command layer's checks read includes the same way.
TEST(EngineLayers, CommandAndBusIncludesJudgedHoweverSpelled) {
  const fs::path root(QV_SOURCE_DIR);
  const Source top{"src/engine/x.cpp", root / "src/engine/x.cpp"};
  const Source edit{"src/engine/edit/x.cpp", root / "src/engine/edit/x.cpp"};
  EXPECT_TRUE(includes(top, "#include \"cmd/inspect.h\"", "cmd/"));
  EXPECT_TRUE(includes(edit, "#include \"../cmd/inspect.h\"", "cmd/"));
  EXPECT_TRUE(includes(edit, "#include <engine/bus/session.h>", "bus/"));
  EXPECT_TRUE(includes(edit, "#include \"../bus/session.h\"", "bus/"));
  EXPECT_FALSE(includes(edit, "#include \"model/cmd.h\"", "cmd/"));
  EXPECT_FALSE(includes(edit, "#include \"engine/edit/cmd.h\"", "cmd/"));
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
    std::vector<std::string> why;
    const auto faults = lines_where(src, [&](std::string_view t) {
      if (included_folder(src.rel, t)) ++judged;
      auto fault = level_fault(src.rel, t);
      if (fault) why.push_back(std::move(*fault));
      return fault.has_value();
    });
    for (std::size_t i = 0; i < faults.size(); ++i) ADD_FAILURE() << faults[i] << " (" << why[i] << ")";
  }
  EXPECT_GT(judged, 200u);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
