// read_ods: the package checks (mimetype, manifest, content.xml) around the content import.
#include "formats/ods/ods_read.h"

#include <string>
#include <vector>

#include "formats/ods/ods_import.h"
#include "formats/ods/ods_xml.h"
#include "formats/package/package.h"
#include "formats/package/utf8.h"
#include "formats/package/xml.h"
#include "formats/sniff.h"

namespace quorvane {
namespace {

// Turns the bytes of a package into a workbook and its report, doing the small checks before the
// large parse. read_ods opens the package, tests its mimetype, walks the manifest if there is one
// in search of encryption, and only then streams content.xml through ods::Import. The first
// failing step returns its error, and the workbook and report are moved out of the importer only
// once every step has passed.
Err<IoError> manifest_fault(std::string_view reason) { return Err{IoError::xml("ODS: " + std::string(reason))}; }

// The manifest lists the package's entries; an entry with encryption data means the content
// cannot be read without a password, which this reader does not take.
Result<void, IoError> check_manifest(std::string_view bytes) {
  std::string storage;
  const std::string_view text = xml::to_utf8(bytes, storage);
  xml::Reader reader(text);
  ods::TagReader tags;
  // These are views, not copies, so the text they came from has to outlive the loop.
  std::vector<std::string_view> open;  // qualified names of the open elements
  bool root_seen = false;
  for (;;) {
    const xml::Event ev = reader.next();
    switch (ev.kind) {
      case xml::Tok::Start:
      case xml::Tok::Empty: {
        // Only a Start is tested, because an Empty element is never pushed: with 256 elements
        // open, a further Start is refused.
        if (ev.kind == xml::Tok::Start && open.size() >= ods::max_depth)
          return manifest_fault("manifest nested too deeply");
        // The depth passed here must match the one given to close. The root opens at 0 and, after
        // pop_back, closes at 0 again; an Empty element was never pushed, so its depth is still
        // open.size().
        if (auto r = tags.open(ev, open.size()); !r) {
          IoError e = r.error();
          if (e.kind == IoError::Xml) e.detail = "ODS: " + e.detail;
          return Err{std::move(e)};
        }
        const auto [ns, local] = tags.element(ev.name);
        if (open.empty()) {
          if (root_seen || ns != ods::Ns::Manifest || local != "manifest")
            return manifest_fault("expected one manifest:manifest root");
          root_seen = true;
        }
        // Matched by namespace rather than by prefix, and at any depth below the root.
        if (ns == ods::Ns::Manifest && local == "encryption-data")
          return Err{IoError::invalid("encrypted ODS files are not supported")};
        if (ev.kind == xml::Tok::Start) {
          open.push_back(ev.name);
        } else {
          tags.close(open.size());
        }
        break;
      }
      case xml::Tok::End:
        if (open.empty()) return manifest_fault("unexpected manifest closing element");
        if (ev.name != open.back())
          return manifest_fault("closing tag </" + xlsx_detail::lossy(ev.name) + "> does not match <" +
                                xlsx_detail::lossy(open.back()) + "> at byte " + std::to_string(ev.offset));
        open.pop_back();
        tags.close(open.size());
        break;
      case xml::Tok::Doctype:
        return manifest_fault("DOCTYPE is not supported");
      case xml::Tok::Error:
        return manifest_fault(reader.error() + " at byte " + std::to_string(ev.offset));
      case xml::Tok::Eof:
        if (!root_seen || !open.empty()) return manifest_fault("incomplete manifest");
        return {};
      default:
        break;  // text, references, comments and processing instructions say nothing here
    }
  }
}

}  // namespace

Result<std::pair<Workbook, ReadReport>, IoError> read_ods(std::string_view bytes) {
  auto pkg = Package::open(bytes);
  if (!pkg) return Err{pkg.error()};
  if (!has_mimetype(bytes)) return Err{IoError::invalid("missing or invalid ODS mimetype")};
  // A package without a manifest is still read; only a present one is checked.
  if (pkg->has("META-INF/manifest.xml")) {
    auto manifest = pkg->read_limited("META-INF/manifest.xml", Package::max_part);
    if (!manifest) return Err{manifest.error()};
    if (*manifest)
      if (auto r = check_manifest(**manifest); !r) return Err{r.error()};
  }
  auto content = pkg->read_limited("content.xml", Package::max_part);
  if (!content) return Err{content.error()};
  // The outer result carries a read error, the inner one says whether there was an entry at all.
  if (!*content) return Err{IoError::invalid("ODS content.xml is missing")};
  ods::Import import;
  pkg->warn_duplicates(import.report());
  if (auto r = import.parse(**content); !r) return Err{r.error()};
  // Content can parse without error and still hold no table.
  if (import.workbook().sheets.empty()) return Err{IoError::invalid("ODS contains no worksheets")};
  return std::pair{std::move(import.workbook()), std::move(import.report())};
}

}  // namespace quorvane
