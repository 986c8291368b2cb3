// The ZIP-based format probes: the OpenDocument mimetype entry and the binary-workbook main part.
#include "xlsx/sniff.h"

#include "core/text.h"
#include "xlsx/names.h"
#include "xlsx/package.h"

namespace quorvane {
namespace {

// Both probes open the bytes as a ZIP package and answer false when a step fails, so a damaged
// file is simply not recognised. has_mimetype compares the content of one named entry, while
// is_xlsb follows the package's root relationships to the main part and compares its content type.
constexpr std::string_view ods_mimetype = "application/vnd.oasis.opendocument.spreadsheet";

}  // namespace

bool has_mimetype(std::string_view bytes) {
  auto zip = ZipReader::open(bytes, Package::max_entries);
  if (!zip) return false;
  for (std::size_t i = 0; i < zip->size(); ++i) {
    if (zip->entry(i).name != "mimetype") continue;
    // A wrong declared size settles the answer before anything is inflated; only the first entry
    // of this name is considered.
    if (zip->entry(i).usize != ods_mimetype.size()) return false;
    auto data = zip->open_entry(i);
    if (!data) return false;
    auto content = zip->inflate(i, *data, ods_mimetype.size() + 1, ods_mimetype.size());
    return content && *content == ods_mimetype;
  }
  return false;
}

bool is_xlsb(std::string_view bytes) {
  auto pkg = Package::open(bytes);
  if (!pkg) return false;
  ReadReport ignored;
  auto rels = pkg->rels("", ignored);
  if (!rels) return false;
  const Rel* main = nullptr;
  for (const Rel& r : *rels) {
    if (r.kind != "officeDocument") continue;
    if (main) return false;  // exactly one is required
    main = &r;
  }
  if (!main || main->external) return false;
  auto types = pkg->read_xml("[Content_Types].xml");
  if (!types || !*types) return false;
  // The content type decides, not the part's name or extension, and letter case is ignored.
  const auto ct = ContentTypes::from_xml(**types).of(main->target);
  return ct && iequals_ascii(*ct, names::ct_binary_workbook);
}

}  // namespace quorvane
