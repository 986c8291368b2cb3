// Copies of a shape held as copy words (a record and an offset from it, no formula of their own)
// through every line edit and block shift: they come out as formulas typed one by one would, and
// the copies an edit moves are copy words again.
#include <map>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "engine/fill/shape_copies.h"
#include "engine/rewrite/rewrite.h"
#include "engine/rewrite/shape_copy.h"
#include "formula/adjust.h"

namespace quorvane {
namespace {

// Copies of one shape as a read of a file holds them: copy words of records 4,096 rows and 64
// columns apart, each record in the middle of the copies it serves, so that the offsets from a
// record run from one end of a copy word's reach to the other (rows -2,048 to 2,047, columns -32
// to 31). A copy the shape cannot reach (a reference off the grid) is a formula of its own.
class WordCopies {
 public:
  WordCopies(std::string_view text, bool legacy) : text_(text), legacy_(legacy) {
    Formula origin(text);
    origin.legacy = legacy;
    origin_ = FormulaHandle::make(std::move(origin));
    shape_ = rewritten_shape(*Formula(text).expr());
    guard_.emplace(origin_);
  }
  static constexpr std::uint32_t rows_apart = 4096, cols_apart = 64;

  FormulaHandle at(std::uint32_t row, std::uint32_t col) {
    const std::uint32_t record_row = row / rows_apart * rows_apart + rows_apart / 2;
    const std::uint32_t record_col = col / cols_apart * cols_apart + cols_apart / 2;
    if (!shape_.tree || !guard_->at(row, col) || !guard_->at(record_row, record_col)) return FormulaHandle::make(own(row, col));
    FormulaHandle& record = records_[{record_row, record_col}];
    if (!record) record = copy_on_shape(*origin_, shape_, record_row, record_col);
    FormulaHandle word = FormulaHandle::copy_of(record, static_cast<std::int32_t>(row) - static_cast<std::int32_t>(record_row),
                                                static_cast<std::int32_t>(col) - static_cast<std::int32_t>(record_col));
    EXPECT_TRUE(detail::is_copy_word(word));
    return word;
  }
  // The copy at (row, col) typed on its own.
  Formula own(std::uint32_t row, std::uint32_t col) const {
    Formula f = Formula::from_expr(shift_relative(*Formula(text_).expr(), row, col));
    f.legacy = legacy_;
    return f;
  }

 private:
  std::string text_;
  bool legacy_;
  FormulaHandle origin_;
  RewrittenShape shape_;
  std::optional<fill::ShapeCopies> guard_;
  std::map<std::pair<std::uint32_t, std::uint32_t>, FormulaHandle> records_;
};

struct Book {
  Workbook words, plain;
  Book() {
    for (Workbook* wb : {&words, &plain}) wb->sheets.push_back(Workbook::share(Sheet("Sheet2")));
  }
  void put(WordCopies& copies, std::uint32_t row, std::uint32_t col, std::uint32_t at_row, std::uint32_t at_col) {
    words.sheet_mut(0)->set_cell(at_row, at_col, Cell::with_formula(copies.at(row, col)));
    plain.sheet_mut(0)->set_cell(at_row, at_col, Cell::with_formula(copies.own(row, col)));
  }
  // Rewrites both for the edit; every formula of the copy words' book is the one typed on its own.
  void expect_same_after(const Edit& edit, std::size_t cells) {
    rewrite_all_formulas(words, "Sheet1", edit);
    rewrite_all_formulas(plain, "Sheet1", edit);
    std::size_t seen = 0;
    plain.sheet(0).cells.for_each([&](CellRef at, const Cell& want) {
      ++seen;
      const Cell* got = words.sheet(0).cell(at.row, at.col);
      ASSERT_TRUE(got && got->formula) << at.a1();
      EXPECT_EQ(got->formula->text(), want.formula->text()) << at.a1();
      EXPECT_TRUE(*got->formula == *want.formula) << at.a1();
    });
    EXPECT_EQ(seen, cells);
  }
};

const std::pair<std::string_view, bool> row_shapes[] = {
    {"A1+1", false},     {"SUM(A$1:A1)", true}, {"B1+$A$1", false},        {"$A1+C$1", true},
    {"IF(A1>5,B1,C1)", false}, {"A1*2+C1", false}, {"Sheet1!A1+A1", true}, {"SUM(A1:A30)", false},
};

// Columns of copy words 4,200 rows long (two records each), every shape in its own column,
// through row edits at the records' reach and at their own cells, and through the edits of the
// shapes' own test.
TEST(MovedCopyWords, RowEditsAtTheRecordsReachComeOutAsFormulasOfTheirOwn) {
  constexpr std::uint32_t rows = 4200;
  const Edit edits[] = {
      Edit{Edit::InsertLines{0, 1, Axis::Row}},
      Edit{Edit::InsertLines{2048, 1, Axis::Row}},      // at a record's own cell
      Edit{Edit::DeleteLines{2047, 3, Axis::Row}},      // a record's cell deleted, its copies on both sides kept
      Edit{Edit::DeleteLines{0, 2048, Axis::Row}},      // every copy before a record deleted
      Edit{Edit::DeleteLines{2049, 2047, Axis::Row}},   // every copy after it
      Edit{Edit::DeleteLines{0, 4096, Axis::Row}},      // a record's copies all deleted, the next one's kept
      Edit{Edit::InsertLines{4095, 3, Axis::Row}},      // between the two records' copies
      Edit{Edit::DeleteLines{10, 5, Axis::Row}},
      Edit{Edit::InsertLines{1'048'570, 3, Axis::Row}},
      Edit{Edit::DeleteLines{0, 1, Axis::Column}},      // column A, which most shapes read: #REF!
      Edit{Edit::InsertLines{1, 2, Axis::Column}},
      Edit{Edit::InsertCells{RangeRef(2040, 0, 2060, 3), Axis::Row}},
      Edit{Edit::DeleteCells{RangeRef(2040, 0, 2060, 5), Axis::Row}},
      Edit{Edit::InsertCells{RangeRef(5, 1, 3000, 2), Axis::Column}},
      Edit{Edit::DeleteCells{RangeRef(0, 0, 4095, 0), Axis::Column}},
  };
  for (std::size_t e = 0; e < std::size(edits); ++e) {
    SCOPED_TRACE("edit " + std::to_string(e));
    Book book;
    for (std::size_t k = 0; k < std::size(row_shapes); ++k) {
      WordCopies copies(row_shapes[k].first, row_shapes[k].second);
      const auto col = static_cast<std::uint32_t>(2 + k);
      for (std::uint32_t r = 0; r < rows; ++r) book.put(copies, r, 0, r, col);
    }
    book.expect_same_after(edits[e], rows * std::size(row_shapes));
  }
}

// A shape over a block 3 rows by 70 columns (records 64 columns apart, offsets from -32 to 31)
// through column edits at the records' reach and block shifts.
TEST(MovedCopyWords, ColumnEditsAtTheRecordsReachComeOutAsFormulasOfTheirOwn) {
  constexpr std::uint32_t rows = 3, cols = 70;
  const Edit edits[] = {
      Edit{Edit::InsertLines{0, 1, Axis::Column}},    Edit{Edit::InsertLines{33, 2, Axis::Column}},
      Edit{Edit::DeleteLines{31, 3, Axis::Column}},   Edit{Edit::DeleteLines{0, 32, Axis::Column}},
      Edit{Edit::DeleteLines{34, 30, Axis::Column}},  Edit{Edit::DeleteLines{0, 1, Axis::Row}},
      Edit{Edit::InsertLines{1, 1, Axis::Row}},
      Edit{Edit::InsertCells{RangeRef(1, 30, 1, 35), Axis::Column}},
      Edit{Edit::DeleteCells{RangeRef(0, 10, 2, 40), Axis::Column}},
  };
  for (std::string_view text : {"A1+B$1*2", "SUM($A1:A1)+C2"}) {
    for (std::size_t e = 0; e < std::size(edits); ++e) {
      SCOPED_TRACE(std::string(text) + ", edit " + std::to_string(e));
      Book book;
      WordCopies copies(text, false);
      for (std::uint32_t r = 0; r < rows; ++r)
        for (std::uint32_t c = 0; c < cols; ++c) book.put(copies, r, c, r + 1, c);
      book.expect_same_after(edits[e], rows * cols);
    }
  }
}

// The copies a row deletion moves onto a new tree (a reference kept where it was beside one that
// moves) and those a column deletion leaves reading #REF! are copy words of a few records, not a
// formula each; copies left without a relative reference share one formula.
TEST(MovedCopyWords, MovedCopiesAreCopyWordsOfAFewRecords) {
  constexpr std::uint32_t rows = 5000;
  const struct {
    std::string_view text;
    Edit edit;
    std::string_view last;  // the text of the last copy after the edit
    bool words;  // moved copies are copy words (else one formula for all)
  } cases[] = {
      {"B1+$A$1", Edit{Edit::DeleteLines{1, 2, Axis::Row}}, "B4998+$A$1", true},
      {"$A1+C$1", Edit{Edit::InsertLines{1, 2, Axis::Row}}, "$A5002+C$1", true},
      {"B1+$A$1", Edit{Edit::DeleteLines{0, 1, Axis::Column}}, "A5000+#REF!", true},
      {"IF(A1>5,B1,C1)", Edit{Edit::DeleteLines{0, 1, Axis::Column}}, "IF(#REF!>5,A5000,B5000)", true},
      {"A1*2", Edit{Edit::DeleteLines{0, 1, Axis::Column}}, "#REF!*2", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    Workbook wb;
    WordCopies copies(c.text, false);
    for (std::uint32_t r = 0; r < rows; ++r) wb.sheet_mut(0)->set_cell(r, 5, Cell::with_formula(copies.at(r, 0)));
    // The cells move first, as a line edit moves them, then their formulas are rewritten.
    Sheet& sheet = *wb.sheet_mut(0);
    if (const auto* in = std::get_if<Edit::InsertLines>(&c.edit.v)) {
      sheet.cells.shift_rows(in->at, in->count);
    } else if (const auto* out = std::get_if<Edit::DeleteLines>(&c.edit.v)) {
      const bool cols = out->axis == Axis::Column;
      (void)sheet.take_cells(cols ? RangeRef::cols(out->at, out->at + out->count - 1)
                                  : RangeRef::rows(out->at, out->at + out->count - 1));
      if (cols) {
        sheet.cells.shift_cols(out->at + out->count, -std::int64_t{out->count});
      } else {
        sheet.cells.shift_rows(out->at + out->count, -std::int64_t{out->count});
      }
    }
    rewrite_all_formulas(wb, "Sheet1", c.edit);
    std::size_t words = 0, objects = 0;
    std::string last;
    FormulaPtr first;
    bool one = true;
    wb.sheet(0).cells.for_each([&](CellRef, const Cell& cell) {
      ASSERT_TRUE(cell.formula);
      (detail::is_copy_word(cell.formula) ? words : objects) += 1;
      if (!first) first = cell.formula.ptr();
      one = one && cell.formula.ptr() == first;
      last = cell.formula->text();
    });
    EXPECT_EQ(last, c.last);
    if (c.words) {
      EXPECT_EQ(objects, 0u);
      EXPECT_GE(words, rows - 2);
    } else {
      EXPECT_TRUE(one);
    }
  }
}

}  // namespace
}  // namespace quorvane
