// Splitting a JSON text into the texts of its members and elements, without recursion; the id of
// a refused one.
#include "mcp/raw_json.h"

#include <cstddef>

#include "json/json_reader.h"

namespace quorvane::mcp {
namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skip_blanks(std::string_view t, std::size_t i) {
  while (i < t.size() && blank(t[i])) ++i;
  return i;
}

// The end of the string starting at t[i] == '"' (one past its closing quote).
std::size_t string_end(std::string_view t, std::size_t i) {
  for (++i; i < t.size(); ++i) {
    if (t[i] == '\\') {
      ++i;
    } else if (t[i] == '"') {
      return i + 1;
    }
  }
  return t.size();
}

// The end of the value starting at t[i]: nested containers are followed by a depth count, so no
// input can deepen the stack.
std::size_t value_end(std::string_view t, std::size_t i) {
  if (i >= t.size()) return i;
  if (t[i] == '"') return string_end(t, i);
  if (t[i] == '{' || t[i] == '[') {
    std::size_t depth = 0;
    while (i < t.size()) {
      const char c = t[i];
      if (c == '"') {
        i = string_end(t, i);
        continue;
      }
      if (c == '{' || c == '[') ++depth;
      if (c == '}' || c == ']') {
        if (--depth == 0) return i + 1;
      }
      ++i;
    }
    return i;
  }
  while (i < t.size() && !blank(t[i]) && t[i] != ',' && t[i] != ']' && t[i] != '}') ++i;
  return i;
}

}  // namespace

std::optional<std::string_view> member_text(std::string_view t, std::string_view key) {
  std::size_t i = skip_blanks(t, 0);
  if (i >= t.size() || t[i] != '{') return std::nullopt;
  std::optional<std::string_view> found;
  i = skip_blanks(t, i + 1);
  while (i < t.size() && t[i] == '"') {
    const std::size_t key_end = string_end(t, i);
    const std::string_view key_text = t.substr(i, key_end - i);
    i = skip_blanks(t, key_end);
    if (i >= t.size() || t[i] != ':') return found;
    i = skip_blanks(t, i + 1);
    const std::size_t end = value_end(t, i);
    // Keys are compared after decoding, so that an escaped spelling of the key counts too.
    bool same = key_text.size() == key.size() + 2 && key_text.substr(1, key.size()) == key;
    if (!same && key_text.find('\\') != std::string_view::npos) {
      auto decoded = parse_json(key_text);
      same = decoded && decoded->as_string() && *decoded->as_string() == key;
    }
    if (same) found = t.substr(i, end - i);
    i = skip_blanks(t, end);
    if (i < t.size() && t[i] == ',') i = skip_blanks(t, i + 1);
  }
  return found;
}

std::optional<std::pair<Json, std::string_view>> readable_id(std::string_view t) {
  std::size_t i = skip_blanks(t, 0);
  if (i >= t.size() || t[i] != '{') return std::nullopt;
  std::optional<std::pair<Json, std::string_view>> found;
  i = skip_blanks(t, i + 1);
  while (i < t.size() && t[i] == '"') {
    const std::size_t key_end = string_end(t, i);
    const std::string_view key_text = t.substr(i, key_end - i);
    i = skip_blanks(t, key_end);
    if (i >= t.size() || t[i] != ':') break;
    i = skip_blanks(t, i + 1);
    const std::size_t end = value_end(t, i);
    if (end == i) break;  // no value where one is due
    bool is_id = key_text == "\"id\"";
    if (!is_id && key_text.find('\\') != std::string_view::npos) {
      auto decoded = parse_json(key_text);
      is_id = decoded && decoded->as_string() && *decoded->as_string() == "id";
    }
    if (is_id) {
      const std::string_view raw = t.substr(i, end - i);
      auto id = parse_json(raw);
      // A later "id" replaces an earlier one, as the reader keeps the last; one that does not read
      // leaves none.
      found.reset();
      if (id && (id->is_number() || id->as_string())) found.emplace(std::move(*id), raw);
    }
    i = skip_blanks(t, end);
    if (i >= t.size() || t[i] != ',') break;
    i = skip_blanks(t, i + 1);
  }
  return found;
}

std::vector<std::string_view> element_texts(std::string_view t) {
  std::vector<std::string_view> out;
  std::size_t i = skip_blanks(t, 0);
  if (i >= t.size() || t[i] != '[') return out;
  i = skip_blanks(t, i + 1);
  while (i < t.size() && t[i] != ']') {
    const std::size_t end = value_end(t, i);
    if (end == i) break;  // not an accepted text: stop
    out.push_back(t.substr(i, end - i));
    i = skip_blanks(t, end);
    if (i < t.size() && t[i] == ',') i = skip_blanks(t, i + 1);
  }
  return out;
}

std::string with_raw_id(std::string reply, const Json& id, std::string_view raw) {
  if (!id.is_number()) return reply;
  const std::string written = id.dump();
  if (written == raw) return reply;
  // A success reply starts with its id, an error reply ends with it (keys are in byte order).
  const std::string head = "{\"id\":" + written + ",";
  if (reply.starts_with(head)) return "{\"id\":" + std::string(raw) + "," + reply.substr(head.size());
  const std::string tail = ",\"id\":" + written + ",\"jsonrpc\":\"2.0\"}";
  if (reply.ends_with(tail)) {
    reply.resize(reply.size() - tail.size());
    return reply + ",\"id\":" + std::string(raw) + ",\"jsonrpc\":\"2.0\"}";
  }
  return reply;
}

}  // namespace quorvane::mcp
