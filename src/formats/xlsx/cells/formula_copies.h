// Formulas of one worksheet read from file text, parsed once per shape rather than once per cell.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell_ref.h"
#include "formula/parse_error.h"
#include "formula/shape.h"
#include "model/cell.h"
#include "model/formula_batch.h"

namespace quorvane::read {

// A formula read from a file, shared by its cell. A sheet holds as many as it has formula cells, so
// they come from the cells' pooled pages rather than the general heap.
FormulaHandle pooled_formula(Formula&& f);

// How a file wrote a formula beside its text: the mode it computes in and the marks it is written
// back with. Only formulas read alike share a formula.
struct FormulaMode {
  bool legacy = false;
  FormulaMarks marks;

  bool of(const FormulaView& f) const { return f.legacy == legacy && f.marks == marks; }
  void give(Formula& f) const {
    f.legacy = legacy;
    f.marks = marks;
  }
};

// A formula of the same shape as the last one parsed in its column (the usual formula filled down
// a column, written in full in every cell) shares that formula's tree with its offset from it,
// and its text is the first one's with the addresses moved; nothing is parsed, no tree is copied
// and no text is kept. Results are exactly those
// of parsing each text.
class FormulaCopies {
 public:
  // The formula of a file text at a cell, as Formula(fmla::from_file(text)) in `mode`.
  FormulaHandle read(std::string_view text, CellRef at, FormulaMode mode);
  // The parser's refusal of the text the last read parsed, when it refused it.
  const std::optional<ParseError>& refusal() const { return refusal_; }

  // A copy of `master` (read at `from`; `relative` when any of its references lacks a "$") at `to`,
  // sharing its tree with the offset added and its text rewritten; none when a reference would
  // leave the grid.
  FormulaHandle moved(const FormulaHandle& master,
                                       const SharedCopier& copier, bool relative, CellRef from,
                                       CellRef to, FormulaMode mode);

 private:
  // A column's copies of one shape are copy words of one record at a time, made at the first copy
  // of the shape and again wherever a copy lies too far from it; offsets are from the shape's
  // formula.
  using Records = CopyWords<1>;
  // A shared formula's copies down one column.
  struct MasterCopies {
    FormulaPtr master;  // the master they copy
    Records records;
  };

  struct Last {
    std::string key;
    FormulaHandle formula;  // parsed, with a tree
    CellRef at;
    std::size_t addresses = 0;  // cell addresses in the file text
    SharedCopier copier;  // made from the formula's text
    bool refused = false;   // the formula cannot be copied without parsing
    bool relative = false;  // any reference without "$" on some coordinate
    bool as_written = false;  // the file text is the formula's own text
    Records records;          // the column's copies of the formula
  };
  // A formula of the shape of `last` at `at`, whose references the caller has checked stay on the
  // grid; its text is the copier's, moved, and written only when asked for.
  FormulaHandle copy_of(Last& last, CellRef at, FormulaMode mode);

  // The column's entry, if any.
  Last* last_of(std::uint32_t col) { return col < by_col_.size() ? by_col_[col].get() : nullptr; }
  // Indexed by column: looked up for every formula cell, so a plain index rather than a hash.
  std::vector<std::unique_ptr<Last>> by_col_;
  std::string key_;
  FormulaCopier::Scratch scratch_;
  std::string moved_;  // a copy's text, made to check that its references stay on the grid
  FormulaBatch batch_;  // where copies that no record serves live
  std::vector<MasterCopies> moved_by_col_;  // shared formulas' copies, by column
  std::optional<ParseError> refusal_;
};

}  // namespace quorvane::read
