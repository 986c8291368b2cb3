// The MCP server's folder under a race: while a thread swaps a folder inside it for a link to a
// folder outside, over and over, opens and saves through the server never read or write outside.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/platform/beneath.h"
#include "engine/file/fs.h"
#include "engine/bus/session.h"
#include "mcp/confine.h"
#include "mcp/headless.h"

namespace quorvane {
namespace QV_UNITY_ID {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class RootRace : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qv-race-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
    fs::create_directories(base_ / "root/d");
    fs::create_directories(base_ / "outside");
    std::ofstream(base_ / "root/d/book.csv") << "inside\n";
    std::ofstream(base_ / "outside/book.csv") << "secret\n";
    // "alt" is the link the swap puts in the folder's place.
    fs::create_directory_symlink(base_ / "outside", base_ / "root/alt");
    auto root = mcp::root_folder((base_ / "root").string());
    ASSERT_TRUE(root) << root.error();
    root_ = *root;
    ASSERT_TRUE(io::confine_to(root_));
    was_ = platform::force_beneath_walk(GetParam());
  }
  void TearDown() override {
    platform::force_beneath_walk(was_);
    io::end_confinement();
    std::error_code ec;
    fs::remove_all(base_, ec);
  }
  fs::path base_;
  std::string root_;
  bool was_ = false;
};

TEST_P(RootRace, AFolderSwappedForALinkNeverLeadsOutside) {
  auto session = std::make_unique<Session>();
  session->new_workbook();
  Headless engine(std::move(session));
  mcp::Confined server(engine, root_);
  auto execute = [&](std::string_view command, std::string_view path) {
    return server.call("engine.execute",
                       JsonObject{{"command", command}, {"params", JsonObject{{"path", Json(std::string(path))}}}});
  };

  const std::string d = (base_ / "root/d").string(), alt = (base_ / "root/alt").string();
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> swaps{0};
  std::thread swapper([&] {
    // Each exchange swaps the folder and the link in one step; every other one puts them back.
    while (!stop.load(std::memory_order_relaxed)) {
      if (::renameat2(AT_FDCWD, d.c_str(), AT_FDCWD, alt.c_str(), RENAME_EXCHANGE) == 0) swaps.fetch_add(1);
    }
  });
  int opened = 0, read_outside = 0;
  for (int i = 0; i < 300; ++i) {
    if (execute("file.open", "d/book.csv")) {
      ++opened;
      const Value a1 = engine.session().doc().value()->wb->sheet(0).value(0, 0);
      if (a1.is_text() && a1.as_text() == "secret") ++read_outside;
    }
    static_cast<void>(execute("file.saveAs", i % 2 == 0 ? "d/book.csv" : "d/out.csv"));
    // An open of a path already open only shows that document again: each round reads anew.
    Session& s = engine.session();
    while (!s.documents.empty()) s.close_document(0);
    s.new_workbook();
  }
  stop = true;
  swapper.join();
  if (swaps.load() % 2 == 1) ASSERT_EQ(::renameat2(AT_FDCWD, d.c_str(), AT_FDCWD, alt.c_str(), RENAME_EXCHANGE), 0);

  EXPECT_GT(swaps.load(), 0u);
  EXPECT_EQ(read_outside, 0) << "of " << opened << " opens";
  // Nothing outside was written, made or left behind.
  EXPECT_EQ(slurp(base_ / "outside/book.csv"), "secret\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(base_ / "outside"), {}), 1);
  // With the folder back in place the same calls work.
  ASSERT_TRUE(execute("file.open", "d/book.csv"));
  EXPECT_TRUE(execute("file.saveAs", "d/out.csv"));
  EXPECT_TRUE(fs::is_regular_file(base_ / "root/d/out.csv"));
}

INSTANTIATE_TEST_SUITE_P(Roads, RootRace, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Walk" : "Kernel"; });

}  // namespace QV_UNITY_ID
}  // namespace quorvane
