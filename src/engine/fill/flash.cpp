// Flash fill: tokens, case forms, learning a program from the first example and filling.
#include "engine/fill/flash.h"


#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <utility>

#include "core/block_pool.h"
#include "core/text.h"
#include "engine/edit/edit.h"

namespace quorvane::fill {
namespace {

// Reads one column of a sheet, row after row downwards: the band and the row are found from
// where the last read stood, not by a search over every band of the sheet. The sheet's bands
// must not change while a read stands in one.
class ColumnReader {
 public:
  ColumnReader(const Sheet& sheet, std::uint32_t col) : sheet_(sheet), col_(col) {}

  // What sheet.value_ref(row, col) answers.
  const Value* value(std::uint32_t row) {
    if (const Cell* c = cell(row); c && (!c->value.is_empty() || c->formula)) return &c->value;
    return sheet_.spilled_values.empty() ? nullptr : sheet_.value_ref(row, col_);
  }

 private:
  const Cell* cell(std::uint32_t row) {
    const std::uint32_t index = row >> CellStore::band_shift;
    if (!looked_ || index != index_ || row < last_) {
      looked_ = true;
      index_ = index;
      band_ = sheet_.cells.band(index);
      ri_ = 0;
    }
    last_ = row;
    if (!band_) return nullptr;
    const Band::Rows& rows = band_->rows;
    while (ri_ < rows.size() && rows[ri_].row < row) ++ri_;
    if (ri_ == rows.size() || rows[ri_].row != row) return nullptr;
    const CellRow& cells = rows[ri_].cells;
    auto e = std::lower_bound(cells.begin(), cells.end(), col_, [](const CellEntry& x, std::uint32_t c) { return x.col < c; });
    return e != cells.end() && e->col == col_ ? &e->cell : nullptr;
  }

  const Sheet& sheet_;
  const std::uint32_t col_;
  const Band* band_ = nullptr;
  std::uint32_t index_ = 0, last_ = 0;
  std::size_t ri_ = 0;
  bool looked_ = false;
};

bool is_ascii(std::string_view text) {
  for (char ch : text)
    if (static_cast<unsigned char>(ch) >= 0x80) return false;
  return true;
}

// The rows of a block reach at most this far below its top.
constexpr std::uint32_t max_block_span = 1'000'000;
// The parse of an example's output stops after this many steps.
constexpr int max_parse_steps = 64;

constexpr std::array<CaseForm, 4> token_forms = {CaseForm::AsIs, CaseForm::Upper, CaseForm::Lower, CaseForm::Title};
constexpr std::array<CaseForm, 3> initial_forms = {CaseForm::AsIs, CaseForm::Upper, CaseForm::Lower};

bool token_char(char32_t cp) {
  if (cp < 0x80)
    return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9') || cp == '\'';
  return is_alphabetic(cp) || is_numeric(cp);
}

std::string_view first_char(std::string_view token) {
  const Utf8Char ch = utf8_decode(token, 0);
  return token.substr(0, ch.len);
}

// The token a piece names; none when the source has no such token.
std::optional<std::string_view> pick(const std::vector<std::string_view>& toks, std::int32_t index) {
  const auto n = static_cast<std::int64_t>(toks.size());
  std::int64_t at = index;
  if (at < 0) at += n;
  if (at < 0 || at >= n) return std::nullopt;
  return toks[static_cast<std::size_t>(at)];
}

// Parses the output from the start; token indexes count from the end when `from_end`.
std::optional<Program> candidate(std::string_view source, std::string_view output, bool from_end) {
  const auto toks = tokens(source);
  const auto count = static_cast<std::int32_t>(toks.size());
  auto index_of = [&](std::size_t i) { return static_cast<std::int32_t>(i) - (from_end ? count : 0); };
  Program program;
  if (toks.empty()) {
    // Nothing to build from: the whole output is fixed text.
    if (!output.empty()) program.pieces.push_back(Piece{Piece::Literal{std::string(output)}});
    return program;
  }
  std::size_t pos = 0;
  for (int step = 0; step < max_parse_steps && pos < output.size(); ++step) {
    const std::string_view rest = output.substr(pos);
    std::size_t best_len = 0;
    Piece best;
    for (std::size_t i = 0; i < toks.size(); ++i) {
      for (CaseForm form : token_forms) {
        const std::string text = apply_case(toks[i], form);
        if (!text.empty() && text.size() > best_len && rest.starts_with(text)) {
          best_len = text.size();
          best.kind = Piece::Token{index_of(i), form};
        }
      }
    }
    if (best_len == 0) {
      for (std::size_t i = 0; i < toks.size() && best_len == 0; ++i) {
        for (CaseForm form : initial_forms) {
          const std::string text = apply_case(first_char(toks[i]), form);
          if (!text.empty() && rest.starts_with(text)) {
            best_len = text.size();
            best.kind = Piece::Initial{index_of(i), form};
            break;
          }
        }
      }
    }
    if (best_len > 0) {
      program.pieces.push_back(std::move(best));
      pos += best_len;
      continue;
    }
    const std::size_t len = std::max<std::size_t>(1, utf8_decode(output, pos).len);
    const std::string_view ch = output.substr(pos, len);
    auto* literal = program.pieces.empty() ? nullptr : std::get_if<Piece::Literal>(&program.pieces.back().kind);
    if (literal)
      literal->text += ch;
    else
      program.pieces.push_back(Piece{Piece::Literal{std::string(ch)}});
    pos += len;
  }
  if (pos < output.size()) return std::nullopt;  // the rest is not represented
  return program;
}

}  // namespace

std::string apply_case(std::string_view text, CaseForm form) {
  switch (form) {
    case CaseForm::AsIs:
      return std::string(text);
    case CaseForm::Upper:
      if (is_ascii(text)) return ascii_upper(text);
      return to_upper_full(text);
    case CaseForm::Lower:
      return lower_text(text);
    case CaseForm::Title: {
      if (text.empty()) return {};
      const std::string_view head = first_char(text);
      std::string out = to_upper_full(head);
      out += to_lower_full(text.substr(head.size()));
      return out;
    }
  }
  return std::string(text);
}

std::vector<std::string_view> tokens(std::string_view text) {
  std::vector<std::string_view> out;
  detail::tokens_into(text, out);
  return out;
}

namespace detail {

void tokens_into(std::string_view text, std::vector<std::string_view>& out) {
  out.clear();
  std::size_t start = 0;
  bool inside = false;
  for (std::size_t pos = 0; pos < text.size();) {
    // ASCII, most texts, is read a byte at a time without decoding.
    const auto byte = static_cast<unsigned char>(text[pos]);
    const Utf8Char ch = byte < 0x80 ? Utf8Char{byte, 1, true} : utf8_decode(text, pos);
    const bool member = token_char(ch.cp);
    if (member && !inside) start = pos;
    if (!member && inside) out.push_back(text.substr(start, pos - start));
    inside = member;
    pos += std::max<std::size_t>(ch.len, 1);
  }
  if (inside) out.push_back(text.substr(start));
}

}  // namespace detail

bool Program::apply_to(const std::vector<std::string_view>& toks, std::string& out) const {
  out.clear();
  for (const Piece& p : pieces) {
    if (const auto* lit = std::get_if<Piece::Literal>(&p.kind)) {
      out += lit->text;
    } else if (const auto* tok = std::get_if<Piece::Token>(&p.kind)) {
      auto t = pick(toks, tok->index);
      if (!t) return false;
      if (tok->form == CaseForm::AsIs)
        out += *t;
      else
        out += apply_case(*t, tok->form);
    } else {
      const auto& ini = std::get<Piece::Initial>(p.kind);
      auto t = pick(toks, ini.index);
      if (!t) return false;
      out += apply_case(first_char(*t), ini.form);
    }
  }
  return true;
}

std::optional<std::string> Program::apply(std::string_view source) const {
  std::string out;
  if (!apply_to(tokens(source), out)) return std::nullopt;
  return out;
}

std::optional<Program> learn(const std::vector<std::pair<std::string, std::string>>& examples) {
  if (examples.empty()) return std::nullopt;
  for (bool from_end : {false, true}) {
    auto program = candidate(examples[0].first, examples[0].second, from_end);
    if (!program) continue;
    bool all = true;
    for (const auto& [source, output] : examples) {
      auto got = program->apply(source);
      if (!got || *got != output) {
        all = false;
        break;
      }
    }
    if (all) return program;
  }
  return std::nullopt;
}

Result<std::uint64_t, EngineError> flash_fill(edit::Ctx& c, std::size_t sheet, std::uint32_t row, std::uint32_t col) {
  if (col == 0 || sheet >= c.wb.sheets.size()) return std::uint64_t{0};
  // Read as it was while the copy is written.
  const std::shared_ptr<const Sheet> held = c.wb.sheets[sheet];
  const Sheet& before = *held;
  const std::uint32_t src = col - 1;
  auto filled = [&](std::uint32_t r, std::uint32_t cc) {
    const Value* v = before.value_ref(r, cc);
    return v && !v->is_empty();
  };
  std::uint32_t top = row, bottom = row;
  while (top > 0 && filled(top - 1, src)) --top;
  {
    ColumnReader source(before, src);
    auto more = [&](std::uint32_t r) {
      const Value* v = source.value(r);
      return v && !v->is_empty();
    };
    while (bottom < CellRef::max_row && more(bottom + 1) && bottom + 1 - top <= max_block_span) ++bottom;
  }

  std::vector<std::pair<std::string, std::string>> examples;
  std::vector<std::uint32_t> pending;
  {
    ColumnReader source(before, src), target(before, col);
    for (std::uint32_t r = top; r <= bottom; ++r) {
      const Value* shown_at = target.value(r);
      if (shown_at && !shown_at->is_empty()) {
        const Value* from = source.value(r);
        examples.emplace_back(from ? from->display() : Value().display(), shown_at->display());
      } else {
        pending.push_back(r);
      }
    }
  }
  if (pending.empty()) return std::uint64_t{0};
  const auto program = learn(examples);
  if (!program) return std::uint64_t{0};

  const StyleId style = before.style_id(top, col);
  // Each output goes straight into the store, a band at a time; the sheet is copied only at the
  // first one, so a block with nothing to write leaves the workbook untouched.
  Sheet* sh = nullptr;
  std::optional<CellStore::RowWriter> writer;
  std::vector<CellEntry> one;
  std::uint64_t written = 0;
  // The written rows run on unbroken between the examples: each run is one changed rectangle.
  std::uint32_t run_start = 0, run_end = 0;
  auto end_run = [&] {
    const RangeRef run(run_start, col, run_end, col);
    sh->drop_pictures(run);
    c.touch_area(sheet, run);
  };
  std::string out, shown;
  std::vector<std::string_view> toks;
  // The writer replaces a band only once the rows read from it are done.
  ColumnReader source(before, src);
  for (std::uint32_t r : pending) {
    const Value* v = source.value(r);
    std::string_view text;
    if (v && v->is_text()) {
      text = v->as_text();
    } else {
      shown = v ? v->display() : std::string();
      text = shown;
    }
    detail::tokens_into(text, toks);
    if (!program->apply_to(toks, out)) continue;
    if (!sh) {
      auto writable = c.sheet_mut(sheet);
      if (!writable) return Err{std::move(writable).error()};
      sh = *writable;
      writer.emplace(sh->cells);
    }
    // Texts of a large fill come from the block pool, as the store's rows do.
    one.emplace_back(col, Cell(Value::text(std::allocate_shared<const std::string>(BlockAllocator<std::string>(), out)), style));
    writer->put(r, col, col, one);
    if (written > 0 && r == run_end + 1) {
      run_end = r;
    } else {
      if (written > 0) end_run();
      run_start = run_end = r;
    }
    ++written;
  }
  if (written == 0) return std::uint64_t{0};
  writer->finish();
  end_run();
  return written;
}

}  // namespace quorvane::fill
