// The MCP server's folder: paths resolve inside it after links, or are refused; saves write only
// workbook files.
#include "mcp/confine.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fake_backend.h"

namespace quorvane {
namespace QV_UNITY_ID {

namespace fs = std::filesystem;

// Builds a temporary tree of real files and symbolic links, then checks where paths end up once
// links and `..` are resolved. SetUp lays out `root`, the folder the server may use, next to
// `outside`, and keeps the string root_folder returns as `root_`, which both tests pass on. The
// first test asks confine_path directly. The second puts Confined in front of a recording backend,
// so what the backend received shows how paths were rewritten, and its call count shows that
// refused calls stopped earlier.
class Folders : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qv-confine-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the string must be writable and holds the real
    // directory name afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
    fs::create_directories(base_ / "root/sub");
    fs::create_directories(base_ / "outside");
    std::ofstream(base_ / "outside/secret.xlsx") << "x";
    std::ofstream(base_ / "root/real.xlsx") << "x";
    fs::create_directory_symlink(base_ / "outside", base_ / "root/out");
    fs::create_symlink(base_ / "outside/secret.xlsx", base_ / "root/escape.xlsx");
    fs::create_symlink(base_ / "root/real.xlsx", base_ / "root/inner.xlsx");
    // The target is never created, so this link can be refused only by looking at where it points,
    // not at whether a file is there.
    fs::create_symlink(base_ / "nowhere.xlsx", base_ / "root/dangling.xlsx");
    auto r = mcp::root_folder((base_ / "root").string());
    ASSERT_TRUE(r) << r.error();
    root_ = *r;
  }
  void TearDown() override {
    // With an error code, remove_all reports failure without throwing. It removes links themselves
    // and does not follow them.
    std::error_code ec;
    fs::remove_all(base_, ec);
  }
  fs::path base_;
  std::string root_;
};

TEST_F(Folders, PathsResolveInsideTheRootOrAreRefused) {
  const struct {
    std::string given;
    std::string resolved;  // empty: refused as outside
  } cases[] = {
      {"book.xlsx", root_ + "/book.xlsx"},
      {"sub/../sub/new.csv", root_ + "/sub/new.csv"},
      {root_ + "/real.xlsx", root_ + "/real.xlsx"},
      {"inner.xlsx", root_ + "/real.xlsx"},  // a link that stays inside is followed
      {"sub", root_ + "/sub"},
      {".", root_},
      {"../x.xlsx", ""},
      {"sub/../../x.xlsx", ""},
      {"/etc/passwd", ""},
      {"out/secret.xlsx", ""},
      {"out/new.xlsx", ""},
      {"escape.xlsx", ""},
      {"dangling.xlsx", ""},
      {(base_ / "outside/new.xlsx").string(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    auto r = mcp::confine_path(root_, c.given);
    // A refusal quotes the path as the caller gave it, not its resolved form.
    if (c.resolved.empty()) {
      ASSERT_FALSE(r) << *r;
      EXPECT_EQ(r.error(), "`" + c.given + "` is outside the folder this server may use (" + root_ +
                               "); give a path inside it");
    } else {
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(*r, c.resolved);
    }
  }
  // A missing file is fine when its folder exists, as `book.xlsx` above shows; a missing folder on
  // the way is an error of its own.
  EXPECT_EQ(mcp::confine_path(root_, "no/such/x.xlsx").error(), "`no/such/x.xlsx`: No such file or directory");
  EXPECT_FALSE(mcp::confine_path(root_, ""));
  EXPECT_EQ(mcp::root_folder((base_ / "root/real.xlsx").string()).error(),
            "cannot use `" + (base_ / "root/real.xlsx").string() + "` as the server's folder: Not a directory");
}

TEST_F(Folders, EveryPathParameterOfACallIsConfinedAndSavesNameAWorkbookKind) {
  testing_support::FakeBackend inner;
  mcp::Confined backend(inner, root_);
  // Wraps the command the way a tool does, so its path sits one level down, inside the inner
  // `params`.
  auto execute = [&](std::string_view command, Json params) {
    return backend.call("engine.execute", JsonObject{{"command", command}, {"params", std::move(params)}});
  };
  ASSERT_TRUE(execute("file.open", JsonObject{{"path", "real.xlsx"}}));
  EXPECT_EQ(*inner.calls.back().params.get("params")->get("path"), Json(root_ + "/real.xlsx"));
  // Direct calls of a command id, and every parameter whose name says it is a path.
  ASSERT_TRUE(backend.call("insert.picture", JsonObject{{"imageFile", "sub/p.png"}, {"name", "../not-a-path"}}));
  EXPECT_EQ(*inner.calls.back().params.get("imageFile"), Json(root_ + "/sub/p.png"));
  // `name` holds a text that looks like a path, yet it must arrive unchanged, because parameters
  // are chosen by their names and not by their values.
  EXPECT_EQ(*inner.calls.back().params.get("name"), Json("../not-a-path"));
  ASSERT_TRUE(execute("file.exportCsv", JsonObject{{"path", "report"}}));
  EXPECT_EQ(*inner.calls.back().params.get("params")->get("path"), Json(root_ + "/report.csv"));
  // The capital extension is accepted, so the file kind is compared without regard to case.
  ASSERT_TRUE(execute("file.saveAs", JsonObject{{"path", "sub/copy.CSV"}}));
  // Taken after the last call that should pass, so the final check catches a refused call that was
  // still forwarded.
  const std::size_t reached = inner.calls.size();

  const struct {
    std::string_view command;
    std::string path;
    std::string error;
  } refused[] = {
      {"file.open", "/etc/passwd", "`/etc/passwd` is outside the folder this server may use (" + root_ + "); give a path inside it"},
      {"file.save", "fakerc", "`fakerc`: a save writes only workbook files (.xlsx, .xlsm, .xltx, .xltm, .csv, .tsv, .txt, .json, .html)"},
      {"file.saveAs", "../book.xlsx", "`../book.xlsx` is outside the folder this server may use (" + root_ + "); give a path inside it"},
      {"file.exportHtml", "out/report", "`out/report.html` is outside the folder this server may use (" + root_ + "); give a path inside it"},
      {"ui.screenshot", "shot.txt", "`shot.txt`: a screenshot is written only as a .png file"},
  };
  // The export case is given as `out/report` but refused as `out/report.html`: the extension is
  // added before the folder check.
  for (const auto& c : refused) {
    SCOPED_TRACE(c.path);
    auto r = execute(c.command, JsonObject{{"path", c.path}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
  }
  EXPECT_EQ(inner.calls.size(), reached);  // nothing refused reached the engine
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
