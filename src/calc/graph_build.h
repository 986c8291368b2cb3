// Filling an empty graph from every formula of a workbook, as a full rebuild does.
#pragma once

#include <cstddef>
#include <vector>

#include "calc/graph.h"
#include "model/workbook.h"

namespace quorvane::calc {

// Fills `graph`, which must be empty (just cleared), with a node for every formula cell of the
// workbook, numbered in key order (sheet, row, column), and settles it. `formulas` is about how
// many there are: the tables get room for that many. When `node_formulas` is given, the formula
// of each node id is appended to it in turn.
void fill_graph(Graph& graph, const Workbook& wb, std::size_t formulas, std::vector<const Formula*>* node_formulas);

}  // namespace quorvane::calc
