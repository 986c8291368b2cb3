// The function registry: joins the families' rows once, in a fixed order, and indexes names.
#include "functions/registry.h"

#include <algorithm>
#include <span>
#include <string>

#include "core/text.h"
#include "functions/conditional.h"
#include "functions/database.h"
#include "functions/date_shared.h"
#include "functions/dyn_shared.h"
#include "functions/eng_shared.h"
#include "functions/error_order.h"
#include "functions/ets_shared.h"
#include "functions/fin_shared.h"
#include "functions/groupby_shared.h"
#include "functions/info.h"
#include "functions/lookup.h"
#include "functions/math_specs.h"
#include "functions/stat_specs.h"
#include "functions/text_shared.h"

namespace quorvane {
namespace {

using RowBuilder = std::span<const FnSpec> (*)();

// ---------------------------------------------------------------------------------------------
// FAMILY LIST. One line per family or sub-family, in registration order; the registry is these
// spans appended one after another. A family that is not built yet simply has no line. Row
// builders of families without a header included above are declared right here.
//
// Order: math (sums and rounding, powers and combinatorics, trigonometry, number systems and
// matrices, conditional aggregation), statistical, exponential-smoothing forecast, text, date
// and time, lookup, dynamic array, financial, information and logical, engineering, database;
// 489 rows once every family has its line.
// ---------------------------------------------------------------------------------------------
constexpr RowBuilder family_list[] = {
    // math
    math::sums_specs,         // SUM ... PRODUCT
    math::rounding_specs,     // ROUND ... SIGN
    math::powers_specs,       // SQRT ... ODD
    math::trig_specs,         // SIN ... RADIANS
    math::numsys_specs,       // ROMAN ... MUNIT
    math::series_specs,       // SERIESSUM, MULTINOMIAL
    math::conditional_specs,  // SUMIF ... MINIFS, the last rows of the math family
    // statistical
    stat::specs,
    ets::specs,               // FORECAST.ETS ... FORECAST.ETS.STAT
    text::specs,              // CONCATENATE ... PHONETIC
    date::specs,              // DATE ... YEARFRAC
    lookup::specs,            // VLOOKUP ... ADDRESS
    dynamic::specs,           // FILTER ... EXPAND, GROUPBY, PIVOTBY
    financial::specs,         // PMT ... EUROCONVERT
    info::specs,              // ISBLANK ... CUBEVALUE
    engineering::specs,       // BIN2DEC ... BESSELK
    database::specs,          // DSUM ... DVARP, always last
};
// ------------------------------------ END OF FAMILY LIST ------------------------------------

// The rows the evaluator treats apart from their lifting, with the reason for each trait.
struct TraitRow {
  std::string_view name;
  FnTraits traits;
};

constexpr FnTraits takes_arrays{.takes_arrays = true};
constexpr FnTraits searches{.searches_ranges = true};
constexpr FnTraits searches_resized{.searches_ranges = true, .resizes_criteria = true};
constexpr FnTraits keeps_empties{.keeps_empties = true};
constexpr FnTraits one_cell{.one_cell_refs = true};

constexpr TraitRow trait_rows[] = {
    // Whole arrays even in a formula that intersects, as the programs that wrote such formulas
    // computed them.
    {"MMULT", takes_arrays}, {"TREND", takes_arrays}, {"LINEST", takes_arrays}, {"LOGEST", takes_arrays},
    {"GROWTH", takes_arrays}, {"MDETERM", takes_arrays}, {"MINVERSE", takes_arrays}, {"TRANSPOSE", takes_arrays},
    {"FREQUENCY", takes_arrays}, {"SUMPRODUCT", takes_arrays}, {"LOOKUP", takes_arrays},
    // Criteria and exact lookups: they search their ranges through the index kept with an array.
    // SUMIF and AVERAGEIF read their third range in the shape of the first, whatever its size.
    {"SUMIF", searches_resized}, {"AVERAGEIF", searches_resized}, {"SUMIFS", searches}, {"COUNTIF", searches},
    {"COUNTIFS", searches}, {"AVERAGEIFS", searches}, {"MAXIFS", searches}, {"MINIFS", searches},
    {"MATCH", searches}, {"XMATCH", searches}, {"XLOOKUP", searches}, {"VLOOKUP", searches}, {"HLOOKUP", searches},
    // Grouped summaries leave the cells of groups without a value empty.
    {"GROUPBY", keeps_empties}, {"PIVOTBY", keeps_empties},
    // The functions that came from the old analysis add-in take one cell where they take one
    // value: a range of several cells there is #VALUE! ({=WEEKNUM(C23:J23)}), an array lifts.
    // ERF.PRECISE and ERFC.PRECISE, the add-in's error functions under new names, do the same
    // ({=ERF.PRECISE(C22:I22)}), and so do the complex functions added beside the add-in's
    // (IMCOSH ... IMTAN: {=IMSINH(B2:B5)}); the .INTL working days lift as every row does.
    {"ACCRINT", one_cell}, {"ACCRINTM", one_cell}, {"AMORDEGRC", one_cell}, {"AMORLINC", one_cell},
    {"BESSELI", one_cell}, {"BESSELJ", one_cell}, {"BESSELK", one_cell}, {"BESSELY", one_cell},
    {"BIN2DEC", one_cell}, {"BIN2HEX", one_cell}, {"BIN2OCT", one_cell}, {"COMPLEX", one_cell},
    {"CONVERT", one_cell}, {"COUPDAYBS", one_cell}, {"COUPDAYS", one_cell}, {"COUPDAYSNC", one_cell},
    {"COUPNCD", one_cell}, {"COUPNUM", one_cell}, {"COUPPCD", one_cell}, {"CUMIPMT", one_cell},
    {"CUMPRINC", one_cell}, {"DEC2BIN", one_cell}, {"DEC2HEX", one_cell}, {"DEC2OCT", one_cell},
    {"DELTA", one_cell}, {"DISC", one_cell}, {"DOLLARDE", one_cell}, {"DOLLARFR", one_cell},
    {"DURATION", one_cell}, {"EDATE", one_cell}, {"EFFECT", one_cell}, {"EOMONTH", one_cell},
    {"ERF", one_cell}, {"ERF.PRECISE", one_cell}, {"ERFC", one_cell}, {"ERFC.PRECISE", one_cell},
    {"FACTDOUBLE", one_cell}, {"FVSCHEDULE", one_cell},
    {"GCD", one_cell}, {"GESTEP", one_cell}, {"HEX2BIN", one_cell}, {"HEX2DEC", one_cell},
    {"HEX2OCT", one_cell}, {"IMABS", one_cell}, {"IMAGINARY", one_cell}, {"IMARGUMENT", one_cell},
    {"IMCONJUGATE", one_cell}, {"IMCOS", one_cell}, {"IMCOSH", one_cell}, {"IMCOT", one_cell},
    {"IMCSC", one_cell}, {"IMCSCH", one_cell}, {"IMDIV", one_cell}, {"IMEXP", one_cell},
    {"IMLN", one_cell}, {"IMLOG10", one_cell}, {"IMLOG2", one_cell}, {"IMPOWER", one_cell},
    {"IMPRODUCT", one_cell}, {"IMREAL", one_cell}, {"IMSEC", one_cell}, {"IMSECH", one_cell},
    {"IMSIN", one_cell}, {"IMSINH", one_cell}, {"IMSQRT", one_cell}, {"IMSUB", one_cell},
    {"IMSUM", one_cell}, {"IMTAN", one_cell}, {"INTRATE", one_cell}, {"ISEVEN", one_cell},
    {"ISODD", one_cell}, {"LCM", one_cell}, {"MDURATION", one_cell}, {"MROUND", one_cell},
    {"MULTINOMIAL", one_cell}, {"NETWORKDAYS", one_cell}, {"NOMINAL", one_cell}, {"OCT2BIN", one_cell},
    {"OCT2DEC", one_cell}, {"OCT2HEX", one_cell}, {"ODDFPRICE", one_cell}, {"ODDFYIELD", one_cell},
    {"ODDLPRICE", one_cell}, {"ODDLYIELD", one_cell}, {"PRICE", one_cell}, {"PRICEDISC", one_cell},
    {"PRICEMAT", one_cell}, {"QUOTIENT", one_cell}, {"RANDBETWEEN", one_cell}, {"RECEIVED", one_cell},
    {"SERIESSUM", one_cell}, {"SQRTPI", one_cell}, {"TBILLEQ", one_cell}, {"TBILLPRICE", one_cell},
    {"TBILLYIELD", one_cell}, {"WEEKNUM", one_cell}, {"WORKDAY", one_cell}, {"XIRR", one_cell},
    {"XNPV", one_cell}, {"YEARFRAC", one_cell}, {"YIELD", one_cell}, {"YIELDDISC", one_cell},
    {"YIELDMAT", one_cell},
};

Registry build() {
  Registry r;
  std::size_t total = 0;
  for (RowBuilder b : family_list) total += b().size();
  r.rows.reserve(total);
  for (RowBuilder b : family_list) {
    auto rows = b();
    r.rows.insert(r.rows.end(), rows.begin(), rows.end());
  }
  for (FnSpec& row : r.rows) {
    row.errors = errors::rule_of(row.name);
    for (const TraitRow& t : trait_rows)
      if (t.name == row.name) row.traits = t.traits;
    row.traits.aggregates_groups = groupby::parse_agg(Value::text(row.name)).has_value();
  }
  r.index.reserve(r.rows.size());
  // A repeated name keeps its first position.
  for (std::size_t i = 0; i < r.rows.size(); ++i) r.index.try_emplace(r.rows[i].name, i);
  return r;
}

}  // namespace

namespace registry {

const Registry& all() {
  // A function-local static is initialised once; concurrent first callers wait for it.
  static const Registry reg = build();
  return reg;
}

std::string normalize_name(std::string_view name) {
  std::string s = ascii_upper(trim(name));
  std::string_view v = s;
  // Files prefix newer functions; several prefixes may stand one after another.
  while (v.size() >= 6 && (v.substr(0, 6) == "_XLFN." || v.substr(0, 6) == "_XLWS.")) v.remove_prefix(6);
  return std::string(v);
}

namespace {

// A name that normalising leaves as it is: printable ASCII without lower-case letters (so no
// white space to trim) and no file prefix. Formulas hand names over in this form.
bool normalized(std::string_view name) {
  if (name.starts_with("_XL")) return false;
  return std::all_of(name.begin(), name.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c > 0x20 && c < 0x7F && !(c >= 'a' && c <= 'z');
  });
}

}  // namespace

const FnSpec* lookup(std::string_view name) {
  const Registry& reg = all();
  if (normalized(name)) {
    auto it = reg.index.find(name);
    return it == reg.index.end() ? nullptr : &reg.rows[it->second];
  }
  auto it = reg.index.find(normalize_name(name));
  return it == reg.index.end() ? nullptr : &reg.rows[it->second];
}

}  // namespace registry

std::string_view category_name(Category c) {
  switch (c) {
    case Category::Financial: return "Financial";
    case Category::Logical: return "Logical";
    case Category::Text: return "Text";
    case Category::DateTime: return "DateTime";
    case Category::Lookup: return "Lookup";
    case Category::MathTrig: return "MathTrig";
    case Category::Statistical: return "Statistical";
    case Category::Engineering: return "Engineering";
    case Category::Information: return "Information";
    case Category::Database: return "Database";
    case Category::Compatibility: return "Compatibility";
    case Category::Web: return "Web";
    case Category::Cube: return "Cube";
    case Category::AddIn: return "AddIn";
  }
  return "";
}

}  // namespace quorvane
