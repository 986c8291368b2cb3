// SheetProtection and EditRange: a protected sheet's password verifier and allowed actions, and
// the ranges that open cells of a protected sheet again.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell_ref.h"
#include "json/json.h"
#include "model/kept/kept.h"
#include "model/password_hash.h"

namespace quorvane {

struct SheetProtection {
  std::optional<PasswordHash> password;  // none: protected without a password
  // A 64-bit FNV-1a hash of the password from older records. It is only ever read and checked
  // (older_password_matches); nothing creates one.
  std::optional<std::uint64_t> password_hash;
  bool select_locked = true;
  bool select_unlocked = true;
  // Allowed actions: true when the action is allowed on the protected sheet.
  bool format_cells = false;
  bool format_columns = false;
  bool format_rows = false;
  bool insert_columns = false;
  bool insert_rows = false;
  bool delete_columns = false;
  bool delete_rows = false;
  bool sort = false;
  bool autofilter = false;
  // The file's element beside the record as read: its attributes, each with a leading space. The
  // record owns the sheet flag, the allowed actions, the selection flags and the password; the
  // rest (objects, scenarios, insertHyperlinks, pivotTables, ...) go back as written, so that a
  // save takes no right from anybody the file's author allowed. A protection made by a command
  // has none and is written from the record alone.
  Kept<SheetProtection> kept;

  // Checks a password against password_hash, for records that carry only that older form.
  // False when there is no such hash.
  bool older_password_matches(std::string_view password) const;

  bool operator==(const SheetProtection&) const = default;
};

// The workbook's structure protection as the model holds it (`Workbook::protected_structure` and
// `structure_password`), taken as one to compare with what a file gave.
struct StructureProtection {
  bool on = false;
  std::optional<PasswordHash> password;
  bool operator==(const StructureProtection&) const = default;
};

struct EditRange {
  std::string title;  // unique on its sheet without regard to ASCII case
  std::vector<RangeRef> ranges;
  std::optional<PasswordHash> password;  // none: anybody may edit the cells
  std::optional<std::string> security_descriptor;

  // Whether any rectangle holds the cell; bounds inclusive, rectangles taken as normalised.
  bool contains(std::uint32_t row, std::uint32_t col) const;

  bool operator==(const EditRange&) const = default;
};

// "password" and "password_hash" are left out when none.
JsonStatus read_json(JsonReader& r, SheetProtection& out);
void write_json(JsonWriter& w, const SheetProtection& p);
Json to_json(const SheetProtection& p);

// "password" is null when none; "security_descriptor" is left out when none.
JsonStatus read_json(JsonReader& r, EditRange& out);
void write_json(JsonWriter& w, const EditRange& e);
Json to_json(const EditRange& e);

}  // namespace quorvane
