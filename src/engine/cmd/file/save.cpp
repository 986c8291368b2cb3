// Saving, encoding and exporting the active document.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/text.h"
#include "core/work_budget.h"
#include "engine/bus/session.h"
#include "engine/cmd/file/file.h"
#include "engine/cmd/file/handlers.h"
#include "engine/cmd/print/print.h"
#include "engine/file/file_bytes.h"
#include "engine/file/file_io.h"
#include "engine/file/fs.h"
#include "engine/typed/params.h"
#include "formats/file_kind.h"

namespace quorvane::cmd::file {
namespace {

// The one body of both exports: a private copy, its active sheet chosen by `sheet`, written under
// the path with the extension added unless it already ends in exactly that spelling.
Reply write_export(Session& s, const Params& p, std::string_view ext) {
  const work::Doing doing(ext == "html" ? "the HTML export" : "the CSV export");
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  Workbook copy = *(*d)->wb;
  copy.active_sheet = p.sheet();
  std::string path(*p.text("path"));
  if (!(path.size() > ext.size() && path.ends_with(ext) && path[path.size() - ext.size() - 1] == '.')) {
    path += ".";
    path += ext;
  }
  auto bytes = io::save_bytes(copy, path);
  if (!bytes) return Err{std::move(bytes).error()};
  auto written = io::write_file(path, *bytes);
  if (!written) return Err{std::move(written).error()};
  JsonObject out;
  out.set("bytes", Json(static_cast<std::uint64_t>(bytes->size())));
  out.set("path", path);
  return Json(std::move(out));
}

}  // namespace

// Without `path`, the document's own; with neither, the save-as dialog.
Reply save(Session& s, const Params& p) {
  std::optional<std::string> path;
  if (auto given = p.text("path")) {
    path = std::string(*given);
  } else if (s.has_document()) {
    path = s.documents[s.active].path;
  }
  if (!path) {
    queue_dialog(s, "saveAs");
    return Json();
  }
  if (iequals_ascii(path_extension(*path), "pdf")) {
    // A PDF is a print of the active sheet: the document keeps its path and saved state.
    return print::export_pdf_to(s, *path);
  }
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const work::Doing doing("saving");
  DocState& doc = **d;
  std::vector<std::string> warnings;
  auto size = io::save_file(*doc.wb, *path, &warnings);
  if (!size) return Err{std::move(size).error()};
  const auto kind = FileKind::from_path(*path);
  // Only files that hold the whole workbook make it clean; a CSV or HTML file keeps one sheet's
  // text and the document's own path stays where it was.
  if (!kind || kind == FileKind::Xlsx || kind == FileKind::Json) {
    doc.saved = doc.wb;
    doc.path = *path;
  }
  JsonObject out;
  out.set("bytes", Json(*size));
  out.set("path", *path);
  // Present only when something was left out, so a clean save answers as before.
  if (!warnings.empty()) {
    JsonArray list;
    for (std::string& w : warnings) list.push_back(Json(std::move(w)));
    out.set("warnings", Json(std::move(list)));
  }
  return Json(std::move(out));
}

// Never falls back to the document's own path.
Reply save_as(Session& s, const Params& p) {
  if (p.text("path")) return save(s, p);
  queue_dialog(s, "saveAs");
  return Json();
}

Reply save_bytes(Session& s, const Params& p) {
  const std::string format(*p.text("format"));
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const std::string probe = "x." + format;
  // A format outside the known kinds would come back as XLSX bytes under a name that promises
  // something else.
  if (!FileKind::from_path(probe)) return Err{p.bad("unsupported format `" + format + "`")};
  auto bytes = io::save_bytes(*(*d)->wb, probe);
  if (!bytes) return Err{std::move(bytes).error()};
  const std::string title = (*d)->display_title();
  const std::string_view stem = file_stem(title);
  JsonObject out;
  out.set("base64", io::base64_encode(*bytes));
  out.set("bytes", Json(static_cast<std::uint64_t>(bytes->size())));
  out.set("name", std::string(stem.empty() ? "Book" : stem) + "." + format);
  return Json(std::move(out));
}

Reply export_csv(Session& s, const Params& p) { return write_export(s, p, "csv"); }
Reply export_html(Session& s, const Params& p) { return write_export(s, p, "html"); }

}  // namespace quorvane::cmd::file
