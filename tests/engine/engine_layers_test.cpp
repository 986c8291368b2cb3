// The command families stand on the engine's services and never the other way round: no source of
// src/engine outside src/engine/cmd includes a command-family header, so that a service can be
// built, read and tested without the commands that use it.
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace quorvane {
namespace QV_UNITY_ID {

namespace fs = std::filesystem;

// The registry joins every family's rows, so it alone stands above the families.
constexpr std::string_view joins_families = "src/engine/bus/families.cpp";

std::vector<std::string> includes_of_families(const fs::path& root) {
  std::vector<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(root / "src/engine")) {
    const fs::path& path = entry.path();
    if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h")) continue;
    const std::string rel = fs::relative(path, root).generic_string();
    if (rel.starts_with("src/engine/cmd/") || rel == joins_families) continue;
    std::ifstream in(path);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      std::string_view text(line);
      while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
      if (!text.starts_with("#include")) continue;
      if (text.find("\"engine/cmd/") != std::string_view::npos || text.find("\"cmd/") != std::string_view::npos)
        out.push_back(rel + ":" + std::to_string(number) + ": " + line);
    }
  }
  return out;
}

TEST(EngineLayers, ServicesNeverIncludeCommandFamilies) {
  const fs::path root(QV_SOURCE_DIR);
  ASSERT_TRUE(fs::is_directory(root / "src/engine/cmd"));
  ASSERT_TRUE(fs::exists(root / joins_families)) << joins_families << " is gone: take it off the test";
  for (const std::string& f : includes_of_families(root)) ADD_FAILURE() << f << " (a service includes a command family)";
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
