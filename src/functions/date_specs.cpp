// The date and time family's 25 registry rows, in registry order.
#include "functions/date_shared.h"

namespace quorvane::date {
namespace {

// Holds the constant table that ties each date and time function name to the code that computes
// it, with its argument limits, its help text and, for NOW and TODAY, a volatile mark. The table
// sits in the unnamed namespace, and specs() hands out a view of it. Nothing is calculated here: a
// row points at a function declared in date_shared.h, which reads its own arguments and reports
// its own errors. A new function therefore needs a declaration there, a body in one of the
// family's sources and a row in this table.
constexpr Category cat = Category::DateTime;

// The limits must agree with what the body reads: YEARFRAC may have two arguments because its body
// falls back to basis 0. In the lift column, the working-day rows have a 0 at the holidays
// argument, which holidays() reads as a whole array: "1110" puts it at index 3, the position
// networkdays_intl_fn passes on, and "110" at index 2. Moving that argument means changing both
// the row and the body. NOW and TODAY are volatile because their results come from the context's
// clock, not from arguments.
constexpr FnSpec rows[] = {
    // name               min max lift    cat  impl                 signature / description, volatile
    {"DATE",              3,  3,  "1",    cat, date_fn,             "DATE(year, month, day)", "Builds a date serial number from a year, month and day."},
    {"TIME",              3,  3,  "1",    cat, time_fn,             "TIME(hour, minute, second)", "Builds a time (a fraction of a day) from hours, minutes and seconds."},
    {"YEAR",              1,  1,  "1",    cat, year_fn,             "YEAR(serial_number)", "Returns the year of a date."},
    {"MONTH",             1,  1,  "1",    cat, month_fn,            "MONTH(serial_number)", "Returns the month (1-12) of a date."},
    {"DAY",               1,  1,  "1",    cat, day_fn,              "DAY(serial_number)", "Returns the day of the month of a date."},
    {"HOUR",              1,  1,  "1",    cat, hour_fn,             "HOUR(serial_number)", "Returns the hour (0-23) of a time."},
    {"MINUTE",            1,  1,  "1",    cat, minute_fn,           "MINUTE(serial_number)", "Returns the minute (0-59) of a time."},
    {"SECOND",            1,  1,  "1",    cat, second_fn,           "SECOND(serial_number)", "Returns the second (0-59) of a time."},
    {"NOW",               0,  0,  "1",    cat, now_fn,              "NOW()", "Returns the current date and time.", volatile_row},
    {"TODAY",             0,  0,  "1",    cat, today_fn,            "TODAY()", "Returns the current date.", volatile_row},
    {"WEEKDAY",           1,  2,  "1",    cat, weekday_fn,          "WEEKDAY(serial_number, [return_type])", "Returns the day of the week of a date as a number."},
    {"WEEKNUM",           1,  2,  "1",    cat, weeknum_fn,          "WEEKNUM(serial_number, [return_type])", "Returns the week number of a date within its year."},
    {"ISOWEEKNUM",        1,  1,  "1",    cat, isoweeknum_fn,       "ISOWEEKNUM(date)", "Returns the ISO 8601 week number of a date."},
    {"EDATE",             2,  2,  "1",    cat, edate_fn,            "EDATE(start_date, months)", "Returns the date a number of months before or after a date."},
    {"EOMONTH",           2,  2,  "1",    cat, eomonth_fn,          "EOMONTH(start_date, months)", "Returns the last day of the month a number of months away."},
    {"DATEDIF",           3,  3,  "1",    cat, datedif_fn,          "DATEDIF(start_date, end_date, unit)", "Counts whole years, months or days between two dates. unit: Y, M, D, MD, YM or YD."},
    {"DATEVALUE",         1,  1,  "1",    cat, datevalue_fn,        "DATEVALUE(date_text)", "Converts a date written as text into a date serial number."},
    {"TIMEVALUE",         1,  1,  "1",    cat, timevalue_fn,        "TIMEVALUE(time_text)", "Converts a time written as text into a fraction of a day."},
    {"DAYS",              2,  2,  "1",    cat, days_fn,             "DAYS(end_date, start_date)", "Returns the number of days between two dates."},
    {"DAYS360",           2,  3,  "1",    cat, days360_fn,          "DAYS360(start_date, end_date, [method])", "Counts days between two dates on a 360-day year (US or European method)."},
    {"NETWORKDAYS",       2,  3,  "110",  cat, networkdays_fn,      "NETWORKDAYS(start_date, end_date, [holidays])", "Counts working days (Monday to Friday) between two dates, excluding holidays."},
    {"NETWORKDAYS.INTL",  2,  4,  "1110", cat, networkdays_intl_fn, "NETWORKDAYS.INTL(start_date, end_date, [weekend], [holidays])", "Counts working days between two dates with a custom weekend, excluding holidays."},
    {"WORKDAY",           2,  3,  "110",  cat, workday_fn,          "WORKDAY(start_date, days, [holidays])", "Returns the date a number of working days before or after a date."},
    {"WORKDAY.INTL",      2,  4,  "1110", cat, workday_intl_fn,     "WORKDAY.INTL(start_date, days, [weekend], [holidays])", "Returns the date a number of working days away with a custom weekend."},
    {"YEARFRAC",          2,  3,  "1",    cat, yearfrac_fn,         "YEARFRAC(start_date, end_date, [basis])", "Returns the fraction of a year between two dates under a day-count basis."},
};

}  // namespace

// The span views an array with static storage, so it stays valid for the whole run and the caller
// owns nothing. Its length follows the array.
std::span<const FnSpec> specs() { return rows; }

}  // namespace quorvane::date
