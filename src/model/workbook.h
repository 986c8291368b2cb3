// Workbook: the sheets, defined names, styles and settings of one document, snapshotted cheaply.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/assert.h"
#include "core/date.h"
#include "formula/ast.h"
#include "model/name_text.h"
#include "model/password_hash.h"
#include "model/sheet.h"
#include "model/style.h"
#include "model/style_json.h"
#include "model/style_table.h"
#include "model/theme.h"

namespace quorvane {

enum class CalcMode : std::uint8_t { Automatic, AutomaticExceptTables, Manual };

// "Automatic", "AutomaticExceptTables", "Manual".
std::string_view calc_mode_text(CalcMode m);
std::span<const std::string_view> json_variant_names(CalcMode);

struct CalcSettings {
  static constexpr std::uint32_t max_iterations_limit = 32'767;

  CalcMode mode = CalcMode::Automatic;
  bool iterative = false;  // circular references iterate instead of giving #CIRC!
  std::uint32_t max_iterations = 100;
  double max_change = 0.001;  // also the goal-seek tolerance
  bool precision_as_displayed = false;

  // Stores the count held within 1 to 32,767.
  void set_max_iterations(std::uint32_t count);

  bool operator==(const CalcSettings&) const = default;
};

struct DefinedName {
  std::string name;                  // compared without regard to ASCII letter case
  std::optional<std::size_t> scope;  // index of the owning sheet; none: the whole workbook
  NameText formula;                  // without a leading "="; shared between snapshots
  std::string comment;
  bool hidden = false;

  bool operator==(const DefinedName&) const = default;
};

struct DocProps {
  std::string title;
  std::string subject;
  std::string author;
  std::string company;
  std::string keywords;
  std::string description;

  bool operator==(const DocProps&) const = default;
};

// Where a table lives: the sheet's index and the table's index in that sheet's list.
struct TableAt {
  std::size_t sheet = 0;
  std::size_t table = 0;
  bool operator==(const TableAt&) const = default;
};

// A chart sheet read from a file. The model holds no sheet of that kind: its part goes back as
// read with every part it reaches (its drawing, the chart and the chart's own parts), among the
// worksheets where it stood. Never saved in the JSON form; shared between snapshots.
struct KeptChartsheet {
  std::string name;
  std::size_t after = 0;  // the number of worksheets before it in the file's order of sheets
  Visibility visibility = Visibility::Visible;
  KeptPart part;
  std::vector<KeptPart> reached;
};

struct Workbook {
  static constexpr std::size_t max_sheet_name_chars = 31;

  // Sheets are shared with every snapshot until written through sheet_mut. Add sheets with
  // share() so that the first write need not copy them.
  std::vector<std::shared_ptr<const Sheet>> sheets;
  std::vector<DefinedName> names;
  StyleTable styles;
  Theme theme;
  DateSystem date_system = DateSystem::D1900;
  CalcSettings calc;
  std::size_t active_sheet = 0;
  DocProps props;
  // The core properties part as read beside the properties the model read from it: it holds more
  // (who saved last, when, the category, the status...), which goes back with what the model sets.
  Kept<DocProps, std::string> kept_props;
  bool protected_structure = false;
  std::optional<PasswordHash> structure_password;
  // The file's workbookProtection element beside the structure protection as read: its
  // attributes, each with a leading space (windows and revisions locks the model does not hold).
  Kept<StructureProtection> kept_protection;
  std::vector<std::vector<std::string>> custom_lists;
  std::vector<NamedStyle> cell_styles;
  std::optional<std::vector<std::uint8_t>> vba_project;
  std::optional<std::uint8_t> csv_delimiter;
  // What the XLSX package held beyond the model; never saved in the JSON form, never edited.
  std::shared_ptr<const KeptContent> kept;
  std::vector<std::shared_ptr<const KeptChartsheet>> chartsheets;
  // Readings (furigana) the file stored with its shared texts, by text; only texts whose reading
  // differs from them. PHONETIC reads them; shared so that copies of the workbook cost nothing.
  std::shared_ptr<const std::map<std::string, std::string, std::less<>>> phonetic_texts;
  // Formatted runs the file stored with texts: each text object the file's string item gave its
  // cells, with the XML of that item, written back for the cells that still hold that very text
  // (an edit gives a cell a new one). Never edited, never saved in the JSON form.
  std::shared_ptr<const std::vector<std::pair<std::shared_ptr<const std::string>, std::string>>> text_runs;
  // Fonts of the file's differential formats as written, where the model's font says less (a
  // size, bold turned off): each with the format it belongs to, at most one per format. Never
  // edited, never saved in the JSON form.
  std::shared_ptr<const std::vector<std::pair<Style, std::string>>> dxf_fonts;
  // The twin of style 0 (StyleTable::append_apart) that blank cells the file stored without a
  // format of their own took inside formatted rows and columns: written without one again, since
  // readers disagree on what such a cell shows (the default format, or its row's). Never edited,
  // never saved in the JSON form.
  std::optional<StyleId> unformatted_blank;

  StructureProtection structure_protection() const { return {protected_structure, structure_password}; }

  // A new workbook with one sheet, "Sheet1".
  Workbook();
  // A workbook with no sheets at all, as file readers start from.
  static Workbook without_sheets();

  // Holds a sheet for the sheet list as an object that sheet_mut may later write in place.
  static std::shared_ptr<const Sheet> share(Sheet sheet);

  const Sheet& sheet(std::size_t index) const {
    QV_ASSERT(index < sheets.size(), "sheet index past the last sheet");
    return *sheets[index];
  }
  std::optional<std::size_t> sheet_index(std::string_view name) const;
  // Whether a chart sheet kept from the file has that name (ASCII case ignored).
  bool chartsheet_named(std::string_view name) const;
  // Puts a worksheet into the list at `pos` (at most the count, which appends it), and erases
  // the one at `pos` (which must exist). Chart sheets kept from the file stay where they stood
  // among the others: a new sheet comes right after the worksheet before it, ahead of a chart
  // sheet that followed that worksheet. Defined names' scopes are the caller's to renumber.
  void insert_sheet(std::size_t pos, std::shared_ptr<const Sheet> sheet);
  void erase_sheet(std::size_t pos);
  // Write access, copying the sheet first when another snapshot shares it (or when it was not
  // added through share, so that no object made const is ever written); null when the index is
  // past the last sheet.
  Sheet* sheet_mut(std::size_t index);
  // A name scoped to the sheet first, else a workbook-scoped one; names of other sheets never.
  const DefinedName* name(std::string_view name, std::size_t sheet) const;
  std::optional<TableAt> table(std::string_view name) const;
  // One more than the largest chart, image, shape, table or slicer id; none when that would
  // pass the largest 32-bit id, so that no object is ever given an id already in use.
  std::optional<std::uint32_t> next_object_id() const;
  // An id for a new PivotTable that no PivotTable holds: one more than the largest PivotTable id
  // and at least next_object_id(); once those run to the last id, the smallest id no PivotTable
  // or other object holds.
  std::uint32_t next_pivot_id() const;
  // "Sheet" and the smallest n >= 1 that no sheet is named (ASCII case ignored).
  std::string next_sheet_name() const;
  // None when the name may be used (for the sheet `renaming`, if given), else the refusal.
  std::optional<std::string> check_sheet_name(std::string_view name,
                                              std::optional<std::size_t> renaming = std::nullopt) const;

  // Defined names whose formula is a LAMBDA, in list order and their own letter case.
  std::vector<std::string> lambda_names() const;
  // The tree with calls of LAMBDA names spelled as the names are.
  Expr name_call_case(Expr tree) const;
  // Respells such calls in every cell formula and every defined name, copying only the sheets
  // that change.
  void apply_name_call_case();

 private:
  struct NoSheets {};
  explicit Workbook(NoSheets) {}
};

// Removes the control characters (U+0000 to U+001F and U+007F) from a sheet name read from a
// file: a saved file cannot hold them, so every reader drops them as it reads and the name stays
// the same from open to save. True when something was removed.
bool remove_sheet_name_controls(std::string& name);
// The import warning for it, naming the sheet as it was finally named.
std::string sheet_name_controls_warning(std::string_view final_name);

}  // namespace quorvane
