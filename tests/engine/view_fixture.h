// A session with one new workbook and the helpers the view family's tests share.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "session_fixture.h"
#include "engine/session.h"
#include "json/json.h"
#include "json/json_reader.h"

namespace quorvane::view_testing {

inline Json obj(std::initializer_list<JsonObject::Member> members) { return Json(JsonObject(members)); }
inline Json json(std::string_view text) { return parse_json(text).value(); }

class ViewFixture : public ::quorvane::engine_testing::SessionFixture {
 protected:
  Json run(std::string_view id, Json params = Json::object()) {
    auto r = s.execute_headless(id, std::move(params));
    EXPECT_TRUE(r.has_value()) << id << ": " << (r ? std::string() : r.error().text());
    return r ? *r : Json();
  }
  std::string run_text(std::string_view id, std::string_view params) { return run(id, json(params)).dump(); }
  std::string fail(std::string_view id, std::string_view params) {
    auto r = s.execute_headless(id, json(params));
    EXPECT_FALSE(r.has_value()) << id << " gave " << (r ? r->dump() : std::string());
    return r ? std::string() : r.error().text();
  }
  void add_sheet(std::string_view name) {
    auto copy = std::make_shared<Workbook>(*doc().wb);
    copy->sheets.push_back(Workbook::share(Sheet(name)));
    doc().wb = copy;
    doc().calc->rebuild(*copy);
  }
  void select(std::string_view a1) {
    const auto r = RangeRef::parse(a1);
    ASSERT_TRUE(r.has_value());
    doc().selection = Selection::range(*r);
  }
  const PrintSettings& print(std::size_t i = 0) { return sheet(i).print; }
};

}  // namespace quorvane::view_testing
