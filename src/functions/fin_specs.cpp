// The financial family's 56 registry rows, in registry order.
#include "functions/fin_shared.h"

namespace quorvane::financial {
namespace {

// Shorthand for the category column, so each row of the table stays on one line. It fits 55 of the
// 56 rows; EUROCONVERT spells out Category::AddIn instead, so changing this constant moves the
// whole family except that row.
constexpr Category fin = Category::Financial;
// NPV and FVSCHEDULE lift only their first argument; the flows arrive whole.
constexpr std::string_view lift_first = "10";
// One character per argument position, with 1 for an argument that is lifted and 0 for one handed
// over whole. Here position 0, the rate, is lifted, while positions 1 and 2, the values and the
// dates, stay whole: a net present value is one sum over all the pairs, so a flow cut off from its
// list or from its date would give a different result.
constexpr std::string_view lift_rate_only = "100";      // XNPV
// Position 0 holds the cash flows and must reach the function as one list, because a rate of
// return belongs to the series and not to a single flow. Only position 1 is lifted. The mirror
// image, lift_first, would hand over the guess whole and split the flows, and since both are plain
// two-character strings the compiler would not notice the swap.
constexpr std::string_view lift_after_one = "01";       // IRR: the guess
// XIRR has a second list, the dates, ahead of its guess, so the lifted position moves from 1 to 2.
// Using the string of IRR here would lift the dates and leave the guess whole. The three
// characters match the row's maximum of three arguments, so the optional guess has a character of
// its own.
constexpr std::string_view lift_after_two = "001";      // XIRR: the guess
// The opposite of lift_rate_only: the flows at position 0 stay whole, and both single-number
// arguments, finance_rate at 1 and reinvest_rate at 2, are lifted. Both rates are required, as the
// row's minimum and maximum are 3, so each of the three characters stands for an argument that is
// there on every accepted call.
constexpr std::string_view lift_rates = "011";          // MIRR: the two rates

// The minimum counts the arguments outside square brackets in the signature text and the maximum
// adds the bracketed ones: ACCRINT has six plain and two bracketed, hence 6 and 8. NPV has no
// upper limit. Keep counts, text and implementation in step by hand, since the bodies read
// arguments by position: disc takes pr at 2, redemption at 3 and the optional basis at 4, which is
// why its row allows 4 to 5. All implementations share one function type, so a row pointing at
// ppmt instead of ipmt would still compile.
constexpr FnSpec rows[] = {
    // name        min max       lift            cat  impl                   signature / description
    {"PMT",        3,  5,        lift_all,       fin, finished<pmt>,         "PMT(rate, nper, pv, [fv], [type])", "Periodic payment for a loan or annuity with constant payments and rate."},
    {"IPMT",       4,  6,        lift_all,       fin, finished<ipmt>,        "IPMT(rate, per, nper, pv, [fv], [type])", "Interest part of a given period's payment."},
    {"PPMT",       4,  6,        lift_all,       fin, finished<ppmt>,        "PPMT(rate, per, nper, pv, [fv], [type])", "Principal part of a given period's payment."},
    {"PV",         3,  5,        lift_all,       fin, finished<pv>,          "PV(rate, nper, pmt, [fv], [type])", "Present value of a series of equal future payments."},
    {"FV",         3,  5,        lift_all,       fin, finished<fv>,          "FV(rate, nper, pmt, [pv], [type])", "Future value of an investment with constant payments and rate."},
    {"NPER",       3,  5,        lift_all,       fin, finished<nper>,        "NPER(rate, pmt, pv, [fv], [type])", "Number of periods needed to pay off or accumulate an amount."},
    {"RATE",       3,  6,        lift_all,       fin, finished<rate>,        "RATE(nper, pmt, pv, [fv], [type], [guess])", "Interest rate per period of an annuity, found iteratively."},
    {"CUMIPMT",    6,  6,        lift_all,       fin, finished<cumipmt>,     "CUMIPMT(rate, nper, pv, start_period, end_period, type)", "Total interest paid between two periods."},
    {"CUMPRINC",   6,  6,        lift_all,       fin, finished<cumprinc>,    "CUMPRINC(rate, nper, pv, start_period, end_period, type)", "Total principal repaid between two periods."},
    {"NPV",        2,  variadic, lift_first,     fin, finished<npv>,         "NPV(rate, value1, [value2], ...)", "Net present value of periodic cash flows at a discount rate."},
    {"XNPV",       3,  3,        lift_rate_only, fin, finished<xnpv>,        "XNPV(rate, values, dates)", "Net present value of cash flows on specific dates."},
    {"IRR",        1,  2,        lift_after_one, fin, finished<irr>,         "IRR(values, [guess])", "Internal rate of return of periodic cash flows."},
    {"XIRR",       2,  3,        lift_after_two, fin, finished<xirr>,        "XIRR(values, dates, [guess])", "Internal rate of return of cash flows on specific dates."},
    {"MIRR",       3,  3,        lift_rates,     fin, finished<mirr>,        "MIRR(values, finance_rate, reinvest_rate)", "Modified internal rate of return using separate borrow and reinvest rates."},
    {"FVSCHEDULE", 2,  2,        lift_first,     fin, finished<fvschedule>,  "FVSCHEDULE(principal, schedule)", "Future value of a principal after a series of compound rates."},
    {"EFFECT",     2,  2,        lift_all,       fin, finished<effect>,      "EFFECT(nominal_rate, npery)", "Effective annual rate from a nominal rate and compounding periods."},
    {"NOMINAL",    2,  2,        lift_all,       fin, finished<nominal>,     "NOMINAL(effect_rate, npery)", "Nominal annual rate from an effective rate and compounding periods."},
    {"ISPMT",      4,  4,        lift_all,       fin, finished<ispmt>,       "ISPMT(rate, per, nper, pv)", "Interest paid in a period of a loan with even principal payments."},
    {"PDURATION",  3,  3,        lift_all,       fin, finished<pduration>,   "PDURATION(rate, pv, fv)", "Periods needed for an investment to grow to a target value."},
    {"RRI",        3,  3,        lift_all,       fin, finished<rri>,         "RRI(nper, pv, fv)", "Equivalent interest rate for the growth of an investment."},
    {"DOLLARDE",   2,  2,        lift_all,       fin, finished<dollarde>,    "DOLLARDE(fractional_dollar, fraction)", "Converts a fractional price notation to a decimal number."},
    {"DOLLARFR",   2,  2,        lift_all,       fin, finished<dollarfr>,    "DOLLARFR(decimal_dollar, fraction)", "Converts a decimal price to fractional notation."},
    {"SLN",        3,  3,        lift_all,       fin, finished<sln>,         "SLN(cost, salvage, life)", "Straight-line depreciation for one period."},
    {"SYD",        4,  4,        lift_all,       fin, finished<syd>,         "SYD(cost, salvage, life, per)", "Sum-of-years'-digits depreciation for a period."},
    {"DB",         4,  5,        lift_all,       fin, finished<db>,          "DB(cost, salvage, life, period, [month])", "Fixed-declining-balance depreciation for a period."},
    {"DDB",        4,  5,        lift_all,       fin, finished<ddb>,         "DDB(cost, salvage, life, period, [factor])", "Double-declining-balance (or other factor) depreciation for a period."},
    {"VDB",        5,  7,        lift_all,       fin, finished<vdb>,         "VDB(cost, salvage, life, start_period, end_period, [factor], [no_switch])", "Declining-balance depreciation over any span of periods, switching to straight line."},
    {"AMORLINC",   6,  7,        lift_all,       fin, finished<amorlinc>,    "AMORLINC(cost, date_purchased, first_period, salvage, period, rate, [basis])", "French linear depreciation prorated for the first period."},
    {"AMORDEGRC",  6,  7,        lift_all,       fin, finished<amordegrc>,   "AMORDEGRC(cost, date_purchased, first_period, salvage, period, rate, [basis])", "French degressive depreciation with a life-based coefficient."},
    {"ACCRINT",    6,  8,        lift_all,       fin, finished<accrint>,     "ACCRINT(issue, first_interest, settlement, rate, par, frequency, [basis], [calc_method])", "Accrued interest of a security paying periodic interest."},
    {"ACCRINTM",   3,  5,        lift_all,       fin, finished<accrintm>,    "ACCRINTM(issue, settlement, rate, [par], [basis])", "Accrued interest of a security paying interest at maturity."},
    {"COUPDAYBS",  3,  4,        lift_all,       fin, finished<coupdaybs>,   "COUPDAYBS(settlement, maturity, frequency, [basis])", "Days from the start of the coupon period to settlement."},
    {"COUPDAYS",   3,  4,        lift_all,       fin, finished<coupdays>,    "COUPDAYS(settlement, maturity, frequency, [basis])", "Days in the coupon period that contains settlement."},
    {"COUPDAYSNC", 3,  4,        lift_all,       fin, finished<coupdaysnc>,  "COUPDAYSNC(settlement, maturity, frequency, [basis])", "Days from settlement to the next coupon date."},
    {"COUPNCD",    3,  4,        lift_all,       fin, finished<coupncd>,     "COUPNCD(settlement, maturity, frequency, [basis])", "Next coupon date after settlement."},
    {"COUPPCD",    3,  4,        lift_all,       fin, finished<couppcd>,     "COUPPCD(settlement, maturity, frequency, [basis])", "Previous coupon date on or before settlement."},
    {"COUPNUM",    3,  4,        lift_all,       fin, finished<coupnum>,     "COUPNUM(settlement, maturity, frequency, [basis])", "Number of coupons payable between settlement and maturity."},
    {"DISC",       4,  5,        lift_all,       fin, finished<disc>,        "DISC(settlement, maturity, pr, redemption, [basis])", "Discount rate of a security."},
    {"PRICEDISC",  4,  5,        lift_all,       fin, finished<pricedisc>,   "PRICEDISC(settlement, maturity, discount, redemption, [basis])", "Price per 100 face value of a discounted security."},
    {"YIELDDISC",  4,  5,        lift_all,       fin, finished<yielddisc>,   "YIELDDISC(settlement, maturity, pr, redemption, [basis])", "Annual yield of a discounted security."},
    {"INTRATE",    4,  5,        lift_all,       fin, finished<intrate>,     "INTRATE(settlement, maturity, investment, redemption, [basis])", "Interest rate of a fully invested security."},
    {"RECEIVED",   4,  5,        lift_all,       fin, finished<received>,    "RECEIVED(settlement, maturity, investment, discount, [basis])", "Amount received at maturity for a fully invested security."},
    {"TBILLPRICE", 3,  3,        lift_all,       fin, finished<tbillprice>,  "TBILLPRICE(settlement, maturity, discount)", "Price per 100 face value of a Treasury bill."},
    {"TBILLYIELD", 3,  3,        lift_all,       fin, finished<tbillyield>,  "TBILLYIELD(settlement, maturity, pr)", "Yield of a Treasury bill."},
    {"TBILLEQ",    3,  3,        lift_all,       fin, finished<tbilleq>,     "TBILLEQ(settlement, maturity, discount)", "Bond-equivalent yield of a Treasury bill."},
    {"PRICEMAT",   5,  6,        lift_all,       fin, finished<pricemat>,    "PRICEMAT(settlement, maturity, issue, rate, yld, [basis])", "Price per 100 face value of a security paying interest at maturity."},
    {"YIELDMAT",   5,  6,        lift_all,       fin, finished<yieldmat>,    "YIELDMAT(settlement, maturity, issue, rate, pr, [basis])", "Annual yield of a security paying interest at maturity."},
    {"PRICE",      6,  7,        lift_all,       fin, finished<price>,       "PRICE(settlement, maturity, rate, yld, redemption, frequency, [basis])", "Price per 100 face value of a security paying periodic interest."},
    {"YIELD",      6,  7,        lift_all,       fin, finished<yield>,       "YIELD(settlement, maturity, rate, pr, redemption, frequency, [basis])", "Yield of a security paying periodic interest."},
    {"DURATION",   5,  6,        lift_all,       fin, finished<duration>,    "DURATION(settlement, maturity, coupon, yld, frequency, [basis])", "Macaulay duration of a security with periodic interest."},
    {"MDURATION",  5,  6,        lift_all,       fin, finished<mduration>,   "MDURATION(settlement, maturity, coupon, yld, frequency, [basis])", "Modified duration of a security with periodic interest."},
    {"ODDFPRICE",  8,  9,        lift_all,       fin, finished<oddfprice>,   "ODDFPRICE(settlement, maturity, issue, first_coupon, rate, yld, redemption, frequency, [basis])", "Price per 100 face value of a security with an odd first period."},
    {"ODDFYIELD",  8,  9,        lift_all,       fin, finished<oddfyield>,   "ODDFYIELD(settlement, maturity, issue, first_coupon, rate, pr, redemption, frequency, [basis])", "Yield of a security with an odd first period."},
    {"ODDLPRICE",  7,  8,        lift_all,       fin, finished<oddlprice>,   "ODDLPRICE(settlement, maturity, last_interest, rate, yld, redemption, frequency, [basis])", "Price per 100 face value of a security with an odd last period."},
    {"ODDLYIELD",  7,  8,        lift_all,       fin, finished<oddlyield>,   "ODDLYIELD(settlement, maturity, last_interest, rate, pr, redemption, frequency, [basis])", "Yield of a security with an odd last period."},
    {"EUROCONVERT", 3, 5,        lift_all, Category::AddIn, finished<euroconvert>, "EUROCONVERT(number, source, target, [full_precision], [triangulation_precision])", "Converts between the euro and the former euro member currencies at the fixed rates."},
};

// The array takes its size from its initialiser, so a row lost or added by accident would
// otherwise go unnoticed; here it stops the build. Only the number is checked: two rows in the
// wrong order, a name entered twice in place of another, or a row with the wrong implementation
// all still give 56. When a function is added on purpose, raise this number along with the counts
// in the comments here and in the shared header.
static_assert(std::size(rows) == 56);

}  // namespace

// Hands out a view of the table, not a copy, and is the one way to reach it from outside, as the
// array sits in an unnamed namespace. The array is constexpr with static storage, so the span
// stays valid for the whole run, needs no release, and can be asked for even while other static
// objects are still being set up. Callers see the rows in the order written above and cannot
// change them, because the elements are const.
std::span<const FnSpec> specs() { return rows; }

}  // namespace quorvane::financial
