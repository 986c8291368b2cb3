// Where the kept-content matrix expects cells to have gone: a small model of the structural edits
// (rows and columns inserted and deleted, a sheet renamed, copied, moved or deleted) that says
// where a reference, a list of ranges or a drawing's anchor must stand after them, and the
// features of a sheet found in a saved package and moved by it.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kept_matrix.h"

namespace quorvane::kept_matrix {

// ---- Where the cells go ------------------------------------------------------------------------

// One structural edit, as the model of where cells go sees it. Rows and columns count from 1.
struct Edit {
  enum Kind { InsertRows, DeleteRows, InsertCols, DeleteCols, Rename, Copy, Delete, Move };
  Kind kind;
  std::string sheet;
  int at = 0;          // the first row or column inserted or deleted
  int count = 0;
  std::string name;    // a renamed sheet's new name, a copy's name
  int to = 0;          // where a copy or a moved sheet goes, as `sheet.move` counts

  bool rows() const { return kind == InsertRows || kind == DeleteRows; }
  bool cols() const { return kind == InsertCols || kind == DeleteCols; }
  bool inserts() const { return kind == InsertRows || kind == InsertCols; }
};

inline std::string column_name(int c) {
  std::string s;
  for (; c > 0; c = (c - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (c - 1) % 26));
  return s;
}

// The command that makes the edit through `run`.
inline std::string command(const Edit& e) {
  const auto span = [&](bool cols) {
    const auto name = [&](int i) { return cols ? column_name(i) : std::to_string(i); };
    return name(e.at) + ":" + name(e.at + e.count - 1);
  };
  const std::string sheet = "\"sheet\":\"" + e.sheet + "\"";
  switch (e.kind) {
    case Edit::InsertRows: return "home.insertRows={" + sheet + ",\"rows\":\"" + span(false) + "\"}";
    case Edit::DeleteRows: return "home.deleteRows={" + sheet + ",\"rows\":\"" + span(false) + "\"}";
    case Edit::InsertCols: return "home.insertColumns={" + sheet + ",\"cols\":\"" + span(true) + "\"}";
    case Edit::DeleteCols: return "home.deleteColumns={" + sheet + ",\"cols\":\"" + span(true) + "\"}";
    case Edit::Rename: return "sheet.rename={" + sheet + ",\"name\":\"" + e.name + "\"}";
    case Edit::Copy: return "sheet.move={" + sheet + ",\"to\":" + std::to_string(e.to) + ",\"copy\":true}";
    case Edit::Delete: return "home.deleteSheet={" + sheet + "}";
    case Edit::Move: return "sheet.move={" + sheet + ",\"to\":" + std::to_string(e.to) + "}";
  }
  return {};
}

// Where line `v` (a row or a column) goes: none when the edit deletes it.
inline std::optional<int> moved(int v, const Edit& e) {
  if (e.inserts()) return v >= e.at ? v + e.count : v;
  if (v < e.at) return v;
  if (v < e.at + e.count) return std::nullopt;
  return v - e.count;
}

// Where the span first..last goes: it grows with lines inserted inside it, shrinks to the lines
// left; none when every line of it is deleted.
inline std::optional<std::pair<int, int>> moved(int first, int last, const Edit& e) {
  if (e.inserts()) {
    if (first >= e.at) return std::pair{first + e.count, last + e.count};
    return std::pair{first, last >= e.at ? last + e.count : last};
  }
  std::optional<int> a, b;
  for (int v = first; v <= last && !a; ++v) a = moved(v, e);
  for (int v = last; v >= first && !b; --v) b = moved(v, e);
  if (!a) return std::nullopt;
  return std::pair{*a, *b};
}

// A drawing's anchor as zero-based first and last column and row.
struct Anchor {
  int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  bool operator==(const Anchor&) const = default;
};

inline std::string to_string(const Anchor& a) {
  return std::to_string(a.c1) + "," + std::to_string(a.r1) + "," + std::to_string(a.c2) + "," + std::to_string(a.r2);
}

// Where an anchor goes on its sheet. One that sizes with its cells moves each corner as its cell
// goes (a corner whose cell is deleted stays where the deleted lines began); one that only moves
// keeps its size and moves as its first cell does.
inline Anchor moved(Anchor a, const Edit& e, bool sizes) {
  if (!e.rows() && !e.cols()) return a;
  int& lo = e.rows() ? a.r1 : a.c1;
  int& hi = e.rows() ? a.r2 : a.c2;
  const auto corner = [&](int zero_based) { return moved(zero_based + 1, e).value_or(e.at) - 1; };
  if (sizes) {
    lo = corner(lo);
    hi = corner(hi);
  } else {
    const int size = hi - lo;
    lo = corner(lo);
    hi = lo + size;
  }
  return a;
}

// A sheet name as a formula writes it before "!": quoted, its quotes doubled, unless it is a
// plain name.
inline std::string qualified(const std::string& sheet) {
  const bool plain = !sheet.empty() && std::isalpha(static_cast<unsigned char>(sheet[0])) &&
                     std::all_of(sheet.begin(), sheet.end(), [](char c) {
                       return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
                     });
  if (plain) return sheet;
  std::string out = "'";
  for (const char c : sheet) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}


// One cell or range reference found in a formula's text.
struct Ref {
  std::size_t begin = 0, end = 0;  // the whole reference, its sheet included
  std::string sheet;               // "" when it names none
  bool abs_c1 = false, abs_r1 = false, abs_c2 = false, abs_r2 = false;
  int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  bool range = false;
};

// Reads "$A$1" at `i`: column, row and their dollars; none when no cell stands there.
inline std::optional<std::size_t> read_cell(std::string_view t, std::size_t i, bool& ac, int& c, bool& ar, int& r) {
  ac = i < t.size() && t[i] == '$';
  if (ac) ++i;
  std::size_t j = i;
  c = 0;
  while (j < t.size() && j - i < 3 && t[j] >= 'A' && t[j] <= 'Z') c = c * 26 + (t[j++] - 'A' + 1);
  if (j == i) return std::nullopt;
  ar = j < t.size() && t[j] == '$';
  if (ar) ++j;
  const std::size_t digits = j;
  r = 0;
  while (j < t.size() && std::isdigit(static_cast<unsigned char>(t[j])) && r < 10'000'000) r = r * 10 + (t[j++] - '0');
  if (j == digits || r == 0) return std::nullopt;
  return j;
}

inline bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

// The references of a formula (or of a list of ranges) in the order written.
inline std::vector<Ref> refs_of(std::string_view t) {
  std::vector<Ref> out;
  for (std::size_t i = 0; i < t.size();) {
    if (i > 0 && (name_char(t[i - 1]) || t[i - 1] == '$' || t[i - 1] == '\'' || t[i - 1] == '!' || t[i - 1] == '#')) {
      ++i;
      continue;
    }
    Ref r;
    r.begin = i;
    std::size_t j = i;
    // A sheet name: quoted, or a plain name, then "!".
    if (t[j] == '\'') {
      std::string name;
      std::size_t k = j + 1;
      for (; k < t.size(); ++k) {
        if (t[k] != '\'') {
          name += t[k];
        } else if (k + 1 < t.size() && t[k + 1] == '\'') {
          name += t[k++];  // a doubled quote stands for one
        } else {
          break;
        }
      }
      if (k + 1 < t.size() && t[k + 1] == '!') {
        r.sheet = std::move(name);
        j = k + 2;
      }
    } else if (std::isalpha(static_cast<unsigned char>(t[j]))) {
      std::size_t k = j;
      while (k < t.size() && name_char(t[k])) ++k;
      if (k < t.size() && t[k] == '!') {
        r.sheet = std::string(t.substr(j, k - j));
        j = k + 1;
      }
    }
    const auto first = read_cell(t, j, r.abs_c1, r.c1, r.abs_r1, r.r1);
    if (!first) {
      ++i;
      continue;
    }
    j = *first;
    r.c2 = r.c1, r.r2 = r.r1, r.abs_c2 = r.abs_c1, r.abs_r2 = r.abs_r1;
    if (j < t.size() && t[j] == ':')
      if (const auto second = read_cell(t, j + 1, r.abs_c2, r.c2, r.abs_r2, r.r2)) {
        j = *second;
        r.range = true;
      }
    // Not a reference when a name or a call goes on from it ("LOG10(", "Table1[").
    if (j < t.size() && (name_char(t[j]) || t[j] == '(' || t[j] == '[')) {
      i = j;
      continue;
    }
    r.end = j;
    out.push_back(r);
    i = j;
  }
  return out;
}

inline std::string write_ref(const Ref& r) {
  const auto cell = [](bool ac, int c, bool ar, int row) {
    return std::string(ac ? "$" : "") + column_name(c) + (ar ? "$" : "") + std::to_string(row);
  };
  std::string s = r.sheet.empty() ? "" : qualified(r.sheet) + "!";
  s += cell(r.abs_c1, r.c1, r.abs_r1, r.r1);
  if (r.range) s += ":" + cell(r.abs_c2, r.c2, r.abs_r2, r.r2);
  return s;
}

// How a text of references is read: a formula keeps a deleted reference as "#REF!", a list of
// ranges (a `sqref`) drops it, and a place (a view's top-left cell) goes to the line that took
// the deleted lines' place.
enum class Text { Formula, Ranges, Places };

// The text after `e`, its references read on sheet `host`; "" when a list of ranges lost them all.
inline std::string moved(const std::string& text, Text kind, const std::string& host, const Edit& e) {
  std::string out;
  std::size_t done = 0;
  bool any = false;
  for (Ref r : refs_of(text)) {
    out += text.substr(done, r.begin - done);
    done = r.end;
    const std::string& on = r.sheet.empty() ? host : r.sheet;
    std::optional<std::string> now = write_ref(r);
    if (on == e.sheet) {
      if (e.kind == Edit::Rename && !r.sheet.empty()) {
        r.sheet = e.name;
        now = write_ref(r);
      } else if (e.kind == Edit::Delete) {
        now = std::nullopt;
      } else if (e.rows() || e.cols()) {
        auto span = e.rows() ? moved(r.r1, r.r2, e) : moved(r.c1, r.c2, e);
        if (!span && kind == Text::Places) span = std::pair{e.at, e.at};
        if (!span) {
          now = std::nullopt;
        } else {
          (e.rows() ? r.r1 : r.c1) = span->first;
          (e.rows() ? r.r2 : r.c2) = span->second;
          // A selection squeezed to one cell names that cell.
          if (kind == Text::Places && r.c1 == r.c2 && r.r1 == r.r2) r.range = false;
          now = write_ref(r);
        }
      }
    }
    if (now) {
      out += *now;
      any = true;
    } else if (kind == Text::Formula) {
      out += "#REF!";
    } else if (!out.empty() && out.back() == ' ') {
      out.pop_back();  // the space before a range that is gone
    }
  }
  out += text.substr(done);
  if (kind == Text::Ranges) {
    if (!any) return {};
    if (out.starts_with(' ')) out.erase(0, 1);
  }
  return out;
}

// The text as a copy of sheet `from` named `copy` holds it: references to the sheet itself by name
// name the copy.
inline std::string copied(const std::string& text, const std::string& from, const std::string& copy) {
  std::string out;
  std::size_t done = 0;
  for (Ref r : refs_of(text)) {
    out += text.substr(done, r.begin - done);
    done = r.end;
    if (r.sheet == from) r.sheet = copy;
    out += write_ref(r);
  }
  return out + text.substr(done);
}

// ---- A feature of a sheet and where it must stand ---------------------------------------------

// How a feature's value is read and moved: a formula, a list of ranges, places, consolidation
// sources ("Sheet!A1:B5 ..."), a drawing's anchor from its `xdr` corners or its VML list, or a
// sheet's `sheetId` (read as the name of the sheet that has it).
enum class Kind { Formula, Ranges, Places, Sources, XdrAnchor, VmlAnchor, SheetId };

// Something of a sheet that names cells, found in its part or in a part the sheet relates to: the
// `nth` occurrence of `from` up to the next `to` holds it, between `open` and `close` (every such
// value in it, joined by a space), its XML entities read.
struct Feature {
  std::string label;
  std::string host;     // the sheet it belongs to
  std::string where;    // "": the sheet's part; "/name": the part of that name; else the type of
                        // the sheet's relationship to its part
  std::string control;  // or: the properties part of the control of this name
  std::string from;
  int nth = 0;
  std::string to;
  std::string open, close;
  Kind kind = Kind::Ranges;
  std::string value;           // as the plain save writes it
  bool sizes = true;           // an anchor that sizes with its cells (else it only moves)
  std::string copy_value = "";  // what a copy holds when it differs beyond naming the copy
  std::string with = "";        // cells of its sheet whose loss takes it away too
  bool whole = false;           // a list of cells that goes as a whole when one of them goes
  bool copies = true;           // a copy of its sheet holds it too
  bool told = false;            // kept as read: when it goes, the run says so
  bool of_active = false;       // it names cells of the active sheet: once a copy or a move
                                // makes another sheet active, this model no longer follows it

  Feature gone_with(std::string cells) const {
    Feature f = *this;
    f.with = std::move(cells);
    return f;
  }
  Feature all_or_none() const {
    Feature f = *this;
    f.whole = true;
    return f;
  }
  Feature not_copied() const {
    Feature f = *this;
    f.copies = false;
    return f;
  }
  Feature told_when_gone() const {
    Feature f = *this;
    f.told = true;
    return f;
  }
  Feature of_active_sheet() const {
    Feature f = *this;
    f.copies = false;
    f.of_active = true;
    return f;
  }
};

inline std::optional<Anchor> anchor_of(const std::string& s) {
  Anchor a;
  if (std::sscanf(s.c_str(), "%d,%d,%d,%d", &a.c1, &a.r1, &a.c2, &a.r2) != 4) return std::nullopt;
  return a;
}

// The feature's value in the saved parts, its sheet's part `sheet`: "" when it is gone.
inline std::string found(const std::map<std::string, std::string>& parts, const std::string& sheet, const Feature& f) {
  std::string part = sheet;
  if (f.where.starts_with("/")) {
    part = f.where.substr(1);
  } else if (!f.control.empty()) {
    const auto s = parts.find(sheet);
    if (s == parts.end()) return {};
    const std::size_t at = s->second.find("name=\"" + f.control + "\"");
    if (at == std::string::npos) return {};
    part = related(parts, sheet, attr(s->second, s->second.rfind("<control ", at), "r:id"));
  } else if (!f.where.empty()) {
    part = related(parts, sheet, "", f.where);
  }
  const auto p = parts.find(part);
  if (p == parts.end()) return {};
  const std::string& t = p->second;
  std::size_t start = t.find(f.from);
  for (int i = 0; i < f.nth && start != std::string::npos; ++i) start = t.find(f.from, start + 1);
  if (start == std::string::npos) return {};
  const std::size_t end = t.find(f.to, start + f.from.size());
  const std::string box = t.substr(start, end == std::string::npos ? std::string::npos : end + f.to.size() - start);
  // Every value between `open` and `close` in the box.
  const auto values = [&](const std::string& open, const std::string& close) {
    std::vector<std::string> out;
    for (std::size_t at = box.find(open); at != std::string::npos; at = box.find(open, at + 1)) {
      const std::size_t v = at + open.size();
      out.push_back(box.substr(v, box.find(close, v) - v));
    }
    return out;
  };
  std::string out;
  const auto add = [&](const std::string& v) { out += (out.empty() ? "" : " ") + v; };
  switch (f.kind) {
    case Kind::Sources:
      for (std::size_t at = box.find("<dataRef "); at != std::string::npos; at = box.find("<dataRef ", at + 1))
        add(qualified(unescaped(attr(box, at, "sheet"))) + "!" + attr(box, at, "ref"));
      return out;
    case Kind::SheetId: {
      const auto ids = values(f.open, f.close);
      const auto wb = parts.find("xl/workbook.xml");
      if (ids.size() != 1 || wb == parts.end()) return {};
      const std::string& t = wb->second;
      for (std::size_t at = t.find("<sheet "); at != std::string::npos; at = t.find("<sheet ", at + 1))
        if (attr(t, at, "sheetId") == ids[0]) return unescaped(attr(t, at, "name"));
      return "no sheet " + ids[0];
    }
    case Kind::XdrAnchor: {
      const auto cols = values("<xdr:col>", "</xdr:col>");
      const auto rows = values("<xdr:row>", "</xdr:row>");
      if (cols.size() != 2 || rows.size() != 2) return "anchor of " + std::to_string(cols.size()) + " columns";
      return cols[0] + "," + rows[0] + "," + cols[1] + "," + rows[1];
    }
    case Kind::VmlAnchor: {
      const auto lists = values(f.open, f.close);
      int n[8] = {};
      if (lists.size() != 1 || std::sscanf(lists[0].c_str(), "%d, %d, %d, %d, %d, %d, %d, %d", &n[0], &n[1], &n[2],
                                           &n[3], &n[4], &n[5], &n[6], &n[7]) != 8)
        return "anchor list " + (lists.empty() ? std::string("missing") : lists[0]);
      return to_string(Anchor{n[0], n[2], n[4], n[6]});
    }
    default:
      for (const std::string& v : values(f.open, f.close)) add(unescaped(v));
      return out;
  }
}

// The feature as it must stand on one sheet after the edits.
struct Standing {
  std::string host;
  std::string value;
  std::string with;  // the cells whose loss takes it away, where they went
};

// Where a feature must stand after `edits`: on its sheet (renamed as the sheet is), and on every
// copy of it; nowhere once its sheet is deleted.
inline std::vector<Standing> expected(const Feature& f, const std::vector<Edit>& edits) {
  std::vector<Standing> all = {{f.host, f.value, f.with}};
  for (const Edit& e : edits) {
    if (f.of_active && (e.kind == Edit::Copy || e.kind == Edit::Move)) return {};
    std::vector<Standing> next;
    for (Standing s : all) {
      if (e.kind == Edit::Delete && e.sheet == s.host) continue;
      if (e.kind == Edit::Copy) {
        next.push_back(s);
        if (e.sheet != s.host || !f.copies) continue;
        const bool first = s.host == f.host && s.value == f.value;
        const bool anchor = f.kind == Kind::XdrAnchor || f.kind == Kind::VmlAnchor;
        const std::string v = !f.copy_value.empty() && first ? f.copy_value : anchor ? s.value : copied(s.value, s.host, e.name);
        next.push_back({e.name, v, s.with});
        continue;
      }
      if (f.kind == Kind::SheetId) {
        if (e.kind == Edit::Rename && e.sheet == s.value) s.value = e.name;
      } else if (f.kind == Kind::XdrAnchor || f.kind == Kind::VmlAnchor) {
        if (e.sheet == s.host)
          if (const auto a = anchor_of(s.value)) s.value = to_string(moved(*a, e, f.sizes));
      } else if (!s.value.empty()) {
        const std::size_t was = refs_of(s.value).size();
        const Text text = f.kind == Kind::Formula ? Text::Formula : f.kind == Kind::Places ? Text::Places : Text::Ranges;
        s.value = moved(s.value, text, s.host, e);
        if (f.whole && refs_of(s.value).size() < was) s.value.clear();
      }
      if (!s.with.empty()) {
        s.with = moved(s.with, Text::Ranges, s.host, e);
        if (s.with.empty()) s.value.clear();
      }
      if (e.kind == Edit::Rename && e.sheet == s.host) s.host = e.name;
      next.push_back(s);
    }
    all = std::move(next);
  }
  return all;
}

}  // namespace quorvane::kept_matrix
