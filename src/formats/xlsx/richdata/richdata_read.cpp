// Reading cell pictures: value metadata to rich values to image relationships to image parts.
#include "formats/xlsx/richdata/richdata.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

#include "core/text.h"
#include "formats/xlsx/sheets/read_ctx.h"

namespace quorvane::richdata {
namespace {

using Picture = std::shared_ptr<const CellPicture>;

constexpr std::string_view unsupported_value =
    "some rich values are unsupported or malformed; their scalar fallbacks were retained (cell pictures may be missing)";


// Serves one run: the lookup tables hold pointers into XML trees that are locals of run(), so they
// must not be used after it returns, and the caches and the byte total belong to one workbook.
class Reader {
 public:
  explicit Reader(read::Ctx& ctx) : ctx_(ctx) {}

  // Gives one entry for each record of valueMetadata, in order, null where the record leads to no
  // picture. An empty vector means that no pictures could be loaded at all. An error comes back
  // only from the relationship reads, from a part failure that ends the import, or from too many
  // records; other trouble becomes a warning.
  Result<std::vector<Picture>, IoError> run(std::span<const Rel> workbook_rels) {
    std::vector<Rel> search(workbook_rels.begin(), workbook_rels.end());
    const auto metadata_name = part(search, "sheetMetadata");
    if (!metadata_name) return none();
    auto metadata = read_xml(*metadata_name, "metadata");
    if (!metadata) return Err{std::move(metadata).error()};
    if (!*metadata) return none();
    const El& md = **metadata;

    const El* types = md.child("metadataTypes");
    if (!types) return none();
    auto type_list = entries(*types, "metadataType");
    if (!type_list) return Err{std::move(type_list).error()};
    std::uint32_t rich_type = 0;
    for (std::size_t i = 0; i < type_list->size(); ++i) {
      if ((*type_list)[i]->attr("name") != "XLRICHVALUE") continue;
      if (rich_type != 0) {
        ctx_.warn("duplicate XLRICHVALUE metadata types; cell pictures were not loaded");
        return none();
      }
      // Metadata types are numbered from 1 in the "t" of a record, so 0 is free to mean "not
      // found". With XLDAPR first and XLRICHVALUE second, this gives 2.
      rich_type = static_cast<std::uint32_t>(i + 1);
    }
    if (rich_type == 0) return none();

    auto metadata_rels = ctx_.rels(*metadata_name);
    if (!metadata_rels) return Err{std::move(metadata_rels).error()};
    // The later parts may be named by the workbook, by the metadata part or by the values part, so
    // the search list grows at each step and part() looks through all that has been gathered.
    search.insert(search.end(), metadata_rels->begin(), metadata_rels->end());
    const auto values_name = part(search, "rdRichValue");
    if (!values_name) {
      ctx_.warn("missing rich-value data relationship; cell pictures were not loaded");
      return none();
    }
    auto values_rels = ctx_.rels(*values_name);
    if (!values_rels) return Err{std::move(values_rels).error()};
    search.insert(search.end(), values_rels->begin(), values_rels->end());
    const auto structures_name = part(search, "rdRichValueStructure");
    const auto image_list_name = part(search, "richValueRel");
    if (!structures_name || !image_list_name) {
      // Rich values of other kinds only (errors the cell format cannot hold) need no images.
      if (structures_name && !holds_pictures(*structures_name)) return none();
      ctx_.warn("missing rich-value structure or image relationships; cell pictures were not loaded");
      return none();
    }

    // All three parts are read before the check below, so each unusable one gets its own warning
    // from read_xml.
    auto values = read_xml(*values_name, "rvData");
    if (!values) return Err{std::move(values).error()};
    auto structures = read_xml(*structures_name, "rvStructures");
    if (!structures) return Err{std::move(structures).error()};
    auto image_list = read_xml(*image_list_name, "richValueRels");
    if (!image_list) return Err{std::move(image_list).error()};
    if (!*values || !*structures || !*image_list) return none();
    auto image_rels = ctx_.rels(*image_list_name);
    if (!image_rels) return Err{std::move(image_rels).error()};
    // Moved into the member before indexing, because the index keeps views of the ids and pointers
    // to the records. Changing image_rels_ afterwards would leave them dangling.
    image_rels_ = std::move(*image_rels);
    // Indexed once: a rich value per cell must not scan every image relationship.
    for (const Rel& r : image_rels_) {
      const auto [it, added] = image_by_id_.try_emplace(r.id, ImageRel{&r, false});
      // The first relationship stays in the index but is marked, so that read_value refuses the id
      // instead of choosing between the two.
      if (!added) it->second.twice = true;
    }

    auto s = entries(**structures, "s");
    if (!s) return Err{std::move(s).error()};
    // structures_, rel_records_ and image_by_id_ must all be filled before the first read_value
    // call, which looks things up in each of them.
    structures_ = std::move(*s);
    auto rel = entries(**image_list, "rel");
    if (!rel) return Err{std::move(rel).error()};
    rel_records_ = std::move(*rel);
    auto rv = entries(**values, "rv");
    if (!rv) return Err{std::move(rv).error()};
    std::vector<Picture> rich_pictures;
    rich_pictures.reserve(rv->size());
    for (const El* v : *rv) {
      // Failed values are kept as null, since the metadata refers to rich values by position and
      // leaving one out would shift those after it.
      rich_pictures.push_back(read_value(*v));
      if (!rich_pictures.back()) ctx_.warn(unsupported_value);
    }

    const El* future = nullptr;
    for (const El& f : md.kids("futureMetadata"))
      if (f.attr("name") == "XLRICHVALUE") {
        future = &f;
        break;
      }
    if (!future) {
      ctx_.warn("missing XLRICHVALUE future metadata; cell pictures were not loaded");
      return none();
    }
    auto blocks = entries(*future, "bk");
    if (!blocks) return Err{std::move(blocks).error()};
    std::vector<std::optional<std::uint32_t>> value_index;
    value_index.reserve(blocks->size());
    // Blocks without a usable index keep their place as empty entries, for the same reason of
    // position.
    for (const El* bk : *blocks) value_index.push_back(rich_value_index(*bk));

    const El* value_metadata = md.child("valueMetadata");
    if (!value_metadata) return none();
    auto records = entries(*value_metadata, "bk");
    if (!records) return Err{std::move(records).error()};
    std::vector<Picture> result;
    result.reserve(records->size());
    // Two steps lead from a record to its picture. A record with v="1" takes value_index[1]; if
    // that holds 4, the picture is rich_pictures[4]. Both indexes count from 0 and are checked
    // against their lists; a failed check leaves the entry null.
    for (const El* bk : *records) {
      Picture pic;
      for (const El& rc : bk->kids("rc")) {
        // A record without a readable "t" compares unequal too and is passed over.
        if (rc.attr_u32("t") != rich_type) continue;
        const auto v = rc.attr_u32("v");
        if (v && *v < value_index.size() && value_index[*v] && *value_index[*v] < rich_pictures.size())
          pic = rich_pictures[*value_index[*v]];
        // The first record of the rich type decides, even when its index leads nowhere.
        break;
      }
      // Pushed even when null, to keep the result in step with the records.
      result.push_back(std::move(pic));
    }
    return result;
  }

 private:
  static std::vector<Picture> none() { return {}; }

  // Whether the structures part names the picture kind; an unreadable one might.
  bool holds_pictures(const std::string& name) {
    // Reads without warnings: the answer only decides whether run() reports the missing parts.
    auto bytes = ctx_.pkg.read_limited(name, max_part_bytes);
    if (!bytes || !*bytes) return true;
    auto el = xml::parse(**bytes);
    if (!el) return true;
    for (const El& st : el->kids("s"))
      if (st.attr("t") == "_localImage") return true;
    return false;
  }

  // The one part that the relationships of `kind` name; conflicting or external targets give none.
  std::optional<std::string> part(std::span<const Rel> rels, std::string_view kind) {
    std::optional<std::string> found;
    std::string key;
    for (const Rel& r : rels) {
      if (r.kind != kind) continue;
      if (r.external) {
        ctx_.warn("external " + std::string(kind) + " relationship is unsupported; cell pictures may be missing");
        return std::nullopt;
      }
      if (!found) {
        found = r.target;
        // Targets are compared in normalised form, so two spellings of one part name agree; the
        // caller gets the first spelling as written.
        key = package::normalize(r.target);
      } else if (package::normalize(r.target) != key) {
        ctx_.warn("conflicting " + std::string(kind) + " relationships; cell pictures may be missing");
        return std::nullopt;
      }
    }
    return found;
  }

  // There are two levels of failure. The outer error is for failures that must end the import; an
  // empty optional means that the part is unusable, a warning has been given and reading of the
  // workbook can go on.
  Result<std::optional<El>, IoError> read_xml(const std::string& name, std::string_view root) {
    auto bytes = ctx_.pkg.read_limited(name, max_part_bytes);
    if (!bytes) {
      if (bytes.error().ends_import()) return Err{std::move(bytes).error()};
      ctx_.warn("missing or damaged cell-picture part " + name + ": " + bytes.error().text());
      return std::optional<El>();
    }
    // The read can also succeed without giving any bytes, which is treated as a missing part but
    // has no error text to add.
    if (!*bytes) {
      ctx_.warn("missing or damaged cell-picture part " + name + ": ");
      return std::optional<El>();
    }
    auto el = xml::parse(**bytes);
    if (!el || el->name != root) {
      ctx_.warn("invalid cell-picture part " + name);
      return std::optional<El>();
    }
    return std::optional<El>(std::move(*el));
  }

  // Counts first and collects second, so a list over the limit is refused before memory is
  // reserved for it. The pointers returned point into `parent`, which must outlive them.
  Result<std::vector<const El*>, IoError> entries(const El& parent, std::string_view name) {
    std::size_t n = 0;
    for (const El& c : parent.children)
      if (c.name == name && ++n > max_records) return Err{IoError::too_large("too many cell-picture metadata records")};
    std::vector<const El*> out;
    out.reserve(n);
    for (const El& c : parent.kids(name)) out.push_back(&c);
    // The written count is only compared, never used for sizes. One that does not parse also
    // differs from n and gets the warning.
    if (const auto count = parent.attr("count"); count && xml::parse_u32(*count) != n)
      ctx_.warn("cell-picture " + parent.name + " count does not match its records");
    return out;
  }

  // An image part is read once, whatever the number of rich values naming it, so that many values
  // pointing at one large or unusable image cannot multiply the work; a refusal is repeated.
  std::optional<std::shared_ptr<const std::string>> image_part(const std::string& name, const std::string& key) {
    if (const auto seen = images_.find(key); seen != images_.end()) {
      if (!seen->second.bytes) {
        ctx_.warn(seen->second.refusal);
        return std::nullopt;
      }
      return seen->second.bytes;
    }
    // The entry is made before reading, so a failure is remembered as well: `bytes` stays null and
    // `refusal` holds the text to repeat.
    Image& img = images_[key];
    auto bytes = ctx_.pkg.read_limited(name, max_part_bytes);
    if (!bytes || !*bytes) {
      img.refusal = "missing, damaged or oversized cell picture " + name + ": " +
                    (bytes ? std::string() : bytes.error().text()) + "; kept its scalar fallback";
    } else if (!image_type(**bytes)) {
      img.refusal =
          "a cell picture is not a supported PNG/JPEG or exceeds 8192 pixels per side / 16 million pixels; kept its "
          "scalar fallback";
    } else {
      img.bytes = std::make_shared<const std::string>(std::move(**bytes));
      return img.bytes;
    }
    ctx_.warn(img.refusal);
    return std::nullopt;
  }

  // Follows one rich value to its image: "s" picks the structure, the structure's keys name the
  // values, the identifier picks a rel record, its id picks a relationship, and the target names
  // the part. Null at any step means no picture, and run() then adds its general warning to
  // whatever was said here.
  Picture read_value(const El& rv) {
    const auto s = rv.attr_u32("s");
    if (!s || *s >= structures_.size()) return nullptr;
    const El& structure = *structures_[*s];
    if (structure.attr("t") != "_localImage") return nullptr;
    std::vector<const El*> keys, values;
    for (const El& k : structure.kids("k")) keys.push_back(&k);
    for (const El& v : rv.kids("v")) values.push_back(&v);
    // Values carry no names; position alone ties them to the keys. With unequal numbers the
    // pairing cannot be relied on.
    if (keys.size() != values.size()) return nullptr;
    // A name given twice makes the member absent rather than picking one of them.
    auto member = [&](std::string_view name, std::string_view type) -> std::optional<std::string_view> {
      std::optional<std::size_t> at;
      for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i]->attr("n") != name) continue;
        if (at) return std::nullopt;
        at = i;
      }
      // A key with the right name but another type also counts as absent.
      if (!at || keys[*at]->attr("t") != type) return std::nullopt;
      return std::string_view(values[*at]->text);
    };
    const auto id_text = member("_rvRel:LocalImageIdentifier", "i");
    if (!id_text) return nullptr;
    // The identifier is a position, from 0, among the rel records, not a relationship id: "2"
    // means the third record, whose "id" is then looked up.
    const auto rel_index = xml::parse_u32(*id_text);
    if (!rel_index || *rel_index >= rel_records_.size()) return nullptr;
    const auto rel_id = rel_records_[*rel_index]->attr("id");
    if (!rel_id) return nullptr;
    const auto found = image_by_id_.find(*rel_id);
    if (found == image_by_id_.end()) return nullptr;
    const Rel* image = found->second.rel;
    if (found->second.twice || image->kind != "image" || image->external) {
      ctx_.warn("a cell picture has an external or invalid image relationship; kept its scalar fallback");
      return nullptr;
    }
    const std::string alt(member("Text", "s").value_or(""));
    // The alternative text is part of the key because it is stored in the picture. Values with the
    // same image and text share one object, while another text makes a new object from the bytes
    // that images_ already holds.
    auto key = std::make_pair(package::normalize(image->target), alt);
    if (const auto hit = cache_.find(key); hit != cache_.end()) return hit->second;

    const auto image_bytes = image_part(image->target, key.first);
    if (!image_bytes) return nullptr;
    const std::string& data = **image_bytes;
    const auto type = image_type(data);
    if (!type) return nullptr;
    // Only newly built pictures count, as cache hits have returned above. A 10 MiB image used with
    // two texts counts as 20 MiB, since each object has its own copy. The sum is tested before it
    // is stored, so a refused picture uses up nothing and a smaller one later may still fit.
    if (total_ + data.size() > max_total_bytes) {
      ctx_.warn("cell pictures exceed the 128 MiB workbook limit; remaining pictures kept their scalar fallbacks");
      return nullptr;
    }
    total_ += data.size();
    auto pic = std::make_shared<const CellPicture>(
        CellPicture{std::vector<std::uint8_t>(data.begin(), data.end()), std::string(type->mime), alt});
    cache_.emplace(std::move(key), pic);
    return pic;
  }

  read::Ctx& ctx_;
  // Owns the relationships and the id strings that image_by_id_ refers to.
  std::vector<Rel> image_rels_;
  struct ImageRel {
    const Rel* rel;
    bool twice;  // another relationship has the same id
  };
  std::unordered_map<std::string_view, ImageRel> image_by_id_;
  // These and rel_records_ point into trees held by run(); rich values refer to both by position
  // from 0.
  std::vector<const El*> structures_;
  std::vector<const El*> rel_records_;
  struct Image {
    std::shared_ptr<const std::string> bytes;  // none when refused
    std::string refusal;
  };
  // Finished pictures by normalised target and alternative text.
  std::map<std::pair<std::string, std::string>, Picture> cache_;
  std::map<std::string, Image> images_;  // by normalised part name
  // Bytes copied into the pictures built so far, held against max_total_bytes.
  std::uint64_t total_ = 0;
};

}  // namespace

// Covers more kinds than the readers here follow, and ignores ASCII letter case.
bool is_rich_kind(std::string_view kind) {
  static constexpr std::string_view kinds[] = {
      "sheetMetadata",         "rdRichValue",      "rdRichValueStructure",    "rdRichValueTypes",
      "richValueRel",          "rdRichValueWebImage", "rdArray",              "rdSupportingPropertyBag",
      "rdSupportingPropertyBagStructure"};
  return std::any_of(std::begin(kinds), std::end(kinds), [&](std::string_view k) { return iequals_ascii(k, kind); });
}

// The first extension with the rich-value uri decides: if it has no rvb element or no readable
// index, later ones are not tried. The uri is compared without regard to case, since it is found
// in both; metadata_xml writes it in capitals.
std::optional<std::uint32_t> rich_value_index(const El& bk) {
  constexpr std::string_view rich_value_ext = "{3e2802c4-a4d2-4d8b-9148-e3be6c30e623}";
  const El* ext_list = bk.child("extLst");
  if (!ext_list) return std::nullopt;
  for (const El& ext : ext_list->kids("ext")) {
    const auto uri = ext.attr("uri");
    if (!uri || !iequals_ascii(*uri, rich_value_ext)) continue;
    const El* rvb = ext.child("rvb");
    return rvb ? rvb->attr_u32("i") : std::nullopt;
  }
  return std::nullopt;
}

Result<std::vector<std::shared_ptr<const CellPicture>>, IoError> read(read::Ctx& ctx, std::span<const Rel> workbook_rels) {
  return Reader(ctx).run(workbook_rels);
}

}  // namespace quorvane::richdata
