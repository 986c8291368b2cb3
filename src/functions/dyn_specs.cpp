// The dynamic-array family's registry rows, in registry order. None lifts: every argument
// arrives whole.
#include "functions/dyn_shared.h"
#include "functions/groupby_shared.h"

namespace quorvane::dynamic {
namespace {

// Builds the constant table that describes the family's worksheet functions and hands it out as a
// read-only view. Each entry ties a function name and its argument limits to the body that
// computes it, along with the signature and description text. The entries written out here point
// at bodies declared in the shared header, while the two grouped summaries bring in finished
// entries from their own header and close the table. No state changes at run time, so specs() can
// be called at any time and in any order.
constexpr Category lookup = Category::Lookup;
constexpr Category math = Category::MathTrig;

// Entries are filled by position, so values must keep the column order of the heading below. The
// minimum counts the arguments shown without brackets in the signature and the maximum counts all
// of them: EXPAND has two plain and two bracketed, hence 2 and 4. A signature ending in "..."
// takes variadic as its maximum. RANDARRAY alone among the entries spelled out here gives the
// trailing volatile flag; the others leave it at its default.
constexpr FnSpec rows[] = {
    // name         min max       lift       cat     impl           signature / description, volatile
    {"FILTER",      2,  3,        lift_none, lookup, filter_fn,     "FILTER(array, include, [if_empty])", "Keeps the rows or columns of an array whose include flag is TRUE."},
    {"SORT",        1,  4,        lift_none, lookup, sort_fn,       "SORT(array, [sort_index], [sort_order], [by_col])", "Sorts the rows (or columns) of an array by one or more of its columns."},
    {"SORTBY",      2,  variadic, lift_none, lookup, sortby_fn,     "SORTBY(array, by_array1, [sort_order1], ...)", "Sorts an array by the values of other arrays of matching size."},
    {"UNIQUE",      1,  3,        lift_none, lookup, unique_fn,     "UNIQUE(array, [by_col], [exactly_once])", "Returns the distinct rows or columns of an array."},
    {"SEQUENCE",    1,  4,        lift_none, math,   sequence_fn,   "SEQUENCE(rows, [columns], [start], [step])", "Builds an array of evenly stepped numbers."},
    {"RANDARRAY",   0,  5,        lift_none, math,   randarray_fn,  "RANDARRAY([rows], [columns], [min], [max], [whole_number])", "Builds an array of random numbers in a range.", volatile_row},
    {"VSTACK",      1,  variadic, lift_none, lookup, vstack_fn,     "VSTACK(array1, [array2], ...)", "Stacks arrays on top of each other."},
    {"HSTACK",      1,  variadic, lift_none, lookup, hstack_fn,     "HSTACK(array1, [array2], ...)", "Places arrays side by side."},
    {"TOROW",       1,  3,        lift_none, lookup, torow_fn,      "TOROW(array, [ignore], [scan_by_column])", "Flattens an array into a single row, optionally skipping blanks or errors."},
    {"TOCOL",       1,  3,        lift_none, lookup, tocol_fn,      "TOCOL(array, [ignore], [scan_by_column])", "Flattens an array into a single column, optionally skipping blanks or errors."},
    {"WRAPROWS",    2,  3,        lift_none, lookup, wraprows_fn,   "WRAPROWS(vector, wrap_count, [pad_with])", "Breaks a row or column into rows of the given length."},
    {"WRAPCOLS",    2,  3,        lift_none, lookup, wrapcols_fn,   "WRAPCOLS(vector, wrap_count, [pad_with])", "Breaks a row or column into columns of the given length."},
    {"TAKE",        2,  3,        lift_none, lookup, take_fn,       "TAKE(array, rows, [columns])", "Keeps rows or columns from the start (or end) of an array."},
    {"DROP",        2,  3,        lift_none, lookup, drop_fn,       "DROP(array, rows, [columns])", "Removes rows or columns from the start (or end) of an array."},
    {"CHOOSEROWS",  2,  variadic, lift_none, lookup, chooserows_fn, "CHOOSEROWS(array, row_num1, [row_num2], ...)", "Picks rows of an array by position (negative counts from the end)."},
    {"CHOOSECOLS",  2,  variadic, lift_none, lookup, choosecols_fn, "CHOOSECOLS(array, col_num1, [col_num2], ...)", "Picks columns of an array by position (negative counts from the end)."},
    {"EXPAND",      2,  4,        lift_none, lookup, expand_fn,     "EXPAND(array, rows, [columns], [pad_with])", "Grows an array to the given size, filling new cells with a pad value."},
    groupby::groupby_row,
    groupby::pivotby_row,
};

}  // namespace

// The view points into the table itself, which has static storage, so it stays valid for the whole
// run and callers need not copy it.
std::span<const FnSpec> specs() { return rows; }

}  // namespace quorvane::dynamic
