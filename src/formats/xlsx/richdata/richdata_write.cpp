// Writing the rich values of cells (pictures placed in them, errors the cell format cannot hold): the
// images, the rich values, their structures and relationships, and the metadata part.
#include "formats/xlsx/richdata/richdata.h"

#include <algorithm>

#include "formats/package/ooxml_names.h"
#include "formats/package/xml.h"
#include "formats/xlsx/sheets/book_io.h"

namespace quorvane {
namespace {

constexpr std::string_view decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view ct_metadata = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheetMetadata+xml";
constexpr std::string_view ct_rich_value = "application/vnd.ms-rediz.rdRichValue+xml";
constexpr std::string_view ct_rich_value_structure = "application/vnd.ms-rediz.rdRichValueStructure+xml";
constexpr std::string_view ct_rich_value_rel = "application/vnd.ms-rediz.richvaluerel+xml";

constexpr std::string_view dynamic_array_type =
    "<metadataType name=\"XLDAPR\" minSupportedVersion=\"120000\" copy=\"1\" pasteAll=\"1\" pasteValues=\"1\" "
    "merge=\"1\" splitFirst=\"1\" rowColShift=\"1\" clearFormats=\"1\" clearComments=\"1\" assign=\"1\" coerce=\"1\" "
    "cellMeta=\"1\"/>";
constexpr std::string_view rich_value_type =
    "<metadataType name=\"XLRICHVALUE\" minSupportedVersion=\"120000\" copy=\"1\" pasteAll=\"1\" pasteValues=\"1\" "
    "merge=\"1\" splitFirst=\"1\" rowColShift=\"1\" clearFormats=\"1\" clearComments=\"1\" assign=\"1\" "
    "cellMeta=\"0\"/>";

// The dynamic-array record; `uri` differs in letter case between the two metadata texts.
std::string dynamic_array_future(std::string_view uri) {
  return "<futureMetadata name=\"XLDAPR\" count=\"1\"><bk><extLst><ext uri=\"" + std::string(uri) +
         "\"><xda:dynamicArrayProperties fDynamic=\"1\" fCollapsed=\"0\"/></ext></extLst></bk></futureMetadata>";
}

// Type 1 is right only while XLDAPR comes first in metadataTypes, as it does in both metadata
// texts. Record 0 is the single block of dynamic_array_future.
constexpr std::string_view dynamic_array_cell_metadata =
    "<cellMetadata count=\"1\"><bk><rc t=\"1\" v=\"0\"/></bk></cellMetadata>";

// `r` does two jobs: it is the number of metadata types and, as the rich type is written last,
// also that type's number counted from 1. With two values and dynamic arrays, both value records
// say t="2", with v="0" and v="1", and lead to the blocks with i="0" and i="1".
std::string metadata_xml(std::size_t values, bool dynamic) {
  const std::string r = dynamic ? "2" : "1";
  std::string s(decl);
  s += "<metadata xmlns=\"" + std::string(names::ns_main) + "\" xmlns:rv=\"" + std::string(names::ns_richdata) +
       "\" xmlns:xda=\"" + std::string(names::ns_dynamic_array) + "\">";
  s += "<metadataTypes count=\"" + r + "\">";
  if (dynamic) s += dynamic_array_type;
  s += rich_value_type;
  s += "</metadataTypes>";
  if (dynamic) s += dynamic_array_future("{BDBB8CDC-FA1E-496E-A857-3C3F30C029C3}");
  s += "<futureMetadata name=\"XLRICHVALUE\" count=\"" + std::to_string(values) + "\">";
  for (std::size_t i = 0; i < values; ++i)
    s += "<bk><extLst><ext uri=\"{3E2802C4-A4D2-4D8B-9148-E3BE6C30E623}\"><rv:rvb i=\"" + std::to_string(i) +
         "\"/></ext></extLst></bk>";
  s += "</futureMetadata>";
  if (dynamic) s += dynamic_array_cell_metadata;
  s += "<valueMetadata count=\"" + std::to_string(values) + "\">";
  // Record, block and rich value share one position, so the entry order in write() alone decides
  // what a record means.
  for (std::size_t i = 0; i < values; ++i) s += "<bk><rc t=\"" + r + "\" v=\"" + std::to_string(i) + "\"/></bk>";
  s += "</valueMetadata></metadata>";
  return s;
}

}  // namespace

// Numbers start at 1 and run through pictures and errors together, as both go into list_. Pictures
// are told apart by address, not content, so equal pictures in separate objects get separate
// numbers. The entry keeps the picture alive, so its address cannot be reused while it is a key
// here.
std::uint32_t PicturesOut::index(const std::shared_ptr<const CellPicture>& picture) {
  const auto [it, added] = numbers_.try_emplace(picture.get(), static_cast<std::uint32_t>(list_.size() + 1));
  if (added) list_.push_back(Entry{picture, nullptr});
  return it->second;
}

// Errors are matched by content, unlike pictures. After one picture numbered 1, a first error gets
// 2, and another object with the same keys and values gets 2 again.
std::uint32_t PicturesOut::error_index(const std::shared_ptr<const RichValueAsRead>& error) {
  const auto [it, added] =
      error_numbers_.try_emplace({error->keys, error->values}, static_cast<std::uint32_t>(list_.size() + 1));
  if (added) list_.push_back(Entry{nullptr, error});
  return it->second;
}

// The maps are emptied along with the list; otherwise a later call could return the number of an
// entry that has gone. Number n is the element at n - 1 of the returned list.
std::vector<PicturesOut::Entry> PicturesOut::take() {
  numbers_.clear();
  error_numbers_.clear();
  return std::exchange(list_, {});
}

namespace richdata {

// Used when the workbook has dynamic arrays but no rich values; with both, metadata_xml writes the
// two kinds into one part.
std::string dynamic_array_metadata_xml() {
  std::string s(decl);
  s += "<metadata xmlns=\"" + std::string(names::ns_main) + "\" xmlns:xda=\"" + std::string(names::ns_dynamic_array) +
       "\"><metadataTypes count=\"1\">";
  s += dynamic_array_type;
  s += "</metadataTypes>";
  s += dynamic_array_future("{bdbb8cdc-fa1e-496e-a857-3c3f30c029c3}");
  s += dynamic_array_cell_metadata;
  s += "</metadata>";
  return s;
}

// The numbers are those that error_of_rich_type turns back into the same errors on reading.
std::optional<std::uint8_t> rich_error_type(CellError error) {
  if (error == CellError::Spill) return 8;
  if (error == CellError::Calc) return 13;
  return std::nullopt;
}

// The two values are built once and shared by all callers. Any error other than Calc gives the
// spill value, so rich_error_type is the one to ask whether an error has a rich form.
std::shared_ptr<const RichValueAsRead> bare_rich_error(CellError error) {
  static const auto spill = std::make_shared<const RichValueAsRead>(
      RichValueAsRead{{{"errorType", "i"}}, {"8"}});
  static const auto calc = std::make_shared<const RichValueAsRead>(
      RichValueAsRead{{{"errorType", "i"}}, {"13"}});
  return error == CellError::Calc ? calc : spill;
}

// Takes the entries out of `out`, so the numbers must all have been handed out before, and a
// second call would find none. Entry order becomes the order of the rich values and of the
// metadata records. On an error, parts already added stay in `out`.
Result<void, IoError> write(BookOut& out, write::Rels& workbook_rels, const KeptPart* types) {
  const std::vector<PicturesOut::Entry> entries = out.pictures.take();
  if (entries.size() > max_pictures) return Err{IoError::too_large("too many cell pictures")};
  // The structures: the pictures' first, when there are pictures, then one per error's set of keys.
  std::vector<std::vector<std::pair<std::string, std::string>>> error_structures;
  const bool any_picture = std::any_of(entries.begin(), entries.end(), [](const auto& e) { return e.picture != nullptr; });
  write::Rels image_rels;
  std::string values, rels;
  std::uint64_t total = 0;
  std::size_t pictures = 0;
  for (const PicturesOut::Entry& entry : entries) {
    if (entry.error) {
      const RichValueAsRead& e = *entry.error;
      // Structures are shared by errors whose keys agree in name, type and order.
      auto s = std::find(error_structures.begin(), error_structures.end(), e.keys);
      if (s == error_structures.end()) s = error_structures.insert(error_structures.end(), e.keys);
      // The picture structure takes position 0 only when there are pictures. The second set of
      // error keys is therefore structure 2 in a workbook with pictures and 1 in one without.
      values += "<rv s=\"" + std::to_string((any_picture ? 1 : 0) + (s - error_structures.begin())) + "\">";
      for (const std::string& v : e.values) values += "<v>" + xml::esc(v) + "</v>";
      values += "</rv>";
      continue;
    }
    // Counts pictures only, because the identifier is a position in the image list and not among
    // the rich values. For an error, a picture, an error and a picture, the pictures get 0 and 1
    // although they are rich values 1 and 3.
    const std::size_t i = pictures++;
    const CellPicture& pic = *entry.picture;
    // Added before the test, so the limit includes this picture.
    total += pic.data.size();
    if (pic.data.size() > max_part_bytes || total > max_total_bytes)
      return Err{IoError::too_large("cell pictures exceed the 16 MiB image or 128 MiB workbook limit")};
    // The bytes decide the kind: a stored media type that disagrees with them is not trusted.
    const auto type = image_type(std::span<const std::uint8_t>(pic.data));
    if (!type)
      return Err{IoError::invalid(
          "cell pictures must be PNG/JPEG with at most 8192 pixels per side and 16 million pixels")};
    const std::string file = "cellImage" + std::to_string(i + 1) + "." + std::string(type->extension);
    out.default_type(type->extension, type->mime);
    out.part("xl/media/" + file, std::nullopt, std::string(pic.data.begin(), pic.data.end()));
    // One rel is added per picture, in the same order as `i`, which makes `i` its position in
    // richValueRel.xml.
    rels += "<rel r:id=\"" + image_rels.add("image", "../media/" + file) + "\"/>";
    // The three values must stay in the order of the keys in the "_localImage" structure below, as
    // nothing but position links them.
    values += "<rv s=\"0\"><v>" + std::to_string(i) + "</v><v>5</v><v>" + xml::esc(pic.alt) + "</v></rv>";
  }

  std::string rv(decl);
  rv += "<rvData xmlns=\"" + std::string(names::ns_richdata) + "\" count=\"" + std::to_string(entries.size()) + "\">";
  rv += values;
  rv += "</rvData>";
  std::string structures(decl);
  // The count includes the picture structure only under the same condition that writes it.
  structures += "<rvStructures xmlns=\"" + std::string(names::ns_richdata) + "\" count=\"" +
                std::to_string((any_picture ? 1 : 0) + error_structures.size()) + "\">";
  if (any_picture)
    structures += "<s t=\"_localImage\"><k n=\"_rvRel:LocalImageIdentifier\" t=\"i\"/><k n=\"CalcOrigin\" "
                  "t=\"i\"/><k n=\"Text\" t=\"s\"/></s>";
  for (const auto& keys : error_structures) {
    structures += "<s t=\"_error\">";
    for (const auto& [name, type] : keys)
      structures += "<k n=\"" + xml::esc_attr(name) + "\" t=\"" + xml::esc_attr(type) + "\"/>";
    structures += "</s>";
  }
  structures += "</rvStructures>";

  out.part("xl/richData/rdrichvalue.xml", ct_rich_value, std::move(rv));
  workbook_rels.add_uri(names::rel_rich_value, "richData/rdrichvalue.xml");
  out.part("xl/richData/rdrichvaluestructure.xml", ct_rich_value_structure, std::move(structures));
  workbook_rels.add_uri(names::rel_rich_value_structure, "richData/rdrichvaluestructure.xml");
  // With errors alone there is no image list. The picture reader accepts that without a warning,
  // because holds_pictures finds no "_localImage" structure.
  if (any_picture) {
    std::string rel_part(decl);
    rel_part += "<richValueRels xmlns=\"" + std::string(names::ns_richvaluerel) + "\" xmlns:r=\"" +
                std::string(names::ns_rel) + "\">";
    rel_part += rels;
    rel_part += "</richValueRels>";
    out.part("xl/richData/richValueRel.xml", ct_rich_value_rel, std::move(rel_part));
    workbook_rels.add_uri(names::rel_rich_value_rel, "richData/richValueRel.xml");
    // Image targets start with "../media/" because they are resolved from xl/richData, where the
    // list part lies.
    out.part("xl/richData/_rels/richValueRel.xml.rels", std::nullopt, image_rels.xml());
  }
  // The kept types part goes back byte for byte, and only along with at least one rich value,
  // since write_metadata does not come here otherwise.
  if (types && types->bytes) {
    out.part("xl/richData/rdRichValueTypes.xml", ct_rich_value_types, *types->bytes);
    workbook_rels.add_uri(names::rel_rich_value_types, "richData/rdRichValueTypes.xml");
  }

  // Reads out.dynamic_array at this point, so the flag must be final before the metadata is
  // written.
  out.part("xl/metadata.xml", ct_metadata, metadata_xml(entries.size(), out.dynamic_array));
  workbook_rels.add("sheetMetadata", "metadata.xml");
  return {};
}

// At most one xl/metadata.xml is written: write() covers dynamic arrays as well, so the second
// branch is for workbooks without rich values. With neither, no part or relationship is added.
Result<void, IoError> write_metadata(BookOut& out, write::Rels& workbook_rels, const KeptPart* types) {
  if (!out.pictures.empty()) return write(out, workbook_rels, types);
  if (out.dynamic_array) {
    out.part("xl/metadata.xml", ct_metadata, dynamic_array_metadata_xml());
    workbook_rels.add("sheetMetadata", "metadata.xml");
  }
  return {};
}

}  // namespace richdata
}  // namespace quorvane
