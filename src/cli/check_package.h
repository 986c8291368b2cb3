// Raw views of a workbook package for the check tool: parts, flat XML elements, relationship
// targets, the full-recalculation flag and the structural validation of a written package.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/cell_ref.h"
#include "core/result.h"
#include "core/value.h"
#include "formats/package/zip.h"

namespace quorvane::check {

using Attrs = std::vector<std::pair<std::string, std::string>>;

// One start or empty-element tag: local name and attributes (local names) in written order.
struct XmlElement {
  std::string name;
  Attrs attrs;
};

// Parts longer than this are cut off without an error.
inline constexpr std::uint64_t max_part_bytes = std::uint64_t{64} << 20;
// Entries listed from one archive.
inline constexpr std::size_t max_zip_names = 200'000;

// Opens an archive of any entry count (the reader bounds its records by the archive's size).
Result<ZipReader, ZipOpenError> open_zip(std::string_view bytes);

// The decompressed bytes of the entry of exactly that name, or "{name}: {reason}".
Result<std::string, std::string> read_zip_part(const ZipReader& zip, std::string_view name);
// Every start and empty-element tag in document order, or "invalid XML: {reason}".
Result<std::vector<XmlElement>, std::string> xml_elements(std::string_view bytes);
std::optional<std::string_view> attr(const Attrs& attrs, std::string_view name);
std::string_view local_name(std::string_view qname);
// A package path without leading "/": fragment dropped, percent-decoded, joined to `base`
// unless absolute, "." and empty segments dropped, ".." never climbing above the root.
std::string resolve_target(std::string_view base, std::string_view target);
// The main workbook part's name, as the package's root relationships give it.
std::string main_part_name(const ZipReader& zip, std::span<const std::string> names);
// Whether the main workbook part's calcPr asks for a full recalculation on load.
bool full_calc_on_load(const ZipReader& zip, std::span<const std::string> names);

// What the package tells of the program that saved it (and so computed its cached values).
struct Producer {
  // The Macintosh edition of the application (docProps/app.xml names it), whose character set
  // and East Asian text functions differ from the edition whose rules the engine follows.
  bool macintosh = false;
  // Another program altogether: the workbook part's fileVersion names an application other than
  // the spreadsheet application's own "xl".
  bool other_program = false;
  // When the file was last saved (docProps/core.xml, or a legacy file's summary information),
  // in milliseconds since 1970 UTC: its cached values were computed as of then.
  std::optional<double> saved_ms;
};
Producer producer_of(const ZipReader& zip, std::span<const std::string> names);
// The same told by a legacy workbook's summary information (its application name and the time
// it was last saved). Nothing is known of an unreadable container.
Producer producer_of_compound(std::string_view bytes);

// The file entries among the first max_zip_names, in archive order; folders and entries whose
// data cannot be located are left out.
std::vector<std::string> zip_names(const ZipReader& zip);
// Leading "/" removed, ASCII letters lowered.
std::string part_key(std::string_view name);
// The problems of a package's structure, or one error text.
Result<std::vector<std::string>, std::string> validate_package(std::string_view bytes);

// One cell of a worksheet part as written: its cached value and whether it holds a formula.
struct RawCell {
  CellRef at;
  Value value;
  bool formula = false;
  bool empty_formula = false;    // a formula element with no text that belongs to no shared group
  std::optional<RangeRef> block;  // the range of an array formula anchored here
  std::string_view text;          // the formula's stored text, references undone; "" for a follower
                                  // (held by its sheet's RawSheet::texts)
  std::optional<std::uint32_t> shared;  // the shared group a formula belongs to
  std::optional<std::uint32_t> vm;      // the value-metadata record (1-based) of a rich value
};

// A worksheet as a reader that does not calculate sees it; cells in document order, those with
// neither a value nor a formula left out.
// The formula texts of a sheet's cells, kept end to end in blocks: millions of texts cost their
// bytes, not an allocation each. A text kept stays where it is while the sheet lives.
class TextBlocks {
 public:
  TextBlocks() = default;
  TextBlocks(TextBlocks&&) noexcept = default;
  TextBlocks& operator=(TextBlocks&&) noexcept = default;
  // The cells' views point into the blocks: a copy would leave them pointing into the original.
  TextBlocks(const TextBlocks&) = delete;
  TextBlocks& operator=(const TextBlocks&) = delete;

  std::string_view keep(std::string_view text);

 private:
  static constexpr std::size_t block_size = std::size_t{1} << 20;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t used_ = 0, room_ = 0;  // in the last block
};

struct RawSheet {
  std::string name;
  std::string part;  // the worksheet part's path in the package
  // A deque: a sheet of millions of cells grows without copying what it holds (nor holding it
  // twice while a vector's room doubles).
  std::deque<RawCell> cells;
  TextBlocks texts;
};

// Relationship id -> (type's last segment, target resolved to a package path) of one part.
using Relations = std::map<std::string, std::pair<std::string, std::string>>;
Relations relations(const ZipReader& zip, std::span<const std::string> names, std::string_view part);
// The part at `path`, found whatever the letter case or folder separators of its entry name.
Result<std::string, std::string> read_listed(const ZipReader& zip, std::span<const std::string> names,
                                             std::string_view path);

// One worksheet the workbook part lists: its name and its part, found by its relationship or, for
// a sheet listed without one, by its place among the package's worksheet parts, as the reader
// finds it.
struct ListedSheet {
  std::string name;
  std::string part;
};
std::vector<ListedSheet> listed_worksheets(const ZipReader& zip, std::span<const std::string> names,
                                           std::span<const XmlElement> book_els, const Relations& book_rels);

// The worksheets of a package in workbook order, or one error text.
Result<std::vector<RawSheet>, std::string> raw_sheets(std::string_view bytes);

// What a rich value of the error kind stands for. A cell whose error is newer than the cell
// format (#SPILL!, #CALC!, #FIELD!...) is written as the stand-in #VALUE! with a value-metadata
// index ("vm") that leads to a rich value naming the real error.
struct RichError {
  std::optional<CellError> error;  // none for an error the engine does not have (#FIELD!, say)
};
// The rich-value errors of a package, by value-metadata record (the cell's vm - 1); an entry is
// none where the record is missing, broken or no error (a picture in a cell). Empty when the
// package has no such records.
std::vector<std::optional<RichError>> rich_value_errors(const ZipReader& zip, std::span<const std::string> names);

}  // namespace quorvane::check
