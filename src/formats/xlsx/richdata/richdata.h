// Pictures placed in cells: the cell-metadata and rich-value parts that carry them, both ways.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/result.h"
#include "formats/package/io_error.h"
#include "formats/package/package.h"
#include "formats/package/write_out.h"
#include "model/cell.h"
#include "model/kept_content/content.h"

namespace quorvane {

struct BookOut;
namespace read {
struct Ctx;
}

// The rich values a save writes, numbered from 1 in the order first met (the cells' value-metadata
// index): pictures by object identity, so cells sharing one picture object share one number and
// one stored image; and errors the cell format cannot hold (#SPILL!, #CALC!) by what their rich
// value says, so cells of one error and the same details share one.
class PicturesOut {
 public:
  // One rich value: a picture, or else an error's.
  struct Entry {
    std::shared_ptr<const CellPicture> picture;
    std::shared_ptr<const RichValueAsRead> error;
  };

  std::uint32_t index(const std::shared_ptr<const CellPicture>& picture);
  std::uint32_t error_index(const std::shared_ptr<const RichValueAsRead>& error);
  bool empty() const { return list_.empty(); }
  std::size_t size() const { return list_.size(); }
  // Hands the list over and leaves this one empty.
  std::vector<Entry> take();

 private:
  std::vector<Entry> list_;
  std::unordered_map<const CellPicture*, std::uint32_t> numbers_;
  std::map<std::pair<std::vector<std::pair<std::string, std::string>>, std::vector<std::string>>, std::uint32_t>
      error_numbers_;
};

namespace richdata {

// One table of limits for both directions.
inline constexpr std::size_t max_records = 100'000;
inline constexpr std::uint64_t max_part_bytes = 16'777'216;
inline constexpr std::uint64_t max_total_bytes = 134'217'728;
inline constexpr std::size_t max_pictures = 100'000;
inline constexpr std::uint32_t max_side = 8'192;
inline constexpr std::uint64_t max_area = 16'000'000;

struct ImageType {
  std::string_view mime;       // "image/png" or "image/jpeg"
  std::string_view extension;  // "png" or "jpeg"
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The kind and size of a PNG or JPEG image read from its header, when both sides and the area
// are within the limits.
std::optional<ImageType> image_type(std::span<const std::uint8_t> bytes);
std::optional<ImageType> image_type(std::string_view bytes);

// The pictures of one import, by value-metadata index - 1. Everything unusable is a warning and
// a missing entry; only a part over 16 MiB or a list of more than 100,000 records is an error.
Result<std::vector<std::shared_ptr<const CellPicture>>, IoError> read(read::Ctx& ctx, std::span<const Rel> workbook_rels);

// What a rich value of the error kind names. A cell whose error is newer than the cell format
// (#SPILL!, #CALC!, #FIELD!...) is written as the stand-in #VALUE! with a value-metadata index that
// leads to such a value.
struct RichError {
  std::optional<CellError> error;  // none for an error the engine does not have (#FIELD!, say)
  std::shared_ptr<const RichValueAsRead> value;  // the rich value as read
  std::uint8_t type = 0;                          // its "errorType"
};

// The number a rich value of the error kind gives an error ("errorType"), for those the cell
// format cannot hold: #SPILL! and #CALC!.
std::optional<std::uint8_t> rich_error_type(CellError error);
// The rich value a save writes for such an error with nothing more known of it: its type alone.
std::shared_ptr<const RichValueAsRead> bare_rich_error(CellError error);

// The errors of an import, by value-metadata index - 1: an entry is none where the record leads
// to no error (a picture, say) or the parts are unusable. Empty when the package names none.
std::vector<std::optional<RichError>> read_errors(read::Ctx& ctx, std::span<const Rel> workbook_rels);

// Whether a workbook relationship's kind is one of the rich-value or cell-metadata parts.
bool is_rich_kind(std::string_view kind);
inline constexpr std::string_view ct_rich_value_types = "application/vnd.ms-excel.rdrichvaluetypes+xml";

// The rich value a future-metadata record names ("rvb"), by its index.
std::optional<std::uint32_t> rich_value_index(const El& bk);

// The rich-value parts, the images and the metadata part for the pictures in `out`, related from
// the workbook part, with the types part as read (`types`, none to write none). A picture that
// cannot be written fails the save.
Result<void, IoError> write(BookOut& out, write::Rels& workbook_rels, const KeptPart* types = nullptr);

// The metadata part the save needs: written with the pictures when there are any, else the fixed
// dynamic-array text when a dynamic-array formula was written, else nothing.
Result<void, IoError> write_metadata(BookOut& out, write::Rels& workbook_rels, const KeptPart* types = nullptr);

// The fixed metadata text for dynamic-array formulas in a workbook without cell pictures.
std::string dynamic_array_metadata_xml();

}  // namespace richdata
}  // namespace quorvane
