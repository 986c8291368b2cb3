// Reading an XLSX package into a model workbook, with the import's warnings.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "core/result.h"
#include "formats/package/io_error.h"
#include "formats/package/package.h"
#include "formats/xlsx/sheets/book_io.h"
#include "model/cell_texts.h"
#include "model/workbook.h"

namespace quorvane {

// The bounds on what one package may make the reader store; tests lower them.
struct ReadLimits {
  std::uint64_t cells = read::Import::max_cells;
  std::uint64_t shared_strings = read::Import::max_shared_strings;
};

Result<std::pair<Workbook, ReadReport>, IoError> read_xlsx(std::string_view bytes, ReadLimits limits = {});

// After texts too long for a cell were cut (`cut`, every sheet's): a formatted text cut keeps its
// runs as far as the cut, for the cells that now hold its cut text.
void follow_cut_texts(Workbook& book, const CutShared& cut);

const Rel* find_rel(std::span<const Rel> rels, std::string_view kind);
std::string unique_name(std::span<const std::shared_ptr<const Sheet>> existing, std::string_view raw, std::size_t index);

}  // namespace quorvane
