// The command families in registry order. A family plugs in by naming its specs() here.
#include "engine/command.h"

#include "engine/cmd/data/data_family.h"
#include "engine/cmd/draw/draw.h"
#include "engine/cmd/edit/family.h"
#include "engine/cmd/extra/extra.h"
#include "engine/cmd/file/file.h"
#include "engine/cmd/format/format.h"
#include "engine/cmd/formulas/formulas.h"
#include "engine/cmd/insert/specs.h"
#include "engine/cmd/pivot/pivot.h"
#include "engine/cmd/print/print.h"
#include "engine/cmd/inspect.h"
#include "engine/cmd/review/review.h"
#include "engine/cmd/sheet/specs.h"
#include "engine/cmd/slicer/slicer.h"
#include "engine/cmd/solver/solver.h"
#include "engine/cmd/spelling/spelling.h"
#include "engine/cmd/view/view.h"
#include "engine/cmd/whatif/whatif.h"

namespace quorvane {
namespace {

// Collects the command families into one constant table, pairing each name with the pointer that
// supplies its rows, and hands the table out as a view. The order of the entries is the order a
// reader of the view meets them in, so moving a line changes it. Some entries hold a null pointer
// instead of specs, so code that walks the table has to test the pointer before calling it.
constexpr CommandFamily families[] = {
    // name       rows
    {"file",      cmd::file::specs},
    {"edit",      cmd::edit_cmds::specs},
    {"format",    cmd::format::specs},
    {"sheet",     cmd::sheet::specs},
    {"insert",    cmd::insert::specs},
    {"data",      cmd::data::specs},
    {"formulas",  cmd::formulas::specs},
    {"review",    cmd::review::specs},
    {"view",      cmd::view::specs},
    {"inspect",   cmd::inspect::specs},
    {"extra",     cmd::extra::specs},
    {"draw",      cmd::draw::specs},
    {"spelling",  cmd::spelling::specs},
    {"solver",    solver::specs},
    {"pivot",     cmd::pivot::specs},
    {"slicer",    cmd::slicer::specs},
    {"whatif",    whatif::specs},
    {"forecast",  nullptr},
    {"analysis",  nullptr},
    {"print",     cmd::print::specs},
};

}  // namespace

// The span points into the constant array, which lives as long as the program, so callers may keep
// it.
std::span<const CommandFamily> command_families() { return families; }

}  // namespace quorvane
