// "file.exportPdf" and "file.print": the active document's PDF, returned as Base64 or written to
// a path. Both read the workbook and never change it.
#include <string>
#include <string_view>

#include "core/work_budget.h"
#include "engine/cmd/print/handlers.h"
#include "engine/cmd/print/print.h"
#include "engine/file/file_bytes.h"
#include "engine/file/fs.h"
#include "engine/print/layout.h"
#include "engine/print/render.h"
#include "core/text.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"
#include "engine/bus/services.h"

namespace quorvane::cmd::print {
namespace {

// What a stop of the budget names while a PDF is made and written.
constexpr const char* pdf_export = "the PDF export";

// The budget's own message once it stopped the work; printing stops with nothing written.
EngineError stopped() { return EngineError::message(work::current->stop_message()); }

// The file written piece by piece to its temporary name, then put in place. A stop while a
// large file goes to disk drops the temporary file and leaves the target as it was.
Result<void, EngineError> write_pdf(const std::string& path, const pdf::PdfFile& file) {
  auto out = io::AtomicFile::create(path);
  if (!out) return Err{out.error()};
  for (const std::string& piece : file.pieces) {
    if (work::check_all()) return Err{stopped()};
    if (auto r = out->write(piece); !r) return r;
  }
  return out->commit();
}

// The whole file as Base64. The text is a third larger than the file, and the file is joined
// once for it: both are noted against the memory budget before they are made.
Result<std::string, EngineError> base64_of(const pdf::PdfFile& file) {
  const std::uint64_t size = file.size();
  if (!memory_budget::allow(size + size / 3 * 4 + 4) && work::stopped()) return Err{stopped()};
  const std::vector<std::uint8_t> bytes = file.joined();
  return io::base64_encode({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

// A path worth writing to: present, text and not empty.
std::optional<std::string> target_path(const Params& p) {
  auto path = p.text("path");
  if (!path || path->empty()) return std::nullopt;
  return std::string(*path);
}

// "bytes" and "pages", and "warnings" when the page limits or the choice of sheets left
// something out.
JsonObject answer(const PdfBuild& pdf) {
  JsonObject out;
  out.set("bytes", Json(pdf.file.size()));
  out.set("pages", Json(pdf.pages));
  if (!pdf.warnings.empty()) {
    JsonArray list;
    for (const std::string& w : pdf.warnings) list.push_back(Json(w));
    out.set("warnings", Json(std::move(list)));
  }
  return out;
}

// The PDF written to `path` when there is one, else answered in Base64.
Reply write_or_encode(const PdfBuild& pdf, const std::optional<std::string>& path) {
  JsonObject out = answer(pdf);
  if (path) {
    if (auto written = write_pdf(*path, pdf.file); !written) return Err{written.error()};
    out.set("path", *path);
  } else {
    auto text = base64_of(pdf.file);
    if (!text) return Err{text.error()};
    out.set("base64", std::move(*text));
  }
  return Json(std::move(out));
}

}  // namespace

Result<quorvane::print::PrintOptions, EngineError> print_options(const Params& p) {
  quorvane::print::PrintOptions o;
  o.all_sheets = p.choice<PrintSheets>("sheets") == PrintSheets::All;
  if (auto range = p.text("range")) {
    const std::string_view text = trim(*range);
    if (!text.empty()) {
      auto parsed = RangeRef::parse(split_sheet(text).rest);
      if (!parsed) return Err{p.bad("not a range: `" + std::string(text) + "`")};
      o.range = *parsed;
    }
  }
  o.fit_to_page = p.flag("fitToPage");
  return o;
}

Result<PdfBuild, EngineError> build_pdf(Session& s, const quorvane::print::PrintOptions& options, bool note_left_out) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const DocState& doc = **d;
  std::vector<std::string> skipped;
  const auto sheets = quorvane::print::layouts(*doc.wb, options, &skipped);
  if (work::stopped()) return Err{stopped()};
  auto rendered = quorvane::print::render_pdf(*doc.wb, sheets, doc.display_title(), doc.path.value_or(""));
  if (!rendered) return Err{stopped()};
  std::vector<std::string> warnings = quorvane::print::cut_warnings(sheets, skipped);
  if (note_left_out)
    if (auto note = quorvane::print::sheets_left_out(*doc.wb, options)) warnings.insert(warnings.begin(), std::move(*note));
  return PdfBuild{std::move(rendered->file), rendered->pages, std::move(warnings)};
}

Reply export_pdf(Session& s, const Params& p) {
  const work::Doing doing(pdf_export);
  auto options = print_options(p);
  if (!options) return Err{options.error()};
  // Only a print of the active sheet that nobody asked for by name says what it left out.
  auto pdf = build_pdf(s, *options, !p.given("sheets"));
  if (!pdf) return Err{pdf.error()};
  return write_or_encode(*pdf, target_path(p));
}

Reply export_pdf_to(Session& s, std::string_view path) {
  const work::Doing doing(pdf_export);
  auto pdf = build_pdf(s, quorvane::print::PrintOptions{}, true);
  if (!pdf) return Err{pdf.error()};
  return write_or_encode(*pdf, path.empty() ? std::nullopt : std::optional<std::string>(path));
}

Reply print(Session& s, const Params& p) {
  const work::Doing doing(pdf_export);
  auto options = print_options(p);
  if (!options) return Err{options.error()};
  auto pdf = build_pdf(s, *options, !p.given("sheets"));
  if (!pdf) return Err{pdf.error()};
  JsonObject out = answer(*pdf);
  auto text = base64_of(pdf->file);
  if (!text) return Err{text.error()};
  out.set("base64", std::move(*text));
  if (auto path = target_path(p)) {
    if (auto written = write_pdf(*path, pdf->file); !written) return Err{written.error()};
    out.set("path", *path);
  }
  return Json(std::move(out));
}

}  // namespace quorvane::cmd::print
