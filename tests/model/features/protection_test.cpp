// Sheet protection, editable ranges and their JSON forms.
#include "model/features/protection.h"

#include <gtest/gtest.h>

#include "feature_test_util.h"

namespace quorvane {
namespace {

using namespace testing_json;

// Tests the JSON forms of SheetProtection and EditRange, and two plain checks: matching an older
// password hash and finding a cell in an editable range. The constant holds the eleven permission
// flags, and protection_with puts extra keys in front of them, where the file form has its
// password keys. Text goes through read_text or read_error, and records through file_form, to_json
// and the shared helpers. The two records differ in how they write an unset password, and the
// expected texts fix which keys are left out and which are written as null.
constexpr std::string_view flags = R"("select_locked": true, "select_unlocked": true, "format_cells": true,
  "format_columns": false, "format_rows": false, "insert_columns": false, "insert_rows": false,
  "delete_columns": false, "delete_rows": false, "sort": false, "autofilter": false)";

// The extra text goes before the flags, so it has to be empty or end with a comma.
std::string protection_with(std::string_view extra) { return "{" + std::string(extra) + std::string(flags) + "}"; }

PasswordHash iterated() {
  return PasswordHash(PasswordHash::Iterated{"SHA-512", "aGFzaA==", "c2FsdA==", 100000});
}

// Unset password keys are left out of the file instead of being written as null, though the reader
// takes null as unset too. Only format_cells is set here, so the two select flags are true by
// default.
TEST(SheetProtectionJson, PasswordKeysLeftOutWhenNone) {
  SheetProtection p;
  p.format_cells = true;
  EXPECT_EQ(pretty(p), R"({
  "select_locked": true,
  "select_unlocked": true,
  "format_cells": true,
  "format_columns": false,
  "format_rows": false,
  "insert_columns": false,
  "insert_rows": false,
  "delete_columns": false,
  "delete_rows": false,
  "sort": false,
  "autofilter": false
})");
  for (std::string_view extra : {"", R"("password": null, "password_hash": null, )"}) {
    auto r = read_text<SheetProtection>(protection_with(extra));
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, p);
  }
  // Eleven is the number of flags: the value form leaves out both password keys as well.
  EXPECT_EQ(to_json(p).as_object()->size(), 11u);
}

TEST(SheetProtectionJson, RoundTripsAndWritersAgree) {
  SheetProtection p;
  p.password = iterated();
  // This is the largest 64-bit value. Passing it through a double would round it up to 2^64, so
  // both forms have to keep it as an integer.
  p.password_hash = 18446744073709551615ull;
  p.sort = p.autofilter = p.delete_rows = true;
  p.select_locked = false;
  const std::string text = file_form(p);
  EXPECT_EQ(text.substr(0, 39), R"({"password":{"Iterated":{"algorithm":"S)");
  expect_round_trip(p);
  expect_value_form_agrees(p);
  p.password = PasswordHash(PasswordHash::Legacy{0xCC1A});
  // With the hash unset, its key has to disappear while password stays. The search below uses the
  // longer name, which the password key does not match.
  p.password_hash.reset();
  expect_round_trip(p);
  expect_value_form_agrees(p);
  EXPECT_EQ(file_form(p).find("password_hash"), std::string::npos);
}

TEST(SheetProtectionJson, ArrayForms) {
  // The array order is password, password_hash, then the eleven flags. A position cannot be
  // skipped, so an unset password is given as null.
  auto thirteen = read_text<SheetProtection>("[null, 5, true, true, true, false, false, false, false, false, false, false, false]");
  ASSERT_TRUE(thirteen) << thirteen.error();
  EXPECT_EQ(thirteen->password_hash, 5u);
  auto object = read_text<SheetProtection>(protection_with(R"("password_hash": 5, )"));
  ASSERT_TRUE(object);
  EXPECT_EQ(*thirteen, *object);
}

TEST(SheetProtectionJson, RefusedForms) {
  std::string no_autofilter = protection_with("");
  // autofilter is the last key, so the cut takes the comma before it; 21 is the length of the
  // searched text. The two cuts below take the comma after the key instead.
  no_autofilter.erase(no_autofilter.find(R"(, "autofilter": false)"), 21);
  std::string no_select_or_sort = protection_with("");
  no_select_or_sort.erase(no_select_or_sort.find(R"("select_locked": true, )"), 23);
  no_select_or_sort.erase(no_select_or_sort.find(R"("sort": false, )"), 15);
  // Both [] and [null] report length 2: the two password positions may be absent, so the first
  // element found missing is select_locked, behind them. With two flags gone from an object, the
  // error names the earlier one. A bare "Legacy" is refused because that variant carries a number
  // and needs the form {"Legacy": n}. In the duplicate case the extra sort is read first and the
  // one in flags is the repeat.
  const std::string cases[][2] = {
      {no_autofilter, "missing field `autofilter`"},
      {no_select_or_sort, "missing field `select_locked`"},
      {protection_with(R"("password_hash": -1, )"), "invalid value: integer `-1`, expected u64"},
      {protection_with(R"("password_hash": 1.5, )"), "invalid type: floating point `1.5`, expected u64"},
      {protection_with(R"("password": "Legacy", )"), "invalid type: unit variant, expected newtype variant"},
      {protection_with(R"("sort": true, )"), "duplicate field `sort`"},
      {"[]", "invalid length 2, expected struct SheetProtection with 13 elements"},
      {"[null]", "invalid length 2, expected struct SheetProtection with 13 elements"},
      {"[null, null, true, true]", "invalid length 4, expected struct SheetProtection with 13 elements"},
      {"[null, null, true, true, true, true, true, true, true, true, true, true, true, 1]", "trailing characters"},
      {"true", "invalid type: boolean `true`, expected struct SheetProtection"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    EXPECT_EQ(read_error<SheetProtection>(c[0]), c[1]);
  }
  // A sheet without protection writes null there.
  EXPECT_EQ(file_form(std::optional<SheetProtection>()), "null");
}

TEST(SheetProtection, OlderPasswordCheck) {
  // Without a stored hash, even the empty password must not match.
  SheetProtection p;
  EXPECT_FALSE(p.older_password_matches(""));
  // 64-bit FNV-1a of "a" from the standard offset basis.
  p.password_hash = 0xaf63dc4c8601ec8cULL;
  EXPECT_TRUE(p.older_password_matches("a"));
  EXPECT_FALSE(p.older_password_matches("A"));
  // FNV-1a starts from the offset basis and mixes in one byte at a time, so the hash of an empty
  // string is the basis itself. With that value stored the empty password matches, unlike the
  // unset case above.
  p.password_hash = 0xcbf29ce484222325ULL;
  EXPECT_TRUE(p.older_password_matches(""));
}

TEST(EditRangeJson, FormsAndDefaults) {
  const EditRange with_all{"Budget", {RangeRef(1, 1, 2, 2)}, PasswordHash(PasswordHash::Legacy{42}), "O:WDG:WDD:(A;;CC;;;WD)"};
  // An unset password is written as null here, unlike in SheetProtection, while an unset
  // security_descriptor is left out.
  EXPECT_EQ(pretty(EditRange{"Open", {}, std::nullopt, std::nullopt}), R"({
  "title": "Open",
  "ranges": [],
  "password": null
})");
  for (const auto& e : {with_all, EditRange{"Open", {RangeRef(0, 0, 0, 0)}, std::nullopt, std::nullopt}}) {
    expect_round_trip(e);
    expect_value_form_agrees(e);
  }
  auto no_password = read_text<EditRange>(R"({"title": "T", "ranges": []})");
  ASSERT_TRUE(no_password) << no_password.error();
  EXPECT_EQ(no_password->password, std::nullopt);
  EXPECT_EQ(no_password->security_descriptor, std::nullopt);
  EXPECT_EQ(file_form(*no_password), R"({"title":"T","ranges":[],"password":null})");
  // An array may stop before security_descriptor but has to include password: two elements are
  // refused below, although an object may leave password out.
  auto three = read_text<EditRange>(R"(["T", [], null])");
  ASSERT_TRUE(three) << three.error();
  EXPECT_EQ(*three, *no_password);

  // The Legacy hash is 16-bit, so 65535 is the largest value and 65536 is refused.
  const ErrorCase cases[] = {
      {R"(["T", []])", "invalid length 2, expected struct EditRange with 4 elements"},
      {R"(["T", [], null, null, 1])", "trailing characters"},
      {R"({"ranges": []})", "missing field `title`"},
      {R"({"title": 1, "ranges": []})", "invalid type: integer `1`, expected a string"},
      {R"({"title": "T", "ranges": [], "security_descriptor": 5})", "invalid type: integer `5`, expected a string"},
      {R"({"title": "T", "ranges": [], "password": {"Legacy": 65536}})",
       "invalid value: integer `65536`, expected u16"},
      {"7", "invalid type: integer `7`, expected struct EditRange"},
  };
  expect_errors<EditRange>(cases);
}

TEST(EditRange, Contains) {
  const EditRange one{"R", {RangeRef(1, 1, 2, 2)}, std::nullopt, std::nullopt};  // B2:C3
  struct Case {
    std::uint32_t row;
    std::uint32_t col;
    bool inside;
  };
  // Rows and columns count from zero, and both corners belong to the range. Each false case is one
  // step outside: column 0 to the left, column 3 to the right, row 3 below.
  const Case cases[] = {{1, 1, true},  {2, 2, true},  {2, 1, true},  // B2, C3, B3
                        {1, 0, false}, {2, 3, false}, {3, 1, false}};  // A2, D3, B4
  for (const auto& c : cases) {
    SCOPED_TRACE((CellRef{c.row, c.col}.a1()));
    EXPECT_EQ(one.contains(c.row, c.col), c.inside);
  }
  // The cell at row 1, column 1 lies between the two ranges, so this fails if contains tests their
  // common bounding box instead of each range.
  const EditRange two{"R", {RangeRef(0, 0, 0, 0), RangeRef(2, 2, 2, 2)}, std::nullopt, std::nullopt};
  EXPECT_TRUE(two.contains(2, 2));
  EXPECT_FALSE(two.contains(1, 1));
  // A record without ranges covers no cell.
  EXPECT_FALSE((EditRange{}).contains(0, 0));
}

}  // namespace
}  // namespace quorvane
