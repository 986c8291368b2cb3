// Handlers of the file command family and its registry rows.
#include "engine/cmd/file.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "calc/calc_state.h"
#include "engine/cmd/edit.h"
#include "engine/cmd/params.h"
#include "engine/file_bytes.h"
#include "engine/file_io.h"
#include "engine/file_kind.h"
#include "engine/fs.h"
#include "engine/session.h"
#include "model/workbook_json.h"
#include "xlsx/sniff.h"

namespace quorvane::cmd::file {
namespace {

// Creates, opens, saves, exports, closes and switches workbooks, and lists these commands in the
// table that specs() returns. A handler takes the Session and JSON parameters and answers JSON or
// an EngineError; where the user has to choose something, it queues a request on the session and
// returns without waiting. Documents live in s.documents, and s.active picks the one that most
// handlers work on. File contents pass through the io functions as bytes, with the file name
// helping to decide the format. Opening settles whether a document gets a path, and that path
// later decides whether Save writes directly or asks.
constexpr std::string_view password_warning =
    "This workbook was password-protected. Quorvane saves it without the password.";

// Only adds to s.requests; the handler goes on and returns before the dialog is answered. The
// user's choice therefore has to arrive as a new command call, for example file.saveAs with a
// `path`.
void queue_dialog(Session& s, std::string name, Json params = Json::object()) {
  s.requests.push_back(UiRequest{UiRequest::Dialog{std::move(name), std::move(params)}});
}

// Only `text` is folded, so `lower` must already be in lower case: "PDF" matches "pdf", but "pdf"
// does not match "PDF". Bytes outside A to Z are compared as they are, whatever the locale.
bool is_ascii_lower(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// A document nobody has worked on yet, which an opened file may take the place of.
bool untouched_blank(const Session& s) {
  if (s.documents.size() != 1 || s.active != 0) return false;
  const DocState& d = s.documents.front();
  // The undo list is checked besides dirty(), because a document with undo steps has been worked
  // on even when it counts as clean.
  if (d.path || d.dirty() || !d.undo.empty()) return false;
  for (const auto& sheet : d.wb->sheets)
    if (!sheet->cells.empty()) return false;
  return true;
}

Result<Json, EngineError> run_new(Session& s, const Json& p) {
  // Both sample answers return before new_workbook(), so a refused call adds no document. Known
  // names get a plain message, unknown ones an invalid-parameter error.
  if (auto sample = str_param(p, "sample")) {
    if (*sample == "budget" || *sample == "sales" || *sample == "grades") {
      return Err{EngineError::message("sample workbooks are not supported yet")};
    }
    return Err{EngineError::invalid_params("file.new", "unknown sample `" + std::string(*sample) + "`")};
  }
  const std::size_t index = s.new_workbook();
  JsonObject out;
  out.set("index", Json(index));
  out.set("title", s.documents[index].display_title());
  return Json(std::move(out));
}

Result<Json, EngineError> run_open(Session& s, const Json& p) {
  const JsonObject* obj = p.as_object();
  if (!obj || obj->empty()) {
    queue_dialog(s, "open");
    return Json();
  }
  const std::optional<std::string_view> path = str_param(p, "path");
  std::string name;
  std::string bytes;
  // `base64` wins over `path` as the source of the bytes, and the search for an already open
  // document is then skipped. The default name ends in .xlsx because the format is judged partly
  // by the name.
  if (auto text = str_param(p, "base64")) {
    name = std::string(str_param(p, "name").value_or("Book.xlsx"));
    auto decoded = io::base64_decode(*text);
    if (!decoded) return Err{EngineError::invalid_params("file.open", "invalid base64")};
    bytes = std::move(*decoded);
  } else if (path) {
    // Paths are compared as exact text. A match only switches to the open document and reads
    // nothing from disk, so its unsaved edits stay. Imported and encrypted files are opened
    // without a path, so they do not match here until they have been saved under one.
    for (std::size_t i = 0; i < s.documents.size(); ++i) {
      if (s.documents[i].path && *s.documents[i].path == *path) {
        s.active = i;
        JsonObject out;
        out.set("alreadyOpen", true);
        out.set("index", Json(i));
        return Json(std::move(out));
      }
    }
    name = std::string(*path);
    auto read = io::read_file(*path);
    if (!read) return Err{std::move(read).error()};
    bytes = std::move(*read);
  } else {
    // Reached when there are parameters but no source among them, for example only a `password`.
    queue_dialog(s, "open");
    return Json();
  }

  // Looks at the raw bytes, because the opened workbook is not asked later whether its file was
  // encrypted.
  const Sniffed code = sniff(bytes);
  auto opened = io::open_bytes_with_password(name, bytes, str_param(p, "password"));
  if (!opened) return Err{std::move(opened).error()};

  const auto kind = FileKind::from_path(name);
  const bool encrypted = code == Sniffed::Encrypted;
  // Either the extension or the content is enough. A file named report.xlsx whose bytes are ODS
  // counts as imported and becomes "report (imported).xlsx".
  const bool imported = kind == FileKind::Xls || kind == FileKind::Xlsb || kind == FileKind::Ods ||
                        code == Sniffed::Xlsb || code == Sniffed::Ods || code == Sniffed::Xls;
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

  // Done only after the file has opened, so a failed open leaves the blank document in place. It
  // comes before add_document so that the index in the answer is taken after the removal.
  if (untouched_blank(s)) s.close_document(0);
  std::vector<std::string> warnings = std::move(opened->warnings);
  const std::size_t index = s.add_document(DocState(std::move(opened->wb), std::move(doc_path), std::move(doc_name)));
  if (const calc::Calc* state = s.documents[index].calc->engine_state(); state && state->iteration_note)
    warnings.push_back(*state->iteration_note);
  // Built after the iteration note is added, so the notice can include it, and before the loop
  // below moves the strings out of `warnings`.
  std::string notice = warnings_notice(warnings);
  if (!notice.empty()) s.requests.push_back(UiRequest{UiRequest::Notice{std::move(notice)}});

  // Taken after add_document, since adding to the documents can move them and leave an earlier
  // reference dangling.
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

Result<Json, EngineError> run_save(Session& s, const Json& p) {
  std::optional<std::string> path;
  if (auto given = str_param(p, "path")) {
    path = std::string(*given);
  } else if (s.has_document()) {
    path = s.documents[s.active].path;
  }
  // A new, imported or encrypted document has no path yet, so a plain Save ends here and asks for
  // one.
  if (!path) {
    queue_dialog(s, "saveAs");
    return Json();
  }
  if (is_ascii_lower(path_extension(*path), "pdf")) {
    return Err{EngineError::message("saving PDF files is not supported yet")};
  }
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  DocState& doc = **d;
  std::vector<std::string> warnings;
  // The document is marked as saved only after this succeeds; on an error it keeps its old path
  // and stays dirty.
  auto size = io::save_file(*doc.wb, *path, &warnings);
  if (!size) return Err{std::move(size).error()};
  // No kind means an unknown extension. That is written as XLSX, so the test below counts it as a
  // full save.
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

Result<Json, EngineError> run_save_as(Session& s, const Json& p) {
  if (str_param(p, "path")) return run_save(s, p);
  queue_dialog(s, "saveAs");
  return Json();
}

Result<Json, EngineError> run_save_bytes(Session& s, const Json& p) {
  const std::string format(str_param(p, "format").value_or("xlsx"));
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  // The format is turned into a file name, "csv" into "x.csv", because both the check and
  // save_bytes read the format from a name.
  const std::string probe = "x." + format;
  // A format outside the known kinds would come back as XLSX bytes under a name that promises
  // something else.
  if (!FileKind::from_path(probe)) {
    return Err{EngineError::invalid_params("file.saveBytes", "unsupported format `" + format + "`")};
  }
  auto bytes = io::save_bytes(*(*d)->wb, probe);
  if (!bytes) return Err{std::move(bytes).error()};
  // Kept in a local because `stem` is a view into it. A title of "Sales.xlsx" with the format csv
  // gives the name "Sales.csv".
  const std::string title = (*d)->display_title();
  const std::string_view stem = file_stem(title);
  JsonObject out;
  out.set("base64", io::base64_encode(*bytes));
  out.set("bytes", Json(static_cast<std::uint64_t>(bytes->size())));
  out.set("name", std::string(stem.empty() ? "Book" : stem) + "." + format);
  return Json(std::move(out));
}

Result<Json, EngineError> run_close(Session& s, const Json& p) {
  const bool force = bool_param(p, "force").value_or(false);
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  // Nothing is closed here: the answer says closed false and dirty true, and the caller has to
  // call again with `force` to drop the changes.
  if ((*d)->dirty() && !force) {
    JsonObject params;
    params.set("title", (*d)->display_title());
    queue_dialog(s, "saveChanges", Json(std::move(params)));
    JsonObject out;
    out.set("closed", false);
    out.set("dirty", true);
    return Json(std::move(out));
  }
  s.close_document(s.active);
  JsonObject out;
  out.set("closed", true);
  return Json(std::move(out));
}

// The one body of both exports: a private copy, its active sheet chosen by `sheet`, written under
// the path with the extension added unless it already ends in exactly that spelling.
Result<Json, EngineError> run_export(Session& s, const Json& p, std::string_view ext) {
  const auto given = str_param(p, "path");
  if (!given) return Err{EngineError::invalid_params("file.export", "missing `path`")};
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  // Changing active_sheet on the copy picks the sheet to write without switching sheets in the
  // open document. The document's path and saved state are not touched either.
  Workbook copy = *(*d)->wb;
  if (p.get("sheet")) {
    auto sheet = target_sheet(s, p);
    if (!sheet) return Err{std::move(sheet).error()};
    copy.active_sheet = *sheet;
  }
  std::string path(*given);
  // With ext "csv", "out.csv" stays, "out.CSV" becomes "out.CSV.csv" and "mycsv" becomes
  // "mycsv.csv". The size test comes first because a path of just "csv" would make the index below
  // wrap around.
  if (!(path.size() > ext.size() && path.ends_with(ext) && path[path.size() - ext.size() - 1] == '.')) {
    path += ".";
    path += ext;
  }
  // The whole file is encoded before anything is written, so an encoding error leaves an existing
  // target as it was.
  auto bytes = io::save_bytes(copy, path);
  if (!bytes) return Err{std::move(bytes).error()};
  auto written = io::write_file(path, *bytes);
  if (!written) return Err{std::move(written).error()};
  JsonObject out;
  out.set("bytes", Json(static_cast<std::uint64_t>(bytes->size())));
  out.set("path", path);
  return Json(std::move(out));
}

Result<Json, EngineError> run_export_csv(Session& s, const Json& p) { return run_export(s, p, "csv"); }
Result<Json, EngineError> run_export_html(Session& s, const Json& p) { return run_export(s, p, "html"); }

Result<Json, EngineError> run_options(Session& s, const Json&) {
  queue_dialog(s, "options");
  JsonObject out;
  if (!s.has_document()) {
    out.set("calculation", Json());
    return Json(std::move(out));
  }
  const CalcSettings& c = s.documents[s.active].wb->calc;
  std::string_view mode = "automatic";
  if (c.mode == CalcMode::AutomaticExceptTables) mode = "automaticExceptTables";
  if (c.mode == CalcMode::Manual) mode = "manual";
  JsonObject calc;
  calc.set("iterative", c.iterative);
  // JSON has no infinity or NaN, so a value that is not finite is answered as null.
  calc.set("maxChange", std::isfinite(c.max_change) ? Json(c.max_change) : Json());
  calc.set("maxIterations", Json(c.max_iterations));
  calc.set("mode", mode);
  out.set("calculation", Json(std::move(calc)));
  return Json(std::move(out));
}

Result<Json, EngineError> run_properties(Session& s, const Json& p) {
  // The fields point into the workbook that edit() provides, so they are valid only inside this
  // lambda. Keys that are left out keep their old text, and the answer holds all the properties.
  return edit(s, [&](Ctx& c) -> Result<Json, EngineError> {
    DocProps& props = c.wb.props;
    const std::pair<std::string_view, std::string*> fields[] = {
        {"title", &props.title},       {"subject", &props.subject},   {"author", &props.author},
        {"company", &props.company},   {"keywords", &props.keywords}, {"description", &props.description},
    };
    for (const auto& [key, field] : fields)
      if (auto text = str_param(p, key)) *field = std::string(*text);
    return to_json(props);
  });
}

Result<Json, EngineError> run_activate(Session& s, const Json& p) {
  const auto index = u32_param(p, "index");
  if (!index) return Err{EngineError::invalid_params("window.activate", "missing `index`")};
  // The check must come before the assignment, as other handlers index s.documents with s.active
  // directly.
  if (*index >= s.documents.size()) return Err{EngineError::invalid_params("window.activate", "no such window")};
  s.active = *index;
  return Json();
}

constexpr MenuPath file_menu{{"File"}};

// Designated initialisers must follow the order in which CommandSpec declares its members.
// file.properties is the only undoable row and the only one whose handler goes through edit().
constexpr CommandSpec rows[] = {
    {.id = "file.new", .label = "New Workbook", .enabled = always, .run = run_new, .record = Record::JournalOnly,
     .menu = file_menu, .params = R"({sample?: "budget"|"sales"|"grades"})", .shortcut = "Cmd+N"},
    {.id = "file.open", .label = "Open…", .enabled = always, .run = run_open, .record = Record::JournalOnly,
     .menu = file_menu,
     .params = "{path} | {name, base64}, plus {password} for a password-protected workbook (xlsx, xlsm, xls "
               "import, xlsb and ods data import, csv, tsv, txt, json)",
     .shortcut = "Cmd+O"},
    {.id = "file.save", .label = "Save", .enabled = has_doc, .run = run_save, .record = Record::JournalOnly,
     .menu = file_menu, .params = "{path?} (xlsx by default; .csv/.tsv/.json/.html/.pdf by extension)",
     .shortcut = "Cmd+S"},
    {.id = "file.saveAs", .label = "Save As…", .enabled = has_doc, .run = run_save_as, .record = Record::JournalOnly,
     .menu = file_menu, .params = "{path} (.xlsx, .csv, .tsv, .json, .html, or .pdf: a PDF of the active sheet)",
     .shortcut = "Cmd+Shift+S"},
    {.id = "file.saveBytes", .label = "Encode Workbook", .enabled = has_doc, .run = run_save_bytes,
     .record = Record::Neither, .menu = {}, .params = "{format?: xlsx|csv|tsv|json|html} → {base64}", .shortcut = ""},
    {.id = "file.close", .label = "Close", .enabled = has_doc, .run = run_close, .record = Record::JournalOnly,
     .menu = file_menu, .params = "{force?: bool}", .shortcut = "Cmd+W"},
    {.id = "file.exportCsv", .label = "Export as CSV", .enabled = has_doc, .run = run_export_csv,
     .record = Record::JournalOnly, .menu = MenuPath{{"File", "Export"}}, .params = "{path, sheet?}",
     .shortcut = ""},
    {.id = "file.exportHtml", .label = "Save as Web Page", .enabled = has_doc, .run = run_export_html,
     .record = Record::JournalOnly, .menu = MenuPath{{"File", "Export"}}, .params = "{path}", .shortcut = ""},
    {.id = "file.properties", .label = "Properties", .enabled = has_doc, .run = run_properties,
     .record = Record::JournalUndo, .menu = file_menu,
     .params = "{title?, subject?, author?, company?, keywords?, description?}", .shortcut = ""},
    {.id = "file.options", .label = "Options", .enabled = always, .run = run_options, .record = Record::Neither,
     .menu = file_menu,
     .params = "{} → {calculation: {mode, iterative, maxIterations, maxChange}} for the active workbook (the "
               "interface opens File › Options; change settings with their own commands, e.g. "
               "formulas.calculationOptions, view.theme, app.language.set)",
     .shortcut = ""},
    {.id = "window.activate", .label = "Switch Window", .enabled = has_doc, .run = run_activate,
     .record = Record::JournalOnly, .menu = MenuPath{{"Window"}}, .params = "{index}", .shortcut = ""},
};

}  // namespace

std::span<const CommandSpec> specs() { return rows; }

std::string_view last_component(std::string_view path) {
  // Both separators count on every platform. A path that ends in one gives an empty name, which
  // run_open replaces with "Book".
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view file_stem(std::string_view path) {
  const std::string_view last = last_component(path);
  // Without this, the last dot of ".." would be taken as the start of an extension and the stem
  // would be ".".
  if (last == "..") return last;
  const std::size_t dot = last.rfind('.');
  // A leading dot starts a name and not an extension, so ".profile" stays whole, while "a.tar.gz"
  // gives "a.tar".
  if (dot == std::string_view::npos || dot == 0) return last;
  return last.substr(0, dot);
}

std::string warnings_notice(std::span<const std::string> warnings) {
  std::string out;
  std::size_t shown = 0;
  std::size_t rest = 0;
  for (const std::string& w : warnings) {
    // Left out before counting, so it takes none of the five places; run_open still returns it in
    // `warnings`. If it is the only warning, the result is empty and no notice is queued.
    if (w == password_warning) continue;
    // Eight warnings give five paragraphs and then "3 additional import warnings."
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
