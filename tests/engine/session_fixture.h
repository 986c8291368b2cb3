// A session with one new workbook: the fixture the engine's command tests build on, each adding
// the few helpers its family needs.
#pragma once

#include <cstddef>

#include <gtest/gtest.h>

#include "engine/session.h"

namespace quorvane::engine_testing {

class SessionFixture : public ::testing::Test {
 protected:
  void SetUp() override { s.new_workbook(); }
  DocState& doc() { return **s.doc(); }
  const Workbook& wb() { return *doc().wb; }
  const Sheet& sheet(std::size_t i = 0) { return wb().sheet(i); }

  Session s;
};

}  // namespace quorvane::engine_testing
