// The data family's command table.
#include "engine/cmd/data/data_family.h"

#include "engine/cmd/data/sort.h"

namespace quorvane::cmd::data {
namespace {

constexpr CommandSpec rows[] = {
    {"data.sortAscending", "Sort A to Z", has_doc, sort_ascending, Record::JournalUndo, {{"Data", "Sort & Filter"}},
     "{range?, column?: \"B\"}"},
    {"data.sortDescending", "Sort Z to A", has_doc, sort_descending, Record::JournalUndo, {{"Data", "Sort & Filter"}},
     "{range?, column?}"},
    {"data.sort", "Sort…", has_doc, sort, Record::JournalUndo, {{"Data", "Sort & Filter"}},
     "{range?, header?: bool, keys: [{column: \"B\", order: asc|desc, by?: values|cellColor|fontColor, customList?: [..]}], "
     "orientation?: rows|columns, matchCase?}"},
};

}  // namespace

std::span<const CommandSpec> specs() { return rows; }

}  // namespace quorvane::cmd::data
