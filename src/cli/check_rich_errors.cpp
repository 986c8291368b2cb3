// The real errors behind the stand-in #VALUE! of cells whose error the cell format cannot hold:
// the chain from a cell's value-metadata index through the metadata part to a rich value.
#include <algorithm>

#include "cli/check_package.h"
#include "core/text.h"
#include "formats/package/xml.h"

namespace quorvane::check {
namespace {

// Rich-data parts larger than this, or lists longer, are not followed: the cells keep the
// value the file wrote.
constexpr std::size_t max_part_bytes_read = std::size_t{16} << 20;
constexpr std::size_t max_records = 100'000;
// The extension of a future-metadata record that holds its rich value's index.
constexpr std::string_view rich_value_ext = "{3E2802C4-A4D2-4D8B-9148-E3BE6C30E623}";

// The error a rich value's "errorType" names; the numbering runs as ERROR.TYPE's, from 0.
std::optional<CellError> error_of_type(std::int64_t type) {
  switch (type) {
    case 0: return CellError::Null;
    case 1: return CellError::Div0;
    case 2: return CellError::Value;
    case 3: return CellError::Ref;
    case 4: return CellError::Name;
    case 5: return CellError::Num;
    case 6: return CellError::NA;
    case 7: return CellError::GettingData;
    case 8: return CellError::Spill;
    case 13: return CellError::Calc;
    default: return std::nullopt;
  }
}

// The part a relationship of this type leads to, searching the lists in order.
std::optional<std::string> related(std::initializer_list<const Relations*> lists, std::string_view type) {
  for (const Relations* rels : lists)
    for (const auto& [id, rel] : *rels)
      if (rel.first == type) return rel.second;
  return std::nullopt;
}

std::optional<El> read_tree(const ZipReader& zip, std::span<const std::string> names, std::string_view path) {
  auto bytes = read_listed(zip, names, path);
  if (!bytes || bytes->size() > max_part_bytes_read) return std::nullopt;
  auto tree = xml::parse(*bytes);
  if (!tree) return std::nullopt;
  return std::move(*tree);
}

// For each rich value, the error it names, or none when it is of another structure.
std::vector<std::optional<RichError>> rich_values(const El& structures, const El& values) {
  // For each structure: the position of its "errorType" key when the structure is "_error".
  std::vector<std::optional<std::size_t>> error_key;
  for (const El& s : structures.kids("s")) {
    if (error_key.size() == max_records) break;
    std::optional<std::size_t> at;
    if (s.attr("t") == "_error") {
      std::size_t i = 0;
      for (const El& k : s.kids("k")) {
        if (k.attr("n") == "errorType") {
          at = i;
          break;
        }
        ++i;
      }
    }
    error_key.push_back(at);
  }
  std::vector<std::optional<RichError>> out;
  for (const El& rv : values.kids("rv")) {
    if (out.size() == max_records) break;
    std::optional<RichError> found;
    const auto s = rv.attr_u32("s");
    if (s && *s < error_key.size() && error_key[*s]) {
      std::size_t i = 0;
      for (const El& v : rv.kids("v")) {
        if (i++ != *error_key[*s]) continue;
        if (const auto type = xml::parse_i64(v.text)) found = RichError{error_of_type(*type)};
        break;
      }
    }
    out.push_back(found);
  }
  return out;
}

}  // namespace

std::vector<std::optional<RichError>> rich_value_errors(const ZipReader& zip, std::span<const std::string> names) {
  const std::string book = main_part_name(zip, names);
  const Relations book_rels = relations(zip, names, book);
  const auto metadata_path = related({&book_rels}, "sheetMetadata");
  if (!metadata_path) return {};
  const Relations metadata_rels = relations(zip, names, *metadata_path);
  const auto values_path = related({&book_rels, &metadata_rels}, "rdRichValue");
  const auto structures_path = related({&book_rels, &metadata_rels}, "rdRichValueStructure");
  if (!values_path || !structures_path) return {};
  const auto metadata = read_tree(zip, names, *metadata_path);
  const auto values = read_tree(zip, names, *values_path);
  const auto structures = read_tree(zip, names, *structures_path);
  if (!metadata || !values || !structures) return {};
  const std::vector<std::optional<RichError>> errors = rich_values(*structures, *values);
  if (std::none_of(errors.begin(), errors.end(), [](const auto& e) { return e.has_value(); })) return {};

  // The rich-value type's number: its 1-based place among the metadata types.
  std::optional<std::uint32_t> rich_type;
  if (const El* types = metadata->child("metadataTypes")) {
    std::uint32_t n = 0;
    for (const El& t : types->kids("metadataType")) {
      ++n;
      if (t.attr("name") == "XLRICHVALUE") {
        rich_type = n;
        break;
      }
    }
  }
  if (!rich_type) return {};
  // Future-metadata records: each names a rich value by its index.
  std::vector<std::optional<std::uint32_t>> future;
  for (const El& fm : metadata->kids("futureMetadata")) {
    if (fm.attr("name") != "XLRICHVALUE") continue;
    for (const El& bk : fm.kids("bk")) {
      if (future.size() == max_records) break;
      std::optional<std::uint32_t> index;
      if (const El* list = bk.child("extLst")) {
        for (const El& ext : list->kids("ext")) {
          if (!iequals_ascii(ext.attr("uri").value_or(""), rich_value_ext)) continue;
          if (const El* rvb = ext.child("rvb")) index = rvb->attr_u32("i");
          break;
        }
      }
      future.push_back(index);
    }
    break;
  }
  std::vector<std::optional<RichError>> out;
  if (const El* vm = metadata->child("valueMetadata")) {
    for (const El& bk : vm->kids("bk")) {
      if (out.size() == max_records) break;
      std::optional<RichError> entry;
      for (const El& rc : bk.kids("rc")) {
        if (rc.attr_u32("t") != rich_type) continue;
        const auto v = rc.attr_u32("v");
        if (v && *v < future.size() && future[*v] && *future[*v] < errors.size()) entry = errors[*future[*v]];
        break;
      }
      out.push_back(entry);
    }
  }
  return out;
}

}  // namespace quorvane::check
