// Formula text between the engine's spelling and the file's: "_xlfn."/"_xlws." function
// prefixes, "_xlpm." parameter names, and the calls that stand for "@", "#" and trimmed ranges.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "formula/ast.h"
#include "formula/parse_error.h"
#include "model/cell.h"

namespace quorvane {
namespace fmla {

// Cell formulas: the formula's own tree when it has one, else its text parsed now.
std::string to_file(const FormulaView& formula);
// A formula standing in a table's cell: its structured references without a table name get that
// table's name ("[@Qty]" is "Table1[[#This Row],[Qty]]"), but those a file wrote without it, which
// go back as the file wrote them.
std::string to_file(const FormulaView& formula, std::string_view table);
// Any other formula text (defined names, validations, conditional formats, chart series).
std::string text_to_file(std::string_view text);
// A formula of a table's own columns: references without a table name get that table's name,
// as saved files always name the table.
std::string table_text_to_file(std::string_view text, std::string_view table);
// Model text whose structured references without a table name get that table's name, for a rule
// or a list written for a cell of the table; none when the text names every table it reads.
std::optional<std::string> with_table_named(std::string_view text, std::string_view table);
// File text (one leading "=" dropped) to model text; text that does not parse passes unchanged.
std::string from_file(std::string_view text);
// The same, or the parser's refusal of the text (whose model text is then the text, one leading
// "=" dropped): a reader that must say why a formula was not read asks once.
Result<std::string, ParseError> from_file_checked(std::string_view text);
// File text naming a table that this reading renamed (ReadTableRenames), as model text naming
// the new name; none when it names no such table or does not parse. For readers that keep a
// formula as the file wrote it unless reading it changed something.
std::optional<std::string> from_file_renamed(std::string_view text);
// The model's tree of a file text: the tree whose print from_file_checked gives. A reader that
// keeps the tree beside the text takes it from here, so the formula is parsed once.
Result<Expr, ParseError> tree_from_file(std::string_view text);
// A defined name's text, which may be a union written bare ("Sheet1!$A$1:$C$9,Sheet1!$E$1"),
// from the file's spelling and back; the union stays bare both ways (parse_name_formula). Text
// that does not parse passes unchanged, one leading "=" dropped.
std::string name_from_file(std::string_view text);
std::string name_to_file(std::string_view text);
// The file text of a tree.
std::string expr_to_file(const Expr& tree);
std::string expr_to_file(Expr&& tree);

// Whether a cell formula is marked to be calculated on every recalculation (the cell's "ca"
// flag): it calls a volatile function, or spills a reference that only a calculation gives.
bool always_calculated(const Expr& tree);

// Gives "_xlpm." to LAMBDA parameters, LET names and their uses. `scope` lists names already
// bound outside the tree (compared without regard to ASCII case).
Expr prefix_params(Expr expr, const std::vector<std::string>& scope);
// The name without a leading "_xlpm." (ASCII case ignored).
std::string strip_param_prefix(std::string_view name);

}  // namespace fmla

namespace tables {

// The prefixed file spelling of a function name ("_xlfn.XLOOKUP", "_xlfn._xlws.SORT"), or none
// when the function needs no prefix.
std::optional<std::string> file_function_name(std::string_view name);

// Whether a name (any ASCII letter case) is a worksheet function's, as files know them: the
// legacy table, the prefixed list and the functions named by their text.
bool is_function_name(std::string_view name);

}  // namespace tables
}  // namespace quorvane
