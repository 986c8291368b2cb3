// Through `run`: references inside content kept as read follow an edit into the saved file (the
// roads one by one: tests/engine/kept_refs_edit_test.cpp).
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/kept_refs_fixture.h"
#include "formats/package/package.h"
#include "program.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using cli::testing::run_program;
using cli::testing::slurp;
using cli::testing::temp_path;

// The part of the file the commands save, opened from `parts`.
std::string saved_part(const test::Parts& parts, const std::vector<std::string>& commands, const std::string& part) {
  const std::string in = temp_path("kept_refs_in.xlsx");
  const std::string out = temp_path("kept_refs_out.xlsx");
  {
    std::ofstream f(in, std::ios::binary);
    f << test::zip_parts(parts);
  }
  std::vector<std::string> args = {"run", "--in", in, "--quiet"};
  for (const std::string& c : commands) {
    args.push_back("--cmd");
    args.push_back(c);
  }
  args.push_back("--out");
  args.push_back(out);
  const auto o = run_program(args);
  EXPECT_EQ(o.status, 0) << o.err;
  auto pkg = Package::open(slurp(out));
  std::remove(in.c_str());
  std::remove(out.c_str());
  if (!pkg) return "(no package)";
  auto text = pkg->read(part);
  return text && *text ? **text : "(missing)";
}

TEST(KeptRefsProgram, LinkedTextAndDateAxesFollowAnEditIntoTheFile) {
  const std::string rows = R"(home.insertRows={"sheet":"Sheet1","rows":"2:3"})";
  EXPECT_NE(saved_part(test::kept_refs_parts(), {rows}, "xl/drawings/drawing1.xml").find("textlink=\"$A$14\""),
            std::string::npos);
  EXPECT_NE(saved_part(test::kept_refs_parts(), {rows}, "xl/worksheets/sheet1.xml").find("<xm:f>Sheet1!A22:A26</xm:f>"),
            std::string::npos);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
