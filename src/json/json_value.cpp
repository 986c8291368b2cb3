// Json and JsonObject, and reading any JSON value into a Json without recursion.
#include "json/json_value.h"

#include <algorithm>
#include <iterator>

#include "json/json_reader.h"
#include "json/json_writer.h"

namespace quorvane {
namespace {

// Holds JSON values in memory, keeps object members sorted by key, and parses text into such
// values with an explicit stack. Object lookups and edits share one binary search, so whatever
// fills `members_` must leave it sorted with unique keys: single inserts go in at the search
// position, while bulk input is sorted and deduplicated once. Parsing runs from `parse_json`
// through `read_value` to `read_any`, which builds each container when its closing bracket
// arrives. A Json's kind is the index of its variant alternative, and the accessors test that
// index by number. Dumping hands the tree to a JsonWriter.
bool key_less(const JsonObject::Member& m, std::string_view k) { return m.first < k; }

}  // namespace

// An initializer list gives only const access to its elements, so they are copied into a vector
// that can be sorted.
JsonObject::JsonObject(std::initializer_list<Member> members)
    : JsonObject(from_unsorted(std::vector<Member>(members))) {}

JsonObject JsonObject::from_unsorted(std::vector<Member> members) {
  JsonObject o;
  bool sorted = true;
  // Strict `<` makes equal neighbours count as unsorted, so duplicates reach the pass below;
  // strictly ascending input skips both sorting and that pass.
  for (std::size_t i = 1; i < members.size() && sorted; ++i) sorted = members[i - 1].first < members[i].first;
  if (!sorted) {
    if (members.size() <= 16) {
      // Insertion sort: stable, and no scratch buffer for the small objects that dominate.
      for (std::size_t i = 1; i < members.size(); ++i) {
        if (!(members[i].first < members[i - 1].first)) continue;
        Member m = std::move(members[i]);
        std::size_t j = i;
        // The strict comparison stops shifting at an equal key, so a later duplicate stays behind
        // the earlier one, which the last-wins pass relies on.
        for (; j > 0 && m.first < members[j - 1].first; --j) members[j] = std::move(members[j - 1]);
        members[j] = std::move(m);
      }
    } else {
      std::stable_sort(members.begin(), members.end(),
                       [](const Member& a, const Member& b) { return a.first < b.first; });
    }
    // Of equal keys the last one read wins.
    std::size_t out = 0;
    for (std::size_t i = 0; i < members.size(); ++i) {
      // A member followed by its own key is skipped, so a=1, a=2, b=3 becomes a=2, b=3 with `out`
      // at 2.
      if (i + 1 < members.size() && members[i + 1].first == members[i].first) continue;
      // The test avoids moving a member onto itself while nothing has been dropped yet.
      if (out != i) members[out] = std::move(members[i]);
      ++out;
    }
    members.resize(out);
  }
  o.members_ = std::move(members);
  return o;
}

Json& JsonObject::set(std::string key, Json value) {
  // The search only views `key`, which is moved from afterwards. An insertion shifts later members
  // and may reallocate, so the returned reference must not be kept across a later insert or erase.
  auto it = std::lower_bound(members_.begin(), members_.end(), std::string_view(key), key_less);
  if (it != members_.end() && it->first == key) {
    it->second = std::move(value);
    return it->second;
  }
  return members_.insert(it, Member(std::move(key), std::move(value)))->second;
}

const Json* JsonObject::find(std::string_view key) const {
  auto it = std::lower_bound(members_.begin(), members_.end(), key, key_less);
  return it != members_.end() && it->first == key ? &it->second : nullptr;
}

Json* JsonObject::find(std::string_view key) {
  auto it = std::lower_bound(members_.begin(), members_.end(), key, key_less);
  return it != members_.end() && it->first == key ? &it->second : nullptr;
}

// A miss inserts a null, so even reading through this operator can change the object; `find` does
// not. The key is copied into a string only on a miss.
Json& JsonObject::operator[](std::string_view key) {
  auto it = std::lower_bound(members_.begin(), members_.end(), key, key_less);
  if (it != members_.end() && it->first == key) return it->second;
  return members_.insert(it, Member(std::string(key), Json()))->second;
}

bool JsonObject::erase(std::string_view key) {
  auto it = std::lower_bound(members_.begin(), members_.end(), key, key_less);
  if (it == members_.end() || it->first != key) return false;
  members_.erase(it);
  return true;
}

bool JsonObject::operator==(const JsonObject& other) const { return members_ == other.members_; }

std::optional<bool> Json::as_bool() const {
  if (const bool* b = std::get_if<1>(&v_)) return *b;
  return std::nullopt;
}

std::optional<std::int64_t> Json::as_i64() const {
  if (const auto* i = std::get_if<2>(&v_)) return *i;
  if (const auto* u = std::get_if<3>(&v_)) {
    // Non-negative integers are stored unsigned, so ordinary values such as 5 come through here.
    // 9223372036854775808, one past INT64_MAX, gives none instead of wrapping to a negative.
    if (*u <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(*u);
  }
  return std::nullopt;
}

std::optional<std::uint64_t> Json::as_u64() const {
  // Testing the unsigned alternative is enough, because `from_signed` uses the Int alternative
  // only for negative values.
  if (const auto* u = std::get_if<3>(&v_)) return *u;
  return std::nullopt;
}

std::optional<double> Json::as_f64() const {
  // A double holds every integer exactly only up to 2^53, so larger ones may round:
  // 9007199254740993 comes back as 9007199254740992.
  if (const auto* i = std::get_if<2>(&v_)) return static_cast<double>(*i);
  if (const auto* u = std::get_if<3>(&v_)) return static_cast<double>(*u);
  if (const auto* d = std::get_if<4>(&v_)) return *d;
  return std::nullopt;
}

const std::string* Json::as_string() const { return std::get_if<5>(&v_); }
const JsonArray* Json::as_array() const { return std::get_if<6>(&v_); }
JsonArray* Json::as_array() { return std::get_if<6>(&v_); }
const JsonObject* Json::as_object() const { return std::get_if<7>(&v_); }
JsonObject* Json::as_object() { return std::get_if<7>(&v_); }

const Json* Json::get(std::string_view key) const {
  const JsonObject* o = as_object();
  return o ? o->find(key) : nullptr;
}

// Variant equality compares the alternative first, so the integer 1 and the float 1.0 differ,
// while Json(1) and Json(1u) match because both are stored unsigned.
bool Json::operator==(const Json& other) const { return v_ == other.v_; }

std::string Json::dump() const {
  JsonWriter w(JsonWriter::Layout::Compact);
  w.json(*this);
  return w.take();
}

std::string Json::dump_pretty() const {
  JsonWriter w(JsonWriter::Layout::Pretty);
  w.json(*this);
  return w.take();
}

Result<Json, JsonError> JsonReader::read_value() {
  Json out;
  if (!start_value() || !read_any(out)) return Err{take_error()};
  return out;
}

// Elements of an array go straight into it; members of an object wait on `values` and `keys`
// until it closes, and the object is then built once at its final size.
bool JsonReader::read_any(Json& out) {
  struct Frame {
    bool object;
    std::size_t start;  // objects: first index of their members in `values`
    JsonArray items;    // arrays: the elements so far
  };
  std::vector<Frame> frames;
  std::vector<Json> values;
  std::vector<std::string> keys;
  std::string_view s;
  auto open_ok = [&] {
    // The size of `firsts_` counts against the same limit as the frames opened here. The test runs
    // before a frame is pushed, and empty containers are held to it too.
    if (firsts_.size() + frames.size() >= json_max_depth) return fail_peek("recursion limit exceeded");
    return true;
  };
  auto read_key = [&] {
    // Callers have already checked that input remains, so `*p_` can be read. On success the cursor
    // may stand at the end of input, which the main loop tests before reading a value.
    if (*p_ != '"') return fail_peek("key must be a string");
    if (!parse_string(s)) return false;
    // Copied at once, because the next `parse_string` call overwrites `s`.
    keys.emplace_back(s);
    skip_ws();
    if (p_ == end_) return fail_peek("EOF while parsing an object");
    if (*p_ != ':') return fail_peek("expected `:`");
    ++p_;
    skip_ws();
    return true;
  };
  // Puts a finished value where it belongs; true when it is the whole result.
  auto deliver = [&](Json&& v) {
    if (frames.empty()) {
      out = std::move(v);
      return true;
    }
    if (frames.back().object) {
      values.push_back(std::move(v));
    } else {
      frames.back().items.push_back(std::move(v));
    }
    return false;
  };
  for (;;) {
    if (p_ == end_) return fail_peek("EOF while parsing a value");
    // Starts as null, so the `n` case only has to check the spelling.
    Json v;
    switch (*p_) {
      case '"':
        if (!parse_string(s)) return false;
        v = Json(std::string(s));
        break;
      case 'n':
        ++p_;
        if (!parse_ident("ull")) return false;
        break;
      case 't':
        ++p_;
        if (!parse_ident("rue")) return false;
        v = Json(true);
        break;
      case 'f':
        ++p_;
        if (!parse_ident("alse")) return false;
        v = Json(false);
        break;
      case '[':
        if (!open_ok()) return false;
        ++p_;
        skip_ws();
        if (p_ == end_) return fail_peek("EOF while parsing a list");
        // Empty arrays are finished here without a frame, so the closing loop can reject a `]`
        // that directly follows a comma.
        if (*p_ != ']') {
          frames.push_back({false, 0, {}});
          continue;
        }
        ++p_;
        v = Json::array();
        break;
      case '{':
        if (!open_ok()) return false;
        ++p_;
        skip_ws();
        if (p_ == end_) return fail_peek("EOF while parsing an object");
        if (*p_ != '}') {
          if (!read_key()) return false;
          // `read_key` leaves `values` alone, so its size is still the index this object's first
          // value will get.
          frames.push_back({true, values.size(), {}});
          continue;
        }
        ++p_;
        v = Json::object();
        break;
      default: {
        if (*p_ != '-' && (*p_ < '0' || *p_ > '9')) return fail_peek("expected value");
        JsonNumber n;
        if (!parse_number(n)) return false;
        switch (n.kind) {
          case JsonNumber::Kind::UInt: v = Json(static_cast<unsigned long long>(n.u)); break;
          case JsonNumber::Kind::Int: v = Json(static_cast<long long>(n.i)); break;
          case JsonNumber::Kind::Float: v = Json(n.f); break;
        }
      }
    }
    // Past this point at least one frame is open, so `frames.back()` below is valid; the same
    // holds after a closed container is delivered to its parent.
    if (deliver(std::move(v))) return true;
    // Close finished containers until another value is due.
    for (;;) {
      skip_ws();
      // `f` refers into `frames` and dangles after the `pop_back` below, so its contents are moved
      // out before that.
      Frame& f = frames.back();
      const char close = f.object ? '}' : ']';
      if (p_ == end_) return fail_peek(f.object ? "EOF while parsing an object" : "EOF while parsing a list");
      if (*p_ == close) {
        ++p_;
        Json container;
        if (f.object) {
          // Inner objects have already removed their entries, so the tails of both vectors belong
          // to this one. In {"a":1,"b":{"c":2}} the inner brace finds keys a, b, c and values 1, 2
          // with `start` 1, so `n` is 1 and `k0` is 2. Keys a and b stay for the outer object,
          // whose second value is the object delivered next.
          const std::size_t n = values.size() - f.start;
          std::vector<JsonObject::Member> members;
          members.reserve(n);
          const std::size_t k0 = keys.size() - n;
          for (std::size_t i = 0; i < n; ++i) {
            members.emplace_back(std::move(keys[k0 + i]), std::move(values[f.start + i]));
          }
          keys.resize(k0);
          values.resize(f.start);
          container = Json(JsonObject::from_unsorted(std::move(members)));
        } else {
          container = Json(std::move(f.items));
        }
        // Popping first lets `deliver` see the parent, or no frame at all if this was the
        // outermost container.
        frames.pop_back();
        if (deliver(std::move(container))) return true;
        continue;
      }
      if (*p_ != ',') return fail_peek(f.object ? "expected `,` or `}`" : "expected `,` or `]`");
      ++p_;
      skip_ws();
      if (p_ == end_) return fail_peek("EOF while parsing a value");
      // Tested before `read_key`, so {"a":1,} is reported as a trailing comma and not as a bad
      // key.
      if (*p_ == close) return fail_peek("trailing comma");
      if (f.object && !read_key()) return false;
      break;
    }
  }
}

}  // namespace quorvane

namespace quorvane {

Result<Json, JsonError> parse_json(std::string_view text) {
  JsonReader r(text);
  auto v = r.read_value();
  if (!v) return v;
  // `read_any` stops right after the value without looking at what follows, so `finish` must also
  // succeed before the value is returned.
  if (auto end = r.finish(); !end) return Err{std::move(end).error()};
  return v;
}

}  // namespace quorvane
