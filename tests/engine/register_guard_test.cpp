// The register of what names cells against the model: every data member of the guarded types,
// read from their headers, is covered by a row of the register or listed among the fields that
// name no cells, and nothing listed is gone from the model. A field added to the model fails here,
// by name, until it says how edits carry it.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/structure/register.h"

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

// The names a member declaration at the type's top level declares; none for a function, a
// nested type, a static member, an alias or an access label.
std::vector<std::string> declared(std::string stmt) {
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
  std::vector<std::string> out;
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
    if (!name.empty() && !std::isdigit(static_cast<unsigned char>(name[0]))) out.push_back(std::move(name));
  }
  return out;
}

// The data members `struct type { ... };` declares in the header text, in order; none when the
// header does not define the type.
std::optional<std::vector<std::string>> members_of(const std::string& header, std::string_view type) {
  const std::string text = without_comments(header);
  std::size_t at = std::string::npos;
  for (std::string_view kind : {"struct ", "class "}) {
    const std::string head = std::string(kind) + std::string(type);
    for (std::size_t p = text.find(head); p != std::string::npos; p = text.find(head, p + 1)) {
      std::size_t q = p + head.size();
      while (q < text.size() && (text[q] == ' ' || text[q] == '\n')) ++q;
      if (q < text.size() && text[q] == '{' && (p == 0 || !is_name_char(text[p - 1]))) {
        at = q;
        break;
      }
    }
    if (at != std::string::npos) break;
  }
  if (at == std::string::npos) return std::nullopt;
  std::vector<std::string> out;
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
        for (std::string& n : declared(stmt.substr(0, stmt.find('{')))) out.push_back(std::move(n));
        stmt.clear();
        continue;
      }
    }
    if (depth == 1 && c == ';') {
      for (std::string& n : declared(stmt)) out.push_back(std::move(n));
      stmt.clear();
      continue;
    }
    stmt += c;
  }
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
