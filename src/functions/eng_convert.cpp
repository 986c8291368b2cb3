// CONVERT: the unit table, decimal and binary prefixes, and the temperature scales.
#include <cmath>
#include <string>

#include "core/num.h"
#include "functions/num_no_bool.h"
#include "functions/eng_shared.h"

namespace quorvane::engineering {
namespace {

using C = UnitCategory;
// Short names for the table's prefix column. The last column is the power to which a decimal
// prefix is raised: 3 for m3, so that km3 is 1000³ cubic metres.
constexpr auto none = Prefixes::None;
constexpr auto dec = Prefixes::Decimal;
constexpr auto both = Prefixes::DecimalAndBinary;

// Searched in this order; a name occurs in one row only. Factors give one unit in the
// category's base unit (gram, metre, second, pascal, newton, joule, watt, tesla, cubic metre,
// square metre, bit, metre per second); temperatures convert by formula instead.
constexpr Unit units[] = {
    {C::Mass, "g", 1, dec, 1},
    {C::Mass, "sg", 14593.9029372064, none, 1},
    {C::Mass, "lbm", 453.59237, none, 1},
    {C::Mass, "u", 1.660538782e-24, dec, 1},  // the application's own (older) atomic mass unit
    {C::Mass, "ozm", 28.349523125, none, 1},
    {C::Mass, "grain", 0.06479891, none, 1},
    {C::Mass, "cwt|shweight", 45359.237, none, 1},
    {C::Mass, "uk_cwt|lcwt|hweight", 50802.34544, none, 1},
    {C::Mass, "stone", 6350.29318, none, 1},
    {C::Mass, "ton", 907184.74, none, 1},
    {C::Mass, "uk_ton|LTON|brton", 1016046.9088, none, 1},
    {C::Distance, "m", 1, dec, 1},
    {C::Distance, "mi", 1609.344, none, 1},
    {C::Distance, "Nmi", 1852, none, 1},
    {C::Distance, "in", 0.0254, none, 1},
    {C::Distance, "ft", 0.3048, none, 1},
    {C::Distance, "yd", 0.9144, none, 1},
    {C::Distance, "ang", 1e-10, dec, 1},
    {C::Distance, "ell", 1.143, none, 1},
    {C::Distance, "ly", 9460730472580800, dec, 1},
    {C::Distance, "parsec|pc", 3.085677581491367e+16, dec, 1},
    {C::Distance, "Picapt|Pica", 0.00035277777777777776, none, 1},
    {C::Distance, "pica", 0.004233333333333333, none, 1},
    {C::Distance, "survey_mi", 1609.347218694437, none, 1},
    {C::Time, "yr", 31557600, none, 1},
    {C::Time, "day|d", 86400, none, 1},
    {C::Time, "hr", 3600, none, 1},
    {C::Time, "mn|min", 60, none, 1},
    {C::Time, "sec|s", 1, dec, 1},
    {C::Pressure, "Pa|p", 1, dec, 1},
    {C::Pressure, "atm|at", 101325, dec, 1},
    {C::Pressure, "mmHg", 133.322, dec, 1},  // saved workbooks: 1 atm is 760.002100178515 mmHg
    {C::Pressure, "psi", 6894.75729316836, none, 1},
    {C::Pressure, "Torr", 133.32236842105263, none, 1},
    {C::Force, "N", 1, dec, 1},
    {C::Force, "dyn|dy", 1e-05, dec, 1},
    {C::Force, "lbf", 4.4482216152605, none, 1},
    {C::Force, "pond", 0.00980665, dec, 1},
    {C::Energy, "J", 1, dec, 1},
    {C::Energy, "e", 1e-07, dec, 1},
    {C::Energy, "c", 4.184, dec, 1},
    {C::Energy, "cal", 4.1868, dec, 1},
    {C::Energy, "eV|ev", 1.602176487e-19, dec, 1},  // the older measured value the saved files carry
    {C::Energy, "HPh|hh", 2684519.53769617, none, 1},
    {C::Energy, "Wh|wh", 3600, dec, 1},
    {C::Energy, "flb", 1.3558179483314, none, 1},
    {C::Energy, "BTU|btu", 1055.05585262, none, 1},
    {C::Power, "W|w", 1, dec, 1},
    {C::Power, "HP|h", 745.6998715822702, none, 1},
    {C::Power, "PS", 735.49875, none, 1},
    {C::Magnetism, "T", 1, dec, 1},
    {C::Magnetism, "ga", 0.0001, dec, 1},
    {C::Temperature, "C|cel", 1, none, 1},
    {C::Temperature, "F|fah", 1, none, 1},
    {C::Temperature, "K|kel", 1, dec, 1},
    {C::Temperature, "Rank", 1, none, 1},
    {C::Temperature, "Reau", 1, none, 1},
    {C::Volume, "l|L|lt", 0.001, dec, 1},
    {C::Volume, "tsp", 4.9289215937500005e-06, none, 1},
    {C::Volume, "tspm", 5e-06, none, 1},
    {C::Volume, "tbs", 1.478676478125e-05, none, 1},
    {C::Volume, "oz", 2.95735295625e-05, none, 1},
    {C::Volume, "cup", 0.0002365882365, none, 1},
    {C::Volume, "pt|us_pt", 0.000473176473, none, 1},
    {C::Volume, "uk_pt", 0.00056826125, dec, 1},
    {C::Volume, "qt", 0.000946352946, none, 1},
    {C::Volume, "uk_qt", 0.0011365225, none, 1},
    {C::Volume, "gal", 0.003785411784, none, 1},
    {C::Volume, "uk_gal", 0.00454609, none, 1},
    {C::Volume, "m3", 1, dec, 3},
    {C::Volume, "mi3", 4168181825.44058, none, 1},
    {C::Volume, "Nmi3", 6352182208, none, 1},
    {C::Volume, "yd3", 0.764554857984, none, 1},
    {C::Volume, "ft3", 0.028316846592000004, none, 1},
    {C::Volume, "in3", 1.6387064e-05, none, 1},
    {C::Volume, "ang3", 1e-30, dec, 3},
    {C::Volume, "ly3", 8.467866646237152e+47, none, 1},
    {C::Volume, "Picapt3|Pica3", 4.3903956618655683e-11, none, 1},
    {C::Volume, "barrel", 0.158987294928, none, 1},
    {C::Volume, "bushel", 0.03523907016688, none, 1},
    {C::Volume, "MTON", 1.13267386368, none, 1},
    {C::Volume, "GRT|regton", 2.8316846592, none, 1},
    {C::Area, "m2", 1, dec, 2},
    {C::Area, "ha", 10000, none, 1},
    {C::Area, "ar", 100, dec, 1},
    {C::Area, "ft2", 0.09290304, none, 1},
    {C::Area, "in2", 0.00064516, none, 1},
    {C::Area, "yd2", 0.83612736, none, 1},
    {C::Area, "mi2", 2589988.110336, none, 1},
    {C::Area, "Nmi2", 3429904, none, 1},
    {C::Area, "ang2", 1e-20, dec, 2},
    {C::Area, "ly2", 8.950542107481893e+31, none, 1},
    {C::Area, "Picapt2|Pica2", 1.2445216049382715e-07, none, 1},
    {C::Area, "uk_acre", 4046.8564224, none, 1},
    {C::Area, "us_acre", 4046.872609874252, none, 1},
    {C::Area, "Morgen", 2500, none, 1},
    {C::Information, "bit", 1, both, 1},
    {C::Information, "byte", 8, both, 1},
    {C::Speed, "m/s|m/sec", 1, dec, 1},
    {C::Speed, "m/h|m/hr", 0.0002777777777777778, dec, 1},
    {C::Speed, "mph", 0.44704, dec, 1},
    {C::Speed, "kn", 0.5144444444444445, none, 1},
    {C::Speed, "admkn", 0.5147733333333334, none, 1},
};
// Fails the build when a row is added or lost without this count being changed. It does not notice
// a name that occurs twice.
static_assert(std::size(units) == 103);

// A prefix as spelt before a unit name, case included: "M" is 1e6 and "m" is 1e-3.
struct Prefix {
  std::string_view text;
  // The factor for the plain unit; readings raises it to the unit's power for units that take
  // decimal prefixes only.
  double factor;
};

// "da" comes before "d", so "dam" is ten metres.
constexpr Prefix decimal_prefixes[] = {
    {"da", 10},    {"Y", 1e24},  {"Z", 1e21},   {"E", 1e18},   {"P", 1e15},   {"T", 1e12},   {"G", 1e9},
    {"M", 1e6},    {"k", 1e3},   {"h", 1e2},    {"e", 10},     {"d", 1e-1},   {"c", 1e-2},   {"m", 1e-3},
    {"u", 1e-6},   {"n", 1e-9},  {"p", 1e-12},  {"f", 1e-15},  {"a", 1e-18},  {"z", 1e-21},  {"y", 1e-24},
};

// No two of these texts can begin the same string, so readings may stop at the first that matches.
constexpr Prefix binary_prefixes[] = {
    {"ki", 1024.0},
    {"Mi", 1048576.0},
    {"Gi", 1073741824.0},
    {"Ti", 1099511627776.0},
    {"Pi", 1125899906842624.0},
    {"Ei", 1152921504606846976.0},
    {"Zi", 1180591620717411303424.0},
    {"Yi", 1208925819614629174706176.0},
};

// Compares name, case included, with each alternative between the bars of a row. An empty name
// matches nothing, so a prefix standing alone is no unit. The pointer returned leads into the
// constant table and stays valid; null means that no row has the name.
const Unit* exact(std::string_view name) {
  for (const Unit& u : units) {
    std::string_view rest = u.names;
    while (true) {
      const auto bar = rest.find('|');
      // On the last alternative bar is npos, and substr then takes all that is left.
      if (rest.substr(0, bar) == name) return &u;
      if (bar == std::string_view::npos) break;
      rest.remove_prefix(bar + 1);
    }
  }
  return nullptr;
}

// "m^2" is written "m2" in the table; squares and cubes may be spelt either way.
std::string without_carets(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Only a caret right before 2 or 3 is dropped: "m^2" becomes "m2", while "m^4" or a trailing
    // caret is kept and so matches no row.
    if (s[i] == '^' && i + 1 < s.size() && (s[i + 1] == '2' || s[i + 1] == '3')) continue;
    out.push_back(s[i]);
  }
  return out;
}

}  // namespace

// Collects every way to read the text, and the order counts: the whole name first, then a binary
// prefix, then the decimal ones in table order. "pc" gives the parsec with multiplier 1, then "c"
// with 1e-12. A text that is no unit gives a count of 0.
UnitReadings readings(std::string_view unit_text) {
  UnitReadings out;
  const std::string text = without_carets(unit_text);
  if (const Unit* u = exact(text)) out.add({u, 1});
  if (text.size() >= 2) {
    for (const Prefix& p : binary_prefixes) {
      if (!text.starts_with(p.text)) continue;
      const Unit* u = exact(std::string_view(text).substr(p.text.size()));
      // The unit must allow binary prefixes: "kibyte" is 1024 bytes, while "kim" finds the metre
      // but is refused.
      if (u && u->prefixes == Prefixes::DecimalAndBinary) out.add({u, p.factor});
      break;  // only bit and byte take binary prefixes; the decimal ones may still apply
    }
  }
  for (const Prefix& p : decimal_prefixes) {
    if (!text.starts_with(p.text)) continue;
    const Unit* u = exact(std::string_view(text).substr(p.text.size()));
    // A unit without prefixes is passed over, so "kft" has no reading although "ft" is a unit.
    if (!u || u->prefixes == Prefixes::None) continue;
    // The prefix belongs to the length, not to the area or volume: "km2" gets 1000² = 1e6 and
    // "cm3" gets 0.01³ = 1e-6. Units that also take binary prefixes use the factor as it is.
    out.add({u, u->prefixes == Prefixes::Decimal ? std::pow(p.factor, u->power) : p.factor});
  }
  return out;
}

// Takes the first reading without knowing the other unit, so "pc" is the parsec here. convert goes
// through all the readings instead, as it has a second unit to match.
std::optional<ResolvedUnit> resolve(std::string_view unit_text) {
  const UnitReadings r = readings(unit_text);
  if (r.count == 0) return std::nullopt;
  return r.items[0];
}

// Expects the first name of a table row. An alias such as "cel" would fall through to the last
// line and be taken for kelvin. 212 F gives 180 * 5 / 9 + 273.15 = 373.15.
double to_kelvin(std::string_view name, double x) {
  if (name == "C") return x + 273.15;
  if (name == "F") return (x - 32) * 5 / 9 + 273.15;
  if (name == "Rank") return x * 5 / 9;
  if (name == "Reau") return x * 1.25 + 273.15;
  return x;
}

// The inverse of to_kelvin, with the same names; a scale added to one must be added to the other.
// 373.15 K gives 100 / 1.25 = 80 for "Reau".
double from_kelvin(std::string_view name, double k) {
  if (name == "C") return k - 273.15;
  if (name == "F") return (k - 273.15) * 9 / 5 + 32;
  if (name == "Rank") return k * 9 / 5;
  if (name == "Reau") return (k - 273.15) / 1.25;
  return k;
}

// Arguments are read from left to right and the first error among them is returned. Units that are
// unknown or measure different quantities give #N/A, and the units are settled before any
// arithmetic.
FnResult convert(Args args) {
  auto x = util::num_no_bool(args, 0);
  if (!x) return Err{x.error()};
  auto from_text = util::text(args, 1);
  if (!from_text) return Err{from_text.error()};
  auto to_text = util::text(args, 2);
  if (!to_text) return Err{to_text.error()};
  // A text may name more than one unit ("pc" is the parsec and the pico-calorie): the first
  // pair of readings, from-unit first, that measure the same quantity is the one meant.
  const UnitReadings froms = readings(*from_text);
  const UnitReadings tos = readings(*to_text);
  std::optional<ResolvedUnit> from, to;
  // From "pc" to "J", the parsec matches no reading of "J", so the second reading is tried and 1
  // pc becomes 4.184e-12 J. Setting from ends the outer loop as well, and to is set together with
  // it.
  for (std::size_t i = 0; i < froms.count && !from; ++i) {
    for (std::size_t j = 0; j < tos.count; ++j) {
      if (froms.items[i].unit->category != tos.items[j].unit->category) continue;
      from = froms.items[i];
      to = tos.items[j];
      break;
    }
  }
  // Also reached when either text has no reading at all, since the loops then find no pair.
  if (!from) return Err{CellError::NA};
  double out;
  // Both units share a category by now, so testing one is enough. Temperatures need their own
  // branch because the scales differ in zero point as well as in size.
  if (from->unit->category == UnitCategory::Temperature) {
    const auto fname = from->unit->canonical();
    const auto tname = to->unit->canonical();
    // Returns the number untouched; adding 273.15 and taking it off again could alter its last
    // digits.
    if (fname == tname && from->multiplier == to->multiplier) return Value::number(*x);
    // The prefix is undone before the scale formula and the target's is applied after it: 20 C is
    // 293.15 K, and divided by 0.001 that is 293150 mK.
    out = from_kelvin(tname, to_kelvin(fname, *x * from->multiplier)) / to->multiplier;
  } else {
    // Goes through the category's base unit: 1 km to mi is 1000 * (1 * 1) / (1 * 1609.344), about
    // 0.62137. Regrouping the factors can change the last bits of the result.
    out = from->multiplier * (*x * from->unit->factor) / (to->multiplier * to->unit->factor);
  }
  // The product can pass the range of a double (1E300 Ym in metres would be 1E324), so it is
  // tested before it becomes a cell value.
  if (!finite_result(out, out)) return Err{CellError::Num};
  return Value::number(out);
}

}  // namespace quorvane::engineering
