// The OpenDocument probe: a ZIP package whose mimetype entry names a spreadsheet. Each format's
// probe sits with its reader.
#include "formats/sniff.h"

#include "core/text.h"
#include "formats/package/ooxml_names.h"
#include "formats/package/package.h"

namespace quorvane {
namespace {

constexpr std::string_view ods_mimetype = "application/vnd.oasis.opendocument.spreadsheet";

}  // namespace

bool has_mimetype(std::string_view bytes) {
  auto zip = ZipReader::open(bytes, Package::max_entries);
  if (!zip) return false;
  for (std::size_t i = 0; i < zip->size(); ++i) {
    if (zip->entry(i).name != "mimetype") continue;
    if (zip->entry(i).usize != ods_mimetype.size()) return false;
    auto data = zip->open_entry(i);
    if (!data) return false;
    auto content = zip->inflate(i, *data, ods_mimetype.size() + 1, ods_mimetype.size());
    return content && *content == ods_mimetype;
  }
  return false;
}

}  // namespace quorvane
