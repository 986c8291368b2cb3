// Composing pasted cells: kinds, arithmetic, links, styles between documents, tiles and moves.
#include "engine/clipboard/paste_block.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/clipboard/paste_features.h"
#include "engine/edit/edit.h"
#include "engine/fill/shape_copies.h"
#include "engine/rewrite/rewrite.h"
#include "engine/structure/carry.h"
#include "engine/tables/table_columns.h"
#include "engine/state/session_state.h"
#include "formula/adjust.h"
#include "formula/parser.h"
#include "formula/printer.h"

namespace quorvane::clipboard {

std::optional<What> what_from(std::string_view text) {
  return paste_kinds.find(text);
}

std::pair<std::uint32_t, std::uint32_t> block_size(const Clipboard& clip, bool transpose) {
  const std::uint32_t h = clip.range.row_count(), w = clip.range.col_count();
  return transpose ? std::pair{w, h} : std::pair{h, w};
}

std::optional<std::string> move_refusal(const Clipboard& clip, const PastePlan& plan) {
  const auto [h, w] = block_size(clip, plan.transpose);
  const std::uint64_t last_row = std::uint64_t{plan.anchor.row} + std::uint64_t{h} * plan.row_tiles - 1;
  const std::uint64_t last_col = std::uint64_t{plan.anchor.col} + std::uint64_t{w} * plan.col_tiles - 1;
  if (last_row <= CellRef::max_row && last_col <= CellRef::max_col) return std::nullopt;
  return std::string("The cut cells can't be moved there because they would go past the edge of the sheet.");
}

namespace {

using Picture = std::shared_ptr<const CellPicture>;

// Blocks up to this many positions may be marked in a bitmap (8 MiB) instead of sorted.
constexpr std::uint64_t dense_marks_limit = 64ull << 20;

bool takes_value_and_formula(What w) {
  return w == What::All || w == What::Formulas || w == What::AllExceptBorders ||
         w == What::FormulasAndNumberFormats;
}
bool takes_shown_value(What w) { return w == What::Values || w == What::ValuesAndNumberFormats; }
bool takes_picture(What w) { return takes_value_and_formula(w) || takes_shown_value(w); }
bool operation_applies(What w) {
  return w == What::All || w == What::Formulas || w == What::Values || w == What::ValuesAndNumberFormats;
}
bool writes_cell(What w) { return w != What::Comments && w != What::ColumnWidths && w != What::Validation; }

// The inputs of one position on the source side.
struct Source {
  const Cell* cell = nullptr;
  Value shown;
  Picture picture;
};

class Paster {
 public:
  Paster(edit::Ctx& ctx, const Clipboard& clip, const PastePlan& plan)
      : ctx_(ctx), clip_(clip), plan_(plan), snap_(*clip.snapshot), src_(snap_.sheet(clip.sheet)), range_(clip.range) {
    std::tie(h_, w_) = block_size(clip, plan.transpose);
  }

  Result<void, EngineError> run();

 private:
  StyleId map_style(StyleId id);
  FormulaHandle convert(const FormulaView& f, CellRef from, CellRef to);
  FormulaHandle shared_copy(const FormulaView& f, std::int64_t row_offset, std::int64_t col_offset);
  Source source_at(std::uint32_t dr, std::uint32_t dc) const;
  // What composing the position gives: the new cell, the new picture, and whether it is written.
  bool compose(const Source& s, const Cell* target, const Picture& target_pic, CellRef from, CellRef to, Cell& out,
               Picture& pic);
  void visit(std::uint32_t tr, std::uint32_t tc, std::uint32_t dr, std::uint32_t dc);
  bool empty_position_writes();
  std::vector<std::pair<std::uint32_t, std::uint32_t>> stored_positions() const;
  void take_cut_cells(Sheet& live);
  // The move a paste of a cut block makes, on its sheet or onto another.
  Edit move_edit() const {
    if (plan_.target_sheet == clip_.sheet || plan_.target_sheet >= ctx_.wb.sheets.size())
      return Edit{Edit::MoveBlock{range_, plan_.anchor}};
    return Edit{Edit::MoveToSheet{ctx_.wb.sheet(plan_.target_sheet).name, range_, plan_.anchor}};
  }

  edit::Ctx& ctx_;
  const Clipboard& clip_;
  const PastePlan& plan_;
  const Workbook& snap_;
  const Sheet& src_;
  const RangeRef range_;
  std::uint32_t h_ = 1, w_ = 1;
  Sheet* target_ = nullptr;
  std::unordered_map<StyleId, StyleId> styles_;
  std::vector<std::pair<CellRef, Cell>> taken_;  // row-major, as take_cells returns them
  std::map<CellRef, Picture> taken_pictures_;
  // The links of the cut cells: they go with their cells, as a link belongs to the cell it is on.
  std::map<CellRef, Hyperlink> taken_links_;
  // Each visited position is recorded as changed; off when every position of the pasted area is
  // visited, which is then recorded as one rectangle.
  bool touch_each_ = true;
  // Copies of one source shape, by its tree, for each mode (legacy or not): every copy pasted
  // shares that tree, as the copies read from a file do. `row`, `col`: the offset of the source
  // the copies were made from.
  struct PastedShape {
    std::optional<fill::ShapeCopies> copies;
    std::int32_t row = 0, col = 0;
  };
  std::unordered_map<const Expr*, PastedShape> shapes_[2];
};

StyleId Paster::map_style(StyleId id) {
  if (plan_.same_doc) return id;
  auto it = styles_.find(id);
  if (it != styles_.end()) return it->second;
  const StyleId out = ctx_.wb.styles.intern(snap_.styles.get(id));
  styles_.emplace(id, out);
  return out;
}

FormulaHandle Paster::shared_copy(const FormulaView& f, std::int64_t row_offset, std::int64_t col_offset) {
  auto [it, fresh] = shapes_[f.legacy ? 1 : 0].try_emplace(f.shape_tree.get());
  PastedShape& shape = it->second;
  if (fresh) {
    // The shape's first source, spelled as a copy printed from its tree is.
    const std::shared_ptr<const Expr> tree = f.tree();
    Formula origin;
    origin.set_text(print(*tree));
    origin.shape_tree = f.shape_tree;
    origin.row_offset = f.row_offset;
    origin.col_offset = f.col_offset;
    origin.legacy = f.legacy;
    shape.copies.emplace(FormulaHandle::make(std::move(origin)));
    shape.row = f.row_offset;
    shape.col = f.col_offset;
  }
  return shape.copies->at(row_offset + (f.row_offset - shape.row), col_offset + (f.col_offset - shape.col));
}

FormulaHandle Paster::convert(const FormulaView& f, CellRef from, CellRef to) {
  if (!plan_.move) {
    // A copy computes the way its source does, and shares its shape's tree where it can.
    const std::int64_t dr = std::int64_t{to.row} - from.row, dc = std::int64_t{to.col} - from.col;
    if (f.has_tree() && !f.array)
      if (auto shared = shared_copy(f, dr, dc)) return shared;
    std::optional<Expr> tree = f.expr();
    if (!tree) return nullptr;
    Formula out = Formula::from_expr(shift_relative(std::move(*tree), dr, dc));
    out.legacy = f.legacy;
    return FormulaHandle::make(std::move(out));
  }
  // The formula's own tree (moved when it shares its shape's), else its text parsed now.
  std::optional<Expr> tree = f.expr();
  if (!tree) return nullptr;
  // A moved formula keeps its references; on another sheet they name the sheet they came from.
  if (plan_.target_sheet != clip_.sheet) {
    const std::string& name = src_.name;
    tree = std::move(*tree).map([&](Expr e) {
      if (auto* r = e.as_mut<Expr::Ref>(); r && r->ref.sheet.is_none()) r->ref.sheet = SheetSel::sheet(name);
      return e;
    });
  }
  Formula out = Formula::from_expr(std::move(*tree));
  out.legacy = f.legacy;
  if (f.array) {
    const std::int64_t dr = std::int64_t{to.row} - from.row, dc = std::int64_t{to.col} - from.col;
    auto a = f.array->start.offset(dr, dc);
    auto b = f.array->end.offset(dr, dc);
    if (a && b) out.array = RangeRef(*a, *b);
  }
  return FormulaHandle::make(std::move(out));
}

Source Paster::source_at(std::uint32_t dr, std::uint32_t dc) const {
  const CellRef at{range_.start.row + dr, range_.start.col + dc};
  Source s;
  if (plan_.move) {
    auto it = std::lower_bound(taken_.begin(), taken_.end(), at,
                               [](const std::pair<CellRef, Cell>& x, CellRef c) { return x.first < c; });
    if (it != taken_.end() && it->first == at) s.cell = &it->second;
    if (auto p = taken_pictures_.find(at); p != taken_pictures_.end()) s.picture = p->second;
  } else {
    s.cell = src_.cells.get(at.row, at.col);
    if (auto p = src_.cell_pictures.find(at); p != src_.cell_pictures.end()) s.picture = p->second;
  }
  if (const Value* v = src_.value_ref(at.row, at.col)) s.shown = *v;
  return s;
}

bool Paster::compose(const Source& s, const Cell* target, const Picture& target_pic, CellRef from, CellRef to,
                     Cell& out, Picture& pic) {
  out = target ? *target : Cell();
  pic = target_pic;
  const What what = plan_.what;
  if (plan_.link) {
    std::string text = "=";
    if (!(plan_.target_sheet == clip_.sheet && plan_.same_doc)) text += quote_sheet(src_.name) + "!";
    text += from.a1();
    out.value = Value();
    out.formula = FormulaHandle::make(Formula(text));
    pic.reset();
    return what != What::Comments && what != What::ColumnWidths;
  }
  // An absent source cell has no format of its own: it gives the target document's default style
  // even when the documents' default styles differ, so empty positions never need writing.
  const StyleId src_style = s.cell ? s.cell->style : 0;
  auto mapped_source_style = [&] { return s.cell ? map_style(src_style) : StyleId{0}; };
  if (takes_value_and_formula(what)) {
    FormulaHandle f = s.cell && s.cell->formula ? convert(*s.cell->formula, from, to) : nullptr;
    // A formula taken out of its table keeps reading it.
    if (f && !src_.tables.empty())
      if (const Table* t = tables::table_holding(src_, from); t && (plan_.target_sheet != clip_.sheet || !t->range.contains(to)))
        if (FormulaHandle named = tables::with_table_named(*f, t->name)) f = std::move(named);
    if (f) {
      out.formula = std::move(f);
      out.value = Value();
    } else {
      out.formula.reset();
      out.value = s.cell ? s.cell->value : Value();
    }
  } else if (takes_shown_value(what)) {
    out.formula.reset();
    out.value = s.shown;
  }
  if (takes_picture(what)) pic = s.picture;
  switch (what) {
    case What::All:
    case What::Formats:
      out.style = mapped_source_style();
      break;
    case What::AllExceptBorders: {
      const Borders borders = ctx_.wb.styles.get(out.style).borders;
      out.style = ctx_.wb.styles.derive(mapped_source_style(), [&](Style& st) { st.borders = borders; });
      break;
    }
    case What::FormulasAndNumberFormats:
    case What::ValuesAndNumberFormats: {
      const NumFmt code = s.cell ? snap_.styles.get(src_style).num_fmt : ctx_.wb.styles.get(0).num_fmt;
      out.style = ctx_.wb.styles.derive(out.style, [&](Style& st) { st.num_fmt = code; });
      break;
    }
    default:
      break;
  }
  if (plan_.op != Operation::None && operation_applies(what) && !out.formula) {
    const bool picture = s.picture || target_pic;
    apply_operation(out, target, picture, plan_.op);
    if (picture) pic.reset();
  }
  return writes_cell(what);
}

void Paster::visit(std::uint32_t tr, std::uint32_t tc, std::uint32_t dr, std::uint32_t dc) {
  const std::uint32_t orow = plan_.transpose ? dc : dr, ocol = plan_.transpose ? dr : dc;
  const std::uint64_t row = std::uint64_t{plan_.anchor.row} + std::uint64_t{h_} * tr + orow;
  const std::uint64_t col = std::uint64_t{plan_.anchor.col} + std::uint64_t{w_} * tc + ocol;
  if (row > CellRef::max_row || col > CellRef::max_col) return;
  const CellRef to{static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col)};
  const CellRef from{range_.start.row + dr, range_.start.col + dc};
  const Source s = source_at(dr, dc);
  if (plan_.skip_blanks && !s.picture && s.shown.is_empty() && !(s.cell && s.cell->formula)) return;

  const What what = plan_.what;
  if (what == What::All || what == What::Comments) {
    if (auto c = src_.comments.find(from); c != src_.comments.end()) {
      // The source's record stays (a cut too leaves it): the pasted thread is a copy, and takes
      // ids of its own, the ids read naming the source's.
      Comment pasted = c->second;
      pasted.copied();
      target_->comments.insert_or_assign(to, std::move(pasted));
    }
  }
  if (what == What::ColumnWidths) {
    if (auto e = src_.cols.find(from.col); e != src_.cols.end()) {
      LineInfo entry = e->second;
      // A column's own style comes from the other document's table like a cell's.
      if (entry.style) entry.style = map_style(*entry.style);
      target_->cols.insert_or_assign(to.col, std::move(entry));
    }
  }
  const Cell* target = target_->cells.get(to.row, to.col);
  Picture target_pic;
  if (auto p = target_->cell_pictures.find(to); p != target_->cell_pictures.end()) target_pic = p->second;
  Cell cell;
  Picture pic;
  if (compose(s, target, target_pic, from, to, cell, pic)) {
    target_->set_cell(to.row, to.col, std::move(cell));
    if (pic) target_->cell_pictures.insert_or_assign(to, std::move(pic));
  }
  if (touch_each_) ctx_.touch(plan_.target_sheet, to.row, to.col);
}

// Whether a position with nothing stored on either side still gets something written; then every
// position of the area must be visited.
bool Paster::empty_position_writes() {
  if (plan_.skip_blanks) return false;
  if (plan_.link && plan_.what != What::Comments && plan_.what != What::ColumnWidths) return true;
  if (plan_.what == What::ColumnWidths && plan_.transpose) return true;
  Cell cell;
  Picture pic;
  if (!compose(Source{}, nullptr, nullptr, range_.start, plan_.anchor, cell, pic)) return false;
  return !cell.is_blank() || pic;
}

// Source offsets of every position where the source or the target stores something.
std::vector<std::pair<std::uint32_t, std::uint32_t>> Paster::stored_positions() const {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  out.reserve(src_.cells.len() + target_->cells.len() > 1'000'000 ? 1'000'000 : src_.cells.len() + target_->cells.len());
  auto add_source = [&](CellRef at) {
    if (range_.contains(at)) out.emplace_back(at.row - range_.start.row, at.col - range_.start.col);
  };
  src_.cells.for_each_in(range_, [&](CellRef at, const Cell&) { add_source(at); });
  for (const auto& [at, cell] : taken_) add_source(at);
  auto scan = [&](const auto& map) {
    for (auto it = map.lower_bound(range_.start); it != map.end() && it->first <= range_.end; ++it) add_source(it->first);
  };
  scan(src_.spilled_values);
  scan(src_.cell_pictures);
  scan(src_.comments);
  scan(taken_pictures_);
  if (plan_.what == What::ColumnWidths && !plan_.skip_blanks) {
    for (auto it = src_.cols.lower_bound(range_.start.col); it != src_.cols.end() && it->first <= range_.end.col; ++it)
      out.emplace_back(0, it->first - range_.start.col);
  }
  // Target cells of every tile, folded back onto the block.
  const std::uint64_t last_row =
      std::min<std::uint64_t>(std::uint64_t{plan_.anchor.row} + std::uint64_t{h_} * plan_.row_tiles - 1, CellRef::max_row);
  const std::uint64_t last_col =
      std::min<std::uint64_t>(std::uint64_t{plan_.anchor.col} + std::uint64_t{w_} * plan_.col_tiles - 1, CellRef::max_col);
  const RangeRef area(plan_.anchor, CellRef{static_cast<std::uint32_t>(last_row), static_cast<std::uint32_t>(last_col)});
  auto add_target = [&](CellRef at) {
    if (!area.contains(at)) return;
    const std::uint32_t orow = (at.row - area.start.row) % h_, ocol = (at.col - area.start.col) % w_;
    if (plan_.transpose) out.emplace_back(ocol, orow);
    else out.emplace_back(orow, ocol);
  };
  target_->cells.for_each_in(area, [&](CellRef at, const Cell&) { add_target(at); });
  for (auto it = target_->cell_pictures.lower_bound(area.start); it != target_->cell_pictures.end() && it->first <= area.end;
       ++it)
    add_target(it->first);
  const std::uint64_t block = range_.cell_count();
  if (block <= dense_marks_limit && out.size() > block / 8) {
    // Many positions of a modest block: marking them is cheaper than sorting them.
    std::vector<bool> marks(block);
    for (const auto& [dr, dc] : out) marks[std::uint64_t{dr} * range_.col_count() + dc] = true;
    out.clear();
    for (std::uint64_t i = 0; i < block; ++i)
      if (marks[i]) out.emplace_back(static_cast<std::uint32_t>(i / range_.col_count()),
                                     static_cast<std::uint32_t>(i % range_.col_count()));
    return out;
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

void Paster::take_cut_cells(Sheet& live) {
  for (auto it = live.cell_pictures.lower_bound(range_.start); it != live.cell_pictures.end() && it->first <= range_.end;
       ++it)
    if (range_.contains(it->first)) taken_pictures_.emplace(it->first, it->second);
  taken_ = live.take_cells(range_);
  for (const auto& [at, cell] : taken_) ctx_.touch(clip_.sheet, at.row, at.col);
  for (auto it = live.hyperlinks.lower_bound(range_.start); it != live.hyperlinks.end() && it->first <= range_.end;) {
    if (!range_.contains(it->first)) {
      ++it;
      continue;
    }
    taken_links_.insert(live.hyperlinks.extract(it++));
  }
}

Result<void, EngineError> Paster::run() {
  const std::uint64_t area = std::uint64_t{h_} * w_ * plan_.row_tiles * plan_.col_tiles;
  if (plan_.move) {
    // A cut that would take part of a PivotTable report, or land on one, is refused before any
    // cell moves.
    if (auto ok = structure::refuse_cells_edit(ctx_.wb, clip_.sheet, move_edit()); !ok) return ok;
    auto live = ctx_.sheet_mut(clip_.sheet);
    if (!live) return Err{std::move(live).error()};
    take_cut_cells(**live);
  }
  auto target = ctx_.sheet_mut(plan_.target_sheet);
  if (!target) return Err{std::move(target).error()};
  target_ = *target;

  const bool every = plan_.visit_all || empty_position_writes();
  // The bus names the running command (a paste, or the insertion of copied cells) as the subject.
  if (every && !plan_.visit_all && area > max_written_area) return Err{EngineError::invalid_params({}, "range too large")};
  const std::uint64_t end_row =
      std::min<std::uint64_t>(std::uint64_t{plan_.anchor.row} + std::uint64_t{h_} * plan_.row_tiles - 1, CellRef::max_row);
  const std::uint64_t end_col =
      std::min<std::uint64_t>(std::uint64_t{plan_.anchor.col} + std::uint64_t{w_} * plan_.col_tiles - 1, CellRef::max_col);
  const RangeRef written(plan_.anchor, CellRef{static_cast<std::uint32_t>(end_row), static_cast<std::uint32_t>(end_col)});
  // A position skipped for a blank source is not written, so only a paste keeping blanks visits
  // the whole area.
  // The budgets are looked at as the cells go: a paste that would pass them stops, and the edit
  // is dropped whole.
  edit::CellBudget budget;
  if (every) {
    touch_each_ = plan_.skip_blanks;
    for (std::uint32_t tr = 0; tr < plan_.row_tiles; ++tr)
      for (std::uint32_t tc = 0; tc < plan_.col_tiles; ++tc)
        for (std::uint32_t dr = 0; dr < range_.row_count(); ++dr) {
          if (budget.wrote(range_.col_count())) return Err{edit::budget_stopped()};
          for (std::uint32_t dc = 0; dc < range_.col_count(); ++dc) visit(tr, tc, dr, dc);
        }
  } else {
    const auto positions = stored_positions();
    // A block whose every position holds something (one formula tiled down a column, say) is
    // visited whole.
    touch_each_ = plan_.skip_blanks || positions.size() != range_.cell_count();
    for (std::uint32_t tr = 0; tr < plan_.row_tiles; ++tr)
      for (std::uint32_t tc = 0; tc < plan_.col_tiles; ++tc)
        for (const auto& [dr, dc] : positions) {
          if (budget.wrote()) return Err{edit::budget_stopped()};
          visit(tr, tc, dr, dc);
        }
  }

  if ((plan_.what == What::All || plan_.what == What::Formats) && !plan_.transpose)
    copy_merges(src_, range_, *target_, plan_.anchor);
  if (plan_.what == What::Validation)
    paste_validations(src_, range_, *target_, plan_.anchor, h_, w_, plan_.row_tiles, plan_.col_tiles, plan_.transpose);

  if (plan_.move) {
    // The cut cells' links land with them, in place of the links of the cells they replace; one
    // that would leave the grid goes with its cell.
    const std::int64_t dr = std::int64_t{plan_.anchor.row} - range_.start.row;
    const std::int64_t dc = std::int64_t{plan_.anchor.col} - range_.start.col;
    const RangeRef landed(plan_.anchor, range_.end.offset_clamped(dr, dc));
    auto& links = target_->hyperlinks;
    for (auto it = links.lower_bound(landed.start); it != links.end() && it->first <= landed.end;)
      it = landed.contains(it->first) ? links.erase(it) : std::next(it);
    for (auto& [at, link] : taken_links_)
      if (const auto to = at.offset(dr, dc)) target_->hyperlinks.insert_or_assign(*to, std::move(link));
    // Every formula text of the workbook that named the cut cells names them where they landed.
    structure::texts_follow_move(ctx_, src_.name, move_edit());
    ctx_.full_recalc = true;
  }

  if (!touch_each_) ctx_.touch_area(plan_.target_sheet, written);
  ctx_.sel = Selection::range(written);
  return {};
}

}  // namespace

Result<void, EngineError> paste_block(edit::Ctx& ctx, const Clipboard& clip, const PastePlan& plan) {
  if (!clip.snapshot || clip.sheet >= clip.snapshot->sheets.size())
    return Err{EngineError::message("The copied sheet no longer exists.")};
  Paster p(ctx, clip, plan);
  return p.run();
}

}  // namespace quorvane::clipboard
