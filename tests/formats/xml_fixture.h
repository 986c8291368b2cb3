// Parsing XML text into an element tree, for the part codec tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "formats/package/xml.h"

namespace quorvane::test {

inline El parse_el(const std::string& text) {
  auto el = xml::parse(text);
  EXPECT_TRUE(el) << text;
  return el ? std::move(*el) : El{};
}

}  // namespace quorvane::test
