// Allow Edit Ranges: titled ranges that stay editable on a protected sheet, optionally behind
// their own password, which the document can unlock until it is closed.
#include "engine/cmd/review/handlers.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/text.h"
#include "engine/bus/services.h"
#include "engine/refusals.h"
#include "engine/cmd/review/review.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::review {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// A trimmed text parameter; empty after trimming counts as absent.
std::optional<std::string> title_param(const Params& p, std::string_view key) {
  const auto text = p.text(key);
  if (!text) return std::nullopt;
  const std::string_view t = trim(*text);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

bool is_unlocked(const Pairs& unlocked, std::string_view sheet, std::string_view title) {
  return std::any_of(unlocked.begin(), unlocked.end(),
                     [&](const auto& u) { return u.first == sheet && u.second == title; });
}

// Forgets an unlock, so that a range that lost its title or its password, or a later range of
// the same title, must be unlocked afresh.
void forget(Pairs& unlocked, std::string_view sheet, std::string_view title) {
  std::erase_if(unlocked, [&](const auto& u) { return u.first == sheet && u.second == title; });
}

Json list(const DocState& d, std::size_t index) {
  const Sheet& sheet = d.wb->sheet(index);
  JsonArray out;
  out.reserve(sheet.edit_ranges.size());
  for (const EditRange& r : sheet.edit_ranges) {
    JsonObject o;
    o.set("title", Json(r.title));
    o.set("range", Json(range_text(r)));
    o.set("password", Json(r.password.has_value()));
    o.set("unlocked", Json(!r.password || is_unlocked(d.unlocked_ranges, sheet.name, r.title)));
    out.push_back(Json(std::move(o)));
  }
  return Json(std::move(out));
}

std::optional<std::size_t> find(const Sheet& sheet, std::string_view title) {
  for (std::size_t i = 0; i < sheet.edit_ranges.size(); ++i)
    if (iequals_ascii(sheet.edit_ranges[i].title, title)) return i;
  return std::nullopt;
}

Result<std::size_t, EngineError> find_titled(const Params& p, const Sheet& sheet, const std::optional<std::string>& title) {
  if (!title) return Err{p.bad("missing `title`")};
  if (auto i = find(sheet, *title)) return *i;
  return Err{p.bad("no range titled `" + *title + "`")};
}

EngineError taken(const Params& p, std::string_view title) {
  return p.bad("a range titled `" + std::string(title) + "` already exists");
}

std::string free_title(const Sheet& sheet) {
  for (std::uint64_t n = 1;; ++n) {
    std::string t = "Range" + std::to_string(n);
    if (!find(sheet, t)) return t;
  }
}

// Replaces (or, with `record` none, removes) the edit range at `at` inside the edit wrapper;
// past the end it appends.
Result<void, EngineError> store(Session& s, std::size_t index, std::size_t at, std::optional<EditRange> record) {
  return edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto sheet = c.sheet_mut(index);
    if (!sheet) return Err{sheet.error()};
    auto& ranges = (*sheet)->edit_ranges;
    if (at >= ranges.size())
      ranges.push_back(std::move(*record));
    else if (record)
      ranges[at] = std::move(*record);
    else
      ranges.erase(ranges.begin() + static_cast<std::ptrdiff_t>(at));
    return {};
  });
}

}  // namespace

std::string range_text(const EditRange& range) {
  std::string out;
  for (const RangeRef& r : range.ranges) {
    if (!out.empty()) out += ',';
    out += r.a1();
  }
  return out;
}

// Listing and unlocking stay open on a protected sheet; adding, changing and deleting ranges need
// it unprotected.
std::vector<NeedsOn> edit_ranges_needs(const Session&, const Params& p) {
  const RangeAction action = *p.choice<RangeAction>("action");
  if (action == RangeAction::List || action == RangeAction::Unlock) return {};
  return {NeedsOn{p.sheet(), Need::EditObjects, {}, {}, refusal::protected_edit_ranges}};
}

Reply allow_edit_ranges(Session& s, const Params& p) {
  const std::size_t index = p.sheet();
  auto d = s.doc();
  if (!d) return Err{d.error()};
  DocState& doc = **d;
  const Sheet& sheet = doc.wb->sheet(index);
  const std::string sheet_name = sheet.name;
  const RangeAction action = *p.choice<RangeAction>("action");
  const std::optional<std::string> title = title_param(p, "title");

  if (action == RangeAction::List) return list(doc, index);
  if (action == RangeAction::Unlock) {
    auto at = find_titled(p, sheet, title);
    if (!at) return Err{at.error()};
    const EditRange& r = sheet.edit_ranges[*at];
    if (r.password) {
      auto ok = r.password->verify(p.text("password").value_or(""));
      if (!ok) return Err{EngineError::message(ok.error())};
      if (!*ok) return Err{EngineError::message("The password you supplied is not correct.")};
      if (!is_unlocked(doc.unlocked_ranges, sheet_name, r.title)) doc.unlocked_ranges.emplace_back(sheet_name, r.title);
    }
    return list(doc, index);
  }

  // The unlocks to forget once the change is stored (titles as they were stored).
  std::vector<std::string> stale;
  if (action == RangeAction::Add) {
    EditRange record;
    record.title = title ? *title : free_title(sheet);
    if (find(sheet, record.title)) return Err{taken(p, record.title)};
    record.ranges = p.ranges();
    if (const auto pw = p.text("password"); pw && !pw->empty()) {
      auto hash = new_password_hash(*pw);
      if (!hash) return Err{hash.error()};
      record.password = std::move(*hash);
    }
    // An unlock left by an earlier range of this title (deleted, or undone) must not open this one.
    stale.push_back(record.title);
    if (auto done = store(s, index, sheet.edit_ranges.size(), std::move(record)); !done) return Err{done.error()};
  } else if (action == RangeAction::Modify) {
    auto at = find_titled(p, sheet, title);
    if (!at) return Err{at.error()};
    EditRange record = sheet.edit_ranges[*at];
    const std::string old_title = record.title;
    if (const auto new_title = title_param(p, "newTitle")) {
      for (std::size_t i = 0; i < sheet.edit_ranges.size(); ++i)
        if (i != *at && iequals_ascii(sheet.edit_ranges[i].title, *new_title)) return Err{taken(p, *new_title)};
      record.title = *new_title;
    }
    bool new_password = false;
    if (const auto pw = p.text("password")) {
      new_password = true;
      if (pw->empty()) {
        record.password.reset();
      } else {
        auto hash = new_password_hash(*pw);
        if (!hash) return Err{hash.error()};
        record.password = std::move(*hash);
      }
    }
    if (p.range_given()) record.ranges = p.ranges();
    if (record.title != old_title || new_password) {
      stale.push_back(old_title);
      stale.push_back(record.title);
    }
    if (auto done = store(s, index, *at, std::move(record)); !done) return Err{done.error()};
  } else {  // RangeAction::Delete
    auto at = find_titled(p, sheet, title);
    if (!at) return Err{at.error()};
    stale.push_back(sheet.edit_ranges[*at].title);
    if (auto done = store(s, index, *at, std::nullopt); !done) return Err{done.error()};
  }
  for (const std::string& t : stale) forget(doc.unlocked_ranges, sheet_name, t);
  return list(doc, index);
}

}  // namespace quorvane::cmd::review
