// A session with one new workbook and the helpers the view family's tests share.
#pragma once

#include <string>
#include <string_view>

#include "session_fixture.h"

namespace quorvane::view_testing {

using engine_testing::json;
using engine_testing::obj;

class ViewFixture : public ::quorvane::engine_testing::HeadlessFixture {
 protected:
  std::string run_text(std::string_view id, std::string_view params) { return run(id, json(params)).dump(); }
  std::string fail(std::string_view id, std::string_view params) { return HeadlessFixture::fail(id, json(params)); }
  void select(std::string_view a1) {
    const auto r = RangeRef::parse(a1);
    ASSERT_TRUE(r.has_value());
    doc().selection = Selection::range(*r);
  }
  const PrintSettings& print(std::size_t i = 0) { return sheet(i).print; }
};

}  // namespace quorvane::view_testing
