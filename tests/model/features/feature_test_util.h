// Helpers for the feature records' JSON tests: round trips and the agreement of the two writers.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "../json_test_util.h"
#include "json/json.h"

namespace quorvane::testing_json {

inline std::string pretty(const auto& v) { return file_form(v, JsonWriter::Layout::Pretty); }

// Written in both layouts, each reads back equal.
template <class T>
void expect_round_trip(const T& v) {
  for (auto layout : {JsonWriter::Layout::Compact, JsonWriter::Layout::Pretty}) {
    const std::string text = file_form(v, layout);
    auto back = read_text<T>(text);
    ASSERT_TRUE(back) << back.error() << "\n" << text;
    EXPECT_TRUE(*back == v) << text;
  }
}

// The value form holds the file form's members, its keys sorted.
template <class T>
void expect_value_form_agrees(const T& v) {
  const std::string text = file_form(v);
  auto parsed = parse_json(text);
  ASSERT_TRUE(parsed) << text;
  EXPECT_EQ(to_json(v), *parsed) << "value: " << to_json(v).dump() << "\nfile:  " << text;
}

struct ErrorCase {
  std::string_view text;
  std::string_view message;
};

template <class T>
void expect_errors(std::span<const ErrorCase> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read_error<T>(c.text), c.message);
  }
}

}  // namespace quorvane::testing_json
