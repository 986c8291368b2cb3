// The review command family: sheet and workbook protection, edit ranges that stay open on a
// protected sheet, workbook statistics and the accessibility check.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "engine/bus/command.h"
#include "engine/engine_error.h"
#include "model/features/protection.h"
#include "model/password_hash.h"
#include "model/workbook.h"

namespace quorvane::cmd::review {

// The family's rows in registry order.
std::span<const CommandSpec> specs();

// A new iterated SHA-512 verifier of the password over 16 bytes from the system's secure random
// source, so no two hashes share a salt and none can be foreseen. Fails with a plain message,
// rather than hashing with a weaker salt, when that source has nothing to give.
Result<PasswordHash, EngineError> new_password_hash(std::string_view password);

// The A1 texts of an edit range's rectangles, without sheet or "$", joined by ",".
std::string range_text(const EditRange& range);

// A threaded comment's place: the sheet's index and the cell.
struct CommentAt {
  std::size_t sheet = 0;
  CellRef cell;
};
// The threaded comments of the visible sheets, in workbook order, each sheet's in cell order.
// Notes are not in it.
std::vector<CommentAt> comment_cells(const Workbook& wb);
// Availability of the comment-stepping rows: a document with a threaded comment on a visible sheet.
std::optional<std::string> has_comments(const Session& s);

}  // namespace quorvane::cmd::review
