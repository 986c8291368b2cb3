// "data.textToColumns": every source row is read and split before the first piece is written,
// so a destination overlapping the source never reads pieces of this command.
#include "engine/cmd/data/text_columns.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/text.h"
#include "engine/cmd/data/handlers.h"
#include "engine/bus/services.h"
#include "engine/edit/entry.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::data {
namespace {

struct Options {
  std::vector<char32_t> delimiters;
  std::optional<std::vector<std::uint64_t>> fixed;
  bool merge = false;
  char32_t qualifier = '"';
};

std::optional<char32_t> first_char(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return *CodePoints(text).begin();
}

Options read_options(const Params& p) {
  Options o;
  if (p.given("delimiters")) {
    for (std::string_view text : p.texts("delimiters"))
      if (auto c = first_char(text)) o.delimiters.push_back(*c);
  } else {
    o.delimiters.push_back('\t');
  }
  if (auto other = p.text("other"))
    if (auto c = first_char(*other)) o.delimiters.push_back(*c);
  if (p.given("fixedWidths")) {
    o.fixed.emplace();
    for (const Params& item : p.records("fixedWidths"))
      if (auto width = item.whole("width")) o.fixed->push_back(*width);
  }
  o.merge = p.flag("treatConsecutive").value_or(false);
  if (auto q = p.text("textQualifier"))
    if (auto c = first_char(*q)) o.qualifier = *c;
  return o;
}

// What a cell shows as splittable text: errors as their literal, numbers by the General rule.
std::string source_text(const Value* value) {
  if (!value) return {};
  const Value& v = *value;
  if (v.is_text()) return v.as_text();
  if (v.is_error()) return v.display();
  auto text = v.to_text();
  return text ? std::move(*text) : v.display();
}

}  // namespace

std::vector<std::string> split_delimited(std::string_view text, std::span<const char32_t> delimiters, bool merge,
                                         char32_t qualifier) {
  std::vector<std::string> out;
  std::string piece;
  bool quoted = false;
  bool after_delimiter = false;  // a delimiter ended the last piece and no character was added since
  auto is_delimiter = [&](char32_t c) { return std::find(delimiters.begin(), delimiters.end(), c) != delimiters.end(); };
  // With ASCII delimiters and qualifier only ASCII bytes can match, so plain bytes stand in for
  // characters (UTF-8 never uses an ASCII byte inside a longer sequence).
  const bool ascii = qualifier < 0x80 && std::all_of(delimiters.begin(), delimiters.end(), [](char32_t c) { return c < 0x80; });
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t c;
    std::size_t len;
    if (ascii) {
      c = static_cast<unsigned char>(text[pos]);
      len = 1;
    } else {
      const Utf8Char u = utf8_decode(text, pos);
      c = u.cp;
      len = u.len;
    }
    const std::string_view bytes = text.substr(pos, len);
    pos += len;
    if (quoted) {
      if (c == qualifier) {
        if (pos >= text.size()) break;
        const Utf8Char next = utf8_decode(text, pos);
        if (next.cp == qualifier) {
          piece += bytes;  // two qualifiers stand for one
          pos += next.len;
        } else {
          quoted = false;
        }
        continue;
      }
      piece += bytes;
      after_delimiter = false;
      continue;
    }
    if (c == qualifier) {
      quoted = true;
      continue;
    }
    if ((!ascii || c < 0x80) && is_delimiter(c)) {
      if (merge && after_delimiter) continue;
      out.push_back(std::move(piece));
      piece.clear();
      after_delimiter = true;
      continue;
    }
    piece += bytes;
    after_delimiter = false;
  }
  out.push_back(std::move(piece));
  return out;
}

std::vector<std::string> split_fixed(std::string_view text, std::span<const std::uint64_t> positions) {
  // Byte offset of every character, and of the end.
  std::vector<std::size_t> at;
  at.reserve(text.size() + 1);
  const CodePoints cps(text);
  for (auto it = cps.begin(); it != cps.end(); ++it) at.push_back(it.offset());
  const std::uint64_t n = at.size();
  at.push_back(text.size());

  std::vector<std::uint64_t> breaks;
  breaks.reserve(positions.size() + 2);
  breaks.push_back(0);
  for (std::uint64_t p : positions)
    if (p < n) breaks.push_back(p);
  breaks.push_back(n);
  std::vector<std::string> out;
  out.reserve(breaks.size() - 1);
  for (std::size_t i = 0; i + 1 < breaks.size(); ++i) {
    const std::uint64_t a = breaks[i], b = breaks[i + 1];
    if (a <= b) out.emplace_back(trim(text.substr(at[a], at[b] - at[a])));
    else out.emplace_back();
  }
  return out;
}

Reply text_to_columns(Session& s, const Params& p) {
  const std::size_t sheet = p.sheet();
  if (p.ranges().empty()) return Json();
  const RangeRef block = p.ranges().front();
  const CellRef dest = p.cell("destination").value_or(block.start);
  const Options o = read_options(p);

  auto d = s.doc();
  if (!d) return Err{d.error()};
  // Every source row is read from the document as it was before the edit, so a destination
  // overlapping the source never reads pieces of this command.
  const auto held = (*d)->wb;
  const Sheet& source = held->sheet(sheet);
  // Refused before anything is written: the grid has no cell for a piece past its edges.
  const EngineError past_grid = EngineError::message("Text to Columns would write past the last row or column of the sheet");
  if (std::uint64_t{dest.row} + block.row_count() - 1 > CellRef::max_row) return Err{past_grid};

  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto target = c.sheet_mut(sheet);
    if (!target) return Err{std::move(target).error()};
    Sheet* sh = *target;  // typed entry adds styles only, so the sheet stays where it is
    // Each row's pieces go into the store as one row, a band at a time.
    CellStore::RowWriter writer(sh->cells);
    std::vector<CellEntry> row;
    std::vector<std::string> split;
    // Rows with the same number of pieces, one after another, make one changed rectangle.
    std::uint32_t run_start = dest.row;
    std::size_t run_pieces = 0;
    auto end_run = [&](std::uint32_t past) {
      if (past == run_start) return;
      const RangeRef area(run_start, dest.col, past - 1, dest.col + static_cast<std::uint32_t>(run_pieces) - 1);
      if (!sh->cell_pictures.empty()) sh->drop_pictures(area);
      c.touch_area(sheet, area);
    };
    for (std::uint32_t k = 0; k < block.row_count(); ++k) {
      const std::string text = source_text(source.value_ref(block.start.row + k, block.start.col));
      split = o.fixed ? split_fixed(text, *o.fixed) : split_delimited(text, o.delimiters, o.merge, o.qualifier);
      if (std::uint64_t{dest.col} + split.size() - 1 > CellRef::max_col) return Err{past_grid};
      const std::uint32_t r = dest.row + k;
      if (split.size() != run_pieces) {
        end_run(r);
        run_start = r;
        run_pieces = split.size();
      }
      row.clear();
      for (std::uint32_t i = 0; i < split.size(); ++i) {
        const std::uint32_t col = dest.col + i;
        auto cell = edit::input_to_cell(c.wb, sheet, r, col, split[i]);
        if (!cell) {
          // A formula that does not parse is kept as the text it was, not lost.
          row.emplace_back(col, Cell(Value::text(split[i]), sh->style_id(r, col)));
        } else if (*cell) {
          row.emplace_back(col, std::move(**cell));
        }
      }
      writer.put(r, dest.col, dest.col + static_cast<std::uint32_t>(split.size()) - 1, row);
    }
    writer.finish();
    end_run(dest.row + block.row_count());
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

}  // namespace quorvane::cmd::data
