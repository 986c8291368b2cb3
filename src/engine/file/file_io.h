// The file dispatch: the bytes of a file become a workbook, and a workbook the bytes of a file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "engine/engine_error.h"
#include "formats/file_kind.h"
#include "formats/package/io_error.h"
#include "model/workbook.h"

namespace quorvane::io {

struct Opened {
  Workbook wb;
  std::vector<std::string> warnings;  // the import report, in order
  FileKind format = FileKind::Xlsx;   // the reader that read it
  bool encrypted = false;             // the file was a password-protected package
  std::vector<Dropped> dropped;       // the warnings that tell of content dropped on purpose
};

// Reads the bytes through read_workbook (the format by content first, then by the path's
// extension) and names, in a last warning, the functions its formulas call that nobody here
// computes. The path is only used for its name and inside messages.
Result<Opened, EngineError> open_bytes(std::string_view path, std::string_view bytes);
// The same, decrypting a password-protected package with the password when one is given (an
// empty one included); without one such a package is refused with a message asking for it, whose
// cause is EngineError::Cause::PasswordNeeded.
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

}  // namespace quorvane::io
