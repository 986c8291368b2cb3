// The message texts of EngineError.
#include "engine/engine_error.h"

namespace quorvane {

// Builds the text a caller sees by switching on the kind, since what the two strings hold depends
// on it: an unknown command adds its suggestion only when second is not empty, and a plain message
// passes through unchanged.
std::string EngineError::text() const {
  switch (kind) {
    case Kind::UnknownCommand:
      return "unknown command `" + first + "`" + (second.empty() ? "" : "; did you mean " + second + "?");
    case Kind::Unavailable:
      return "command `" + first + "` is not available right now: " + second;
    case Kind::InvalidParams:
      return "invalid parameters for `" + first + "`: " + second;
    case Kind::NoWorkbook:
      return "no workbook open";
    case Kind::Message:
      return first;
    case Kind::Internal:
      return "internal error in `" + first + "` (the workbook was kept as it was): " + second;
  }
  return first;
}

}  // namespace quorvane
