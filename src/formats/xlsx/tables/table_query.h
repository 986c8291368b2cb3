// A query table's query through columns inserted into or deleted from its table: the query part's
// fields and the table's column ids kept in step, as the desktop application keeps them.
#pragma once

#include <cstddef>
#include <memory>

#include "model/features/table.h"

namespace quorvane::table_query {

// The query after `count` columns were inserted before the table's column `pos`: each new column
// takes a column id of its own and a query field no query column fills (`dataBound="0"`), so a
// refresh leaves it to the user. None when the part cannot be taken apart (the query then goes,
// as it did before: the table is written without it).
std::shared_ptr<const TableQuery> inserted(const TableQuery& query, std::size_t pos, std::size_t count);

// The query after the table's columns [pos, pos + count) were deleted: their fields go, and a
// field the query filled is listed among the deleted fields, so a refresh does not bring the column
// back. None when the part cannot be taken apart.
std::shared_ptr<const TableQuery> deleted(const TableQuery& query, std::size_t pos, std::size_t count);

}  // namespace quorvane::table_query
