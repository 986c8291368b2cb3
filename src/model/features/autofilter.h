// AutoFilter and FilterCriterion: a filtered block and the criteria of its columns; the filter
// entry (column offset, criterion) is shared with tables.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/cell_ref.h"
#include "json/json.h"
#include "model/color.h"
#include "model/kept/kept.h"
#include "model/style.h"

namespace quorvane {

// The alternatives of FilterCriterion, spelled FilterCriterion::Name through the aliases in the class.
namespace filter_criterion {

// Texts shown, compared without regard to ASCII letter case; blanks keeps empty cells too. Each
// date group fixes the leading parts of a date (year, then month, day, hour, minute and second)
// and shows the dates that have them: {2024, 3} shows March 2024.
struct Values {
  std::vector<std::string> values;
  bool blanks = false;
  std::vector<std::vector<std::uint16_t>> dates;  // JSON key "dates", left out when empty
  bool operator==(const Values&) const = default;
};
// (operator, value) conditions: "=", "<>", ">", ">=", "<", "<=", "beginsWith", "endsWith",
// "contains", "notContains"; any other operator lets every row pass.
struct Custom {
  std::pair<std::string, std::string> a;
  std::optional<std::pair<std::string, std::string>> b;
  bool and_ = false;  // JSON key "and"
  bool operator==(const Custom&) const = default;
};
struct Top10 {
  bool bottom = false;
  bool percent = false;
  std::uint32_t count = 10;
  bool operator==(const Top10&) const = default;
};
struct AboveAverage {
  bool above = true;  // false: below the average
  bool operator==(const AboveAverage&) const = default;
};
struct FillColor {
  Color color;
  bool operator==(const FillColor&) const = default;
};
struct FontColor {
  Color color;
  bool operator==(const FontColor&) const = default;
};
struct Icon {
  std::string set;
  std::optional<std::uint32_t> id;
  bool operator==(const Icon&) const = default;
};
// A filter against a moving date ("today", "thisMonth", "Q1", "M3", ...), as a file states it,
// with the bounds of the period the file last filtered on. Not computed here: reapplying the
// filter keeps each row's visibility, so the rows the file hid stay hidden. An empty type stands
// for a column that a file filters in a form its reader does not take apart.
struct Dynamic {
  std::string type;
  std::optional<double> value;
  std::optional<double> max_value;
  bool operator==(const Dynamic&) const = default;
};

}  // namespace filter_criterion

class FilterCriterion {
 public:
  using Values = filter_criterion::Values;
  using Custom = filter_criterion::Custom;
  using Top10 = filter_criterion::Top10;
  using AboveAverage = filter_criterion::AboveAverage;
  using FillColor = filter_criterion::FillColor;
  using FontColor = filter_criterion::FontColor;
  using Icon = filter_criterion::Icon;
  using Dynamic = filter_criterion::Dynamic;
  using Variant = std::variant<Values, Custom, Top10, AboveAverage, FillColor, FontColor, Icon, Dynamic>;

  FilterCriterion() = default;
  template <class T>
    requires std::is_constructible_v<Variant, T&&>
  FilterCriterion(T&& v) : v_(std::forward<T>(v)) {}

  const Variant& variant() const { return v_; }
  Variant& variant() { return v_; }

  bool operator==(const FilterCriterion&) const = default;

 private:
  Variant v_;
};

// A column offset from the first column of the owning range, and its criterion; [col, criterion].
using FilterEntry = std::pair<std::uint32_t, FilterCriterion>;

// A column whose filter button is hidden, in the file's words: hiddenButton="1", showButton="0",
// or both. A filter keeps it while the column stays in its range, whatever its criterion.
struct FilterButton {
  std::uint32_t col = 0;       // offset from the range's first column
  bool hidden_button = false;  // hiddenButton="1"
  bool show_button = true;     // false: showButton="0"
  bool operator==(const FilterButton&) const = default;
};

// What an AutoFilter's markup as read stands for: its range and criteria.
struct AutoFilterSnapshot {
  RangeRef range;
  std::vector<FilterEntry> criteria;
  bool operator==(const AutoFilterSnapshot&) const = default;
};

// What a file wrote of an AutoFilter beyond the model: the sort its rows were last put in, and
// attributes of the criteria.
struct AutoFilterMarkup {
  std::string sort_state;  // the sortState element, its differential formats numbered from 0 in `sort_dxfs`; or ""
  std::vector<Style> sort_dxfs;
  // Per filter column (colId), attributes of its criterion's element the model does not hold, as
  // written: the average an average filter last compared with (val), a top-10 filter's cut-off
  // (filterVal). Readers show them as the filter's state.
  std::vector<std::pair<std::uint32_t, std::string>> criterion_attrs;
};

struct AutoFilter {
  RangeRef range;  // header row first
  std::vector<FilterEntry> criteria;
  // The filter as its file wrote it (model/kept/kept.h): written back while the filter stays as read, a
  // changed filter over it (the sort state while it lies in the range, a criterion's attributes
  // while the criterion is as read); a sort of its rows (`sorted`) or a Clear (`cleared`) leaves the
  // sort out.
  Kept<AutoFilterSnapshot, AutoFilterMarkup> kept;
  std::vector<FilterButton> buttons;  // by column; JSON key "buttons", left out when empty

  AutoFilterSnapshot snapshot() const { return AutoFilterSnapshot{range, criteria}; }
  // The rows were sorted: the file's sort state no longer says how they lie.
  void sorted() {
    kept = kept.rewritten([](AutoFilterSnapshot&, AutoFilterMarkup& m) {
      m.sort_state.clear();
      m.sort_dxfs.clear();
      return !m.criterion_attrs.empty();
    });
  }

  // Clear: every criterion goes, and the sort state with it, as the desktop application's Clear
  // takes both.
  void cleared() {
    criteria.clear();
    sorted();
  }

  bool operator==(const AutoFilter&) const = default;
};

JsonStatus read_json(JsonReader& r, FilterCriterion& out);
void write_json(JsonWriter& w, const FilterCriterion& c);
Json to_json(const FilterCriterion& c);

JsonStatus read_json(JsonReader& r, FilterButton& out);
void write_json(JsonWriter& w, const FilterButton& b);
Json to_json(const FilterButton& b);

JsonStatus read_json(JsonReader& r, AutoFilter& out);
void write_json(JsonWriter& w, const AutoFilter& f);
Json to_json(const AutoFilter& f);

}  // namespace quorvane
