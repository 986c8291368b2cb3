// The print family: Export as PDF, Print, Print Preview and Page Setup.
#pragma once

#include <span>

#include "core/result.h"
#include "engine/bus/command.h"
#include "engine/engine_error.h"
#include "json/json.h"

namespace quorvane {
class Session;
}

namespace quorvane::cmd::print {

// The family's four rows, in registry order.
std::span<const CommandSpec> specs();

// Export as PDF with the default print options, written to `path`: the road of saving to a
// ".pdf" path. Answers as Export as PDF does.
Result<Json, EngineError> export_pdf_to(Session& s, std::string_view path);

}  // namespace quorvane::cmd::print
