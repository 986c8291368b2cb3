// The database functions: record selection by a criteria range and the twelve aggregates.
#include "functions/database.h"

#include <cmath>
#include <string>

#include "core/text.h"
#include "core/typed_input.h"
#include "functions/criteria.h"
#include "functions/util.h"

namespace quorvane::database {
namespace {

// A header's name for matching: a text trimmed, a number as its General text, a boolean as
// TRUE or FALSE (so a criteria header TRUE finds a database header TRUE or "true").
std::optional<std::string> header_name(const Value& h) {
  if (h.is_text()) return std::string(trim(h.as_text()));
  if (h.is_number()) return number_to_text(h.as_number());
  if (h.is_bool()) return std::string(h.as_bool() ? "TRUE" : "FALSE");
  // A blank, error or array header has no name. Conditions under it then get no column, and their
  // criteria row selects nothing.
  return std::nullopt;
}

// A text criteria cell becomes a prefix match unless it already reads as something else.
Criterion criterion_of(const Value& cell) {
  if (!cell.is_text()) return Criterion::parse(cell);
  std::string_view s = cell.as_text();
  // These forms keep the reading Criterion::parse gives them. Any other text gets a trailing star:
  // "Sm" becomes "Sm*" and finds "Smith", while "=Sm" stays an equality and "a*" gets no second
  // star.
  const bool as_written = s.starts_with('<') || s.starts_with('=') || s.starts_with('>') ||
                          parse_number_text(s).has_value() || iequals_ascii(s, "TRUE") ||
                          iequals_ascii(s, "FALSE") || cell_error_parse(s).has_value() || s.ends_with('*');
  if (as_written) return Criterion::parse(cell);
  std::string prefix(s);
  prefix += '*';
  return Criterion::parse(Value::text(std::move(prefix)));
}

// One non-blank criteria cell. The column is a zero-based index into the database, and a condition
// without one is kept rather than dropped, because dropping it would let its row select more
// records.
struct Condition {
  std::optional<std::size_t> column;
  Criterion crit;
};

double sum(const std::vector<double>& xs) {
  double s = 0;
  for (double x : xs) s += x;
  return s;
}

// Sum of squared deviations from the mean, in two passes.
double centred_squares(const std::vector<double>& xs) {
  // Needs at least one number; variance rejects an empty list before calling. For 2, 4, 6 the mean
  // is 4 and the result 4 + 0 + 4 = 8, which gives a sample variance of 8 / 2 = 4.
  const double mean = sum(xs) / static_cast<double>(xs.size());
  double s = 0;
  for (double x : xs) s += (x - mean) * (x - mean);
  return s;
}

FnResult dsum(Args args) {
  auto xs = field_numbers(args);
  if (!xs) return Err{xs.error()};
  return Value::number(sum(*xs));
}

FnResult daverage(Args args) {
  auto xs = field_numbers(args);
  if (!xs) return Err{xs.error()};
  // With no numbers the division would be 0 / 0, so this is an error, whereas DSUM answers 0 for
  // the same records.
  if (xs->empty()) return Err{CellError::Div0};
  return Value::number(sum(*xs) / static_cast<double>(xs->size()));
}

enum class Counting : std::uint8_t { Numbers, NonBlank };

// Goes to select directly rather than through field_numbers, which rejects a blank field and drops
// the non-numeric cells DCOUNTA has to count.
FnResult count_records(Args args, Counting what) {
  auto sel = select(args);
  if (!sel) return Err{sel.error()};
  // A blank field counts the selected records themselves, whatever their cells hold.
  if (!sel->field) return Value::number(static_cast<double>(sel->records.size()));
  double n = 0;
  for (std::size_t r : sel->records) {
    const Value& v = sel->database->at(r, *sel->field);
    if (what == Counting::Numbers ? v.is_number() : !v.is_empty()) ++n;
  }
  return Value::number(n);
}

FnResult dcount(Args args) { return count_records(args, Counting::Numbers); }
FnResult dcounta(Args args) { return count_records(args, Counting::NonBlank); }

FnResult dget(Args args) {
  auto sel = select(args);
  if (!sel) return Err{sel.error()};
  // No matching record gives #VALUE! and several give #NUM!, so the two failures can be told
  // apart. The emptiness test also has to come before records[0] is read.
  if (!sel->field || sel->records.empty()) return Err{CellError::Value};
  if (sel->records.size() > 1) return Err{CellError::Num};
  return sel->database->at(sel->records[0], *sel->field);
}

FnResult dmax(Args args) { return util::largest_or_zero(field_numbers(args)); }

FnResult dmin(Args args) { return util::smallest_or_zero(field_numbers(args)); }

FnResult dproduct(Args args) {
  auto xs = field_numbers(args);
  if (!xs) return Err{xs.error()};
  // The loop would leave the starting 1 for an empty list, so the answer 0 is given explicitly.
  if (xs->empty()) return Value::number(0);
  double p = 1;
  for (double x : *xs) p *= x;
  return Value::number(p);
}

enum class Spread : std::uint8_t { Sample, Population };

FnResult variance(Args args, Spread kind) {
  auto xs = field_numbers(args);
  if (!xs) return Err{xs.error()};
  const std::size_t n = xs->size();
  // A sample needs two numbers, since one would make the divisor 0. With none, n - 1 would wrap
  // round to a huge unsigned value.
  if (kind == Spread::Sample ? n < 2 : n == 0) return Err{CellError::Div0};
  const double divisor = static_cast<double>(kind == Spread::Sample ? n - 1 : n);
  return Value::number(centred_squares(*xs) / divisor);
}

FnResult stdev(Args args, Spread kind) {
  auto v = variance(args, kind);
  // An error from variance, such as #DIV/0! for too few numbers, is passed on before the root is
  // taken.
  if (!v) return v;
  return Value::number(std::sqrt(v->as_number()));
}

FnResult dvar(Args args) { return variance(args, Spread::Sample); }
FnResult dvarp(Args args) { return variance(args, Spread::Population); }
FnResult dstdev(Args args) { return stdev(args, Spread::Sample); }
FnResult dstdevp(Args args) { return stdev(args, Spread::Population); }

// Every function takes exactly three arguments. The field of DCOUNT and DCOUNTA may be blank, but
// its place must be kept because select reads the criteria from the third argument.
constexpr FnSpec rows[] = {
    // name       min max lift       category            impl                 signature / description
    {"DSUM",      3,  3,  lift_none, Category::Database, finished<dsum>,      "DSUM(database, field, criteria)", "Adds the numbers in a field of the records that meet the criteria."},
    {"DAVERAGE",  3,  3,  lift_none, Category::Database, finished<daverage>,  "DAVERAGE(database, field, criteria)", "Averages the numbers in a field of the records that meet the criteria."},
    {"DCOUNT",    3,  3,  lift_none, Category::Database, finished<dcount>,    "DCOUNT(database, [field], criteria)", "Counts numeric cells in a field of the matching records (or the matching records)."},
    {"DCOUNTA",   3,  3,  lift_none, Category::Database, finished<dcounta>,   "DCOUNTA(database, [field], criteria)", "Counts non-blank cells in a field of the matching records (or the matching records)."},
    {"DGET",      3,  3,  lift_none, Category::Database, finished<dget>,      "DGET(database, field, criteria)", "Returns the field value of the single record that meets the criteria."},
    {"DMAX",      3,  3,  lift_none, Category::Database, finished<dmax>,      "DMAX(database, field, criteria)", "Largest number in a field of the matching records."},
    {"DMIN",      3,  3,  lift_none, Category::Database, finished<dmin>,      "DMIN(database, field, criteria)", "Smallest number in a field of the matching records."},
    {"DPRODUCT",  3,  3,  lift_none, Category::Database, finished<dproduct>,  "DPRODUCT(database, field, criteria)", "Multiplies the numbers in a field of the matching records."},
    {"DSTDEV",    3,  3,  lift_none, Category::Database, finished<dstdev>,    "DSTDEV(database, field, criteria)", "Sample standard deviation of a field over the matching records."},
    {"DSTDEVP",   3,  3,  lift_none, Category::Database, finished<dstdevp>,   "DSTDEVP(database, field, criteria)", "Population standard deviation of a field over the matching records."},
    {"DVAR",      3,  3,  lift_none, Category::Database, finished<dvar>,      "DVAR(database, field, criteria)", "Sample variance of a field over the matching records."},
    {"DVARP",     3,  3,  lift_none, Category::Database, finished<dvarp>,     "DVARP(database, field, criteria)", "Population variance of a field over the matching records."},
};

}  // namespace

// Columns are tried from the left and the first match wins, so a later column with a duplicate
// header can be reached only by its number.
std::optional<std::size_t> find_column(const Array& database, std::string_view name) {
  const std::string_view wanted = trim(name);
  if (database.rows() == 0 || database.cols() == 0) return std::nullopt;
  std::u32string wanted_lower;  // built on the first text header
  for (std::size_t c = 0; c < database.cols(); ++c) {
    const Value& h = database.at(0, c);
    if (h.is_text() || h.is_bool()) {
      // An empty name leaves this empty, and it then equals a text header that trims to nothing. A
      // truly blank header cell is none of the kinds tested and never matches.
      if (wanted_lower.empty() && !wanted.empty()) wanted_lower = criteria::lower_chars(wanted);
      const std::string_view text = h.is_bool() ? (h.as_bool() ? "TRUE" : "FALSE") : trim(h.as_text());
      if (criteria::lower_chars(text) == wanted_lower) return c;
    } else if (h.is_number()) {
      if (number_to_text(h.as_number()) == wanted) return c;
    }
  }
  return std::nullopt;
}

Result<Selection, CellError> select(Args args) {
  if (args.size() < 3) return Err{CellError::Value};
  // Only an argument that is itself an error stops the call here; the database's error comes
  // before that of the criteria.
  if (args[0].value.is_error()) return Err{args[0].value.as_error()};
  if (args[2].value.is_error()) return Err{args[2].value.as_error()};
  Selection sel;
  sel.database = util::as_array(args[0].value);
  auto crit = util::as_array(args[2].value);
  const Array& db = *sel.database;
  // A database needs a header row and at least one record.
  if (db.rows() < 2) return Err{CellError::Value};

  // The field names one column: a range of several cells names none.
  const Value& given = args[1].value;
  if (given.is_array() && given.as_array().data().size() != 1) return Err{CellError::Value};
  Value field = given.scalar();
  // TRUE therefore names the first column, and FALSE becomes 0, which the range test below
  // rejects.
  if (field.is_bool()) field = Value::number(field.as_bool() ? 1 : 0);
  switch (field.kind()) {
    // The field stays unset. The counting functions accept that, while field_numbers and dget turn
    // it into #VALUE!.
    case Value::Kind::Empty: break;
    case Value::Kind::Number: {
      // Fractions are cut off: 2.9 gives column 2, stored as index 1, and 0.5 gives 0, which is
      // rejected. The negated test also catches NaN, and both bounds must be checked before the
      // cast to an unsigned index.
      const double n = std::trunc(field.as_number());
      if (!(n >= 1) || n > static_cast<double>(db.cols())) return Err{CellError::Value};
      sel.field = static_cast<std::size_t>(n) - 1;
      break;
    }
    case Value::Kind::Text: {
      // A text is always looked up as a header, so "2" finds a column headed 2, not the second
      // column.
      sel.field = find_column(db, field.as_text());
      if (!sel.field) return Err{CellError::Value};
      break;
    }
    case Value::Kind::Bool: return Err{CellError::Value};  // not reached: read as 1 or 0 above
    case Value::Kind::Error: return Err{field.as_error()};
    case Value::Kind::Array: return Err{CellError::Value};  // scalar() never leaves an array
  }

  // Criteria with no row below the header set no condition, so every record is selected.
  if (crit->rows() < 2) {
    for (std::size_t r = 1; r < db.rows(); ++r) sel.records.push_back(r);
    return sel;
  }

  // Each criteria row below the header is one alternative: a list of conditions, all of which
  // must hold. A condition whose header names no column makes its row select nothing.
  std::vector<std::vector<Condition>> alternatives;
  for (std::size_t r = 1; r < crit->rows(); ++r) {
    std::vector<Condition> conds;
    for (std::size_t c = 0; c < crit->cols(); ++c) {
      const Value& cell = crit->at(r, c);
      // Blank cells and empty texts add no condition. A row made only of them leaves an empty
      // list, which every record satisfies.
      if (cell.is_empty() || (cell.is_text() && cell.as_text().empty())) continue;
      std::optional<std::size_t> column;
      // Two criteria columns may carry the same header: ">5" and "<10" in one row then both test
      // the same database column, selecting what lies between.
      if (auto name = header_name(crit->at(0, c))) column = find_column(db, *name);
      conds.push_back({column, criterion_of(cell)});
    }
    alternatives.push_back(std::move(conds));
  }
  for (std::size_t r = 1; r < db.rows(); ++r) {
    for (const auto& conds : alternatives) {
      bool all = true;
      for (const Condition& k : conds) {
        // The column is tested first because it may be unset and must not be dereferenced then.
        if (!k.column || !k.crit.matches(db.at(r, *k.column))) {
          all = false;
          break;
        }
      }
      if (all) {
        sel.records.push_back(r);
        // Stopping at the first alternative that holds lists a record once even when several rows
        // match it, so sums and counts do not take it twice. Records stay in database order.
        break;
      }
    }
  }
  return sel;
}

Result<std::vector<double>, CellError> field_numbers(Args args) {
  auto sel = select(args);
  if (!sel) return Err{sel.error()};
  if (!sel->field) return Err{CellError::Value};
  std::vector<double> out;
  for (std::size_t r : sel->records) {
    const Value& v = sel->database->at(r, *sel->field);
    // Blanks, booleans, errors and texts, even those that read as numbers, are skipped. An error
    // cell in the field therefore does not fail the aggregates built on this list.
    if (v.is_number()) out.push_back(v.as_number());
  }
  return out;
}

std::span<const FnSpec> specs() { return rows; }

}  // namespace quorvane::database
