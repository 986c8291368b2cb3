// The function names of the file format: those written with a prefix, and whether a name is a
// worksheet function's as files know them.
#include "formats/xlsx/cells/fmla.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_set>

#include "core/text.h"
#include "formats/xls/formula.h"
#include "formula/file_prefix.h"

namespace quorvane::tables {
namespace {

// The functions files name by their text rather than by an index of the legacy table or the
// prefixed list (formula/file_prefix.cpp): the analysis and cube functions, the conditional
// aggregations added with the 2007 format, and the two working-day functions the files hold bare.
constexpr std::string_view named_functions[] = {
    "ACCRINT", "ACCRINTM", "AMORDEGRC", "AMORLINC", "AVERAGEIF", "AVERAGEIFS", "BESSELI", "BESSELJ", "BESSELK",
    "BESSELY", "BIN2DEC", "BIN2HEX", "BIN2OCT", "COMPLEX", "CONVERT", "COUNTIFS", "COUPDAYBS", "COUPDAYS",
    "COUPDAYSNC", "COUPNCD", "COUPNUM", "COUPPCD", "CUBEKPIMEMBER", "CUBEMEMBER", "CUBEMEMBERPROPERTY",
    "CUBERANKEDMEMBER", "CUBESET", "CUBESETCOUNT", "CUBEVALUE", "CUMIPMT", "CUMPRINC", "DEC2BIN", "DEC2HEX",
    "DEC2OCT", "DELTA", "DISC", "DOLLARDE", "DOLLARFR", "DURATION", "EDATE", "EFFECT", "EOMONTH", "ERF", "ERFC",
    "EUROCONVERT", "FACTDOUBLE", "FVSCHEDULE", "GCD", "GESTEP", "HEX2BIN", "HEX2DEC", "HEX2OCT", "IFERROR", "IMABS",
    "IMAGINARY", "IMARGUMENT", "IMCONJUGATE", "IMCOS", "IMDIV", "IMEXP", "IMLN", "IMLOG10", "IMLOG2", "IMPOWER",
    "IMPRODUCT", "IMREAL", "IMSIN", "IMSQRT", "IMSUB", "IMSUM", "INTRATE", "ISEVEN", "ISO.CEILING", "ISODD", "JIS",
    "LCM", "MDURATION", "MROUND", "MULTINOMIAL", "NETWORKDAYS", "NETWORKDAYS.INTL", "NOMINAL", "OCT2BIN", "OCT2DEC",
    "OCT2HEX", "ODDFPRICE", "ODDFYIELD", "ODDLPRICE", "ODDLYIELD", "PRICE", "PRICEDISC", "PRICEMAT", "QUOTIENT",
    "RANDBETWEEN", "RECEIVED", "SERIESSUM", "SQRTPI", "SUMIFS", "TBILLEQ", "TBILLPRICE", "TBILLYIELD", "WEEKNUM",
    "WORKDAY", "WORKDAY.INTL", "XIRR", "XNPV", "YEARFRAC", "YIELD", "YIELDDISC", "YIELDMAT",
};

std::unordered_set<std::string> build_function_names() {
  std::unordered_set<std::string> out;
  for (std::uint32_t i = 0; i <= 0xFFFF; ++i)
    if (auto f = xls::formula::function(static_cast<std::uint16_t>(i))) out.emplace(f->name);
  for (std::string_view f : file_prefixed_functions()) out.emplace(f.substr(0, 6) == "_xlws." ? f.substr(6) : f);
  for (std::string_view f : named_functions) out.emplace(f);
  return out;
}

}  // namespace

bool is_function_name(std::string_view name) {
  static const std::unordered_set<std::string> names = build_function_names();
  return names.count(ascii_upper(name)) != 0;
}

std::optional<std::string> file_function_name(std::string_view name) { return quorvane::file_function_name(name); }

}  // namespace quorvane::tables
