// The slicer family's command table, in the family's fixed order.
#include "engine/cmd/slicer/slicer.h"

#include "engine/cmd/slicer/handlers.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::slicer {
namespace {

constexpr auto undoable = Record::JournalUndo;
constexpr Needs objects = Need::EditObjects;
constexpr Needs filtering = Need::AutoFilter;

// `slicer` is an id written as a whole number; any other value means the latest slicer. The
// handlers check `value` themselves, after the slicer is found, so that a missing slicer is
// reported first.
constexpr Param insert_args[] = {param::sheet(),
                                 param::text("table"),
                                 param::text("column"),
                                 param::whole("columns").or_(1.0).clamped(1, 10),
                                 param::cell("at"),
                                 param::number("width").or_(168.0).clamped(60, 10'000),
                                 param::number("height").or_(200.0).clamped(60, 10'000)};
constexpr Param toggle_args[] = {param::whole("slicer"), param::text("value"), param::flag("multi")};
constexpr Param slicer_args[] = {param::whole("slicer")};

constexpr CommandSpec table[] = {
    //  id                    label                  available needs      args         run                record    menu                      params                                                          shortcut
    row("insert.slicer",      "Slicer",              has_doc,  objects,   insert_args, insert_slicer,     undoable, MenuPath{{"Insert", "Filters"}}, R"({table?, column?: "Region", columns?: 1, at?: "H2", width?, height?})", ""),
    row("table.insertSlicer", "Insert Slicer",       has_doc,  objects,   insert_args, insert_slicer,     undoable, MenuPath{{"Table", "Tools"}},    R"({table?, column?: "Region", columns?: 1, at?, width?, height?})",       ""),
    row("slicer.toggle",      "Toggle Slicer Value", has_doc,  filtering, toggle_args, slicer_toggle,     undoable, {},                              R"({slicer?: id, value: "East", multi?: false})",                        ""),
    row("slicer.selectAll",   "Clear Slicer Filter", has_doc,  filtering, slicer_args, slicer_select_all, undoable, {},                              "{slicer?: id}",                                                          ""),
    row("slicer.clear",       "Clear Slicer Filter", has_doc,  filtering, slicer_args, slicer_select_all, undoable, {},                              "{slicer?: id}",                                                          ""),
    row("slicer.delete",      "Delete Slicer",       has_doc,  objects,   slicer_args, slicer_delete,     undoable, {},                              "{slicer?: id}",                                                          ""),
};

}  // namespace

std::span<const CommandSpec> specs() { return table; }

}  // namespace quorvane::cmd::slicer
