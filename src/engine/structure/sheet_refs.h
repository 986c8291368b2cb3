// Formula texts through a map: the helpers the register's rows use to carry cell formulas, rules,
// validations and defined names through an edit.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "engine/edit/edit.h"
#include "engine/engine_error.h"
#include "formula/ast.h"
#include "model/features/cond_format.h"
#include "model/features/validation.h"

namespace quorvane::structure {

using ExprMap = std::function<Expr(Expr)>;
// The same with the name of the sheet the text lives on, for rules that read sheetless references.
using HostedMap = std::function<Expr(Expr, std::string_view host)>;
// Whether a tree holds anything a map would change; lets a rewrite skip copying the rest.
using ExprTest = std::function<bool(const Expr&)>;

// Whether the tree holds a reference or a sheet-qualified name on the sheet (ASCII case ignored).
bool mentions_sheet(const Expr& tree, std::string_view sheet);

// The text mapped through f, keeping a leading "="; none when it does not parse or when its
// printed form does not change.
std::optional<std::string> remap_text(std::string_view text, const ExprMap& f);

// The text replaced when f changes it, the optional one when it is there; whether it changed.
bool remap_in_place(std::string& text, const ExprMap& f);
bool remap_optional(std::optional<std::string>& text, const ExprMap& f);

// Every cell formula whose printed text changes under f is replaced by the mapped one; the
// cell's value, style and array range stay. Sheets without such a cell are not copied. No cell
// is recorded as changed: callers ask for a full recalculation.
// With `touches`, only formulas it accepts are mapped, and f must not depend on where a formula
// sits (it renames or drops what references name, moving nothing): the copies of one formula
// shape are then mapped once, each taking the mapped tree at its own offset.
void remap_cell_formulas(edit::Ctx& c, const ExprMap& f, const ExprTest& touches = {});
void remap_cell_formulas(edit::Ctx& c, const HostedMap& f, const ExprTest& touches = {});

// The formulas of a conditional-format rule (its thresholds too) or of a validation mapped
// through f; true when any changed. A validation list written out as items is left alone.
bool remap_rule_formulas(CfRule& rule, const ExprMap& f);
bool remap_validation_formulas(Validation& v, const ExprMap& f);

// A defined name's formula mapped through f and printed; none when it does not parse. Names are
// read as names (parse_name_formula): a union written bare is mapped and written back bare.
std::optional<std::string> remap_name(std::string_view formula, const ExprMap& f);
// The same, but none also when f changes nothing: a name the map leaves alone keeps its text.
std::optional<std::string> remap_name_text(std::string_view formula, const ExprMap& f);

}  // namespace quorvane::structure
