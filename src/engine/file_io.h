// The file dispatch: the bytes of a file become a workbook, and a workbook the bytes of a file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "engine/engine_error.h"
#include "model/workbook.h"
#include "xlsx/crypto/decrypt.h"

namespace quorvane::io {

struct Opened {
  Workbook wb;
  std::vector<std::string> warnings;  // the import report, in order
};

// Decides the format by content first, then by the path's extension, and reads it. The path is
// only used for its name and inside messages. Formats whose readers are not built in answer a
// message saying so.
Result<Opened, EngineError> open_bytes(std::string_view path, std::string_view bytes);
// The same, decrypting a password-protected package with the password when one is given (an
// empty one included); without one such a package is refused with a message asking for it.
// The message an open gives for a package that failed to decrypt, from the decryption's own
// kind of failure.
EngineError decrypt_failure(std::string_view path, const crypto::DecryptError& e);

Result<Opened, EngineError> open_bytes_with_password(std::string_view path, std::string_view bytes,
                                                     std::optional<std::string_view> password);

// The bytes of the file the path's extension asks for; nothing is written. Names without a
// known kind are written as XLSX.
// `warnings`, when given, receives a line for each part of the workbook the file could not hold.
Result<std::string, EngineError> save_bytes(const Workbook& wb, std::string_view path,
                                            std::vector<std::string>* warnings = nullptr);

// Writes the file the path's extension asks for (as save_bytes) through io::AtomicFile: the
// target is replaced only once the new file is complete on disk. An XLSX package goes to the file
// as it is made, so it is never whole in memory. Gives the file's size.
Result<std::uint64_t, EngineError> save_file(const Workbook& wb, std::string_view path,
                                             std::vector<std::string>* warnings = nullptr);

// After a delimited-text import: the first sheet takes the file's stem as its name, without the
// characters a sheet name cannot hold, cut to 31 characters and without quotes at either end.
void rename_first_sheet(Workbook& wb, std::string_view path);

}  // namespace quorvane::io
