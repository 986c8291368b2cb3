// The function names of the file format: those written with a prefix, and whether a name is a
// worksheet function's as files know them.
#include "formats/xlsx/cells/fmla.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_set>

#include "core/text.h"
#include "formats/xls/formula.h"

namespace quorvane::tables {
namespace {

// Searched in order; the two "_xlws." entries are written "_xlfn._xlws.". WORKDAY.INTL and
// NETWORKDAYS.INTL are not here although they came in the same release as many that are: the
// application's own files hold them bare, and readers that know them show #NAME? for the prefixed
// spelling. ANCHORARRAY is here for its call form (a spill of anything but a plain cell reference),
// which the files hold prefixed like the operator form.
constexpr std::string_view file_functions[] = {
    "ACOT", "ACOTH", "AGGREGATE", "ANCHORARRAY", "ARABIC", "ARRAYTOTEXT", "BASE", "BETA.DIST", "BETA.INV", "BINOM.DIST",
    "BINOM.DIST.RANGE", "BINOM.INV", "BITAND", "BITLSHIFT", "BITOR", "BITRSHIFT", "BITXOR", "BYCOL", "BYROW",
    "CEILING.MATH", "CEILING.PRECISE", "CHISQ.DIST", "CHISQ.DIST.RT", "CHISQ.INV", "CHISQ.INV.RT", "CHISQ.TEST",
    "CHOOSECOLS", "CHOOSEROWS", "COMBINA", "CONCAT", "CONFIDENCE.NORM", "CONFIDENCE.T", "COT", "COTH",
    "COVARIANCE.P", "COVARIANCE.S", "CSC", "CSCH", "DAYS", "DECIMAL", "DROP", "ENCODEURL", "ERF.PRECISE",
    "ERFC.PRECISE", "EXPAND", "EXPON.DIST", "F.DIST", "F.DIST.RT", "F.INV", "F.INV.RT", "F.TEST", "FIELDVALUE",
    "FILTERXML", "FLOOR.MATH", "FLOOR.PRECISE", "FORECAST.ETS", "FORECAST.ETS.CONFINT", "FORECAST.ETS.SEASONALITY",
    "FORECAST.ETS.STAT", "FORECAST.LINEAR", "FORMULATEXT", "GAMMA", "GAMMA.DIST", "GAMMA.INV", "GAMMALN.PRECISE",
    "GAUSS", "GROUPBY", "HSTACK", "HYPGEOM.DIST", "IFNA", "IFS", "IMAGE", "IMCOSH", "IMCOT", "IMCSC", "IMCSCH",
    "IMSEC", "IMSECH", "IMSINH", "IMTAN", "ISFORMULA", "ISOMITTED", "ISOWEEKNUM", "LAMBDA", "LET", "LOGNORM.DIST",
    "LOGNORM.INV", "MAKEARRAY", "MAP", "MAXIFS", "MINIFS", "MODE.MULT", "MODE.SNGL", "MUNIT", "NEGBINOM.DIST",
    "NORM.DIST", "NORM.INV", "NORM.S.DIST", "NORM.S.INV", "NUMBERVALUE", "PDURATION",
    "PERCENTILE.EXC", "PERCENTILE.INC", "PERCENTOF", "PERCENTRANK.EXC", "PERCENTRANK.INC", "PERMUTATIONA", "PHI",
    "PIVOTBY", "POISSON.DIST", "QUARTILE.EXC", "QUARTILE.INC", "RANDARRAY", "RANK.AVG", "RANK.EQ", "REDUCE",
    "REGEXEXTRACT", "REGEXREPLACE", "REGEXTEST", "RRI", "SCAN", "SEC", "SECH", "SEQUENCE", "SHEET", "SHEETS",
    "SINGLE", "SKEW.P", "SORTBY", "STDEV.P", "STDEV.S", "SWITCH", "T.DIST", "T.DIST.2T", "T.DIST.RT", "T.INV",
    "T.INV.2T", "T.TEST", "TAKE", "TEXTAFTER", "TEXTBEFORE", "TEXTJOIN", "TEXTSPLIT", "TOCOL", "TOROW", "TRIMRANGE",
    "UNICHAR", "UNICODE", "UNIQUE", "VALUETOTEXT", "VAR.P", "VAR.S", "VSTACK", "WEBSERVICE", "WEIBULL.DIST",
    "WRAPCOLS", "WRAPROWS", "XLOOKUP", "XMATCH", "XOR", "Z.TEST", "_xlws.FILTER", "_xlws.SORT",
};
static_assert(std::size(file_functions) == 163);

// The functions files name by their text rather than by an index of the legacy table or the
// prefixed list above: the analysis and cube functions, the conditional aggregations added with
// the 2007 format, and the two working-day functions the files hold bare.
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
  for (std::string_view f : file_functions) out.emplace(f.substr(0, 6) == "_xlws." ? f.substr(6) : f);
  for (std::string_view f : named_functions) out.emplace(f);
  return out;
}

}  // namespace

bool is_function_name(std::string_view name) {
  static const std::unordered_set<std::string> names = build_function_names();
  return names.count(ascii_upper(name)) != 0;
}

std::optional<std::string> file_function_name(std::string_view name) {
  const std::string upper = ascii_upper(name);
  for (const std::string_view entry : file_functions) {
    if (entry.substr(0, 6) == "_xlws.") {
      if (entry.substr(6) == upper) return "_xlfn._xlws." + upper;
    } else if (entry == upper) {
      return "_xlfn." + upper;
    }
  }
  return std::nullopt;
}

}  // namespace quorvane::tables
