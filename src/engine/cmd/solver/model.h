// The Solver model as the user states it: the objective, the goal, the variable cells, the
// constraints and the method, read from the command's parameters with every refusal; and the
// reference helpers the saved model shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/cell_ref.h"
#include "core/result.h"
#include "engine/engine_error.h"
#include "engine/solver/problem.h"
#include "engine/typed/param.h"
#include "json/json.h"
#include "model/workbook.h"

namespace quorvane {
class Params;
}

namespace quorvane::cmd::solver {

// The family states its models in the Solver service's own terms.
using namespace ::quorvane::solver;

// A constraint's relation. Its position plus one is the relation's number in the saved model.
struct Rel {
  enum Kind : std::uint8_t { Le, Eq, Ge, Int, Bin };
  Kind kind = Le;

  constexpr Rel(Kind k = Le) : kind(k) {}
  // "<=", "=<", "le", "≤"; "=", "==", "eq"; ">=", "=>", "ge", "≥"; "int", "integer"; "bin",
  // "binary"; trimmed, ASCII letter case ignored. Never "<" or ">".
  static std::optional<Rel> parse(std::string_view text);
  friend constexpr bool operator==(Rel a, Rel b) { return a.kind == b.kind; }
};

// A constraint's right side: none for Int and Bin, a number, or one cell or as many as the left.
struct Rhs {
  struct None {};
  struct Number {
    double value = 0;
  };
  struct Cells {
    std::vector<CellRef> cells;
  };
  std::variant<None, Number, Cells> v;
};

struct Constraint {
  std::vector<CellRef> lhs;  // row by row, repeats kept, on the model's sheet
  std::string lhs_text;
  Rel rel;
  Rhs rhs;
  std::string rhs_text;  // the reference text, the number's text, or empty for Int and Bin
};

enum class Method : std::uint8_t { Grg, Simplex };

struct Model {
  std::size_t sheet = 0;
  CellRef objective;
  Goal goal;
  std::vector<CellRef> variables;  // without repeats, in the order of the text
  std::string variables_text;
  std::vector<Constraint> constraints;
  bool non_negative = true;
  Method method = Method::Grg;
};

// Read with the model, not part of it; never refused.
struct RunOptions {
  std::uint64_t max_evaluations = 20'000;
  double gap = 0;  // the integer optimality as a fraction 0..1
  bool keep = true;
  bool save_model = true;
};

inline constexpr std::size_t max_variables = 200;
inline constexpr std::size_t max_constraints = 1000;
inline constexpr std::size_t max_constraint_cells = 1000;

// Invalid parameters of the running command (the bus names it).
EngineError bad_param(std::string_view message);

// The refusal of a constraint's relation that is none of the relations (also of an object that
// states none, the braces then empty).
inline constexpr std::string_view relation_refusal = "unknown constraint relation `{}`";

// A constraint as stated: a text ("B5 <= 10"), the sides of an object, or another value (which
// is refused when the model is read).
struct StatedConstraint {
  enum class Shape : std::uint8_t { Text, Object, Other };
  Shape shape = Shape::Text;
  std::string text;        // Text: the entry; Object: the left side, empty when none
  std::optional<Rel> rel;  // Object: the relation, none when it is missing
  // Object: the right side, a number or a text; none when missing or of another type.
  std::optional<std::variant<double, std::string>> rhs;
};

// The goal and the method as a model states them, and the words callers write for them; the
// evolutionary method is named only to be refused.
enum class StatedGoal : std::uint8_t { Max, Min, Value };
enum class StatedMethod : std::uint8_t { Grg, Simplex, Evolutionary };
inline constexpr auto goal_words =
    choices<StatedGoal>({{StatedGoal::Max, "max"}, {StatedGoal::Min, "min"}, {StatedGoal::Value, "value"}});
inline constexpr auto method_words = choices<StatedMethod>(
    {{StatedMethod::Grg, "grg"}, {StatedMethod::Simplex, "simplex"}, {StatedMethod::Evolutionary, "evolutionary"}});

// The model as stated, each part optional: the command's parameters, or the saved model read back
// from the sheet's names, the parameters given laid over the saved ones.
struct Stated {
  std::optional<std::string> objective;
  std::optional<StatedGoal> goal;
  std::optional<std::variant<double, std::string>> value;
  std::optional<std::string> variables;
  std::optional<std::vector<StatedConstraint>> constraints;
  std::optional<bool> non_negative;
  std::optional<StatedMethod> method;

  // Every part this one does not state, taken from `base`.
  Stated over(const Stated& base) const;
  // Whether the objective is a text that is not blank.
  bool has_objective() const;
};

// The model as the row's parameters state it (family.cpp); what they leave out the saved model
// may supply. Faults of the parameters are the bus's, before this is asked.
Result<Stated, EngineError> stated_from(const Params& p);
RunOptions run_options(const Params& p);

Result<Model, EngineError> parse_model(const Stated& stated, const Workbook& wb, std::size_t active_sheet);

Result<Constraint, EngineError> parse_constraint(std::span<const std::shared_ptr<const Sheet>> sheets,
                                                 std::size_t sheet, const StatedConstraint& entry);

struct CellList {
  std::size_t sheet = 0;
  std::vector<CellRef> cells;  // row by row per piece, repeats kept
};
// Cells and ranges joined by ",", all on one sheet (a prefix names it, else `default_sheet`), at
// most `limit` cells in all.
Result<CellList, EngineError> cells_of(std::span<const std::shared_ptr<const Sheet>> sheets, std::string_view text,
                                       std::size_t default_sheet, std::size_t limit);

// A trimmed text read as a user would type a number (thousands, currency, percent, dates);
// none unless it gives a finite number.
std::optional<double> num_text(std::string_view text);

// The absolute form with the sheet, "Sheet1!$B$2:$B$4,Sheet1!$D$1"; pieces that are no
// reference are left out.
std::string ref_text(std::string_view sheet_name, std::string_view text);

}  // namespace quorvane::cmd::solver
