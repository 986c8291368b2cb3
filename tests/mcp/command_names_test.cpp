// The commands the front ends run are named once, in command_names.h, and each name is a row of
// the registry: a renamed or removed command fails here rather than at a caller's first run.
#include "mcp/command_names.h"

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/bus/command.h"

namespace quorvane {
namespace {

TEST(CommandNames, EveryNameIsARegisteredRow) {
  for (std::string_view id : commands::all) EXPECT_NE(find_command(id), nullptr) << id;
}

// The list the test walks holds every constant of the header, each once.
TEST(CommandNames, TheListHoldsEveryConstant) {
  std::ifstream in(std::string(QV_SOURCE_DIR) + "/src/mcp/command_names.h");
  ASSERT_TRUE(in);
  std::set<std::string> defined;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.starts_with("inline constexpr std::string_view ") || line.find("all[]") != std::string::npos) continue;
    const std::size_t open = line.find('"');
    const std::size_t close = line.find('"', open + 1);
    ASSERT_NE(close, std::string::npos) << line;
    defined.insert(line.substr(open + 1, close - open - 1));
  }
  const std::set<std::string> listed(std::begin(commands::all), std::end(commands::all));
  EXPECT_EQ(listed.size(), std::size(commands::all));
  EXPECT_EQ(listed, defined);
}

}  // namespace
}  // namespace quorvane
