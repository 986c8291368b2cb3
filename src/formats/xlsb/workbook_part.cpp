// The workbook part (date system and sheet list) and the shared-strings part of an XLSB package.
#include "formats/xlsb/parts.h"

namespace quorvane::xlsb {
namespace {

// Parses the two parts that the worksheets depend on: the workbook part, giving the date system
// and the ordered sheet list, and the shared-string table that cells index into. Both loop over
// Records::next() and succeed only at the part's own end record, so a part that just stops is
// refused. workbook() tracks whether its sheet list was seen and is open, and passes over record
// types it doesn't know. shared_strings() accepts nothing but items and the end, and holds the
// table to the count declared in its header.
enum : std::uint16_t {
  begin_book = 131,
  end_book = 132,
  begin_sheet_list = 143,
  end_sheet_list = 144,
  wb_prop = 153,
  bundle_sheet = 156,
  sst_item = 19,
  begin_sst = 159,
  end_sst = 160,
};

constexpr std::uint32_t max_shared_strings = 1'000'000;
constexpr std::uint32_t max_sheet_name = 31;
constexpr std::uint32_t max_code_name = 31;
constexpr std::uint32_t max_rel_id = 255;

Result<SheetInfo, IoError> bundle_sheet_entry(std::string_view payload) {
  Bytes in(payload);
  auto visibility = in.u32();
  if (!visibility) return Err{visibility.error()};
  // The cast below hands the number straight to Visibility, so the enum's values must match the
  // file's 0, 1 and 2.
  if (*visibility >= 3) return Err{invalid("invalid sheet visibility")};
  auto id = in.u32();
  if (!id) return Err{id.error()};
  // The ID is checked and then dropped; read_xlsb finds the sheet's part through the relationship
  // ID instead.
  if (*id < 1 || *id > 65'535) return Err{invalid("invalid worksheet ID")};
  SheetInfo info;
  info.visibility = static_cast<Visibility>(*visibility);
  std::string rel_id;
  auto has_rel = in.string(max_rel_id, true, rel_id);
  if (!has_rel) return Err{has_rel.error()};
  // A null string leaves rel_id unset, which read_xlsb treats differently from an ID that matches
  // no relationship.
  if (*has_rel) info.rel_id = std::move(rel_id);
  // The limit counts UTF-16 units, not bytes: 31 characters that take three bytes each pass and
  // fill 93 bytes of UTF-8.
  auto name = in.string(max_sheet_name, false, info.name);
  if (!name) return Err{name.error()};
  auto done = in.finish();
  if (!done) return Err{done.error()};
  return info;
}

Result<void, IoError> workbook_props(std::string_view payload, Workbook& wb) {
  Bytes in(payload);
  auto flags = in.u32();
  if (!flags) return Err{flags.error()};
  auto theme_version = in.u32();
  if (!theme_version) return Err{theme_version.error()};
  std::string code_name;
  auto name = in.string(max_code_name, false, code_name);
  if (!name) return Err{name.error()};
  auto done = in.finish();
  if (!done) return Err{done.error()};
  // Only the lowest bit matters here, so flags of 0x21 select D1904 and 0x20 selects D1900. It is
  // set after the whole record has been checked; a later record of this type overrides it.
  wb.date_system = (*flags & 1) ? DateSystem::D1904 : DateSystem::D1900;
  return {};
}

Result<void, IoError> no_fields(const Record& r) { return Bytes(r.payload).finish(); }

}  // namespace

Result<std::vector<SheetInfo>, IoError> workbook(std::string_view part, Workbook& wb, ReadReport& report) {
  Records records(part, report);
  auto first = records.next();
  if (!first) return Err{first.error()};
  // The first test covers an empty part, for which next() succeeds but holds no record; it must
  // come before the record is read.
  if (!*first || (*first)->type != begin_book || !(*first)->payload.empty())
    return Err{invalid("missing part begin record")};
  std::vector<SheetInfo> sheets;
  bool list_seen = false;
  bool list_open = false;
  for (;;) {
    auto next = records.next();
    if (!next) return Err{next.error()};
    if (!*next) return Err{invalid("missing workbook end record")};
    const Record& r = **next;
    switch (r.type) {
      case begin_sheet_list: {
        if (list_seen) return Err{invalid("duplicate worksheet list")};
        auto ok = no_fields(r);
        if (!ok) return Err{ok.error()};
        // list_seen stays set after the list closes, which makes a second list fail, while
        // list_open limits where sheet entries may stand.
        list_seen = list_open = true;
        break;
      }
      case end_sheet_list: {
        if (!list_open) return Err{invalid("unexpected worksheet list end")};
        auto ok = no_fields(r);
        if (!ok) return Err{ok.error()};
        list_open = false;
        break;
      }
      case wb_prop: {
        auto ok = workbook_props(r.payload, wb);
        if (!ok) return Err{ok.error()};
        break;
      }
      case bundle_sheet: {
        if (!list_open) return Err{invalid("worksheet outside the worksheet list")};
        // Tested before the entry is parsed: the 1024th sheet is stored and the 1025th fails.
        if (sheets.size() >= max_sheets) return Err{IoError::too_large("XLSB exceeds 1024 sheets")};
        auto info = bundle_sheet_entry(r.payload);
        if (!info) return Err{info.error()};
        sheets.push_back(std::move(*info));
        break;
      }
      case end_book: {
        // Refuses both a workbook with no sheet list and one whose list was not closed.
        if (!list_seen || list_open) return Err{invalid("incomplete worksheet list")};
        auto ended = records.end(r.payload.size());
        if (!ended) return Err{ended.error()};
        return sheets;
      }
      default:
        break;
    }
  }
}

Result<SharedStrings, IoError> shared_strings(std::string_view part, Budget& budget, ReadReport& report) {
  Records records(part, report);
  auto first = records.next();
  if (!first) return Err{first.error()};
  if (!*first || (*first)->type != begin_sst) return Err{invalid("missing shared-string begin record")};
  Bytes head((*first)->payload);
  auto total = head.u32();
  if (!total) return Err{total.error()};
  auto unique = head.u32();
  if (!unique) return Err{unique.error()};
  auto head_done = head.finish();
  if (!head_done) return Err{head_done.error()};
  // Must come before reserve(), which would otherwise take its size from an unchecked number in
  // the file.
  if (*unique > *total || *unique > max_shared_strings)
    return Err{IoError::too_large("invalid or oversized shared-string count")};
  SharedStrings strings;
  strings.reserve(*unique);
  std::string text;
  for (;;) {
    auto next = records.next();
    if (!next) return Err{next.error()};
    if (!*next) return Err{invalid("missing shared-string end record")};
    const Record& r = **next;
    if (r.type == sst_item) {
      Bytes in(r.payload);
      auto read = rich_string(in, text);
      if (!read) return Err{read.error()};
      auto done = in.finish();
      if (!done) return Err{done.error()};
      // Charged once per table entry, however many cells refer to it; the sheet reader adds
      // nothing for shared cells.
      auto counted = budget.add_text(text.size());
      if (!counted) return Err{counted.error()};
      if (strings.size() >= *unique) return Err{invalid("too many shared-string items")};
      // Copies the text, so the buffer can be reused for the next item. The position in the vector
      // is the index that cells use, so no item may be skipped.
      strings.push_back(std::make_shared<const std::string>(text));
    } else if (r.type == end_sst) {
      auto ended = records.end(r.payload.size());
      if (!ended) return Err{ended.error()};
      // The check above stops a surplus item, and this one catches a shortage: a declared 3 with 2
      // items fails here.
      if (strings.size() != *unique) return Err{invalid("shared-string count does not match records")};
      return strings;
    } else {
      return Err{invalid("unexpected shared-string record")};
    }
  }
}

}  // namespace quorvane::xlsb
