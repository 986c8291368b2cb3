// JSON forms of password hashes and of base64 byte fields.
#include "model/password_hash_json.h"

#include <gtest/gtest.h>

#include "json_test_util.h"
#include "model/base64_json.h"

namespace quorvane {
namespace {

using testing_json::file_form;
using testing_json::read_error;
using testing_json::read_text;

// Pins the JSON text of password hashes and of byte fields held as base64. Records go out by two
// routes, the streaming writer and the to_json value, and read_text brings either text back
// through the reader to be compared with the original. Refused input goes through read_error,
// which drops the position so that a message can be compared alone. The local Blob record runs the
// base64 adapters through read_record, with one required and one optional field.
TEST(PasswordHashJson, FormsRoundTrip) {
  const PasswordHash legacy(PasswordHash::Legacy{0xCE4B});
  // Texts pass through as read, damaged or not.
  const PasswordHash iterated(PasswordHash::Iterated{"sha_384", "not base64!", "AAEC", 7});
  struct Case {
    const PasswordHash* hash;
    std::string_view file, value;
  };
  // The streamed text and the dumped value have separate columns since they come from separate
  // code; 0xCE4B is 52811 in decimal.
  const Case cases[] = {
      {&legacy, R"({"Legacy":52811})", R"({"Legacy":52811})"},
      {&iterated, R"({"Iterated":{"algorithm":"sha_384","hash":"not base64!","salt":"AAEC","spin_count":7}})",
       R"({"Iterated":{"algorithm":"sha_384","hash":"not base64!","salt":"AAEC","spin_count":7}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(file_form(*c.hash), c.file);
    EXPECT_EQ(to_json(*c.hash).dump(), c.value);
    EXPECT_EQ(read_text<PasswordHash>(c.file).value(), *c.hash);
    EXPECT_EQ(read_text<PasswordHash>(c.value).value(), *c.hash);
  }
  // An array is read by position: algorithm, hash, salt, spin count.
  EXPECT_EQ(read_text<PasswordHash>(R"({"Iterated":["SHA-512","aGFzaA==","c2FsdA==",100000]})").value(),
            PasswordHash(PasswordHash::Iterated{"SHA-512", "aGFzaA==", "c2FsdA==", 100000}));
  EXPECT_EQ(to_json(std::optional<PasswordHash>()).dump(), "null");
  EXPECT_EQ(read_text<std::optional<PasswordHash>>("null").value(), std::nullopt);
  EXPECT_EQ(read_text<std::optional<PasswordHash>>(R"({"Legacy":1})").value(),
            PasswordHash(PasswordHash::Legacy{1}));
}

// The largest u16 is 65535, so 65536 is the first integer refused. A repeated field is reported
// ahead of missing ones: the record with two algorithms also lacks its hash, salt and spin count.
// If a text here were accepted, read_error would give "(read)" and the comparison would fail.
TEST(PasswordHashJson, RefusedForms) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  constexpr Case cases[] = {
      {R"({"Legacy":65536})", "invalid value: integer `65536`, expected u16"},
      {R"({"Legacy":-1})", "invalid value: integer `-1`, expected u16"},
      {R"("Legacy")", "invalid type: unit variant, expected newtype variant"},
      {R"("Iterated")", "invalid type: unit variant, expected newtype variant"},
      {R"({"Sha":1})", "unknown variant `Sha`, expected `Legacy` or `Iterated`"},
      {R"({"Iterated":{"algorithm":"SHA-512","hash":"","salt":""}})", "missing field `spin_count`"},
      {R"({"Iterated":{"algorithm":"a","algorithm":"b"}})", "duplicate field `algorithm`"},
      {R"({"Iterated":["SHA-512","",""]})", "invalid length 3, expected struct Iterated with 4 elements"},
      {R"({"Iterated":["SHA-512","","",1,2]})", "trailing characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read_error<PasswordHash>(c.text), c.message);
  }
}

TEST(PasswordHashJson, NewHashSurvivesAndVerifies) {
  const std::array<std::uint8_t, 16> salt = {1, 2, 3};
  const auto h = PasswordHash::new_sha512("open sesame", salt);
  const auto back = read_text<PasswordHash>(file_form(h, JsonWriter::Layout::Pretty)).value();
  EXPECT_EQ(back, h);
  EXPECT_EQ(back.verify("open sesame").value(), true);
}

// A record with a byte field, the way feature objects use the adapters.
struct Blob {
  std::vector<std::uint8_t> data;
  std::optional<std::vector<std::uint8_t>> extra;
};

// read_text calls read_json unqualified from a template, so this overload is found through the
// namespace of its arguments; moved to an unrelated one, it would not be found.
JsonStatus read_json(JsonReader& r, Blob& b) {
  return read_record(r, "Blob", json::required("data", b.data, b64::deserialize),
                     json::optional("extra", b.extra, b64::deserialize));
}

// The byte 'f' is 0x66, bits 011001 10; padded to 011001 100000 they are 25 and 32, giving "Zg==".
TEST(Base64Json, ByteFields) {
  const std::vector<std::uint8_t> f = {'f'};
  JsonWriter w;
  w.begin_array();
  b64::serialize(w, f);
  b64::opt::serialize(w, std::nullopt);
  b64::opt::serialize(w, std::vector<std::uint8_t>{'f', 'o'});
  w.end_array();
  EXPECT_EQ(w.text(), R"(["Zg==",null,"Zm8="])");
  EXPECT_EQ(b64::to_json(f).dump(), R"("Zg==")");
  EXPECT_EQ(b64::opt::to_json(std::nullopt).dump(), "null");

  // Padding may be absent on reading, and null leaves the optional field without a value.
  const Blob b = read_text<Blob>(R"({"data":"Zg","extra":null})").value();
  EXPECT_EQ(b.data, f);
  EXPECT_EQ(b.extra, std::nullopt);
  // An empty string is a present value of no bytes, distinct from null.
  EXPECT_EQ(read_text<Blob>(R"({"data":"Zg==Zg==","extra":""})").value().extra, std::vector<std::uint8_t>{});
  // One character carries six bits, too few for a byte, so the result is empty and not an error.
  EXPECT_EQ(read_text<Blob>(R"({"data":"Z"})").value().data, std::vector<std::uint8_t>{});
  // The error stands at the closing quote, column 13, not at the "-" in column 11.
  EXPECT_EQ(read_text<Blob>("{\n\"data\": \"a-b\"}").error(), "invalid base64 at line 2 column 13");
  EXPECT_EQ(read_error<Blob>(R"({"data":12})"), "invalid type: integer `12`, expected a string");
  EXPECT_EQ(read_error<Blob>(R"({"data":"","extra":"a_b"})"), "invalid base64");

  JsonReader r("  null");
  // Starts with a value, so the test shows that null clears what was there.
  std::optional<std::vector<std::uint8_t>> opt = std::vector<std::uint8_t>{1};
  ASSERT_TRUE(b64::opt::deserialize(r, opt));
  EXPECT_EQ(opt, std::nullopt);
  JsonReader r2(R"("Zm8=")");
  ASSERT_TRUE(b64::opt::deserialize(r2, opt));
  EXPECT_EQ(opt, (std::vector<std::uint8_t>{'f', 'o'}));
}

}  // namespace
}  // namespace quorvane
