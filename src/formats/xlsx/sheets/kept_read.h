// Keeping unmodelled package content while an XLSX package is read: the closure copier, the
// workbook- and sheet-level choice of what to keep, and the relationship-id walk.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/result.h"
#include "formats/package/package.h"
#include "formats/xlsx/sheets/read_ctx.h"
#include "formats/xlsx/sheets/sheet_text.h"
#include "model/kept_content/content.h"
#include "model/sheet.h"

namespace quorvane {

namespace kept {

inline constexpr std::string_view ct_vml = "application/vnd.openxmlformats-officedocument.vmlDrawing";

// The relationships of a part ("" for the package's own) as the file states them, or the reason
// they cannot be read.
Result<std::vector<KeptRel>, std::string> raw_rels(Package& pkg, std::string_view part);

// Whether the relationship leads to a place inside the workbook ("#Sheet2!A1", a drawing's link to
// a cell) rather than to a part: its target stays as written and nothing is copied for it.
bool leads_in_book(const KeptRel& rel);
// Whether nothing is copied for the relationship: it leaves the package or leads in the book.
inline bool no_part(const KeptRel& rel) { return rel.external || leads_in_book(rel); }

// The last segment of the relationship type.
std::string_view kind_of(const KeptRel& rel);
bool is_kind(const KeptRel& rel, std::initializer_list<std::string_view> kinds);
// Whether the relationship leads to a kind of part the writer makes itself from the model.
bool rewritten(const KeptRel& rel);
// The uri of the workbook's extension entry that lists the tables of its data model.
inline constexpr std::string_view data_model_uri = "{FCE2AD5D-F65C-4FA6-A056-5C36A1767C68}";
// The content type the format gives every part a relationship of this kind reaches (a custom XML
// item and its properties), for a package that left such a part untyped; none for other kinds.
std::optional<std::string> fixed_content_type(const KeptRel& rel);
// Whether a workbook relationship leads to a part of a kind nothing here reads or writes (another
// producer's cell pictures, XML maps): kept with what it reaches when that is all unmodelled.
bool foreign_book_part(const KeptRel& rel);

// Passes the value of every relationship-id attribute of an XML fragment through `map`; none
// when the fragment cannot be walked or `map` refuses an id.
using IdMap = std::function<std::optional<std::string>(std::string_view)>;
std::optional<std::string> map_rel_ids(std::string_view xml, const IdMap& map);
// The raw value of the first prefixed "id" attribute of a tag's attribute text.
std::optional<std::string> rel_id_attr(std::string_view tag_body);

// A part name that must never reach a written package: control characters or a colon.
bool unusable_name(std::string_view name);

// The text between double quotes, for messages naming a sheet.
std::string quoted(std::string_view s);
// The relationship of that id, or none.
const KeptRel* rel_by_id(const std::vector<KeptRel>& rels, std::string_view id);
// The workbook elements the model holds nothing of, as read, into `dest.book_settings`
// (kept_settings.cpp).
void book_settings(read::Ctx& ctx, std::string_view wb_part, KeptContent& dest);
// Why a part may not be written back as it was read, or none: an XML part whose document type
// declaration declares entities or names an outside definition (a reader of the saved file might
// expand or fetch them), or one that refers to an entity other than the five every reader knows
// (the saved part would not be XML). Bytes that are not XML are never refused.
std::optional<std::string> entity_fault(std::string_view part, std::string_view bytes);

// The extension list entries of a workbook-level part (the workbook, the styles) that a save
// keeps as written, in order, each made self-contained: those whose element is named in `keep`,
// and those that name other parts by relationship, which are kept only with those parts
// (`KeptReader::workbook`). The others, which nothing here reads, are named in `dropped` by their uri.
struct PartExtensions {
  struct Entry {
    std::string uri;
    std::string text;
    bool names_parts = false;
  };
  std::vector<Entry> kept;
  std::vector<std::string> dropped;
};
PartExtensions part_extensions(std::string_view bytes, std::initializer_list<std::string_view> keep);
// The warning naming the entries dropped from a part ("the workbook", "the styles"), or none.
std::optional<std::string> dropped_extensions_warning(std::string_view part, const std::vector<std::string>& dropped);

// The name of what an mc:AlternateContent element offers: the qualified name of its first
// Choice's first element ("(nothing)" without one).
std::string alternate_name(const El& alternate);
// The warning naming the alternate content a part's reader dropped ("the workbook", "sheet "S""),
// by what each offered, or none.
std::optional<std::string> dropped_alternates_warning(std::string_view where, const std::vector<std::string>& dropped);

// The kinds of content (as `Dropped` names them) that go with `rels` when their parts are not
// kept: each relationship's own kind and those of every relationship of every part reached from
// them, in kind order. A warning that a part was dropped tells them all, so that a comparison of
// the saved copy knows that what went with it was told.
std::vector<std::string> reached_kinds(Package& pkg, std::span<const KeptRel> rels);
// Warns `text`, telling it of the kinds in `also` (an empty one passed over) and of the kinds
// reached from `rels`.
void tell_reached(read::Ctx& ctx, std::span<const KeptRel> rels, const std::string& text,
                  std::initializer_list<std::string_view> also = {});

}  // namespace kept

// What of the elements a worksheet's reader kept as written is kept as text alone, needing no
// part, into `dest`: what the element readers set aside, and the ignored-error marks.
void take_sheet_text(const SheetText& text, KeptContent& dest);

// The keeping state of one import.
class KeptReader {
 public:
  static constexpr std::uint64_t start_bytes = 268'435'456;
  static constexpr std::uint64_t start_parts = 4'096;
  static constexpr std::uint64_t max_types_part = 16'777'216;
  static constexpr std::uint64_t max_kept_part = 67'108'864;
  static constexpr std::uint64_t max_vml = 16'777'216;
  static constexpr std::uint64_t max_fragment = 4'194'304;
  static constexpr std::size_t max_depth = 16;

  using Known = std::unordered_set<std::string>;

  // Reads the content types and decides whether keeping is on; never fails. `source` is the
  // package's bytes: worksheets are scanned a second time through a package of their own, so the
  // second reading never counts against what the import itself may read.
  explicit KeptReader(Package& pkg, std::string_view source = {});

  // The extension entries of the workbook and styles parts, with the styles part's name.
  struct BookExtensions {
    std::vector<kept::PartExtensions::Entry> workbook;
    std::string styles_part;
    std::vector<kept::PartExtensions::Entry> styles;
  };
  // Called last in an import, with the workbook part's name and its parsed root. An extension
  // entry naming parts is kept with the parts its relationships reach, or dropped with a warning.
  std::shared_ptr<const KeptContent> workbook(read::Ctx& ctx, std::string_view wb_part, const El& wb_root,
                                            BookExtensions extensions = {});
  // Called once per worksheet, right after it was read into `read`, with the elements its reader
  // kept as written; the background picture's element goes onto the sheet (`Sheet::kept_background`).
  std::shared_ptr<const KeptContent> sheet(read::Ctx& ctx, std::string_view part, Sheet& read,
                                         const SheetText& text = {});

  // Copies the closure of `rels` into `dest`; on failure the reason, and nothing changes but the
  // budgets already charged.
  Result<void, std::string> keep(read::Ctx& ctx, KeptContent& dest, const std::vector<KeptRel>& rels, Known& known);

  // Copies into `dest` the parts a VML drawing reaches through its internal relationships; its
  // relationships, external ones too, ids as read, or the reason it failed.
  Result<std::vector<KeptRel>, std::string> keep_vml_closure(read::Ctx& ctx, KeptContent& dest,
                                                                  const std::string& vml_part, Known& known);

  void sheet_elements(read::Ctx& ctx, std::string_view part, std::string_view sheet_name,
                      const std::vector<KeptRel>& rels, KeptContent& dest, std::optional<std::string>& background,
                      Known& known);
  // From the elements the worksheet's reader kept as written: the header and footer pictures'
  // drawing and the extension list entries kept as they are.
  // The sheet elements the model holds nothing of, kept as read (kept_settings.cpp).
  void sheet_settings(read::Ctx& ctx, const Sheet& read, const std::vector<KeptRel>& rels, const SheetText& text,
                      KeptContent& dest, Known& known);
  void sheet_extensions(read::Ctx& ctx, const Sheet& read, const std::vector<KeptRel>& rels,
                        const SheetText& text, KeptContent& dest, Known& known);

  // Tells of each VML drawing of the sheet that a save does not write again: one beside the drawing
  // of the notes, or whose shapes are neither notes nor kept (`kept`: the sheet's kept content).
  void tell_dropped_vml(read::Ctx& ctx, const Sheet& read, const std::vector<KeptRel>& rels, const SheetText& text,
                        const KeptContent* kept);

  bool enabled() const { return enabled_; }
  bool strict() const { return strict_; }
  std::uint64_t byte_budget() const { return byte_budget_; }
  std::uint64_t part_budget() const { return part_budget_; }
  // Tests lower the budgets to reach them without building huge packages.
  void set_budgets(std::uint64_t bytes, std::uint64_t parts) {
    byte_budget_ = bytes;
    part_budget_ = parts;
  }

 private:
  std::optional<std::string> content_type(const std::string& normalized) const;

  // The package that worksheets are scanned again through; the import's own without `source`.
  Package& scan_package(read::Ctx& ctx);

  std::string_view source_;
  std::optional<Package> rescan_;
  std::unordered_map<std::string, std::string> defaults_;
  std::unordered_map<std::string, std::string> overrides_;
  std::uint64_t byte_budget_ = start_bytes;
  std::uint64_t part_budget_ = start_parts;
  bool enabled_ = true;
  bool strict_ = false;
  // The kinds of unmodelled content a Strict package's sheets hold, and the relationships that
  // reach it, told with the workbook's warning that none of it is kept.
  std::vector<std::string> strict_kinds_;
  std::vector<KeptRel> strict_rels_;

  // Notes what of a Strict package's sheet a transitional package's keeping would have kept
  // (kept_strict.cpp).
  void note_strict_sheet(const std::vector<KeptRel>& rels, const SheetText& text);
  // The one warning of a Strict package: it names what a save does not keep, and tells each
  // kind of it (kept_strict.cpp).
  void tell_strict(read::Ctx& ctx, std::string_view wb_part, const El& wb_root);
};

}  // namespace quorvane
