// The command families in registry order. A family plugs in by naming its specs() here; a family
// whose rows stand at several places of the list names each run of rows at its place.
#include "engine/bus/command.h"

#include "engine/cmd/analysis/analysis.h"
#include "engine/cmd/arrange/arrange.h"
#include "engine/cmd/automate/automate.h"
#include "engine/cmd/chart/chart.h"
#include "engine/cmd/forecast/forecast.h"
#include "engine/cmd/data/data_family.h"
#include "engine/cmd/draw/draw.h"
#include "engine/cmd/edit/family.h"
#include "engine/cmd/file/file.h"
#include "engine/cmd/format/format.h"
#include "engine/cmd/formulas/formulas.h"
#include "engine/cmd/insert/specs.h"
#include "engine/cmd/page_layout/page_layout.h"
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

constexpr CommandFamily families[] = {
    // name       rows
    {"file",      cmd::file::specs},
    {"edit",      cmd::edit_cmds::specs},
    {"format",    cmd::format::specs},
    {"sheet",     cmd::sheet::specs},
    {"insert",    cmd::insert::table_specs},
    {"chart",     cmd::chart::specs},
    {"insert",    cmd::insert::specs},
    {"data",      cmd::data::specs},
    {"formulas",  cmd::formulas::specs},
    {"review",    cmd::review::specs},
    {"view",      cmd::view::specs},
    {"page_layout", cmd::page_layout::specs},
    {"inspect",   cmd::inspect::specs},
    // The rows of the ribbon's other tabs, where callers have always found them in the list.
    {"chart",     cmd::chart::design_specs},
    {"arrange",   cmd::arrange::specs},
    {"view",      cmd::view::window_specs},
    {"insert",    cmd::insert::table_tool_specs},
    {"data",      cmd::data::import_specs},
    {"automate",  cmd::automate::specs},
    {"insert",    cmd::insert::checkbox_specs},
    {"page_layout", cmd::page_layout::theme_specs},
    {"format",    cmd::format::style_specs},
    {"formulas",  cmd::formulas::library_specs},
    {"draw",      cmd::draw::specs},
    {"spelling",  cmd::spelling::specs},
    {"solver",    cmd::solver::specs},
    {"pivot",     cmd::pivot::create_specs},
    {"chart",     cmd::chart::pivot_specs},
    {"pivot",     cmd::pivot::specs},
    {"slicer",    cmd::slicer::specs},
    {"whatif",    cmd::whatif::specs},
    {"data",      cmd::data::tool_specs},
    {"forecast",  cmd::forecast::specs},
    {"analysis",  cmd::analysis::specs},
    {"print",     cmd::print::specs},
    {"page_layout", cmd::page_layout::setup_specs},
};

}  // namespace

std::span<const CommandFamily> command_families() { return families; }

}  // namespace quorvane
