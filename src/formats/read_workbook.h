// read_workbook: the one road from a file's bytes to a workbook. The bytes are sniffed once, the
// sniff and the name's extension choose a reader, and every refusal carries its kind.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "formats/file_kind.h"
#include "formats/package/io_error.h"
#include "model/workbook.h"

namespace quorvane {

struct WorkbookRead {
  Workbook wb;
  std::vector<std::string> warnings;  // the import report, in order
  FileKind format = FileKind::Xlsx;   // the reader that read it (text of any name reads as Csv or Tsv)
  bool encrypted = false;             // the bytes were a password-protected package
  std::vector<Dropped> dropped;       // the warnings above that tell of content dropped on purpose
};

// Why a file did not open. `text` is the whole message users see; callers that word a refusal
// their own way decide by `kind`, never by the text.
struct ReadError {
  enum class Kind : std::uint8_t {
    PasswordNeeded,         // an encrypted package and no password given
    WrongPassword,          // the password does not open it
    UnsupportedEncryption,  // an encryption scheme no reader here decrypts
    DamagedEncryption,      // the encrypted container is unreadable or holds another encrypted file
    NotAWorkbook,           // a legacy compound file without a workbook stream
    Damaged,                // the chosen reader refused the bytes; `cause` is its own kind
  };
  Kind kind = Kind::Damaged;
  std::string text;
  IoError::Kind cause = IoError::Invalid;
};

// The format by content first, so that a workbook under a misleading extension still reaches its
// reader; the name's extension decides between the text formats and which reader explains a
// damaged file. The name is used only for that and inside messages (CSV and TSV also give the
// first sheet the name's stem). Without a password an encrypted package is refused with
// ReadError::PasswordNeeded unless it is protected only against changes.
Result<WorkbookRead, ReadError> read_workbook(std::string_view bytes, std::string_view name,
                                              std::optional<std::string_view> password);

// The plain package inside an encrypted one, decrypted with the password, for callers that look
// at the package itself; other bytes come back unchanged. Refusals are read_workbook's.
Result<std::string, ReadError> decrypted_package(std::string bytes, std::string_view name,
                                                 std::string_view password);

// After a delimited-text import: the first sheet takes the file's stem as its name, without the
// characters a sheet name cannot hold, cut to 31 characters and without quotes at either end.
void rename_first_sheet(Workbook& wb, std::string_view path);

}  // namespace quorvane
