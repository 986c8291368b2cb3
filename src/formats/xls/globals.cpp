// read_xls and is_xls: the compound file's Workbook stream, the workbook-globals substream
// (sheet list, shared strings, formats, links, names, date system), then every worksheet.
#include "formats/xls/xls_read.h"

#include <algorithm>
#include <unordered_set>

#include "core/text.h"
#include "formats/cfb/compound.h"
#include "formats/package/utf8.h"
#include "formats/sniff.h"
#include "formats/xls/autofilter.h"
#include "formats/xls/formula.h"
#include "formats/xls/reader.h"
#include "formats/xlsx/styles/styles_read.h"
#include "formats/xlsx/workbook/workbook_names.h"
#include "formula/printer.h"

namespace quorvane {
namespace xls {
namespace {

constexpr std::uint16_t bof = 0x0809;
constexpr std::uint16_t eof = 0x000A;
constexpr std::size_t max_sheets = 4096;
constexpr std::size_t max_xf = 65536;
constexpr std::size_t max_names = 65536;
constexpr std::size_t max_sst = 4'000'000;

constexpr std::string_view biff5_text =
    "this is an Rediz 5.0/95 (BIFF5) workbook, which Quorvane can't open; save it in a newer format (.xlsx, or "
    "Rediz 97-2003 .xls) in Rediz and try again.";
constexpr std::string_view import_note =
    "Imported from an Rediz 97-2003 (.xls) workbook: values, formulas, number formats, merged cells, column "
    "widths, row heights and defined names were read. Fonts, fills, borders, charts, pictures, comments and other "
    "features are not imported yet. Save as .xlsx; saving .xls is not supported.";

constexpr const char* builtin_names[] = {
    "Consolidate_Area", "Auto_Open",   "Auto_Close", "Extract",         "Database",
    "Criteria",         "Print_Area",  "Print_Titles", "Recorder",      "Data_Form",
    "Auto_Activate",    "Auto_Deactivate", "Sheet_Title", "_FilterDatabase"};

bool general(std::string_view code) { return iequals_ascii(code, "general"); }

// A FONT record's face; none when the record is too short to hold one. The colour stays
// automatic: the default font's is, in practice.
std::optional<Font> font_record(const Record& r) {
  Cursor c(r);
  const auto height = c.u16();  // twentieths of a point
  const auto flags = c.u16();
  const auto colour = c.u16();
  const auto weight = c.u16();
  const auto script = c.u16();
  const auto underline = c.u8();
  if (!height || !flags || !colour || !weight || !script || !underline || !c.skip(3)) return std::nullopt;
  const auto name = c.short_string();
  if (!name) return std::nullopt;
  Font f;
  if (!name->empty()) f.name = *name;
  f.size = std::clamp(static_cast<float>(*height) / 20.0f, 1.0f, 409.0f);
  f.italic = (*flags & 0x0002) != 0;
  f.strike = (*flags & 0x0008) != 0;
  f.bold = *weight >= 700;
  f.vert = *script == 1 ? VertAlign::Superscript : *script == 2 ? VertAlign::Subscript : VertAlign::Baseline;
  switch (*underline) {
    case 0x01: f.underline = Underline::Single; break;
    case 0x02: f.underline = Underline::Double; break;
    case 0x21: f.underline = Underline::SingleAccounting; break;
    case 0x22: f.underline = Underline::DoubleAccounting; break;
    default: break;
  }
  return f;
}

// The characters of a 16-bit-count string at `offset` that the record holds, when its count
// runs past the record's end.
std::string cut_string(const Record& r, std::size_t offset) {
  Cursor c(r);
  if (!c.skip(offset)) return {};
  const auto n = c.u16();
  if (!n) return {};
  const auto options = c.u8();
  if (!options) return {};
  const bool two_byte = (*options & 1) != 0;
  const std::size_t room = c.remaining() / (two_byte ? 2 : 1);
  auto text = c.chars(static_cast<std::uint32_t>(std::min<std::size_t>(*n, room)), two_byte);
  return text ? std::move(*text) : std::string();
}

IoResult<void> globals_record(const Record& r, Budget& budget, Globals& g, std::unordered_set<std::uint32_t>& positions) {
  Cursor c(r);
  switch (r.type) {
    case 0x0017: {  // EXTERNSHEET
      QV_XLS_TRY(n, c.u16());
      const std::size_t count = std::min<std::size_t>(*n, c.remaining() / 6);
      for (std::size_t i = 0; i < count; ++i) {
        QV_XLS_TRY(sb, c.u16());
        QV_XLS_TRY(first, c.u16());
        QV_XLS_TRY(last, c.u16());
        g.links.xti.push_back({*sb, *first, *last});
      }
      break;
    }
    case 0x0018: {  // NAME
      if (g.labels.size() >= max_names) break;
      QV_XLS_TRY(l, label(c));
      g.links.name_texts.push_back(l->name);
      g.labels.push_back(std::move(*l));
      break;
    }
    case 0x0022: {  // DATEMODE
      QV_XLS_TRY(v, c.u16());
      g.date1904 = *v == 1;
      break;
    }
    case 0x0023: {  // EXTERNNAME
      QV_XLS_TRY(options, c.u16());
      QV_XLS_TRY(skipped, c.skip(4));
      QV_XLS_TRY(name, c.short_string());
      if (!g.links.supbooks.empty() && g.links.supbooks.back().names.size() < max_names) {
        g.links.supbooks.back().names.push_back(std::move(*name));
      }
      break;
    }
    case 0x002F:  // FILEPASS
      return Err{IoError::encrypted(
          "this .xls workbook is password-protected. Quorvane can't open encrypted .xls files; remove the password "
          "in Rediz and try again.")};
    case 0x0085: {  // BOUNDSHEET8
      if (g.sheets.size() >= max_sheets) return Err{IoError::too_large("XLS: too many sheets")};
      BoundSheet s;
      QV_XLS_TRY(pos, c.u32());
      if (!positions.insert(*pos).second) return Err{invalid("two sheets point at the same substream")};
      QV_XLS_TRY(state, c.u8());
      QV_XLS_TRY(kind, c.u8());
      QV_XLS_TRY(name, c.short_string());
      s.position = *pos;
      const int vis = *state & 3;
      s.visibility = vis == 0 ? Visibility::Visible : vis == 1 ? Visibility::Hidden : Visibility::VeryHidden;
      s.kind = *kind;
      s.name = std::move(*name);
      g.links.sheet_names.push_back(s.name);
      g.sheets.push_back(std::move(s));
      break;
    }
    case 0x0031:  // FONT: the first one is the default font
      if (!g.default_font) g.default_font = font_record(r);
      break;
    case 0x00E0: {  // XF
      if (g.xf_formats.size() >= max_xf) break;
      QV_XLS_TRY(font, c.u16());
      QV_XLS_TRY(fmt, c.u16());
      g.xf_formats.push_back(*fmt);
      break;
    }
    case 0x00FC: {  // SST
      QV_XLS_TRY(sst, shared_strings(c, budget, g.readings));
      g.sst = std::move(*sst);
      break;
    }
    case 0x01AE: {  // SUPBOOK
      QV_XLS_TRY(count, c.u16());
      QV_XLS_TRY(marker, c.u16());
      formula::SupBook sb;
      sb.is_self = *marker == 0x0401;
      sb.is_addin = *marker == 0x3A01;
      g.links.supbooks.push_back(std::move(sb));
      break;
    }
    case 0x041E: {  // FORMAT
      QV_XLS_TRY(index, c.u16());
      auto code = c.string();
      if (!code || code->empty()) {
        // A format whose text runs past its record, or an empty one with bytes after it, in a
        // damaged file other readers open: a built-in number keeps its built-in code, any other
        // the characters the record holds. An empty code is no format.
        if (!code || c.remaining() > 0) g.damaged_formats = true;
        if (builtin_format(*index)) break;
        if (!code) code = cut_string(r, 2);
        if (code->empty()) break;
      }
      QV_XLS_TRY(counted_text, budget.text(code->size()));
      g.formats[*index] = std::move(*code);
      break;
    }
    default: break;
  }
  return {};
}

IoResult<void> read_globals(Records& recs, Budget& budget, Globals& g) {
  Record r;
  std::unordered_set<std::uint32_t> positions;
  for (;;) {
    QV_XLS_TRY(more, recs.next_record(r));
    if (!*more) break;
    QV_XLS_TRY(counted, budget.record());
    if (r.type == eof) break;
    auto read = globals_record(r, budget, g, positions);
    // A last record cut short by the end of the stream gives what it holds, or nothing; an
    // encrypted workbook is refused however its stream ends.
    if (!read && (!recs.cut_short() || r.type == 0x002F)) return read;
  }
  return {};
}

std::vector<StyleId> xf_styles(const Globals& g, StyleTable& styles) {
  // Fonts of cell formats are not read, so every cell shows the workbook's default font.
  if (g.default_font) {
    Style base;
    base.font = *g.default_font;
    styles = StyleTable::with_default(std::move(base));
  }
  std::vector<StyleId> out;
  out.reserve(g.xf_formats.size());
  std::map<std::string, StyleId> by_code;
  for (const std::uint16_t index : g.xf_formats) {
    std::string_view code = "General";
    if (auto it = g.formats.find(index); it != g.formats.end()) {
      code = it->second;
    } else if (auto builtin = builtin_format(index)) {
      code = *builtin;
    }
    if (general(code)) {
      out.push_back(0);
      continue;
    }
    auto [it, fresh] = by_code.try_emplace(std::string(code), 0);
    if (fresh) {
      Style s = styles.get(0);
      s.num_fmt = NumFmt(code);
      it->second = styles.intern(std::move(s));
    }
    out.push_back(it->second);
  }
  return out;
}

// The stream and the workbook-globals BOF; the record stream is left after the BOF.
IoResult<std::string> workbook_stream(std::string_view bytes) {
  auto c = Compound::open(bytes);
  if (!c) return Err{invalid(c.error())};
  auto stream = c->root_stream("Workbook");
  if (!stream) return Err{invalid(stream.error())};
  if (*stream) return std::move(**stream);
  auto book = c->root_entry("Book");
  if (book && *book) return Err{invalid(biff5_text)};
  return Err{invalid("the file has no Workbook stream, so it is not an Rediz workbook")};
}

// The defined names into workbook names, print areas and print titles.
void read_names(const Globals& g, std::span<const std::optional<std::size_t>> sheet_of_entry, Workbook& wb,
                ReadReport& report) {
  for (const Lbl& l : g.labels) {
    std::optional<std::size_t> scope;
    if (l.sheet_index != 0) {
      const std::size_t entry = l.sheet_index - 1u;
      if (entry >= sheet_of_entry.size() || !sheet_of_entry[entry]) continue;
      scope = sheet_of_entry[entry];
    }
    auto tree = formula::decode(l.rgce, l.extra, 0, 0, formula::Mode::Name, g.links);
    if (!tree) {
      if (!l.rgce.empty()) report.warn("Some defined names use " + tree.error() + " and were skipped.");
      continue;
    }
    std::string text;
    write_expr(text, *tree, PrintCtx{});
    if (l.builtin) {
      if (!scope || (l.builtin_code != 6 && l.builtin_code != 7)) continue;
      Sheet* sheet = wb.sheet_mut(*scope);
      if (l.builtin_code == 6) {
        sheet->print.print_areas = parse_print_areas(text);
      } else {
        auto [rows, cols] = parse_print_titles(text);
        sheet->print.title_rows = rows;
        sheet->print.title_cols = cols;
      }
      continue;
    }
    if (l.is_macro) {
      report.warn("Macro names were skipped.");
      continue;
    }
    wb.names.push_back(DefinedName{l.name, scope, std::move(text), "", l.hidden});
  }
}

}  // namespace

IoResult<std::vector<std::shared_ptr<const std::string>>> shared_strings(
    Cursor& c, Budget& budget, std::map<std::string, std::string, std::less<>>& readings) {
  QV_XLS_TRY(total, c.u32());
  QV_XLS_TRY(unique, c.u32());
  if (*unique > max_sst) return Err{IoError::too_large("XLS: too many shared strings")};
  std::vector<std::shared_ptr<const std::string>> out;
  out.reserve(std::min<std::size_t>(*unique, c.remaining() / 3));
  for (std::uint32_t i = 0; i < *unique && c.remaining() > 0; ++i) {
    std::string reading;
    QV_XLS_TRY(s, c.rich_string(&reading));
    QV_XLS_TRY(counted, budget.text(s->size() + reading.size()));
    if (!reading.empty() && reading != *s) readings.emplace(*s, std::move(reading));
    out.push_back(std::make_shared<const std::string>(std::move(*s)));
  }
  return out;
}

IoResult<Lbl> label(Cursor& c) {
  Lbl l;
  QV_XLS_TRY(options, c.u16());
  QV_XLS_TRY(key, c.skip(1));
  QV_XLS_TRY(name_chars, c.u8());
  QV_XLS_TRY(formula_bytes, c.u16());
  QV_XLS_TRY(skip2, c.skip(2));
  QV_XLS_TRY(sheet, c.u16());
  QV_XLS_TRY(skip4, c.skip(4));
  QV_XLS_TRY(str_options, c.u8());
  QV_XLS_TRY(name, c.chars(*name_chars, (*str_options & 1) != 0));
  std::string rest = c.rest();
  const std::size_t n = std::min<std::size_t>(*formula_bytes, rest.size());
  l.rgce = rest.substr(0, n);
  l.extra = rest.substr(n);
  l.hidden = (*options & 0x01) != 0;
  l.is_macro = (*options & 0x02) != 0 || (*options & 0x08) != 0;
  l.builtin = (*options & 0x20) != 0;
  l.sheet_index = *sheet;
  l.name = std::move(*name);
  if (l.builtin) {
    std::size_t i = 0;
    const char32_t cp = l.name.empty() ? 0 : xlsx_detail::next_cp(l.name, i);
    l.builtin_code = static_cast<std::uint8_t>(std::min<char32_t>(cp, 255));
    if (l.builtin_code < std::size(builtin_names)) l.name = builtin_names[l.builtin_code];
  }
  return l;
}

}  // namespace xls

bool is_xls(std::string_view bytes) {
  auto c = Compound::open(bytes);
  if (!c) return false;
  return c->has_root_stream("Workbook") || c->has_root_stream("Book");
}

Result<std::pair<Workbook, ReadReport>, IoError> read_xls(std::string_view bytes) {
  using namespace xls;
  QV_XLS_TRY(stream, workbook_stream(bytes));
  Records recs(*stream, 0);
  Record first;
  QV_XLS_TRY(any, recs.next_record(first));
  if (!*any) return Err{invalid("empty Workbook stream")};
  if (first.type != bof) return Err{invalid("a substream does not start with a BOF record")};
  {
    Cursor c(first);
    QV_XLS_TRY(version, c.u16());
    QV_XLS_TRY(type, c.u16());
    if (*version == 0x0500) return Err{invalid(biff5_text)};
    if (*version != 0x0600) return Err{invalid("unsupported BIFF version (only Rediz 97-2003 BIFF8 files are read)")};
    if (*type != 5) return Err{invalid("the Workbook stream does not start with the workbook globals")};
  }
  Budget budget;
  QV_XLS_TRY(first_counted, budget.record());
  Globals g;
  QV_XLS_TRY(globals_read, read_globals(recs, budget, g));

  Workbook wb;
  wb.sheets.clear();
  wb.date_system = g.date1904 ? DateSystem::D1904 : DateSystem::D1900;
  const std::vector<StyleId> styles = xf_styles(g, wb.styles);
  ReadReport report;
  if (recs.cut_short())
    report.warn("The workbook's settings end inside a record (the file is cut short); what came before was read.");
  if (g.damaged_formats)
    report.warn("Some number formats run past the end of their records (the file is damaged); built-in formats "
                "were used for them, or what the records hold.");
  std::vector<std::optional<std::size_t>> sheet_of_entry(g.sheets.size());
  // Before any sheet is read, so that formulas naming a later sheet name it as it will be named.
  for (std::size_t i = 0; i < g.sheets.size(); ++i) {
    BoundSheet& entry = g.sheets[i];
    if (entry.kind != 0 || !remove_sheet_name_controls(entry.name)) continue;
    if (entry.name.empty()) entry.name = "Sheet" + std::to_string(i + 1);
    if (i < g.links.sheet_names.size()) g.links.sheet_names[i] = entry.name;
    report.warn(sheet_name_controls_warning(entry.name));
  }
  for (std::size_t i = 0; i < g.sheets.size(); ++i) {
    const BoundSheet& entry = g.sheets[i];
    switch (entry.kind) {
      case 0: {
        if (auto refused = wb.check_sheet_name(entry.name)) return Err{invalid(*refused)};
        QV_XLS_TRY(sheet, worksheet(*stream, entry, budget, g, styles, report));
        if (!*sheet) {
          report.warn("Dialog sheets and unreadable sheets were skipped.");
          break;
        }
        (*sheet)->visibility = entry.visibility;
        sheet_of_entry[i] = wb.sheets.size();
        wb.sheets.push_back(Workbook::share(std::move(**sheet)));
        break;
      }
      case 1: report.warn("Rediz 4.0 macro sheets were skipped."); break;
      case 2: report.warn("Chart sheets in .xls files are not imported yet and were skipped."); break;
      default: report.warn("VBA modules and other non-worksheet sheets were skipped."); break;
    }
  }
  if (wb.sheets.empty()) return Err{invalid("the workbook has no worksheets Quorvane can read")};
  read_names(g, sheet_of_entry, wb, report);
  place_autofilters(g, sheet_of_entry, wb);
  if (!g.readings.empty()) {
    wb.phonetic_texts = std::make_shared<const std::map<std::string, std::string, std::less<>>>(std::move(g.readings));
  }
  wb.active_sheet = 0;
  for (std::size_t i = 0; i < wb.sheets.size(); ++i) {
    if (wb.sheets[i]->visibility == Visibility::Visible) {
      wb.active_sheet = i;
      break;
    }
  }
  ReadReport out;
  out.warn(import_note);
  for (const std::string& w : report.warnings()) out.warn(w);
  return std::pair{std::move(wb), std::move(out)};
}

}  // namespace quorvane
