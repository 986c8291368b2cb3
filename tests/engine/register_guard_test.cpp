// The register of what names cells against the model: every data member of the guarded types,
// read from their headers, is covered by a row of the register or listed among the fields that
// name no cells, and nothing listed is gone from the model. A field added to the model fails here,
// by name, until it says how edits carry it.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/text.h"
#include "engine/structure/register.h"
#include "model/kept/slots.h"

namespace quorvane::test {
namespace {

using structure::entries;
using structure::guarded_types;
using structure::unconcerned;

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  std::istringstream in{std::string(text)};
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The text without its comments.
std::string without_comments(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "//") == 0) {
      while (i < text.size() && text[i] != '\n') ++i;
      out += '\n';
    } else if (text.compare(i, 2, "/*") == 0) {
      const std::size_t end = text.find("*/", i + 2);
      i = end == std::string::npos ? text.size() : end + 1;
    } else if (text[i] == '"') {
      // A string literal, kept whole: it may hold slashes or braces.
      out += text[i++];
      while (i < text.size() && text[i] != '"') {
        if (text[i] == '\\') out += text[i++];
        if (i < text.size()) out += text[i++];
      }
      if (i < text.size()) out += text[i];
    } else {
      out += text[i];
    }
  }
  return out;
}

bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// A data member: its name and the text of its type.
struct Member {
  std::string name;
  std::string type;
};

// The members a member declaration at the type's top level declares; none for a function, a
// nested type, a static member, an alias or an access label.
std::vector<Member> declared(std::string stmt) {
  // Access labels ahead of the declaration.
  for (std::string_view label : {"public:", "private:", "protected:"})
    for (std::size_t at; (at = stmt.find(label)) != std::string::npos;) stmt.erase(at, label.size());
  const auto first = words(stmt);
  if (first.empty()) return {};
  for (std::string_view skip : {"struct", "class", "enum", "using", "friend", "static", "typedef", "template",
                                "explicit", "constexpr", "inline", "virtual", "union"})
    if (first[0] == skip) return {};
  for (const std::string& w : first)
    if (w.starts_with("operator")) return {};
  // The declarators, split at the commas of the top level (outside template arguments, brackets
  // and initializers); each ends at its initializer, and its name is the last word before it. A
  // parenthesis before the first initializer makes the whole a function.
  std::vector<std::string> parts(1);
  int nesting = 0;
  for (std::size_t i = 0; i < stmt.size(); ++i) {
    const char c = stmt[i];
    if (c == '"') {
      const std::size_t end = std::min(stmt.find('"', i + 1), stmt.size() - 1);
      parts.back().append(stmt, i, end - i + 1);
      i = end;
      continue;
    }
    if (c == '<' || c == '(' || c == '{' || c == '[') ++nesting;
    if (c == '>' || c == ')' || c == '}' || c == ']') --nesting;
    if (c == ',' && nesting == 0) {
      parts.emplace_back();
      continue;
    }
    parts.back() += c;
  }
  std::vector<Member> out;
  std::string type;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    const std::string& part = parts[k];
    std::size_t end = part.size();
    int angles = 0;
    for (std::size_t i = 0; i < part.size(); ++i) {
      const char c = part[i];
      if (c == '<') ++angles;
      if (c == '>') --angles;
      if (angles > 0) continue;
      if (c == '(') {
        if (k == 0) return {};
        end = i;
        break;
      }
      if (c == '=' || c == '{' || c == '[') {
        end = i;
        break;
      }
    }
    std::size_t stop = end;
    while (stop > 0 && !is_name_char(part[stop - 1])) --stop;
    std::size_t start = stop;
    while (start > 0 && is_name_char(part[start - 1])) --start;
    std::string name = part.substr(start, stop - start);
    // The later declarators of a list share the first one's type.
    if (k == 0) type = part.substr(0, start);
    if (!name.empty() && !std::isdigit(static_cast<unsigned char>(name[0]))) out.push_back(Member{std::move(name), type});
  }
  return out;
}

// The data members `struct type { ... };` (or a class, with a base clause or not) declares in the
// header text, in order, with their types; none when the header does not define the type.
std::optional<std::vector<Member>> typed_members_of(const std::string& header, std::string_view type) {
  const std::string text = without_comments(header);
  std::size_t at = std::string::npos;
  for (std::string_view kind : {"struct ", "class "}) {
    const std::string head = std::string(kind) + std::string(type);
    for (std::size_t p = text.find(head); p != std::string::npos; p = text.find(head, p + 1)) {
      std::size_t q = p + head.size();
      if (q < text.size() && is_name_char(text[q])) continue;
      if (p > 0 && is_name_char(text[p - 1])) continue;
      // Up to the body, past `final` and a base clause; a declaration alone ends at ";".
      while (q < text.size() && text[q] != '{' && text[q] != ';' && text[q] != '(' && text[q] != ')') ++q;
      if (q < text.size() && text[q] == '{') {
        at = q;
        break;
      }
    }
    if (at != std::string::npos) break;
  }
  if (at == std::string::npos) return std::nullopt;
  std::vector<Member> out;
  int depth = 0;
  std::string stmt;
  for (std::size_t i = at; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      // A string literal, whole: braces and semicolons in it are text.
      const std::size_t end = std::min(text.find('"', i + 1), text.size() - 1);
      stmt.append(text, i, end - i + 1);
      i = end;
      continue;
    }
    if (c == '{') {
      ++depth;
      if (depth == 1) continue;
    }
    if (c == '}') {
      --depth;
      if (depth == 0) break;
      // A function body closes its declaration.
      if (depth == 1 && stmt.find('(') != std::string::npos) {
        for (Member& m : declared(stmt.substr(0, stmt.find('{')))) out.push_back(std::move(m));
        stmt.clear();
        continue;
      }
    }
    if (depth == 1 && c == ';') {
      for (Member& m : declared(stmt)) out.push_back(std::move(m));
      stmt.clear();
      continue;
    }
    stmt += c;
  }
  return out;
}

// The names of the data members alone.
std::optional<std::vector<std::string>> members_of(const std::string& header, std::string_view type) {
  auto typed = typed_members_of(header, type);
  if (!typed) return std::nullopt;
  std::vector<std::string> out;
  for (Member& m : *typed) out.push_back(std::move(m.name));
  return out;
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every "Type::field" the register lists: by the row that covers it, or among the unconcerned.
std::map<std::string, std::vector<std::string>> listed() {
  std::map<std::string, std::vector<std::string>> out;
  for (const auto& e : entries())
    for (const std::string& f : words(e.fields)) out[f].push_back("the row \"" + std::string(e.feature) + "\"");
  for (const auto& u : unconcerned())
    for (const std::string& f : words(u.fields))
      out[std::string(u.type) + "::" + f].push_back("the fields that name no cells");
  return out;
}

TEST(RegisterGuard, HeaderMembersAreRead) {
  const std::string header = R"(
    struct Thing {
      static constexpr int limit = 3;  // not a member
      std::string name = "a{b};";
      std::vector<std::pair<int, int>> spans;  /* spans */
      std::function<int(int)> map;
      std::array<float, 2> margins = {0.5f, 1.0f};
      std::uint32_t row, col;
      Thing() = default;
      explicit Thing(int n) : name(std::to_string(n)) {}
      bool empty() const { return spans.empty(); }
      bool operator==(const Thing&) const = default;
      struct Inner { int hidden; };
     private:
      int count_ = 0;
    };
    struct ThingElse {};
  )";
  auto got = members_of(header, "Thing");
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, (std::vector<std::string>{"name", "spans", "map", "margins", "row", "col", "count_"}));
  EXPECT_FALSE(members_of(header, "Missing"));
}

// The guard: the failure names each field of the model that no row of the register covers.
TEST(RegisterGuard, EveryFieldOfTheModelIsInTheRegister) {
  const auto list = listed();
  std::set<std::string> guarded;
  std::set<std::string> seen;
  for (const auto& g : guarded_types()) {
    guarded.insert(std::string(g.type));
    const std::string path = std::string(QV_SOURCE_DIR) + "/src/" + std::string(g.header);
    const std::string header = read_text(path);
    ASSERT_FALSE(header.empty()) << path;
    auto members = members_of(header, g.type);
    ASSERT_TRUE(members) << g.type << " is no longer defined in " << path;
    EXPECT_FALSE(members->empty()) << g.type;
    for (const std::string& m : *members) {
      const std::string field = std::string(g.type) + "::" + m;
      seen.insert(field);
      if (!list.contains(field))
        ADD_FAILURE() << field << " (src/" << g.header
                      << ") is in the model but not in the register of what names cells "
                         "(src/engine/structure/register.cpp): give it a row saying how each edit carries "
                         "it, or list it among the fields that name no cells, with why";
    }
  }
  for (const auto& [field, where] : list) {
    const std::string type = field.substr(0, field.find("::"));
    EXPECT_TRUE(guarded.contains(type)) << field << ": " << type << " is not among the guarded types";
    if (guarded.contains(type))
      EXPECT_TRUE(seen.contains(field)) << field << " is listed by " << where[0] << " but the model has no such field";
    EXPECT_EQ(where.size(), 1u) << field << " is listed " << where.size() << " times";
  }
}

// The types the sources define: records (structs and classes) with the header defining them,
// class templates, enumerations and aliases. Those of src/model and src/core come first; a type
// only declared there (kept content the file formats define) is found in src/formats.
struct Defined {
  std::map<std::string, std::string> records;  // name -> header text without comments
  std::set<std::string> templates;
  std::set<std::string> enums;
  std::map<std::string, std::string> aliases;  // name -> the aliased type's text
};

// The identifier at `at` and the position after it.
std::pair<std::string, std::size_t> name_at(const std::string& text, std::size_t at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\n')) ++at;
  std::size_t end = at;
  while (end < text.size() && is_name_char(text[end])) ++end;
  return {text.substr(at, end - at), end};
}

void define_from(Defined& out, const std::string& header) {
  const std::string text = without_comments(header);
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (!is_name_char(text[at]) || (at > 0 && is_name_char(text[at - 1]))) continue;
    const auto [word, after] = name_at(text, at);
    if (word == "enum") {
      auto [next, past] = name_at(text, after);
      if (next == "class" || next == "struct") next = name_at(text, past).first;
      if (!next.empty()) out.enums.insert(next);
    } else if (word == "using") {
      const auto [alias, past] = name_at(text, after);
      std::size_t q = past;
      while (q < text.size() && text[q] == ' ') ++q;
      if (!alias.empty() && q < text.size() && text[q] == '=' && !out.aliases.contains(alias))
        out.aliases[alias] = text.substr(q + 1, text.find(';', q) - q - 1);
    } else if (word == "struct" || word == "class") {
      const auto [type, past] = name_at(text, after);
      if (type.empty() || out.records.contains(type)) continue;
      std::size_t q = past;
      while (q < text.size() && text[q] != '{' && text[q] != ';' && text[q] != '(' && text[q] != ')' && text[q] != '>')
        ++q;
      if (q >= text.size() || text[q] != '{') continue;
      out.records[type] = text;
      // A class template's members are its arguments: the guard looks through it.
      std::size_t b = at;
      while (b > 0 && (text[b - 1] == ' ' || text[b - 1] == '\n')) --b;
      if (b > 0 && text[b - 1] == '>' && text.rfind("template", b) != std::string::npos &&
          b - text.rfind("template", b) < 120)
        out.templates.insert(type);
    }
    at = after > at ? after - 1 : at;
  }
}

Defined defined_types() {
  Defined out;
  const std::filesystem::path src = std::filesystem::path(QV_SOURCE_DIR) / "src";
  for (const char* dir : {"model", "core", "formats"}) {
    std::vector<std::filesystem::path> headers;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(src / dir))
      if (entry.is_regular_file() && entry.path().extension() == ".h") headers.push_back(entry.path());
    std::sort(headers.begin(), headers.end());
    for (const auto& h : headers) define_from(out, read_text(h.string()));
  }
  return out;
}

// The identifiers of a type's text that name types the sources define.
std::vector<std::string> types_in(const std::string& type, const Defined& d) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at < type.size();) {
    if (!is_name_char(type[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < type.size() && is_name_char(type[end])) ++end;
    const std::string word = type.substr(at, end - at);
    // What std:: names is the standard library's, whatever the model calls its own types.
    const bool standard = at >= 5 && type.compare(at - 5, 5, "std::") == 0;
    if (!standard && (d.records.contains(word) || d.enums.contains(word) || d.aliases.contains(word)))
      out.push_back(word);
    at = end;
  }
  return out;
}

// Whether the register lists the type whole as kept content or a kept item's parts: such a type is
// still opened field by field (below), so that none escapes the declarations because it holds markup.
bool kept_type(const structure::Whole& w) {
  const std::string_view t = w.type;
  return t != "KeptText" && (t.starts_with("Kept") || w.why.find("kept as read") != std::string_view::npos);
}

// What the guard of kept fields finds wrong: each field of the kept types (by the header text
// defining each) without a declaration, and each declaration of a field no type holds.
std::vector<std::string> kept_field_faults(const std::map<std::string, std::string>& headers,
                                           std::span<const KeptSlotDecl> declared) {
  std::vector<std::string> out;
  std::map<std::string, const KeptSlotDecl*> decls;
  for (const KeptSlotDecl& d : declared) {
    if (!decls.emplace(std::string(d.field), &d).second) out.push_back(std::string(d.field) + " is declared twice");
    if (d.rules.empty() == d.without.empty())
      out.push_back(std::string(d.field) + ": declare its slots, or why it has none (not both)");
  }
  std::set<std::string> seen;
  for (const auto& [type, header] : headers) {
    const auto members = members_of(header, type);
    if (!members) {
      out.push_back(type + " is no longer defined where the guard looks");
      continue;
    }
    for (const std::string& m : *members) {
      const std::string field = type + "::" + m;
      seen.insert(field);
      if (!decls.contains(field))
        out.push_back(field + " is kept content without a declaration of its slots: list it in "
                              "src/model/kept_content/decls.cpp (kept content) or src/model/kept/slots.cpp (the types of kept items) with the slots its markup holds, or why it has none");
    }
  }
  for (const auto& [field, d] : decls)
    if (!seen.contains(field)) out.push_back(field + " is declared but no longer kept");
  return out;
}

// Every kept type: the kept content's own two, and every type a kept item or kept content is made
// of, each with the header text defining it.
std::map<std::string, std::string> kept_type_headers() {
  std::map<std::string, std::string> out;
  const std::string content = read_text(std::string(QV_SOURCE_DIR) + "/src/model/kept_content/content.h");
  out["KeptContent"] = out["KeptCells"] = content;
  const Defined d = defined_types();
  for (const auto& w : structure::whole_types())
    if (kept_type(w))
      if (const auto r = d.records.find(std::string(w.type)); r != d.records.end()) out[std::string(w.type)] = r->second;
  return out;
}

// Every field of the kept types declares its slots, or why it has none (model/kept_content/decls.cpp, model/kept/slots.cpp):
// content a reader starts keeping says how edits carry the cells it names before anything builds
// on it, and no declaration outlives its field. Every kept type is opened field by field, the
// parts of kept items too: none escapes because the register lists it whole.
TEST(RegisterGuard, EveryKeptFieldDeclaresItsSlots) {
  const auto headers = kept_type_headers();
  // The kept items' parts are found: the guard opens more than the kept content's two types.
  for (const char* type :
       {"KeptWindow", "KeptPart", "KeptRel", "CfMarkup", "TableMarkup", "DrawnAsRead", "NoteShape", "PivotParts"})
    EXPECT_TRUE(headers.contains(type)) << type;
  for (const std::string& fault : kept_field_faults(headers, kept_slot_decls())) ADD_FAILURE() << fault;
  // A field of kept content with slots is walked by the register's row for them; one of a type
  // kept items are made of (a drawing element, a sparkline group) by the row covering the field
  // of the model that holds it.
  std::string slot_fields;
  for (const auto& e : entries())
    if (e.feature == "slots of kept markup") slot_fields = std::string(e.fields);
  const Defined defined = defined_types();
  std::map<std::string, std::string> holders;  // a field a row covers -> the text of its type
  for (const auto& g : guarded_types()) {
    const auto typed = typed_members_of(read_text(std::string(QV_SOURCE_DIR) + "/src/" + std::string(g.header)), g.type);
    if (typed)
      for (const Member& m : *typed) holders[std::string(g.type) + "::" + m.name] = m.type;
  }
  for (const KeptSlotDecl& d : kept_slot_decls()) {
    if (d.rules.empty()) continue;
    const std::string type(d.field.substr(0, d.field.find("::")));
    if (type == "KeptContent" || type == "KeptCells") {
      EXPECT_NE(slot_fields.find(d.field), std::string::npos) << d.field << " has slots no row carries";
      continue;
    }
    bool carried = false;
    for (const auto& e : entries())
      for (const std::string& f : words(e.fields))
        if (const auto h = holders.find(f); h != holders.end()) {
          const auto held = types_in(h->second, defined);
          carried |= std::find(held.begin(), held.end(), type) != held.end();
        }
    EXPECT_TRUE(carried) << d.field << " has slots, but no row covers a field of the model holding a " << type;
  }
}

// The guard fails on a field that names cells added to any kept type: the window's settings, a
// kept part, a table's markup, and every other type the guard opens, each in turn.
TEST(RegisterGuard, KeptFieldGuardFailsOnANewReferenceField) {
  auto headers = kept_type_headers();
  ASSERT_TRUE(kept_field_faults(headers, kept_slot_decls()).empty());
  // A member added after another of the type, as a reader keeping something more would add it.
  struct Added {
    const char* type;
    const char* after;  // the member the new one follows
    const char* field;
  };
  for (const Added& a : {Added{"KeptWindow", "std::string attrs;", "std::string sqref;"},
                         Added{"KeptPart", "std::string content_type;", "std::string ref;"},
                         Added{"TableMarkup", "std::string xml;", "std::vector<std::string> refs;"},
                         Added{"KeptContent", "std::vector<KeptRel> rels;", "std::optional<std::string> watched;"}}) {
    SCOPED_TRACE(a.type);
    auto changed = headers;
    std::string& header = changed[a.type];
    // The member of that type: the first after the type's own definition.
    const std::size_t def = header.find(std::string("struct ") + a.type + " {");
    ASSERT_NE(def, std::string::npos);
    const std::size_t at = header.find(a.after, def);
    ASSERT_NE(at, std::string::npos);
    header.insert(at + std::string(a.after).size(), std::string(" ") + a.field);
    const auto faults = kept_field_faults(changed, kept_slot_decls());
    ASSERT_EQ(faults.size(), 1u);
    std::string name(a.field);
    name = name.substr(name.rfind(' ') + 1);
    name.pop_back();
    EXPECT_TRUE(faults[0].starts_with(std::string(a.type) + "::" + name + " is kept content without a declaration"))
        << faults[0];
  }
  // Every type the guard opens, whatever it is made of: a field naming cells added first in its
  // body fails, by its name, and nothing else does.
  EXPECT_GE(headers.size(), 25u) << "the guard opens the kept content's types and every type kept items are made of";
  for (const auto& [type, header] : headers) {
    SCOPED_TRACE(type);
    std::size_t body = std::string::npos;
    for (const char* kind : {"struct ", "class "})
      for (std::size_t at = header.find(kind + type); at != std::string::npos && body == std::string::npos;
           at = header.find(kind + type, at + 1)) {
        const std::size_t end = at + std::string(kind).size() + type.size();
        if (end < header.size() && is_name_char(header[end])) continue;
        const std::size_t open = header.find_first_of("{;(", end);
        if (open != std::string::npos && header[open] == '{') body = open;
      }
    ASSERT_NE(body, std::string::npos) << "no definition of " << type;
    auto changed = headers;
    changed[type].insert(body + 1, " std::optional<std::string> added_sqref;");
    const auto faults = kept_field_faults(changed, kept_slot_decls());
    ASSERT_EQ(faults.size(), 1u) << (faults.empty() ? std::string("none") : faults[0]);
    EXPECT_TRUE(faults[0].starts_with(type + "::added_sqref is kept content without a declaration")) << faults[0];
  }
}

TEST(RegisterGuard, TypedMembersAreRead) {
  const std::string header = R"(
    template <class T, class M = int>
    class Box {
      T held;
    };
    struct Plain final : Box<int> {
      std::uint32_t row, col;
      std::vector<std::shared_ptr<const Thing>> things = {};
      Kept<Inner, Markup> kept;
    };
    enum class Mode : std::uint8_t { A, B };
    using Lines = std::map<std::uint32_t, Line>;
  )";
  auto got = typed_members_of(header, "Plain");
  ASSERT_TRUE(got);
  ASSERT_EQ(got->size(), 4u);
  EXPECT_EQ(trim((*got)[1].type), "std::uint32_t");
  EXPECT_EQ((*got)[1].name, "col");
  Defined d;
  define_from(d, header);
  EXPECT_TRUE(d.templates.contains("Box"));
  EXPECT_FALSE(d.templates.contains("Plain"));
  EXPECT_TRUE(d.enums.contains("Mode"));
  ASSERT_TRUE(d.aliases.contains("Lines"));
  d.records["Thing"] = d.records["Inner"] = d.records["Markup"] = d.records["Line"] = "";
  EXPECT_EQ(types_in((*got)[2].type, d), std::vector<std::string>{"Thing"});
  EXPECT_EQ(types_in((*got)[3].type, d), (std::vector<std::string>{"Inner", "Markup"}));
  EXPECT_EQ(types_in(d.aliases["Lines"], d), std::vector<std::string>{"Line"});
}

// The guard of the model's types: from the sheet and the workbook down through every member's
// type (template arguments too), every type the workbook holds is guarded field by field or listed
// among the whole types, with why. A type added anywhere in the model fails here, by name and by
// the field that holds it, until it says how edits carry it.
TEST(RegisterGuard, EveryTypeTheWorkbookHoldsIsGuarded) {
  const Defined d = defined_types();
  std::map<std::string, std::string> guarded;
  for (const auto& g : guarded_types()) guarded[std::string(g.type)] = read_text(std::string(QV_SOURCE_DIR) + "/src/" + std::string(g.header));
  std::set<std::string> whole;
  for (const auto& w : structure::whole_types()) {
    EXPECT_TRUE(whole.insert(std::string(w.type)).second) << w.type << " is listed twice";
    EXPECT_FALSE(guarded.contains(std::string(w.type))) << w.type << " is both guarded and whole";
    EXPECT_FALSE(w.why.empty()) << w.type;
  }
  std::map<std::string, std::string> held_by{{"Sheet", "the workbook"}, {"Workbook", "the document"}};
  std::vector<std::string> queue{"Workbook", "Sheet"};
  std::set<std::string> seen(queue.begin(), queue.end());
  const auto hold = [&](const std::string& type, const std::string& holder) {
    for (const std::string& t : types_in(type, d))
      if (seen.insert(t).second) {
        held_by[t] = holder;
        queue.push_back(t);
      }
  };
  std::set<std::string> used_whole;
  while (!queue.empty()) {
    const std::string type = queue.back();
    queue.pop_back();
    if (whole.contains(type)) {
      used_whole.insert(type);
      continue;
    }
    if (d.enums.contains(type) || d.templates.contains(type)) continue;
    if (const auto alias = d.aliases.find(type); alias != d.aliases.end() && !d.records.contains(type)) {
      hold(alias->second, held_by[type]);
      continue;
    }
    const auto g = guarded.find(type);
    if (g == guarded.end()) {
      ADD_FAILURE() << type << " (held by " << held_by[type]
                    << ") is a type the workbook holds but the register's guard does not see: list it among the "
                       "guarded types (src/engine/structure/register.cpp, guarded_types) so that each of its fields "
                       "says how edits carry it, or among the whole types, with why";
      continue;
    }
    const auto members = typed_members_of(g->second, type);
    ASSERT_TRUE(members) << type;
    for (const Member& m : *members) hold(m.type, type + "::" + m.name);
  }
  for (const std::string& w : whole)
    EXPECT_TRUE(used_whole.contains(w)) << w << " is listed among the whole types but the workbook holds no such type";
  for (const auto& [type, header] : guarded)
    EXPECT_TRUE(seen.contains(type)) << type << " is guarded but the workbook holds no such type";
}

// The keys of the hidden names that hold state as text ("_zq_..." literals), from every source
// file of src/ but the register's.
std::set<std::string> stores_in_sources() {
  std::set<std::string> out;
  const std::filesystem::path root = std::filesystem::path(QV_SOURCE_DIR) / "src";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const auto ext = entry.path().extension();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    // The register lists them: it finds none of its own.
    if (entry.path().filename() == "register.cpp") continue;
    const std::string text = read_text(entry.path().string());
    for (std::size_t at = text.find("\"_zq_"); at != std::string::npos; at = text.find("\"_zq_", at + 1)) {
      std::size_t end = at + 1;
      while (end < text.size() && is_name_char(text[end])) ++end;
      if (end < text.size() && text[end] == '"') out.insert(text.substr(at + 1, end - at - 1));
    }
  }
  return out;
}

// The guard of references stored inside text: every hidden-name store the sources write is carried
// by a row of the register or listed among the stores no edit rewrites, and nothing listed is gone.
TEST(RegisterGuard, EveryStoreInsideTextIsInTheRegister) {
  std::map<std::string, std::vector<std::string>> listed_texts;
  for (const auto& e : entries())
    for (const std::string& key : words(e.texts)) listed_texts[key].push_back("the row \"" + std::string(e.feature) + "\"");
  for (const auto& u : structure::unconcerned_texts())
    for (const std::string& key : words(u.fields)) listed_texts[key].push_back("the stores no edit rewrites");
  const std::set<std::string> found = stores_in_sources();
  EXPECT_FALSE(found.empty());
  for (const std::string& key : found)
    if (!listed_texts.contains(key))
      ADD_FAILURE() << "the hidden name \"" << key
                    << "\" holds text the register does not know: give a row of the register of what names cells "
                       "(src/engine/structure/register.cpp) `.texts = \"" << key
                    << "\"` and a handler that carries the references in it, or list it among the stores no edit "
                       "rewrites, with why";
  for (const auto& [key, where] : listed_texts) {
    EXPECT_TRUE(found.contains(key)) << key << " is listed by " << where[0] << " but no source writes it";
    EXPECT_EQ(where.size(), 1u) << key << " is listed " << where.size() << " times";
  }
}

TEST(RegisterGuard, EveryRowSaysHowSomeEditCarriesIt) {
  std::set<std::string_view> names;
  for (const auto& e : entries()) {
    EXPECT_TRUE(names.insert(e.feature).second) << e.feature;
    EXPECT_TRUE(!e.fields.empty() || !e.texts.empty()) << e.feature << " covers nothing";
    EXPECT_TRUE(e.refuse || e.move || e.follow || e.copy) << e.feature << " has no handler";
  }
}

}  // namespace
}  // namespace quorvane::test
