// A session with one new workbook and the helpers the extra family's tests share.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "session_fixture.h"
#include "engine/session.h"
#include "json/json.h"

namespace quorvane::extra_testing {

inline Json obj(std::initializer_list<JsonObject::Member> members) { return Json(JsonObject(members)); }
inline Json json(std::string_view text) { return parse_json(text).value(); }

class ExtraFixture : public ::quorvane::engine_testing::SessionFixture {
 protected:
  // A refused command is recorded as a failure with its error text but doesn't stop the test: the
  // caller gets a default Json and runs on into its own checks.
  Json run(std::string_view id, Json params = Json::object()) {
    auto r = s.execute(id, std::move(params));
    EXPECT_TRUE(r.has_value()) << id << ": " << (r ? std::string() : r.error().text());
    return r ? *r : Json();
  }
  // The reverse of run: a command that succeeds is the failure here, and its result is dumped into
  // the message. The empty string then returned matches no expected error text.
  std::string fail(std::string_view id, Json params = Json::object()) {
    auto r = s.execute(id, std::move(params));
    EXPECT_FALSE(r.has_value()) << id << " gave " << (r ? r->dump() : std::string());
    return r ? std::string() : r.error().text();
  }
  void set(std::string_view cell, std::string_view input) {
    run("cell.set", obj({{"cell", Json(cell)}, {"input", Json(input)}}));
  }
  // Appends an empty sheet straight to the snapshot.
  void add_sheet(std::string_view name) {
    // The snapshot is replaced, not edited: the sheet goes into a copy, so a holder of the old
    // pointer sees no change. The calculator is rebuilt last, from the workbook the document now
    // holds.
    auto copy = std::make_shared<Workbook>(*doc().wb);
    copy->sheets.push_back(Workbook::share(Sheet(name)));
    doc().wb = copy;
    doc().calc->rebuild(*copy);
  }
  std::string shown(std::string_view a1, std::size_t sheet_index = 0) {
    const auto at = CellRef::parse(a1);
    return at ? sheet(sheet_index).value(at->row, at->col).display() : "?";
  }
  // Null when the address doesn't parse, so check the pointer before reading through it.
  const Cell* cell(std::string_view a1, std::size_t sheet_index = 0) {
    const auto at = CellRef::parse(a1);
    return at ? sheet(sheet_index).cell(at->row, at->col) : nullptr;
  }
};

}  // namespace quorvane::extra_testing
