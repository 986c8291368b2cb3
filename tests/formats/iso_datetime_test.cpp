// ISO 8601 date-time text to serial numbers.
#include "formats/xlsx/cells/iso_datetime.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

TEST(IsoDatetime, Table) {
  const double ten_am = 45306 + 10.0 / 24;
  struct Case {
    const char* text;
    std::optional<double> want;
    DateSystem sys = DateSystem::D1900;
  } cases[] = {
      {"2024-01-15", 45306},
      {"2024-01-15T12:00:00Z", 45306.5},
      {"2024-01-15T06:30", 45306 + 6.5 / 24},
      {"1900-02-29", 60},
      {"1900-03-01", 61},
      {"12:30", 12.5 / 24},
      {"T18:00:00", 0.75},
      {"24:00:00", std::nullopt},
      {"23:59:60.5", (23 * 3600 + 59 * 60 + 60.5) / 86400},
      {"2024-01-15T10:00:00+05:00", ten_am},
      {"2024-01-15T10:00:00-05:00", std::nullopt},
      {"2023-02-31", 44988},  // 3 March 2023
      {"2024-13-01", std::nullopt},
      {"2024-01-32", std::nullopt},
      {"2024-1-5", 45296},
      {"0099-06-01", std::nullopt},  // year 99, not 1999: the system holds no such day
      {"1899-12-31T00:00:00", 0},  // day 0 of the 1900 system: a time of no day
      {"1899-12-31T18:00:00", 0.75},
      {"1899-12-31", 0},
      {"1899-12-30", std::nullopt},  // before day 0: not the same day as 1899-12-31
      {"1899-12-31", std::nullopt, DateSystem::D1904},
      {"1899-12-29", std::nullopt},  // before the days the system counts from, never moved past them
      {"1582-10-15T00:00:00", std::nullopt},
      {"1903-12-31", std::nullopt, DateSystem::D1904},
      {"1904-01-01", 0, DateSystem::D1904},
      {"1900-01-01", 1},
      {"10000-01-01", std::nullopt},
      {"2024-01-15", 43844, DateSystem::D1904},
      {"", 0},
      {"ZZ", 0},
      {" 2024-01-15", std::nullopt},
      {"2024-01-15t10:00", std::nullopt},
      {"2024-01-15T10:00z", std::nullopt},
      {"2024-01-15T", std::nullopt},
      {"2024-01", std::nullopt},
      {"+2024-+01-15", 45306},
      {"2024-01-15-junk", 45306},
      {"1:2:3:junk", (3600 + 120 + 3) / 86400.0},
      {"10:1e1", (10 * 3600 + 600) / 86400.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = parse_iso_datetime(c.text, c.sys);
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      EXPECT_DOUBLE_EQ(*got, *c.want);
    }
  }
}

// Counted on the calendar (a workbook of dateCompatibility="0"), the 1900 system starts on
// 1899-12-30 and has no 29 February 1900; the 1904 system is unchanged.
TEST(IsoDatetime, CalendarDays) {
  struct Case {
    const char* text;
    std::optional<double> want;
    DateSystem sys = DateSystem::D1900;
  } cases[] = {
      {"1899-12-29", std::nullopt}, {"1899-12-30", 0},          {"1899-12-30T12:00", 0.5}, {"1899-12-31", 1},
      {"1900-01-01", 2},            {"1900-02-28", 60},         {"1900-02-29", 61},        {"1900-03-01", 61},
      {"1899-11-30", std::nullopt}, {"1582-10-15", std::nullopt}, {"9999-12-31", 2958465},   {"9999-12-32", std::nullopt},
      {"1904-01-01", 0, DateSystem::D1904}, {"1903-12-31", std::nullopt, DateSystem::D1904},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = parse_iso_datetime(c.text, c.sys, IsoDays::Calendar);
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      EXPECT_DOUBLE_EQ(*got, *c.want);
    }
  }
  EXPECT_TRUE(iso_date_outside_system("1899-12-29", DateSystem::D1900, IsoDays::Calendar));
  EXPECT_FALSE(iso_date_outside_system("1899-12-30", DateSystem::D1900, IsoDays::Calendar));
}

// Well-formed dates outside the system's days, told apart from texts that are no date at all.
TEST(IsoDatetime, DatesOutsideTheSystem) {
  struct Case {
    const char* text;
    bool outside;
    DateSystem sys = DateSystem::D1900;
  } cases[] = {
      {"1582-10-15T00:00:00", true}, {"0099-06-01", true},       {"10000-01-01", true},
      {"1900-01-01", false},         {"1582-10-15T25:00", false}, {"15820-1x-15", false},
      {"1903-06-01", true, DateSystem::D1904},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(iso_date_outside_system(c.text, c.sys), c.outside);
  }
}

}  // namespace
}  // namespace quorvane
