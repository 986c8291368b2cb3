// The print family: Export as PDF, Print, Print Preview and Page Setup.
#pragma once

#include <span>

#include "core/result.h"
#include "engine/command.h"
#include "engine/engine_error.h"
#include "json/json.h"

namespace quorvane {
class Session;
}

namespace quorvane::cmd::print {

// The family's four rows, in registry order.
std::span<const CommandSpec> specs();

// "file.exportPdf"; also the road of saving to a ".pdf" path, which passes {"path": target}.
Result<Json, EngineError> export_pdf(Session& s, const Json& params);

}  // namespace quorvane::cmd::print
