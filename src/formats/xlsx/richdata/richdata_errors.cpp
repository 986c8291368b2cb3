// Reading the errors that rich values name: value metadata to rich values of the "_error" kind.
#include <string>

#include "core/text.h"
#include "formats/xlsx/richdata/richdata.h"
#include "formats/xlsx/sheets/read_ctx.h"

namespace quorvane::richdata {
namespace {

// The error an "errorType" names; the numbering runs as ERROR.TYPE's, from 0.
std::optional<CellError> error_of_rich_type(std::int64_t type) {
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

// Reads what the picture reader reads, without its warnings: a part it cannot use leaves the
// cells with their stand-in #VALUE!, and the picture reader has said so where pictures suffer.
class ErrorReader {
 public:
  explicit ErrorReader(read::Ctx& ctx) : ctx_(ctx) {}

  std::vector<std::optional<RichError>> run(std::span<const Rel> workbook_rels) {
    std::vector<Rel> search(workbook_rels.begin(), workbook_rels.end());
    const auto metadata_name = part(search, "sheetMetadata");
    if (!metadata_name) return {};
    const auto metadata = read_xml(*metadata_name, "metadata");
    if (!metadata) return {};
    std::uint32_t rich_type = 0;
    if (const El* types = metadata->child("metadataTypes")) {
      std::uint32_t n = 0;
      for (const El& t : types->kids("metadataType")) {
        if (++n > max_records) return {};
        if (t.attr("name") == "XLRICHVALUE") {
          rich_type = n;
          break;
        }
      }
    }
    if (rich_type == 0) return {};
    if (auto more = ctx_.pkg.rels(*metadata_name, quiet_)) search.insert(search.end(), more->begin(), more->end());
    const auto values_name = part(search, "rdRichValue");
    const auto structures_name = part(search, "rdRichValueStructure");
    if (!values_name || !structures_name) return {};
    const auto values = read_xml(*values_name, "rvData");
    const auto structures = read_xml(*structures_name, "rvStructures");
    if (!values || !structures) return {};

    // For each structure, the position of its "errorType" key when it is of the error kind, and
    // its keys (name and type) as written.
    std::vector<std::optional<std::size_t>> error_key;
    std::vector<std::vector<std::pair<std::string, std::string>>> keys;
    for (const El& s : structures->kids("s")) {
      if (error_key.size() == max_records) return {};
      std::optional<std::size_t> at;
      std::vector<std::pair<std::string, std::string>> named_keys;
      if (s.attr("t") == "_error") {
        std::size_t i = 0;
        for (const El& k : s.kids("k")) {
          if (k.attr("n") == "errorType" && !at) at = i;
          named_keys.emplace_back(k.attr("n").value_or(""), k.attr("t").value_or(""));
          ++i;
        }
      }
      error_key.push_back(at);
      keys.push_back(std::move(named_keys));
    }
    std::vector<std::optional<RichError>> named;
    bool any = false;
    for (const El& rv : values->kids("rv")) {
      if (named.size() == max_records) return {};
      std::optional<RichError> found;
      const auto s = rv.attr_u32("s");
      if (s && *s < error_key.size() && error_key[*s]) {
        std::vector<std::string> texts;
        for (const El& v : rv.kids("v")) texts.push_back(v.text);
        if (*error_key[*s] < texts.size())
          if (const auto type = xml::parse_i64(trim(texts[*error_key[*s]]))) {
            found = RichError{error_of_rich_type(*type)};
            // The value as read goes back with the cell while it holds that error (a value whose
            // keys and values disagree in number is not one a save could write again).
            if (texts.size() == keys[*s].size() && *type >= 0 && *type <= 255) {
              found->value = std::make_shared<const RichValueAsRead>(RichValueAsRead{keys[*s], std::move(texts)});
              found->type = static_cast<std::uint8_t>(*type);
            }
          }
      }
      any = any || found;
      named.push_back(found);
    }
    if (!any) return {};

    std::vector<std::optional<std::uint32_t>> future;
    for (const El& fm : metadata->kids("futureMetadata")) {
      if (fm.attr("name") != "XLRICHVALUE") continue;
      for (const El& bk : fm.kids("bk")) {
        if (future.size() == max_records) return {};
        future.push_back(rich_value_index(bk));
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
          if (v && *v < future.size() && future[*v] && *future[*v] < named.size()) entry = named[*future[*v]];
          break;
        }
        out.push_back(entry);
      }
    }
    return out;
  }

 private:
  // The one internal part that the relationships of `kind` name; none when they disagree.
  static std::optional<std::string> part(std::span<const Rel> rels, std::string_view kind) {
    std::optional<std::string> found;
    for (const Rel& r : rels) {
      if (r.kind != kind) continue;
      if (r.external) return std::nullopt;
      if (!found) found = r.target;
      else if (package::normalize(r.target) != package::normalize(*found)) return std::nullopt;
    }
    return found;
  }

  std::optional<El> read_xml(const std::string& name, std::string_view root) {
    auto bytes = ctx_.pkg.read_limited(name, max_part_bytes);
    if (!bytes || !*bytes) return std::nullopt;
    auto el = xml::parse(**bytes);
    if (!el || el->name != root) return std::nullopt;
    return std::move(*el);
  }

  read::Ctx& ctx_;
  ReadReport quiet_;  // relationship warnings the picture reader gives already
};

}  // namespace

std::vector<std::optional<RichError>> read_errors(read::Ctx& ctx, std::span<const Rel> workbook_rels) {
  return ErrorReader(ctx).run(workbook_rels);
}

}  // namespace quorvane::richdata
