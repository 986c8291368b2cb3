// The engine's layers, bottom up: the services (every folder of src/engine but cmd/ and bus/,
// the parameter layer engine/typed included) stand on the session's state; the command bus
// (src/engine/bus) runs the command families (src/engine/cmd) over that state. So a service
// includes neither a command family nor the bus, and never names the bus's type: it takes the
// state (engine/state/session_state.h), and can be built, read and tested without the commands
// that use it or the bus that runs them.
#include <filesystem>
#include <fstream>
#include <regex>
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

}  // namespace QV_UNITY_ID
}  // namespace quorvane
