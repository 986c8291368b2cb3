// Notes and threaded comments between the model and a worksheet's comment parts.
#include "formats/xlsx/comments/comments_part.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>

#include "core/text.h"
#include "core/work_budget.h"
#include "formats/package/ooxml_names.h"
#include "formats/package/package.h"
#include "formats/package/utf8.h"
#include "formats/xlsx/charts/chart_detail.h"
#include "formats/xlsx/comments/document_tasks.h"
#include "formats/xlsx/comments/kept_vml.h"
#include "formats/xlsx/rules/sheet_rules.h"
#include "formats/xlsx/sheets/book_io.h"
#include "formats/xlsx/sheets/kept_read.h"
#include "formats/xlsx/sheets/sheet_text.h"

// A thread is also written as a placeholder note for readers that know only notes; note
// visibility is read from the note drawing, whose writing lives with the kept drawings.

namespace quorvane {
namespace comments_part {
namespace {

constexpr std::string_view ct_comments = "application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml";
constexpr std::string_view ct_threaded = "application/vnd.ms-rediz.threadedcomments+xml";

// Drawings nest shapes in groups; this bounds the walk as the element tree bounds nesting.
constexpr std::size_t max_vml_depth = 256;

std::string hex(std::uint64_t v, int digits) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%0*llX", digits, static_cast<unsigned long long>(v));
  return buf;
}

struct Reply {
  std::string id;
  std::string parent;
  std::string author;
  std::string text;
  std::string date;
};

// The namespace declarations in force at an element: prefix (empty for the default) and namespace,
// innermost last.
using Scope = std::vector<std::pair<std::string, std::string>>;

void declare(const El& el, Scope& scope) {
  for (const auto& [name, value] : el.attrs) {
    if (name == "xmlns") scope.emplace_back(std::string(), value);
    else if (name.starts_with("xmlns:")) scope.emplace_back(name.substr(6), value);
  }
}

// The namespace of an element in its scope; a drawing that declares nothing writes the usual
// prefixes.
std::string_view ns_of(const El& el, const Scope& scope) {
  const std::string_view prefix = el.prefix.view();
  for (auto it = scope.rbegin(); it != scope.rend(); ++it)
    if (it->first == prefix) return it->second;
  if (prefix == "v") return names::ns_vml;
  if (prefix == "x") return names::ns_vml_excel;
  return {};
}

// The child of that local name in the spreadsheet client data's namespace.
const El* excel_child(const El& el, std::string_view local, const Scope& scope) {
  for (const El& k : el.children) {
    if (k.name != local) continue;
    Scope inner = scope;
    declare(k, inner);
    if (ns_of(k, inner) == names::ns_vml_excel) return &k;
  }
  return nullptr;
}

// `Visible` shows the note unless it says otherwise: empty, or a true of VML's ("True", "t").
bool says_true(std::string_view text) {
  text = trim(text);
  if (text.empty()) return true;
  return !(iequals_ascii(text, "false") || iequals_ascii(text, "f") || text == "0");
}

void mark_visible(const El& shape, const Scope& scope, Sheet& sheet) {
  const El* data = excel_child(shape, "ClientData", scope);
  if (!data || data->attr("ObjectType") != std::optional<std::string_view>("Note")) return;
  Scope inner = scope;
  declare(*data, inner);
  const El* visible = excel_child(*data, "Visible", inner);
  if (!visible || !says_true(visible->text)) return;
  const El* row = excel_child(*data, "Row", inner);
  const El* col = excel_child(*data, "Column", inner);
  if (!row || !col) return;
  const auto r = xml::parse_u32(row->text);
  const auto c = xml::parse_u32(col->text);
  if (!r || !c) return;
  const auto it = sheet.comments.find(CellRef{*r, *c});
  if (it != sheet.comments.end() && !it->second.threaded) it->second.visible = true;
}

}  // namespace

std::string thread_id(std::uint64_t sheet_index, std::uint64_t serial) {
  return "{" + hex(sheet_index & 0xFFFFFFFFull, 8) + "-0000-4000-8001-" + hex(serial & 0xFFFFFFFFFFFFull, 12) + "}";
}

ThreadIds thread_ids(std::uint64_t sheet_index, const Sheet& sheet, std::set<std::string>* taken,
                     const std::set<std::string>* reserved) {
  ThreadIds ids;
  std::uint64_t serial = 0;
  for (const auto& [cell, c] : sheet.comments) {
    if (!c.threaded) continue;
    const std::size_t entries = c.replies.size() + 1;
    // The id each entry keeps as read; empty where it takes a new one.
    std::vector<std::string> kept(entries);
    if (taken && c.kept_ids) {
      std::vector<std::pair<std::string, std::string>> now{{c.author, c.text}};
      now.insert(now.end(), c.replies.begin(), c.replies.end());
      const auto read = c.kept_ids.against(now);
      const auto& then = *read.snapshot;
      const std::vector<std::string>& as_read = *read.markup;
      std::set<std::string_view> mine;
      // An entry that is not the one read at its place (changed around the carrying setter) is
      // new to the file: the id it would keep names another text.
      for (std::size_t k = 0; k < entries && k < as_read.size() && k < then.size(); ++k)
        if (!as_read[k].empty() && then[k] == now[k] && !taken->contains(as_read[k]) && mine.insert(as_read[k]).second)
          kept[k] = as_read[k];
      if (kept.front().empty()) kept.assign(entries, std::string());
    }
    std::vector<std::string>& list = ids[cell];
    for (std::string& id : kept) {
      ++serial;
      if (id.empty()) {
        id = thread_id(sheet_index, serial);
        while (taken && (taken->contains(id) || (reserved && reserved->contains(id)))) id = thread_id(sheet_index, ++serial);
      }
      if (taken) taken->insert(id);
      list.push_back(std::move(id));
    }
  }
  return ids;
}

std::set<std::string> kept_thread_ids(const Workbook& book) {
  // A task kept as read names its thread and its steps' entries by id, also once they are
  // deleted: given to a new entry, such an id would carry the task onto it.
  std::set<std::string> out = book.kept ? task_named_ids(*book.kept) : std::set<std::string>();
  for (const auto& sheet : book.sheets)
    for (const auto& [cell, c] : sheet->comments) {
      if (!c.threaded || !c.kept_ids) continue;
      for (const std::string& id : *c.kept_ids.against(std::vector<std::pair<std::string, std::string>>{}).markup)
        if (!id.empty()) out.insert(id);
    }
  return out;
}

void read_notes(const El& root, Sheet& sheet, std::string_view text) {
  // The notes' text elements as written, in the order of the comments, to go back as they were.
  std::vector<std::string> written;
  if (!text.empty()) {
    const std::string_view tag = raw::start_tag(text);
    const std::vector<raw::NsDecl> scope = raw::ns_decls(tag);
    for (const raw::Child& list : raw::children(text.substr(static_cast<std::size_t>(tag.data() - text.data())))) {
      if (list.local != "commentList") continue;
      for (const raw::Child& c : raw::children(list.text)) {
        if (c.local != "comment") continue;
        std::string runs;
        for (const raw::Child& t : raw::children(c.text))
          if (t.local == "text") {
            runs = raw::self_contained(t.text, scope);
            break;
          }
        written.push_back(std::move(runs));
      }
      break;
    }
  }
  std::vector<std::string> authors;
  if (const El* a = root.child("authors"))
    for (const El& e : a->kids("author")) authors.push_back(e.text);
  const El* list = root.child("commentList");
  if (!list) return;
  std::size_t k = 0;
  for (const El& e : list->kids("comment")) {
    // The reader fails once the work is stopped: the notes left are passed over.
    if (work::piece()) return;
    const std::size_t at = k++;
    const auto ref = e.attr("ref");
    const auto cell = ref ? CellRef::parse(*ref) : std::nullopt;
    if (!cell) continue;
    Comment c;
    if (const auto id = e.attr_u32("authorId"); id && *id < authors.size()) c.author = authors[*id];
    if (const El* t = e.child("text")) c.text = xml::rich_text(*t);
    // Some writers begin a note with its author's name, which the author field already holds.
    if (!c.author.empty() && c.text.size() > c.author.size() && c.text.starts_with(c.author) &&
        c.text[c.author.size()] == ':') {
      c.text.erase(0, c.author.size() + 1);
      if (!c.text.empty() && c.text.front() == '\n') c.text.erase(0, 1);
    }
    if (at < written.size() && !written[at].empty())
      c.kept_text = Kept<NoteText>(NoteText{c.author, c.text}, std::move(written[at]));
    sheet.comments[*cell] = std::move(c);
  }
}

void read_threads(const El& root, const std::map<std::string, std::string>& persons, Sheet& sheet) {
  std::vector<Reply> replies;
  std::map<std::string, CellRef> threads;
  std::map<CellRef, std::vector<std::string>> ids_read;  // each thread's ids, one per entry (empty where none)
  for (const El& e : root.kids("threadedComment")) {
    if (work::piece()) return;
    const auto ref = e.attr("ref");
    const auto cell = ref ? CellRef::parse(*ref) : std::nullopt;
    if (!cell) continue;
    std::string author;
    if (const auto pid = e.attr("personId")) {
      const auto it = persons.find(std::string(*pid));
      if (it != persons.end()) author = it->second;
    }
    const El* t = e.child("text");
    std::string text = t ? t->text : std::string();
    std::string date(e.attr("dT").value_or(""));
    if (const auto parent = e.attr("parentId")) {
      replies.push_back(Reply{std::string(e.attr("id").value_or("")), std::string(*parent), std::move(author),
                              std::move(text), std::move(date)});
      continue;
    }
    if (const auto id = e.attr("id")) {
      threads[std::string(*id)] = *cell;
      ids_read[*cell] = {std::string(*id)};
    }
    Comment c;
    c.author = std::move(author);
    c.text = std::move(text);
    c.threaded = true;
    c.resolved = e.flag("done", false);
    if (!date.empty()) c.dates.push_back(std::move(date));
    sheet.comments[*cell] = std::move(c);
  }
  for (Reply& r : replies) {
    const auto t = threads.find(r.parent);
    if (t == threads.end()) continue;
    const auto it = sheet.comments.find(t->second);
    if (it == sheet.comments.end()) continue;
    Comment& c = it->second;
    if (!r.date.empty()) {
      if (c.dates.size() < c.replies.size() + 1) c.dates.resize(c.replies.size() + 1);
      c.dates.push_back(std::move(r.date));
    }
    c.replies.emplace_back(std::move(r.author), std::move(r.text));
    if (const auto ids = ids_read.find(t->second); ids != ids_read.end()) ids->second.push_back(std::move(r.id));
  }
  for (auto& [cell, ids] : ids_read) {
    auto it = sheet.comments.find(cell);
    if (it == sheet.comments.end() || ids.size() != it->second.replies.size() + 1) continue;
    Comment& c = it->second;
    std::vector<std::pair<std::string, std::string>> entries{{c.author, c.text}};
    entries.insert(entries.end(), c.replies.begin(), c.replies.end());
    c.kept_ids = Kept<std::vector<std::pair<std::string, std::string>>, std::vector<std::string>>(std::move(entries),
                                                                                                   std::move(ids));
  }
}

void read_note_visibility(const El& root, Sheet& sheet) {
  // The shape elements a note may be drawn with, in the VML namespace under whatever prefix.
  static constexpr std::string_view kinds[] = {"shape", "roundrect", "rect", "oval", "line", "polyline", "arc", "curve"};
  // Depth-first over an explicit stack, so a deep drawing cannot exhaust the call stack; each
  // entry holds the declarations in force inside it.
  struct At {
    const El* el;
    std::size_t depth;
    std::shared_ptr<const Scope> scope;
  };
  Scope top;
  declare(root, top);
  std::vector<At> stack{{&root, 0, std::make_shared<const Scope>(std::move(top))}};
  while (!stack.empty()) {
    const At at = std::move(stack.back());
    stack.pop_back();
    if (at.depth > max_vml_depth) continue;
    for (auto it = at.el->children.rbegin(); it != at.el->children.rend(); ++it) {
      std::shared_ptr<const Scope> scope = at.scope;
      if (raw::declares(*it)) {
        Scope inner = *at.scope;
        declare(*it, inner);
        scope = std::make_shared<const Scope>(std::move(inner));
      }
      const bool shape = std::find(std::begin(kinds), std::end(kinds), it->name) != std::end(kinds) &&
                         ns_of(*it, *scope) == names::ns_vml && excel_child(*it, "ClientData", *scope);
      if (shape) mark_visible(*it, *scope, sheet);
      else stack.push_back(At{&*it, at.depth + 1, std::move(scope)});
    }
  }
}

void read_note_shapes(std::string_view vml, Sheet& sheet, const KeepNoteRels& keep) {
  if (xlsx_detail::utf8_first_fault(vml)) return;
  // The drawing's prefixes name its namespaces; a shape kept takes the note drawing's own.
  const kept::VmlNames names = kept::VmlNames::of(vml);
  std::set<CellRef> seen;  // the first shape of a cell is its note's
  for (const auto& [b, e] : kept::note_spans(vml, names)) {
    const std::string usual = kept::with_usual_prefixes(vml.substr(b, e - b), names);
    const std::string_view shape = usual;
    const auto at = kept::note_cell(shape);
    if (!at) continue;
    const auto it = sheet.comments.find(CellRef{at->row, at->col});
    if (it == sheet.comments.end() || !seen.insert(it->first).second) continue;
    Comment& c = it->second;
    if (c.kept_shape) continue;
    NoteShape read;
    // A picture filling the box comes with it, or the box is drawn anew: a shape naming a
    // relationship its drawing no longer has would show nothing.
    if (const std::vector<std::string> ids = kept::rel_ids(shape); !ids.empty()) {
      std::optional<NoteRels> named = keep ? keep(ids) : std::nullopt;
      if (!named) continue;
      read.rels = std::move(named->rels);
      read.parts = std::move(named->parts);
    }
    read.shape.assign(shape);
    c.kept_shape = Kept<NotePlace, NoteShape>(NotePlace{it->first, c.visible}, std::move(read));
  }
}

bool iso_shaped(std::string_view d) {
  if (d.size() < 19 || d.size() > 40) return false;
  for (std::size_t i = 0; i < d.size(); ++i) {
    const char c = d[i];
    if (i >= 19) {
      if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == ':' || c == 'Z')) return false;
    } else if (i == 4 || i == 7) {
      if (c != '-') return false;
    } else if (i == 10) {
      if (c != 'T') return false;
    } else if (i == 13 || i == 16) {
      if (c != ':') return false;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

std::string comments_xml(const Sheet& sheet, const ThreadIds& ids) {
  std::vector<std::string> keys;
  std::map<std::string, std::size_t> key_pos;
  std::vector<std::size_t> author_of;
  bool any_thread = false;
  for (const auto& [cell, c] : sheet.comments) {
    std::string key = c.author;
    if (c.threaded) {
      any_thread = true;
      const auto it = ids.find(cell);
      key = "tc=" + (it != ids.end() && !it->second.empty() ? it->second.front() : std::string());
    }
    const auto [pos, added] = key_pos.try_emplace(key, keys.size());
    author_of.push_back(pos->second);
    if (added) keys.push_back(std::move(key));
  }
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<comments xmlns=\"";
  s += names::ns_main;
  if (any_thread) {
    s += "\" xmlns:mc=\"";
    s += names::ns_markup_compat;
    s += "\" mc:Ignorable=\"xr\" xmlns:xr=\"";
    s += names::ns_revision;
  }
  s += "\"><authors>";
  for (const std::string& k : keys) s += "<author>" + xml::esc(k) + "</author>";
  s += "</authors><commentList>";
  std::size_t i = 0;
  for (const auto& [cell, c] : sheet.comments) {
    s += "<comment ref=\"" + cell.a1() + "\" authorId=\"" + std::to_string(author_of[i++]) + "\"";
    if (c.threaded) {
      const auto it = ids.find(cell);
      s += " shapeId=\"0\" xr:uid=\"" + (it != ids.end() && !it->second.empty() ? it->second.front() : std::string()) + "\"";
    }
    const std::string* read = c.kept_text.against(NoteText{c.author, c.text}).holding();
    if (read && !c.threaded && c.replies.empty()) {
      s += ">" + *read + "</comment>";
      continue;
    }
    std::string text = c.text;
    for (const auto& [author, reply] : c.replies) text += "\n" + author + ": " + reply;
    s += "><text><r>" + xml::t_el(text) + "</r></text></comment>";
  }
  return s + "</commentList></comments>";
}

std::string threaded_xml(const Sheet& sheet, const ThreadIds& ids, std::vector<std::string>& persons) {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<ThreadedComments xmlns=\"";
  s += names::ns_threaded_comments;
  s += "\" xmlns:x=\"";
  s += names::ns_main;
  s += "\">";
  std::map<std::string, std::size_t> person_pos;
  for (std::size_t i = 0; i < persons.size(); ++i) person_pos.try_emplace(persons[i], i);
  for (const auto& [cell, c] : sheet.comments) {
    if (!c.threaded) continue;
    const auto found = ids.find(cell);
    if (found == ids.end() || found->second.empty()) continue;
    const std::vector<std::string>& tid = found->second;
    for (std::size_t k = 0; k <= c.replies.size() && k < tid.size(); ++k) {
      const std::string& author = k == 0 ? c.author : c.replies[k - 1].first;
      const std::string& text = k == 0 ? c.text : c.replies[k - 1].second;
      const auto [p, added] = person_pos.try_emplace(author, persons.size());
      const std::size_t person = p->second;
      if (added) persons.push_back(author);
      s += "<threadedComment ref=\"" + cell.a1() + "\"";
      if (k < c.dates.size() && iso_shaped(c.dates[k])) s += " dT=\"" + xml::esc_attr(c.dates[k]) + "\"";
      s += " personId=\"" + person_guid(person) + "\" id=\"" + tid[k] + "\"";
      if (k == 0) {
        if (c.resolved) s += " done=\"1\"";
      } else {
        s += " parentId=\"" + tid[0] + "\"";
      }
      s += "><text>" + xml::esc(text) + "</text></threadedComment>";
    }
  }
  return s + "</ThreadedComments>";
}

}  // namespace comments_part

namespace read {
namespace {

// The relationships of a note drawing its shapes name, each with the parts it reaches, read once
// however many notes name it.
comments_part::KeepNoteRels note_rels_of(Import& imp, std::string vml) {
  struct State {
    std::optional<std::vector<KeptRel>> rels;  // the drawing's, once read
    std::map<std::string, std::optional<std::vector<KeptPart>>> reached;
  };
  auto state = std::make_shared<State>();
  return [&imp, vml = std::move(vml), state](const std::vector<std::string>& ids) -> std::optional<comments_part::NoteRels> {
    if (!state->rels) {
      auto rels = kept::raw_rels(imp.ctx.pkg, vml);
      state->rels = rels ? std::move(*rels) : std::vector<KeptRel>{};
    }
    comments_part::NoteRels out;
    for (const std::string& id : ids) {
      const auto r = std::find_if(state->rels->begin(), state->rels->end(), [&](const KeptRel& x) { return x.id == id; });
      if (r == state->rels->end()) continue;  // named as read, and missing as read
      out.rels.push_back(*r);
      auto [it, added] = state->reached.try_emplace(id);
      if (added) it->second = chart::keep_reached(imp, vml, {*r}, {});
      if (!it->second) return std::nullopt;
      for (const KeptPart& p : *it->second)
        if (std::none_of(out.parts.begin(), out.parts.end(), [&](const KeptPart& q) {
              return package::normalize(q.name) == package::normalize(p.name);
            }))
          out.parts.push_back(p);
    }
    return out;
  };
}

}  // namespace

void read_comments(SheetIn& in) {
  auto read_kind = [&](std::string_view kind, auto&& apply) {
    for (const Rel& rel : in.rels) {
      if (rel.kind != kind || rel.external || in.fatal) continue;
      auto root = in.imp.ctx.optional_xml(rel.target);
      if (!root) {
        // The import must fail; the warning keeps the loss visible to a caller that reads on.
        in.imp.ctx.warn("skipped " + rel.target + ": " + root.error().text());
        in.fatal = std::move(root).error();
        return;
      }
      if (*root) apply(**root, rel.target);
    }
  };
  read_kind("comments", [&](const El& root, const std::string& part) {
    // Read again as written, for the notes' runs.
    auto bytes = in.imp.ctx.pkg.read(part);
    std::string storage;
    // Runs kept as written would carry references to the entities a part declares, without the
    // declaration: such a part's notes are read as plain text.
    const auto why = bytes && *bytes ? kept::entity_fault(part, **bytes) : std::nullopt;
    const bool unsafe = why.has_value();
    if (unsafe) in.imp.ctx.warn("notes of " + part + " were read as plain text: " + *why);
    const std::string_view text = bytes && *bytes && !unsafe ? xml::to_utf8(**bytes, storage) : std::string_view();
    comments_part::read_notes(root, in.sheet, text);
  });
  read_kind("threadedComment", [&](const El& root, const std::string&) {
    comments_part::read_threads(root, in.imp.persons, in.sheet);
  });
  if (in.sheet.comments.empty()) return;
  // The header and footer pictures have a VML drawing of their own, which holds no notes.
  std::vector<std::string> header_footer;
  if (in.text)
    for (const std::string_view hf : in.text->all("legacyDrawingHF"))
      if (auto id = kept::rel_id_attr(raw::start_tag(hf))) header_footer.push_back(std::move(*id));
  for (const Rel& rel : in.rels) {
    if (rel.kind != "vmlDrawing" || rel.external) continue;
    if (std::find(header_footer.begin(), header_footer.end(), rel.id) != header_footer.end()) continue;
    auto root = in.imp.ctx.pkg.read_xml(rel.target);
    if (root && *root) comments_part::read_note_visibility(**root, in.sheet);
    if (auto bytes = in.imp.ctx.pkg.read(rel.target); bytes && *bytes) {
      if (auto why = kept::entity_fault(rel.target, **bytes)) {
        in.imp.ctx.warn("note shapes of " + rel.target + " were drawn anew: " + *why);
        continue;
      }
      comments_part::read_note_shapes(**bytes, in.sheet, note_rels_of(in.imp, rel.target));
    }
  }
}

}  // namespace read

namespace write {

bool write_comment_parts(SheetOut& so, std::uint32_t k) {
  const Sheet& sheet = so.sheet;
  if (sheet.comments.empty()) return false;
  if (!so.out.kept_thread_ids) so.out.kept_thread_ids = comments_part::kept_thread_ids(so.book);
  const comments_part::ThreadIds ids =
      comments_part::thread_ids(so.index, sheet, &so.out.thread_ids, &*so.out.kept_thread_ids);
  so.out.part("xl/comments" + std::to_string(k) + ".xml", comments_part::ct_comments,
              comments_part::comments_xml(sheet, ids));
  if (ids.empty()) return false;
  so.out.part("xl/threadedComments/threadedComment" + std::to_string(k) + ".xml", comments_part::ct_threaded,
              comments_part::threaded_xml(sheet, ids, so.out.persons));
  return true;
}

}  // namespace write
}  // namespace quorvane
