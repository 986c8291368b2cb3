// The financial family: day-count bases, date and option readers, the schedule and solver
// helpers its functions share, and the row implementations its table points at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "core/result.h"
#include "core/value.h"
#include "functions/fn_spec.h"
#include "functions/util.h"

namespace quorvane::financial {

// The 56 rows of the family, in registry order.
std::span<const FnSpec> specs();

// Day-count basis of the security functions.
enum class Basis : std::uint32_t {
  Us30_360 = 0,     // US (NASD) 30/360
  Actual = 1,       // actual/actual
  Actual360 = 2,    // actual/360
  Actual365 = 3,    // actual/365
  Euro30_360 = 4,   // European 30/360
};

struct Ymd {
  std::int32_t year = 0;
  std::int32_t month = 0;
  std::int32_t day = 0;
};

using Num = Result<double, CellError>;

// The latest serial a date argument may hold: 31 December 9999.
inline constexpr double last_date = 2'958'465;

// Reads arguments in signature order. After the first failure every later read is skipped
// and returns a harmless default, so a body reads everything and checks `error()` once.
class Reader {
 public:
  explicit Reader(Args args) : args_(args) {}
  // From here on a truth value where a number is wanted gives #VALUE! (the functions of the
  // old analysis add-in refuse TRUE and FALSE, typed or from a cell).
  Reader& refuse_bools() {
    refuse_bools_ = true;
    return *this;
  }
  double num(std::size_t pos);
  // The default only when the position is missing; an Empty argument reads as 0.
  double opt(std::size_t pos, double def);
  bool opt_bool(std::size_t pos, bool def);
  // A serial date: truncated, 0 to 31 December 9999, else #NUM!.
  double date(std::size_t pos);
  // 1, 2 or 4 coupons a year after truncation, else #NUM!.
  double freq(std::size_t pos);
  // 0..4 after truncation (missing or Empty reads 0), else #NUM!.
  Basis basis(std::size_t pos);
  // Records a failure found by the body itself (kept only when nothing failed before).
  void fail(CellError e);
  const std::optional<CellError>& error() const { return err_; }

 private:
  Args args_;
  std::optional<CellError> err_;
  bool refuse_bools_ = false;
};

Result<double, CellError> freq_arg(Args args, std::size_t pos);
Result<Basis, CellError> basis_arg(Args args, std::size_t pos);

// Days in a month of the Gregorian calendar (February 1900 has 28).
int month_len(std::int64_t year, int month);
// Year, month and day of a serial in the 1900 system; day 0 reads as 1.
Result<Ymd, CellError> ymd(double serial);
// True when the date is the last day of its month (day 0 counted as 1).
bool at_month_end(const Ymd& d);
// The date `k` months away; with `month_end` the last day of the new month, otherwise the
// same day clipped to the month's length. Years outside 1900..9999 give #NUM!.
Num shift_months(const Ymd& d, std::int64_t k, bool month_end);

// US 30/360 days from start to end (negative when end comes first).
Num days360(double start, double end);
Num day_count(double start, double end, Basis basis);
// Fraction of a year between two dates in either order.
Num year_frac(double a, double b, Basis basis);

// Newton from ten starting points, then a bracket on a fixed grid and bisection. #NUM!
// when no start converges and no grid pair changes sign.
Num solve_rate(const std::function<double(double)>& f, double guess);

// The coupon schedule around settlement: the latest coupon date on or before it, the one
// after, and the count of coupons after settlement up to maturity.
struct CouponDates {
  double pcd = 0;
  double ncd = 0;
  double count = 0;
};
Result<CouponDates, CellError> coupons(double settlement, double maturity, double freq);

struct BondTerms {
  double n = 0;    // coupons left
  double e = 0;    // days of the period holding settlement
  double a = 0;    // days from its start to settlement
  double dsc = 0;  // days from settlement to the next coupon
  double freq = 0;
};
Result<BondTerms, CellError> bond(double settlement, double maturity, double freq, Basis basis);
// Price per 100 face value.
double bond_price(const BondTerms& t, double rate, double yld, double redemption);
// The yield at which `price_at` gives `pr`: doubling up from 1, then 200 halvings down from
// a lower bound of -0.999999 × freq. #NUM! when pr lies outside the bracket.
Num bisect_yield(const std::function<double(double)>& price_at, double pr, double freq);

// ---- row implementations, one per row ----
// time value of money
FnResult pmt(Args args);
FnResult ipmt(Args args);
FnResult ppmt(Args args);
FnResult pv(Args args);
FnResult fv(Args args);
FnResult nper(Args args);
FnResult rate(Args args);
FnResult cumipmt(Args args);
FnResult cumprinc(Args args);
FnResult ispmt(Args args);
FnResult pduration(Args args);
FnResult rri(Args args);
FnResult effect(Args args);
FnResult nominal(Args args);
// cash flows
FnResult npv(Args args);
FnResult xnpv(Args args);
FnResult irr(Args args);
FnResult xirr(Args args);
FnResult mirr(Args args);
FnResult fvschedule(Args args);
// depreciation
FnResult sln(Args args);
FnResult syd(Args args);
FnResult db(Args args);
FnResult ddb(Args args);
FnResult vdb(Args args);
FnResult amorlinc(Args args);
FnResult amordegrc(Args args);
// coupons and coupon-paying securities
FnResult couppcd(Args args);
FnResult coupncd(Args args);
FnResult coupnum(Args args);
FnResult coupdaybs(Args args);
FnResult coupdays(Args args);
FnResult coupdaysnc(Args args);
FnResult price(Args args);
FnResult yield(Args args);
FnResult duration(Args args);
FnResult mduration(Args args);
// accrued interest, discounted and maturity-paying securities
FnResult accrint(Args args);
FnResult accrintm(Args args);
FnResult disc(Args args);
FnResult pricedisc(Args args);
FnResult yielddisc(Args args);
FnResult intrate(Args args);
FnResult received(Args args);
FnResult tbillprice(Args args);
FnResult tbillyield(Args args);
FnResult tbilleq(Args args);
FnResult pricemat(Args args);
FnResult yieldmat(Args args);
// odd first and last periods
FnResult oddfprice(Args args);
FnResult oddfyield(Args args);
FnResult oddlprice(Args args);
FnResult oddlyield(Args args);
// price notation and the euro
FnResult dollarde(Args args);
FnResult dollarfr(Args args);
FnResult euroconvert(Args args);

}  // namespace quorvane::financial
