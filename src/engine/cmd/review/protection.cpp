// Sheet and workbook structure protection, and the making of new password verifiers.
#include "engine/cmd/review/handlers.h"

#include <optional>
#include <string>

#include "engine/cmd/review/review.h"
#include "engine/bus/services.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::review {
namespace {

// Shared by `check` and the older-hash branch of `unprotect_sheet`, so a mismatch reads the same
// whichever form of password is stored.
constexpr std::string_view wrong_password = "The password you supplied is not correct.";

// `password` when it is a JSON text, else the empty text: a missing password is checked as empty.
std::string candidate(const Params& p) { return std::string(p.text("password").value_or("")); }

// A new verifier for a non-empty `password`; none for an empty or missing one.
Result<std::optional<PasswordHash>, EngineError> new_password(const Params& p) {
  const auto text = p.text("password");
  // An empty optional inside a successful result means "protect without a password", which callers
  // can tell apart from a hash that could not be made.
  if (!text || text->empty()) return std::optional<PasswordHash>();
  auto hash = new_password_hash(*text);
  if (!hash) return Err{hash.error()};
  return std::optional<PasswordHash>(std::move(*hash));
}

// Two different failures leave here: a verification that could not run passes on its own message,
// while one that ran and did not match gives `wrong_password`. The result has to be tested before
// the bool inside it is read.
Result<void, EngineError> check(const PasswordHash& stored, std::string_view password) {
  auto ok = stored.verify(password);
  if (!ok) return Err{EngineError::message(ok.error())};
  if (!*ok) return Err{EngineError::message(wrong_password)};
  return {};
}

Json on_json(bool on) {
  JsonObject out;
  out.set("on", Json(on));
  return Json(std::move(out));
}

}  // namespace

// Kept outside the unnamed namespace because `review.h` offers it to other code; it turns the
// hash's own error into an `EngineError`.
Result<PasswordHash, EngineError> new_password_hash(std::string_view password) {
  auto hash = PasswordHash::new_sha512_random(password);
  if (!hash) return Err{EngineError::message(hash.error())};
  return std::move(*hash);
}

// The complete record is built first and installed by a single edit, so a refusal or a failed hash
// returns before the sheet is touched.
Reply protect_sheet(Session& s, const Params& p) {
  const std::size_t index = p.sheet();
  const Sheet& current = s.documents[s.active].wb->sheet(index);
  // A password may be stored in either of two forms, and each blocks a second protection. A sheet
  // protected without one passes, and its record is simply replaced.
  if (current.protection && (current.protection->password || current.protection->password_hash))
    return Err{EngineError::message(
        "The sheet is protected with a password. Unprotect it first (Review \xE2\x80\xBA Unprotect Sheet).")};
  // Only a JSON true allows an action; anything else keeps it forbidden.
  const auto allowed = [&](std::string_view key) { return p.flag(key).value_or(false); };
  // Starts from a fresh record, not the current one: with only `sort` true, sorting is allowed and
  // `formatCells` becomes forbidden even if the earlier record allowed it.
  SheetProtection record;
  record.format_cells = allowed("formatCells");
  record.format_columns = allowed("formatColumns");
  record.format_rows = allowed("formatRows");
  record.insert_columns = allowed("insertColumns");
  record.insert_rows = allowed("insertRows");
  record.delete_columns = allowed("deleteColumns");
  record.delete_rows = allowed("deleteRows");
  record.sort = allowed("sort");
  record.autofilter = allowed("autofilter");
  auto password = new_password(p);
  if (!password) return Err{password.error()};
  record.password = std::move(*password);
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto sheet = c.sheet_mut(index);
    if (!sheet) return Err{sheet.error()};
    (*sheet)->protection = record;
    return {};
  });
  if (!done) return Err{done.error()};
  return Json();
}

// On a sheet without protection no password is read and the reset has nothing to clear, so the
// command still succeeds.
Reply unprotect_sheet(Session& s, const Params& p) {
  const std::size_t index = p.sheet();
  const Sheet& current = s.documents[s.active].wb->sheet(index);
  if (current.protection) {
    const SheetProtection& record = *current.protection;
    // The verifier takes precedence; the older hash is consulted only when there is none. With
    // neither, no password is asked for.
    if (record.password) {
      if (auto ok = check(*record.password, candidate(p)); !ok) return Err{ok.error()};
    } else if (record.password_hash && !record.older_password_matches(candidate(p))) {
      return Err{EngineError::message(wrong_password)};
    }
  }
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto sheet = c.sheet_mut(index);
    if (!sheet) return Err{sheet.error()};
    (*sheet)->protection.reset();
    return {};
  });
  if (!done) return Err{done.error()};
  return Json();
}

// `on` has three states: true, false and missing, where missing toggles. Turning protection off
// checks the stored password, turning it on may make a new one, and both then meet in the same
// edit.
Reply protect_workbook(Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const Workbook& wb = *(*d)->wb;
  const bool current = wb.protected_structure;
  const auto on = p.flag("on");
  // Asking for the state already in force changes nothing and reads no password.
  if (on && *on == current) return on_json(current);
  // With the structure protected and `on` missing, `current` is true and `target` false, so the
  // password check below applies to a toggle just as to an explicit false.
  const bool target = on.value_or(!current);
  // Stays empty when protection is turned off, which is how the edit below clears the old
  // verifier.
  std::optional<PasswordHash> password;
  if (!target) {
    if (wb.structure_password)
      if (auto ok = check(*wb.structure_password, candidate(p)); !ok) return Err{ok.error()};
  } else {
    auto made = new_password(p);
    if (!made) return Err{made.error()};
    password = std::move(*made);
  }
  // The flag and its verifier change in one edit, so an unprotected structure is not left holding
  // the password of its earlier protection.
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    c.wb.protected_structure = target;
    c.wb.structure_password = password;
    return {};
  });
  if (!done) return Err{done.error()};
  return on_json(target);
}

}  // namespace quorvane::cmd::review
