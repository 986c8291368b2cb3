// A document task names the thread it belongs to (its anchor) and, in each step of its history,
// the entry the step was taken in, all by threaded-comment id. The part goes back as read while
// every id it names is still written; a task whose thread was deleted goes with a warning, as it
// would point nowhere, and a step taken in a reply no longer written (its thread changed around
// it) is anchored on the task's thread, which still stands and is what the task belongs to.
#include "formats/xlsx/comments/document_tasks.h"

#include <algorithm>

#include "formats/package/package.h"
#include "formats/package/utf8.h"
#include "formats/package/xml.h"
#include "formats/xlsx/sheets/kept_read.h"
#include "formats/xlsx/sheets/sheet_text.h"

namespace quorvane::comments_part {
namespace task_text {

// The first child of that local name.
std::optional<raw::Child> child(std::string_view element, std::string_view local) {
  for (const raw::Child& c : raw::children(element))
    if (c.local == local) return c;
  return std::nullopt;
}

// An attribute's value as it reads (entities decoded); none when missing or damaged.
std::optional<std::string> attr(std::string_view element, std::string_view local) {
  const std::string_view tag = raw::start_tag(element);
  if (tag.empty() || !raw::attr(tag, local)) return std::nullopt;
  // The start tag alone, closed, parses as an element of its own.
  std::string alone(tag);
  if (!alone.ends_with("/>")) alone.insert(alone.size() - 1, "/");
  auto el = xml::parse(alone);
  if (!el) return std::nullopt;
  for (const auto& [name, value] : el->attrs) {
    const std::size_t colon = name.find(':');
    if ((colon == std::string::npos ? std::string_view(name) : std::string_view(name).substr(colon + 1)) == local)
      return value;
  }
  return std::nullopt;
}

// The `Comment` element of an element's `Anchor`: the entry it names.
std::optional<raw::Child> anchor_of(std::string_view element) {
  const auto anchor = child(element, "Anchor");
  return anchor ? child(anchor->text, "Comment") : std::nullopt;
}

// What the warning calls a task: its title as last set, else its id.
std::string name_of(const raw::Child& task) {
  std::optional<std::string> title;
  if (const auto history = child(task.text, "History"))
    for (const raw::Child& event : raw::children(history->text))
      if (const auto set = child(event.text, "SetTitle"))
        if (auto t = attr(set->text, "title")) title = std::move(t);
  if (title) return "\"" + *title + "\"";
  return attr(task.text, "id").value_or(std::string());
}

struct Edit {
  std::size_t at = 0;
  std::size_t length = 0;
  std::string with;
};

}  // namespace task_text

std::optional<MendedTasks> mend_tasks(std::string_view text, const std::set<std::string>& held) {
  using namespace task_text;
  if (xlsx_detail::utf8_first_fault(text)) return std::nullopt;
  const std::string_view tag = raw::start_tag(text);
  if (tag.empty()) return std::nullopt;
  const std::string_view root = text.substr(static_cast<std::size_t>(tag.data() - text.data()));
  const auto offset = [&](std::string_view part) { return static_cast<std::size_t>(part.data() - text.data()); };
  MendedTasks out;
  std::vector<Edit> edits;
  for (const raw::Child& task : raw::children(root)) {
    if (task.local != "Task") continue;
    const auto anchor = anchor_of(task.text);
    const auto thread = anchor ? attr(anchor->text, "id") : std::nullopt;
    // A task anchored on nothing this reader knows goes back as read.
    if (!thread) {
      ++out.left;
      continue;
    }
    if (!held.contains(*thread)) {
      out.gone.push_back(name_of(task));
      edits.push_back(Edit{offset(task.text), task.text.size(), std::string()});
      continue;
    }
    ++out.left;
    const auto history = child(task.text, "History");
    if (!history) continue;
    const std::string_view thread_as_written = raw::attr(raw::start_tag(anchor->text), "id").value_or("");
    for (const raw::Child& event : raw::children(history->text)) {
      const auto named = anchor_of(event.text);
      const auto id = named ? attr(named->text, "id") : std::nullopt;
      if (!id || held.contains(*id)) continue;
      edits.push_back(Edit{offset(named->text), named->text.size(), raw::with_attr(named->text, "id", thread_as_written)});
    }
  }
  if (edits.empty()) return std::nullopt;
  std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at < b.at; });
  std::size_t from = 0;
  for (const Edit& e : edits) {
    out.text.append(text.substr(from, e.at - from));
    out.text += e.with;
    from = e.at + e.length;
  }
  out.text.append(text.substr(from));
  return out;
}

namespace {

// The bytes of each document task part kept as read, with the part's normalised name.
template <class F>
void each_task_part(const KeptContent& kept, F&& f) {
  for (const KeptRel& rel : kept.rels) {
    if (kept::no_part(rel) || !kept::is_kind(rel, {"documenttask"})) continue;
    const std::string name = package::normalize(rel.target);
    const auto read = std::find_if(kept.parts.begin(), kept.parts.end(),
                                   [&](const KeptPart& p) { return package::normalize(p.name) == name; });
    if (read == kept.parts.end() || !read->bytes) continue;
    f(name, *read->bytes);
  }
}

}  // namespace

std::set<std::string> task_named_ids(const KeptContent& kept) {
  using namespace task_text;
  std::set<std::string> out;
  each_task_part(kept, [&](const std::string&, std::string_view text) {
    if (xlsx_detail::utf8_first_fault(text)) return;
    const std::string_view tag = raw::start_tag(text);
    if (tag.empty()) return;
    const std::string_view root = text.substr(static_cast<std::size_t>(tag.data() - text.data()));
    for (const raw::Child& task : raw::children(root)) {
      if (task.local != "Task") continue;
      if (const auto anchor = anchor_of(task.text))
        if (auto id = attr(anchor->text, "id")) out.insert(std::move(*id));
      const auto history = child(task.text, "History");
      if (!history) continue;
      for (const raw::Child& event : raw::children(history->text))
        if (const auto named = anchor_of(event.text))
          if (auto id = attr(named->text, "id")) out.insert(std::move(*id));
    }
  });
  return out;
}

std::optional<KeptContent> tasks_mended(const KeptContent& kept, const std::set<std::string>& held,
                                        std::vector<std::string>* warnings) {
  std::optional<KeptContent> out;
  each_task_part(kept, [&](const std::string& name, std::string_view text) {
    auto mended = mend_tasks(text, held);
    if (!mended) return;
    if (warnings)
      for (const std::string& task : mended->gone)
        warnings->push_back("document task " + task + " was not saved: the threaded comment it belongs to was deleted");
    if (!out) out = kept;
    const auto part = std::find_if(out->parts.begin(), out->parts.end(),
                                   [&](const KeptPart& p) { return package::normalize(p.name) == name; });
    if (part == out->parts.end()) return;
    // A part with no task left says nothing: it goes, and its relationship with it (a
    // relationship leads to a part written).
    if (mended->left == 0) out->parts.erase(part);
    else part->bytes = std::make_shared<const std::string>(std::move(mended->text));
  });
  return out;
}

}  // namespace quorvane::comments_part
