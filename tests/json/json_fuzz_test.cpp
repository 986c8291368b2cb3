// Random, mutated and truncated inputs: the reader never crashes and always answers.
#include "json/json.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

// Feeds generated, damaged and random text to the JSON reader and checks that the answers are
// consistent. random_value builds values whose dumps must parse back to the same text, while
// read_every_way sends one text through parse_json, a record read into Rec, and a skip. Fixed
// seeds let a failure be repeated with the same build.
struct Rec {
  std::string name;
  std::optional<double> x;
  std::vector<Json> items;
  bool flag = false;
};

JsonStatus read_json(JsonReader& r, Rec& rec) {
  return read_record(r, "Rec", json::required("name", rec.name), json::optional("x", rec.x),
                     json::required("items", rec.items), json::defaulted("flag", rec.flag));
}

// A random value built in memory, nesting at most `depth` more levels.
Json random_value(std::mt19937& rng, int depth) {
  // At depth 0 the pick stays within 0 to 5, the cases without recursion, so nesting ends. Above
  // that, 6 to 8 build containers.
  const int pick = static_cast<int>(rng() % (depth > 0 ? 9 : 6));
  switch (pick) {
    case 0: return Json();
    case 1: return Json(rng() % 2 == 0);
    // Shifts the generator's 0 to 4294967295 down to -2147483648 to 2147483647, giving both signs.
    case 2: return Json(static_cast<long long>(rng()) - (1LL << 31));
    // The exponent runs from -100 to 99, so the result stays below 2^131 and finite; an infinity
    // would be written as null.
    case 3: return Json(std::ldexp(static_cast<double>(rng()), static_cast<int>(rng() % 200) - 100));
    case 4: {
      std::string s;
      const char alphabet[] = "ab\"\\\n\t\x01 \xC3\xA9";
      for (unsigned n = rng() % 8; n > 0; --n) s.push_back(alphabet[rng() % (sizeof alphabet - 1)]);
      // Keep the two-byte character whole.
      while (!s.empty() && static_cast<unsigned char>(s.back()) == 0xC3) s.pop_back();
      std::string clean;
      // Bytes were picked one by one, so halves of the two-byte character can stand alone. Only
      // whole pairs and ASCII are kept: C3, a, A9 becomes just a.
      for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == 0xC3 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xA9) {
          clean += "\xC3\xA9";
          ++i;
        } else if (c < 0x80) {
          clean.push_back(s[i]);
        }
      }
      return Json(clean);
    }
    // One of the three largest 64-bit values, which do not fit a signed integer.
    case 5: return Json(std::uint64_t{18446744073709551615u} - rng() % 3);
    case 6:
    case 7: {
      JsonArray a;
      for (unsigned n = rng() % 4; n > 0; --n) a.push_back(random_value(rng, depth - 1));
      return Json(std::move(a));
    }
    default: {
      JsonObject o;
      for (unsigned n = rng() % 4; n > 0; --n) o.set(std::string(1, static_cast<char>('a' + rng() % 5)), random_value(rng, depth - 1));
      return Json(std::move(o));
    }
  }
}

// Every way of reading answers: a value or one message with a position inside the text.
void read_every_way(const std::string& text) {
  auto v = parse_json(text);
  if (!v) {
    EXPECT_FALSE(v.error().message.empty());
    EXPECT_GE(v.error().line, 1u);
    // Column 0 is allowed: it is what empty text reports.
    EXPECT_LE(v.error().column, text.size());
  }
  JsonReader r(text);
  Rec rec;
  auto st = read_json(r, rec);
  if (st) st = r.finish();
  if (!st) {
    EXPECT_FALSE(st.error().message.empty());
  }
  JsonReader s(text);
  auto skipped = s.skip();
  if (skipped) skipped = s.finish();
  // Skipping and reading into a Json agree on well-formedness (depth aside).
  if (v) {
    // Checked one way only, because skip also accepts nesting that parse_json refuses.
    EXPECT_TRUE(skipped) << text;
  }
}

TEST(JsonFuzz, GeneratedValuesRoundTrip) {
  std::mt19937 rng(20261213);
  for (int i = 0; i < 2000; ++i) {
    const Json v = random_value(rng, 5);
    for (const std::string& text : {v.dump(), v.dump_pretty()}) {
      auto back = parse_json(text);
      ASSERT_TRUE(back) << text << "\n" << back.error().text();
      // Comparing text also catches a float that came back as an integer, since 5.0 and 5 print
      // differently.
      EXPECT_EQ(back->dump(), v.dump());
    }
  }
}

TEST(JsonFuzz, TruncatedAndMutatedInputsNeverCrash) {
  std::mt19937 rng(7);
  for (int i = 0; i < 300; ++i) {
    JsonObject o;
    o.set("name", Json("n"));
    // Often not an array, so the record read meets wrong types as well as good input.
    o.set("items", random_value(rng, 4));
    o.set("x", random_value(rng, 2));
    const std::string text = (i % 2 ? Json(o).dump_pretty() : Json(o).dump());
    // Every strict prefix of an object is incomplete.
    for (std::size_t cut = 0; cut < text.size(); ++cut) {
      const std::string prefix = text.substr(0, cut);
      read_every_way(prefix);
      EXPECT_FALSE(parse_json(prefix)) << prefix;
    }
    for (int m = 0; m < 20; ++m) {
      std::string mutated = text;
      const std::size_t at = rng() % mutated.size();
      switch (rng() % 3) {
        case 0: mutated[at] = static_cast<char>(rng() % 256); break;
        case 1: mutated.erase(at, 1); break;
        // The literal holds 13 characters, so index 13 picks its closing null and a zero byte is
        // inserted at times.
        default: mutated.insert(at, 1, "[]{}\",:\\" "0-e.u"[rng() % 14]); break;
      }
      read_every_way(mutated);
    }
  }
  for (int i = 0; i < 2000; ++i) {
    std::string noise;
    // Holds the letters of true, false and null so that literals can form by chance, and two bytes
    // that break UTF-8.
    static constexpr char alphabet[] = "[]{}\",:\\" "0123-+eE.truefalsn \n\xC3\xFF";
    for (unsigned n = rng() % 40; n > 0; --n) noise.push_back(alphabet[rng() % (sizeof alphabet - 1)]);
    read_every_way(noise);
  }
}

}  // namespace
}  // namespace quorvane
