// Formula copies: the shape key of each text against the last parsed formula of its column.
#include "formats/xlsx/cells/formula_copies.h"

#include "core/block_pool.h"
#include "formats/xlsx/cells/fmla.h"
#include "formula/adjust.h"

namespace quorvane::read {

FormulaHandle pooled_formula(Formula&& f) {
  return FormulaHandle::make(std::move(f));
}

FormulaHandle FormulaCopies::moved(const FormulaHandle& master,
                                                    const SharedCopier& copier, bool relative,
                                                    CellRef from, CellRef to, FormulaMode mode) {
  if (!master || !master->has_tree()) return nullptr;
  const std::int64_t dr = std::int64_t(to.row) - from.row, dc = std::int64_t(to.col) - from.col;
  if (mode.of(*master) && !relative) return master;
  if (!copier->text_at(dr, dc, moved_)) return nullptr;
  if (relative) {
    // Copies of a master down its column are copy words of one record at a time there.
    if (to.col >= moved_by_col_.size()) moved_by_col_.resize(std::size_t(to.col) + 1);
    MasterCopies& copies = moved_by_col_[to.col];
    if (copies.master != master.ptr() || (copies.records.newest() && !mode.of(*copies.records.newest()))) {
      copies.records.clear();
      copies.master = master.ptr();
    }
    return copies.records.at(dr, dc, [&] {
      Formula f;
      f.set_copied_text(copier, static_cast<std::int32_t>(dr), static_cast<std::int32_t>(dc));
      f.shape_tree = master->shape_tree;
      f.row_offset = static_cast<std::int32_t>(master->row_offset + dr);
      f.col_offset = static_cast<std::int32_t>(master->col_offset + dc);
      mode.give(f);
      return f;
    });
  }
  Formula f;
  f.set_copied_text(copier, static_cast<std::int32_t>(dr), static_cast<std::int32_t>(dc));
  f.shape_tree = master->shape_tree;
  if (relative) {
    f.row_offset = static_cast<std::int32_t>(master->row_offset + dr);
    f.col_offset = static_cast<std::int32_t>(master->col_offset + dc);
  } else {
    f.row_offset = master->row_offset;
    f.col_offset = master->col_offset;
  }
  mode.give(f);
  return batch_.make(std::move(f));
}

FormulaHandle FormulaCopies::copy_of(Last& last, CellRef at, FormulaMode mode) {
  const std::int64_t dr = std::int64_t(at.row) - last.at.row, dc = std::int64_t(at.col) - last.at.col;
  auto make = [&] {
    Formula f;
    f.set_copied_text(last.copier, static_cast<std::int32_t>(dr), static_cast<std::int32_t>(dc));
    f.shape_tree = last.formula->shape_tree;
    f.row_offset = static_cast<std::int32_t>(dr);
    f.col_offset = static_cast<std::int32_t>(dc);
    mode.give(f);
    return f;
  };
  if (last.records.newest() && !mode.of(*last.records.newest())) last.records.clear();
  return last.records.at(dr, dc, make);
}

FormulaHandle FormulaCopies::read(std::string_view text, CellRef at, FormulaMode mode) {
  refusal_.reset();
  // The usual case first: the text is the column formula's own file text with its addresses moved
  // to this cell, which is compared in place; that formula's shape key then is this one's too.
  if (Last* found = last_of(at.col)) {
    Last& last = *found;
    if (last.as_written && last.copier && !last.refused && mode.of(*last.formula)) {
      const std::int64_t dr = std::int64_t(at.row) - last.at.row, dc = std::int64_t(at.col) - last.at.col;
      if (last.copier->is_text_at(text, dr, dc)) {
        if (!last.relative) return last.formula;
        return copy_of(last, at, mode);
      }
    }
  }
  std::size_t addresses = 0;
  const bool shaped = formula_shape(text, at, key_, addresses);
  bool keep = false;  // the column's formula is of this shape but cannot be copied: no need to replace it
  if (shaped) {
    Last* found = last_of(at.col);
    if (found && found->key == key_ && mode.of(*found->formula)) {
      Last& last = *found;
      // The copier is made when a second formula of the shape turns up, so that a column of
      // formulas that all differ costs no more than their parses and shape keys.
      if (!last.copier && !last.refused) {
        if (auto made = FormulaCopier::make(last.formula->text(), *last.formula->shape_tree))
          last.copier = SharedCopier::make(std::move(*made));
        last.refused = !last.copier || last.copier->addresses() != last.addresses;
        last.relative = has_relative_refs(*last.formula->shape_tree);
      }
      keep = last.refused;
      if (!last.refused) {
        // Absolute references alone: the very same formula.
        if (!last.relative) return last.formula;
        // The copy shares the column formula's tree and keeps its offset from it.
        const std::int64_t dr = std::int64_t(at.row) - last.at.row, dc = std::int64_t(at.col) - last.at.col;
        if (last.copier->text_at(dr, dc, moved_)) return copy_of(last, at, mode);
      }
    }
  }
  // Parsed once: the model's tree is kept with its print as the text, which is what parsing that
  // print again would give. A text the parser refuses is kept as Formula would keep it (one more
  // leading "=" dropped), with the refusal kept for the reader's report.
  auto converted = fmla::tree_from_file(text);
  Formula parsed;
  if (converted) {
    parsed = Formula::from_expr(std::move(*converted));
  } else {
    std::string_view rest = text.starts_with('=') ? text.substr(1) : text;
    if (rest.starts_with('=')) rest.remove_prefix(1);
    parsed = Formula::unparsed(std::string(rest));
    refusal_ = std::move(converted).error();
  }
  mode.give(parsed);
  auto out = pooled_formula(std::move(parsed));
  if (shaped && out->has_tree() && !keep) {
    if (at.col >= by_col_.size()) by_col_.resize(std::size_t(at.col) + 1);
    if (!by_col_[at.col]) by_col_[at.col] = std::make_unique<Last>();
    Last& last = *by_col_[at.col];
    last.key.swap(key_);
    last.formula = out;
    last.at = at;
    last.addresses = addresses;
    last.copier = SharedCopier();
    last.refused = false;
    last.relative = false;
    last.as_written = out->text() == text;
    last.records.clear();
  }
  return out;
}

}  // namespace quorvane::read
