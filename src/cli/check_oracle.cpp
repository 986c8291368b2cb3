// The formula oracle: recalculate a copy of the opened workbook and compare every formula's
// result with the value its producer cached, telling primary mismatches from downstream ones.
#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "calc/calc_state.h"
#include "core/clock.h"
#include "core/work_budget.h"
#include "cli/check.h"
#include "cli/check_package.h"
#include "cli/steps.h"
#include "engine/file/file_io.h"
#include "core/text.h"
#include "formula/parser.h"
#include "formula/printer.h"

namespace quorvane::check {
namespace {

using calc::CellKey;

bool is_volatile(const Expr& tree, const std::unordered_set<std::string>& names) {
  bool found = false;
  tree.walk([&](const Expr& e) {
    if (found) return;
    if (const auto* f = e.as<Expr::Func>()) {
      const std::string& n = f->name;
      if (n == "NOW" || n == "TODAY" || n == "RAND" || n == "RANDARRAY" || n == "RANDBETWEEN" || n == "INFO") {
        found = true;
      } else if (n == "CELL" && !f->args.empty()) {
        const auto* t = f->args[0].as<Expr::Text>();
        if (t && t->value && ascii_upper(*t->value) == "FILENAME") found = true;
      }
    } else if (const auto* nm = e.as<Expr::Name>()) {
      if (names.count(ascii_upper(nm->name))) found = true;
    }
  });
  return found;
}

std::unordered_set<std::string> volatile_names(const Workbook& wb) {
  std::vector<std::pair<std::string, std::optional<Expr>>> pairs;
  for (const DefinedName& n : wb.names) {
    // Read as every name is, a bare union included.
    auto tree = parse_name_formula(n.formula);
    pairs.emplace_back(ascii_upper(n.name), tree ? std::optional<Expr>(std::move(*tree)) : std::nullopt);
  }
  std::unordered_set<std::string> set;
  for (std::size_t pass = 0; pass <= pairs.size(); ++pass) {
    bool added = false;
    for (const auto& [name, tree] : pairs) {
      if (!tree || set.count(name)) continue;
      if (is_volatile(*tree, set)) {
        set.insert(name);
        added = true;
      }
    }
    if (!added) break;
  }
  return set;
}

// The cube functions read a data connection: their saved values came from a server that is not
// here, and so did the values of every cell that reads them.
bool is_cube_function(std::string_view n) {
  return n == "CUBEMEMBER" || n == "CUBEVALUE" || n == "CUBEMEMBERPROPERTY" || n == "CUBESET" ||
         n == "CUBESETCOUNT" || n == "CUBERANKEDMEMBER" || n == "CUBEKPIMEMBER";
}

// A literal value, under signs and parentheses: no reference can come of it.
bool is_constant(const Expr& e) {
  const Expr* at = &e;
  for (;;) {
    switch (at->kind()) {
      case Expr::Kind::Number:
      case Expr::Kind::Text:
      case Expr::Kind::Bool:
      case Expr::Kind::Array: return true;
      case Expr::Kind::Paren: at = at->as<Expr::Paren>()->inner.get(); break;
      case Expr::Kind::Unary: {
        const auto* u = at->as<Expr::Unary>();
        if (u->op != UnaryOp::Neg && u->op != UnaryOp::Pos && u->op != UnaryOp::Percent) return false;
        at = u->operand.get();
        break;
      }
      default: return false;
    }
  }
}

// A sheet written "[1]Sheet" names a sheet of another workbook: the file's value came from that
// workbook, which is not here to compute from.
bool is_other_book(std::string_view sheet) {
  if (sheet.size() < 3 || sheet.front() != '[') return false;
  const std::size_t close = sheet.find(']');
  if (close == std::string_view::npos || close < 2) return false;
  return std::all_of(sheet.begin() + 1, sheet.begin() + static_cast<std::ptrdiff_t>(close),
                     [](char c) { return c >= '0' && c <= '9'; });
}

bool refers_to_other_book(const Expr& tree) {
  bool found = false;
  tree.walk([&](const Expr& e) {
    const auto* r = e.as<Expr::Ref>();
    if (!r || found) return;
    if (const auto* one = std::get_if<SheetSel::Sheet>(&r->ref.sheet.v)) found = is_other_book(one->name);
    else if (const auto* span = std::get_if<SheetSel::Span>(&r->ref.sheet.v)) found = is_other_book(span->first);
  });
  return found;
}

// Whether the saved values of a formula came from something this check cannot reproduce:
//  - a cube function, which reads a data connection;
//  - in a workbook saved by a Macintosh build (a package's app.xml or a legacy file's summary
//    information names it), a function computed by that platform's own rules: CHAR and CODE
//    use its character set (its CHAR(128) is "Ä", CHAR(240) its Apple sign), its East Asian
//    text functions differ or are missing (PHONETIC is #N/A, JIS #NAME?), and its Bessel
//    functions come from short polynomial approximations, eight digits or so (its BESSELJ(0,0)
//    is 1.00000000283141, BESSELK(2,3) 0.6473854);
//  - in a workbook another program saved, a union of constants, which the application's formula
//    language does not have: it is that program's own spelling (a locale's decimal comma,
//    "(-4,3)" for -4.3), and the value it saved is its own reading of it.
bool reads_outside_source(const Expr& tree, const Producer& producer) {
  bool found = false;
  tree.walk([&](const Expr& e) {
    if (found) return;
    if (const auto* f = e.as<Expr::Func>()) {
      const std::string n = ascii_upper(f->name);
      if (is_cube_function(n)) found = true;
      if (producer.macintosh)
        for (std::string_view m :
             {"CHAR", "CODE", "PHONETIC", "JIS", "ASC", "DBCS", "BESSELJ", "BESSELY", "BESSELI", "BESSELK"})
          if (n == m) found = true;
    }
    if (producer.other_program) {
      const auto* b = e.as<Expr::Binary>();
      if (b && b->op == BinaryOp::Union) found = is_constant(*b->lhs) || is_constant(*b->rhs);
    }
  });
  return found;
}

std::vector<std::string> functions_of(const Expr* tree) {
  if (!tree) return {"(unparsed)"};
  std::vector<std::string> names = tree->functions();
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  if (names.empty()) names.emplace_back("(no function)");
  return names;
}

// What the oracle asks of a formula's tree: its functions, names and sheets, which a copy of a
// formula shares with the formula it was copied from, wherever it stands. A copy is answered from
// its shape, asked once (a moved tree is never made for it); a formula of its own from its tree.
struct TreeFacts {
  bool is_volatile = false;
  bool outside = false;     // reads something the check cannot reproduce (reads_outside_source)
  bool other_book = false;  // refers to another workbook
  std::vector<std::string> functions;
};

class FormulaFacts {
 public:
  FormulaFacts(const std::unordered_set<std::string>& volatile_names, const Producer& producer)
      : names_(volatile_names), producer_(producer) {}

  const TreeFacts& of(const FormulaView& f) {
    if (f.shape_tree && f.is_moved()) {
      auto [it, fresh] = shapes_.try_emplace(f.shape_tree.get());
      if (fresh) it->second = make(f.shape_tree.get());
      return it->second;
    }
    const std::shared_ptr<const Expr> tree = f.expr_arc();
    own_ = make(tree.get());
    return own_;
  }

 private:
  TreeFacts make(const Expr* tree) const {
    TreeFacts t;
    if (tree) {
      t.is_volatile = is_volatile(*tree, names_);
      t.outside = reads_outside_source(*tree, producer_);
      t.other_book = refers_to_other_book(*tree);
    }
    t.functions = functions_of(tree);
    return t;
  }

  const std::unordered_set<std::string>& names_;
  const Producer& producer_;
  std::unordered_map<const Expr*, TreeFacts> shapes_;
  TreeFacts own_;
};

Value reduce(const Value& v) {
  if (!v.is_array()) return v;
  const Array& a = v.as_array();
  return a.data().empty() ? Value() : a.data().front();
}

Value actual_at(const Workbook& copy, const CellKey& k) {
  if (k.sheet >= copy.sheets.size()) return Value();
  const Cell* c = copy.sheet(k.sheet).cells.get(k.cell.row, k.cell.col);
  return c ? reduce(c->value) : Value();
}

// The cells of the opened workbook written as the stand-in #VALUE! whose rich value names the
// real error: that error, or none when the engine has no such error to compare with.
std::map<CellKey, std::optional<CellError>> rich_error_cells(const Workbook& wb, std::string_view bytes,
                                                             const std::vector<std::optional<RichError>>& errors) {
  std::map<CellKey, std::optional<CellError>> out;
  auto sheets = raw_sheets(bytes);
  if (!sheets) return out;
  for (const RawSheet& raw : *sheets) {
    std::optional<std::size_t> s;
    for (std::size_t i = 0; i < wb.sheets.size() && !s; ++i)
      if (wb.sheet(i).name == raw.name) s = i;
    if (!s) continue;
    for (const RawCell& c : raw.cells) {
      if (!c.vm || *c.vm == 0 || *c.vm > errors.size() || !errors[*c.vm - 1]) continue;
      if (!c.value.is_error() || c.value.as_error() != CellError::Value) continue;
      out[CellKey{*s, c.at}] = errors[*c.vm - 1]->error;
    }
  }
  return out;
}

struct Found {
  CellKey key;
  std::vector<std::string> functions;
  bool primary = true;
};

// Mismatched cells indexed for range queries: columns per sheet, rows per (sheet, column).
class MismatchIndex {
 public:
  explicit MismatchIndex(const std::vector<Found>& found) {
    for (const Found& f : found) {
      cols_[f.key.sheet].insert(f.key.cell.col);
      rows_[{f.key.sheet, f.key.cell.col}].insert(f.key.cell.row);
    }
  }
  // Whether the area holds a mismatched cell other than `self`.
  bool holds_other(const calc::Area& a, const CellKey& self) const {
    auto cs = cols_.find(a.sheet);
    if (cs == cols_.end()) return false;
    for (auto c = cs->second.lower_bound(a.first_col); c != cs->second.end() && *c <= a.last_col; ++c) {
      const std::set<std::uint32_t>& rows = rows_.at({a.sheet, *c});
      for (auto r = rows.lower_bound(a.first_row); r != rows.end() && *r <= a.last_row; ++r) {
        if (a.sheet == self.sheet && *c == self.cell.col && *r == self.cell.row) continue;
        return true;
      }
    }
    return false;
  }

 private:
  std::map<std::size_t, std::set<std::uint32_t>> cols_;
  std::map<std::pair<std::size_t, std::uint32_t>, std::set<std::uint32_t>> rows_;
};

}  // namespace

std::string kind_name(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Empty: return "blank";
    case Value::Kind::Number: return "number";
    case Value::Kind::Text: return "text";
    case Value::Kind::Bool: return "bool";
    case Value::Kind::Error: return std::string(cell_error_text(v.as_error()));
    case Value::Kind::Array: return "array";
  }
  return "blank";
}

std::string mismatch_kind(const Value& actual, const Value& expected) {
  if (actual.is_empty()) return "blank";
  if (actual.is_number() && expected.is_number()) return "numeric";
  if (actual.is_text() && expected.is_text()) return "text";
  if (actual.is_bool() && expected.is_bool()) return "bool";
  if (actual.is_error() || expected.is_error()) return "error";
  return "type";
}

bool values_match(const Value& e, const Value& a, double tolerance) {
  if (e.is_number() && a.is_number()) {
    const double x = e.as_number(), y = a.as_number();
    const double scale = std::max({1.0, std::fabs(x), std::fabs(y)});
    return std::fabs(x - y) <= tolerance * scale;  // a NaN difference never matches
  }
  if (e.is_text() && a.is_text()) return e.as_text() == a.as_text();
  if (e.is_bool() && a.is_bool()) return e.as_bool() == a.as_bool();
  if (e.is_error() && a.is_error()) return e.as_error() == a.as_error();
  return false;
}

FileReport check_inner(const std::string& path, std::string_view bytes, double tolerance, u64 max_report) {
  FileReport report;
  report.path = path;
  auto opened = io::open_bytes(path, bytes);
  if (!opened) {
    report.error = cli::open_refusal(opened.error(), path);
    return report;
  }
  const Workbook& wb = opened->wb;
  report.warnings = opened->warnings.size();

  CalcReport& r = report.calc;
  Producer producer;
  std::map<CellKey, std::optional<CellError>> rich_errors;
  if (auto zip = open_zip(bytes)) {
    const std::vector<std::string> names = zip_names(*zip);
    r.staleCache = full_calc_on_load(*zip, names);
    producer = producer_of(*zip, names);
    if (const auto errors = rich_value_errors(*zip, names); !errors.empty())
      rich_errors = rich_error_cells(wb, bytes, errors);
  } else if (opened->format == FileKind::Xls) {
    producer = producer_of_compound(bytes);
  }

  Workbook copy = wb;
  std::optional<calc::Calc> oracle(std::in_place);
  calc::Calc& calc = *oracle;
  {
    // Computed as of the time the producer saved the file, so a result that reads the clock
    // without being volatile (a date typed without its year, "Feb-01") is the one it cached.
    std::optional<ScopedClock> clock;
    if (producer.saved_ms) clock.emplace(producer.saved_ms);
    calc.recalc_all(copy);
  }
  // A recalculation its budget stopped computed nothing to compare (check_bytes reports why).
  if (work::stopped()) return report;

  const std::unordered_set<std::string> vnames = volatile_names(wb);
  FormulaFacts facts(vnames, producer);
  std::set<CellKey> volatile_cells;
  for (std::size_t s = 0; s < wb.sheets.size(); ++s) {
    wb.sheet(s).cells.for_each([&](CellRef at, const Cell& c) {
      if (!c.formula) return;
      r.formulaCells = sat_add(r.formulaCells, 1);
      if (facts.of(*c.formula).is_volatile) volatile_cells.insert(CellKey{s, at});
    });
  }
  // Everything downstream of a volatile cell has no reproducible saved value; downstream of a call
  // nothing here can compute, the cells its #NAME? reached have none either.
  const auto spread = [&](std::set<CellKey>& cells, const auto& reached) {
    std::vector<CellKey> work(cells.begin(), cells.end());
    std::vector<CellKey> found;
    while (!work.empty()) {
      const CellKey k = work.back();
      work.pop_back();
      found.clear();
      calc.graph.dependents(k.sheet, k.cell, found);
      if (k.sheet < copy.sheets.size()) {
        const auto& spills = copy.sheet(k.sheet).spill_ranges;
        if (auto it = spills.find(k.cell); it != spills.end())
          calc.graph.dependents_of_range(k.sheet, it->second, found);
      }
      for (const CellKey& d : found)
        if (reached(d) && cells.insert(d).second) work.push_back(d);
    }
  };
  spread(volatile_cells, [](const CellKey&) { return true; });
  std::set<CellKey> outside_cells;
  for (std::size_t s = 0; s < wb.sheets.size(); ++s) {
    wb.sheet(s).cells.for_each([&](CellRef at, const Cell& c) {
      if (c.formula && facts.of(*c.formula).outside) outside_cells.insert(CellKey{s, at});
    });
  }
  spread(outside_cells, [](const CellKey&) { return true; });
  // A cell that reached a call of a function nobody here defines kept its saved value: there is
  // nothing computed to compare. The cells reading it computed from that value and are checked.
  const std::set<CellKey> unknown_cells(calc.saved_value_cells.begin(), calc.saved_value_cells.end());
  // Links to other workbooks are not followed, so a reference into one shows #REF! here; the cells
  // that show it because of such a link have no value to compare with.
  const auto shows_ref_error = [&](const CellKey& k) {
    const Value v = actual_at(copy, k);
    return v.is_error() && v.as_error() == CellError::Ref;
  };
  std::set<CellKey> linked_cells;
  for (std::size_t s = 0; s < wb.sheets.size(); ++s) {
    wb.sheet(s).cells.for_each([&](CellRef at, const Cell& c) {
      if (c.formula && facts.of(*c.formula).other_book && shows_ref_error(CellKey{s, at}))
        linked_cells.insert(CellKey{s, at});
    });
  }
  spread(linked_cells, shows_ref_error);

  std::vector<Found> mismatches;
  for (std::size_t s = 0; s < wb.sheets.size(); ++s) {
    wb.sheet(s).cells.for_each([&](CellRef at, const Cell& c) {
      if (!c.formula) return;
      const CellKey key{s, at};
      if (volatile_cells.count(key)) {
        r.volatile_ = sat_add(r.volatile_, 1);
        return;
      }
      // A saved #NAME? says the producer did not know the function either: that is checkable.
      const bool saved_name_error = c.value.is_error() && c.value.as_error() == CellError::Name;
      // A stand-in for an error the engine does not have is nothing to compare with.
      const auto rich = rich_errors.find(key);
      const bool unknown_error = rich != rich_errors.end() && !rich->second;
      if (c.value.is_empty() || r.staleCache || outside_cells.count(key) || unknown_error ||
          (unknown_cells.count(key) && !saved_name_error) ||
          (linked_cells.count(key) && !(c.value.is_error() && c.value.as_error() == CellError::Ref))) {
        r.noOracle = sat_add(r.noOracle, 1);
        return;
      }
      const Value actual = actual_at(copy, key);
      // A cell of an unresolved circle holds 0 in files (it is what we save for #CIRC! too): a
      // stand-in its producer never computed, so there is nothing to compare it with.
      if (actual.is_error() && actual.as_error() == CellError::Circ && c.value.is_number() &&
          c.value.as_number() == 0) {
        r.noOracle = sat_add(r.noOracle, 1);
        return;
      }
      r.checked = sat_add(r.checked, 1);
      const std::vector<std::string>& fns = facts.of(*c.formula).functions;
      const Value real = rich != rich_errors.end() ? Value::error(*rich->second) : Value();
      const Value& expected = rich != rich_errors.end() ? real : c.value;
      const bool ok = values_match(expected, actual, tolerance);
      for (const std::string& f : fns) {
        FnStat& st = r.functions[f];
        st.checked = sat_add(st.checked, 1);
        if (!ok) st.mismatched = sat_add(st.mismatched, 1);
      }
      if (ok) {
        r.matched = sat_add(r.matched, 1);
        return;
      }
      r.mismatched = sat_add(r.mismatched, 1);
      u64& sig = r.signatures[kind_name(expected) + " → " + kind_name(actual)];
      sig = sat_add(sig, 1);
      mismatches.push_back(Found{key, fns, true});
    });
  }

  const MismatchIndex index(mismatches);
  for (Found& m : mismatches) {
    for (const calc::Area& a : calc.graph.precedents_of(m.key)) {
      if (index.holds_other(a, m.key)) {
        m.primary = false;
        break;
      }
    }
    if (!m.primary) continue;
    for (const std::string& f : m.functions) {
      FnStat& st = r.functions[f];
      st.primary = sat_add(st.primary, 1);
    }
  }
  std::stable_partition(mismatches.begin(), mismatches.end(), [](const Found& m) { return m.primary; });
  const std::size_t keep = static_cast<std::size_t>(std::min<u64>(max_report, mismatches.size()));
  for (std::size_t i = 0; i < keep; ++i) {
    const Found& m = mismatches[i];
    const Cell* c = wb.sheet(m.key.sheet).cells.get(m.key.cell.row, m.key.cell.col);
    Mismatch out;
    out.cell = quote_sheet(wb.sheet(m.key.sheet).name) + "!" + m.key.cell.a1();
    out.formula = c->formula->array ? "{=" + c->formula->text() + "}" : c->input_text();
    out.functions = m.functions;
    // The value the producer computed: the cached one, or the error its rich value names.
    const auto rich = rich_errors.find(m.key);
    out.expected = rich != rich_errors.end() && rich->second ? Value::error(*rich->second) : c->value;
    out.actual = actual_at(copy, m.key);
    out.kind = mismatch_kind(out.actual, out.expected);
    out.primary = m.primary;
    r.mismatches.push_back(std::move(out));
  }

  // The oracle's graph and sets are done with: the round trip (a second workbook, the packages'
  // cells) runs without them beside it.
  oracle.reset();
  volatile_cells.clear();
  outside_cells.clear();
  linked_cells.clear();
  memory_budget::release_unused();
  std::set<std::string> told;
  for (const Dropped& d : opened->dropped) told.insert(d.kind);
  report.roundTrip = round_trip(copy, max_report, bytes, told, round_trip_name(path));
  return report;
}

std::string too_large_text() {
  return "too large for the memory budget (more than " + std::to_string(memory_budget::limit() >> 20) + " MB needed)";
}

FileReport check_bytes(const std::string& path, std::string_view bytes, double tolerance, u64 max_report) {
  auto aborted = [&](std::string message) {
    FileReport r;
    r.path = path;
    r.error = "internal error while checking: " + message;
    return r;
  };
  // The file is checked inside the memory budget every command works in (--max-memory, or the
  // default): past it the work stops where it is, and the file is reported too large, in those
  // words, whatever part of the check met the budget. Its time is bounded by the run's limit for
  // one file (check_isolated).
  WorkBudget budget(0);
  const WorkScope scope(budget);
  const auto over = [&] { return budget.stopped() == StopReason::Memory; };
  try {
    FileReport r = check_inner(path, bytes, tolerance, max_report);
    if (over()) return failed_report(path, too_large_text());
    return r;
  } catch (const std::bad_alloc&) {
    return failed_report(path, too_large_text());
  } catch (const std::exception& e) {
    if (over()) return failed_report(path, too_large_text());
    return aborted(e.what());
  } catch (...) {
    return aborted("");
  }
}

FileReport failed_report(const std::string& path, std::string error) {
  FileReport r;
  r.path = path;
  r.error = std::move(error);
  return r;
}

}  // namespace quorvane::check
