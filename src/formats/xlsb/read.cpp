// read_xlsb: the package, then the workbook part, the shared strings and each worksheet in order.
#include "formats/xlsb/xlsb.h"

#include "formats/package/package.h"
#include "formats/xlsb/package_meta.h"
#include "formats/xlsb/parts.h"

namespace quorvane {
namespace {

using namespace xlsb;

// Imports a workbook package as values in a fixed order: content types, the one workbook part, the
// shared strings, then the sheets as the workbook lists them. Each part is reached through a
// relationship, which must be internal and lead to the expected content type before the bytes are
// parsed. One Budget and one ReadReport pass through the shared strings and the worksheets, so
// limits and warnings add up over the whole import. The first error ends the read and drops the
// half-built Workbook.
constexpr std::string_view data_only_warning =
    "XLSB data-only import: formulas become their saved results and will not recalculate. Formatting, charts, "
    "images, macros and other features are not imported; dates, currency and percentages may display as numbers. "
    "Save a new .xlsx file; XLSB saving is not supported.";

bool is_other_sheet(std::string_view kind) {
  return kind == "chartsheet" || kind == "dialogsheet" || kind == "xlMacrosheet" || kind == "xlIntlMacrosheet";
}

Result<SharedStrings, IoError> read_shared_strings(Package& pkg, const std::vector<Entry>& types,
                                                   const std::vector<Rel>& rels, Budget& budget, ReadReport& report) {
  const Rel* found = nullptr;
  for (const Rel& r : rels) {
    if (r.kind != "sharedStrings") continue;
    // A second match fails even when it names the same target, so the table used can't depend on
    // the order of the relationships.
    if (found) return Err{invalid("multiple shared-string relationships")};
    found = &r;
  }
  // A workbook without shared strings is valid. With this empty table, a cell that does refer to a
  // shared string fails the index check in the sheet reader.
  if (!found) return SharedStrings();
  if (found->external) return Err{invalid("external shared-string relationship")};
  auto typed = check_type(types, found->target, ct_shared_strings);
  if (!typed) return Err{typed.error()};
  auto bytes = required(pkg, found->target);
  if (!bytes) return Err{bytes.error()};
  return shared_strings(*bytes, budget, report);
}

}  // namespace

Result<std::pair<Workbook, ReadReport>, IoError> read_xlsb(std::string_view bytes) {
  auto pkg = Package::open(bytes);
  if (!pkg) return Err{pkg.error()};
  auto types = content_types(*pkg);
  if (!types) return Err{types.error()};
  auto package_rels = relationships(*pkg, "");
  if (!package_rels) return Err{package_rels.error()};
  const Rel* main = nullptr;
  std::size_t mains = 0;
  for (const Rel& r : *package_rels) {
    if (r.kind != "officeDocument") continue;
    main = &r;
    ++mains;
  }
  // Counting the matches makes both none and several fail here, and past this line main is known
  // to be non-null.
  if (mains != 1) return Err{invalid("expected one workbook relationship")};
  if (main->external) return Err{invalid("external workbook relationship")};
  const std::string book_part = main->target;
  auto typed = check_type(*types, book_part, ct_main);
  if (!typed) return Err{typed.error()};
  auto book_bytes = required(*pkg, book_part);
  if (!book_bytes) return Err{book_bytes.error()};

  Workbook wb = Workbook::without_sheets();
  ReadReport report;
  // Added ahead of the steps that can warn, because the header promises that this warning comes
  // first.
  report.warn(data_only_warning);
  pkg->warn_duplicates(report);
  auto infos = workbook(*book_bytes, wb, report);
  if (!infos) return Err{infos.error()};
  auto book_rels = relationships(*pkg, book_part);
  if (!book_rels) return Err{book_rels.error()};
  Budget budget;
  auto strings = read_shared_strings(*pkg, *types, *book_rels, budget, report);
  if (!strings) return Err{strings.error()};

  for (SheetInfo& info : *infos) {
    if (!info.rel_id) {
      // Only a very hidden entry may lack a relationship; it has no part to read, so it is skipped
      // with a warning.
      if (info.visibility != Visibility::VeryHidden) return Err{invalid("worksheet relationship is null")};
      report.warn("XLSB module sheets were skipped.");
      continue;
    }
    const Rel* rel = nullptr;
    for (const Rel& r : *book_rels)
      if (r.id == *info.rel_id) {
        rel = &r;
        break;
      }
    if (!rel) return Err{invalid("worksheet relationship is missing")};
    if (rel->external) return Err{invalid("external sheet relationship")};
    // Tested after the external check, so an external chart sheet fails the import while an
    // internal one is just skipped.
    if (is_other_sheet(rel->kind)) {
      report.warn("XLSB non-worksheet sheets were skipped.");
      continue;
    }
    if (rel->kind != "worksheet") return Err{invalid("unknown sheet relationship type")};
    auto sheet_typed = check_type(*types, rel->target, ct_worksheet);
    if (!sheet_typed) return Err{sheet_typed.error()};
    // The name must be final before it is checked and handed to worksheet(). Removing controls can
    // leave nothing, and then the workbook supplies a name.
    if (remove_sheet_name_controls(info.name)) {
      if (info.name.empty()) info.name = wb.next_sheet_name();
      report.warn(sheet_name_controls_warning(info.name));
    }
    if (auto refusal = wb.check_sheet_name(info.name)) return Err{invalid(*refusal)};
    auto part = required(*pkg, rel->target);
    if (!part) return Err{part.error()};
    auto sheet = worksheet(*part, info.name, *strings, budget, report);
    if (!sheet) return Err{sheet.error()};
    sheet->visibility = info.visibility;
    wb.sheets.push_back(Workbook::share(std::move(*sheet)));
  }
  // Skipped sheets are not stored, so a file holding nothing but chart sheets ends here, and index
  // 0 below is valid.
  if (wb.sheets.empty()) return Err{invalid("no supported worksheets")};
  wb.active_sheet = 0;
  // Picks the first visible sheet: Hidden, Visible, Visible gives 1. With no visible sheet, 0
  // stays.
  for (std::size_t i = 0; i < wb.sheets.size(); ++i)
    if (wb.sheets[i]->visibility == Visibility::Visible) {
      wb.active_sheet = i;
      break;
    }
  return std::pair<Workbook, ReadReport>(std::move(wb), std::move(report));
}

}  // namespace quorvane
