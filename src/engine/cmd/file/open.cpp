// Creating and opening documents, and the names an opened file gives them.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "calc/calc_state.h"
#include "core/work_budget.h"
#include "engine/bus/session.h"
#include "engine/cmd/file/file.h"
#include "engine/cmd/file/handlers.h"
#include "engine/cmd/file/sample/sample.h"
#include "engine/edit/edit.h"
#include "engine/file/file_bytes.h"
#include "engine/file/file_io.h"
#include "engine/file/fs.h"
#include "engine/typed/params.h"
#include "formats/file_kind.h"

namespace quorvane::cmd::file {
namespace {

constexpr std::string_view password_warning =
    "This workbook was password-protected. Quorvane saves it without the password.";

// A document nobody has worked on yet, which an opened file may take the place of.
bool untouched_blank(const Session& s) {
  if (s.documents.size() != 1 || s.active != 0) return false;
  const DocState& d = s.documents.front();
  if (d.path || d.dirty() || !d.undo.empty()) return false;
  for (const auto& sheet : d.wb->sheets)
    if (!sheet->cells.empty()) return false;
  return true;
}

// Finds an open document with exactly this path, and makes it active.
std::optional<std::size_t> activate_open(Session& s, std::string_view path) {
  for (std::size_t i = 0; i < s.documents.size(); ++i) {
    if (s.documents[i].path && *s.documents[i].path == path) {
      s.active = i;
      return i;
    }
  }
  return std::nullopt;
}

}  // namespace

void queue_dialog(Session& s, std::string name, Json params) {
  s.requests.push_back(UiRequest{UiRequest::Dialog{std::move(name), std::move(params)}});
}

// The row refuses any text but the three sample words; a sample whose script failed is refused
// in the same words. A `sample` that is no text opens a blank workbook.
Reply new_workbook(Session& s, const Params& p) {
  std::size_t index = 0;
  if (auto name = p.word("sample")) {
    auto wb = sample::build(*name);
    if (!wb) return Err{p.refuse_word("sample", *name)};
    index = s.add_document(DocState(std::move(*wb), std::nullopt, std::string(sample::title(*name))));
  } else {
    index = s.new_workbook();
  }
  JsonObject out;
  out.set("index", Json(index));
  out.set("title", s.documents[index].display_title());
  return Json(std::move(out));
}

// `base64` wins over `path`; with neither, the open dialog is queued.
Reply open_workbook(Session& s, const Params& p) {
  const std::optional<std::string_view> path = p.text("path");
  std::string name;
  std::string bytes;
  if (auto text = p.text("base64")) {
    name = std::string(p.text("name").value_or("Book.xlsx"));
    auto decoded = io::base64_decode(*text);
    if (!decoded) return Err{p.bad("invalid base64")};
    bytes = std::move(*decoded);
  } else if (path) {
    if (auto i = activate_open(s, *path)) {
      JsonObject out;
      out.set("alreadyOpen", true);
      out.set("index", Json(*i));
      return Json(std::move(out));
    }
    name = std::string(*path);
    auto read = io::read_file(*path);
    if (!read) return Err{std::move(read).error()};
    bytes = std::move(*read);
  } else {
    queue_dialog(s, "open");
    return Json();
  }

  auto opened = io::open_bytes_with_password(name, bytes, p.text("password"));
  if (!opened) return Err{std::move(opened).error()};
  // The workbook holds what it needs of the file; a large file's bytes would otherwise stay
  // through the first calculation, the run's busiest moment for memory.
  std::string().swap(bytes);

  // Read by an import-only reader, or named as a file that a save refuses to write.
  const auto import_only = [](std::optional<FileKind> k) {
    return k == FileKind::Xls || k == FileKind::Xlsb || k == FileKind::Ods;
  };
  const bool encrypted = opened->encrypted;
  const bool imported = import_only(opened->format) || import_only(FileKind::from_path(name));
  std::string doc_name;
  if (imported) {
    const std::string_view stem = file_stem(name);
    doc_name = std::string(stem.empty() ? "Book" : stem) + " (imported).xlsx";
  } else {
    const std::string_view last = last_component(name);
    doc_name = last.empty() ? "Book" : std::string(last);
  }
  std::optional<std::string> doc_path;
  // Saving over an imported or encrypted file would lose what only its own format holds.
  if (path && !encrypted && !imported) doc_path = std::string(*path);

  DocState doc(std::move(opened->wb), std::move(doc_path), std::move(doc_name));
  // A first calculation that stopped left cells it never computed: such a document is never
  // opened, so nothing saved, exported or read from it shows them.
  if (work::stopped()) return Err{quorvane::edit::budget_stopped()};
  if (untouched_blank(s)) s.close_document(0);
  std::vector<std::string> warnings = std::move(opened->warnings);
  const std::size_t index = s.add_document(std::move(doc));
  if (const calc::Calc* state = s.documents[index].calc->engine_state(); state && state->iteration_note)
    warnings.push_back(*state->iteration_note);
  std::string notice = warnings_notice(warnings);
  if (!notice.empty()) s.requests.push_back(UiRequest{UiRequest::Notice{std::move(notice)}});

  const DocState& d = s.documents[index];
  JsonArray sheets;
  for (const auto& sheet : d.wb->sheets) sheets.emplace_back(sheet->name);
  JsonArray warning_list;
  for (std::string& w : warnings) warning_list.emplace_back(std::move(w));
  JsonObject out;
  out.set("index", Json(index));
  out.set("sheets", Json(std::move(sheets)));
  out.set("title", d.display_title());
  out.set("warnings", Json(std::move(warning_list)));
  return Json(std::move(out));
}

std::string_view last_component(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view file_stem(std::string_view path) {
  const std::string_view last = last_component(path);
  if (last == "..") return last;
  const std::size_t dot = last.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return last;
  return last.substr(0, dot);
}

std::string warnings_notice(std::span<const std::string> warnings) {
  std::string out;
  std::size_t shown = 0;
  std::size_t rest = 0;
  for (const std::string& w : warnings) {
    if (w == password_warning) continue;
    if (shown == 5) {
      ++rest;
      continue;
    }
    if (shown > 0) out += "\n\n";
    out += w;
    ++shown;
  }
  if (rest > 0) out += "\n\n" + std::to_string(rest) + " additional import warnings.";
  return out;
}

}  // namespace quorvane::cmd::file
