// Kept markup's codec writes what the package writer's escaping writes, and reads what the kept
// slots' reader read, so that an edit giving plain values changes no byte the writer would not.
#include "model/kept/codec.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "formats/package/xml.h"
#include "formats/xlsx/kept/kept_slots.h"

namespace quorvane {
namespace {

std::string random_text(std::mt19937& rng) {
  static const std::string_view pieces[] = {
      "A1", "'S'!B2", "\"", "'", "&", "<", ">", "\t", "\n", "\r", "\x01", "\xEF\xBF\xBF", "\xE2\x82\xAC", " ", "_x0041_", "x"};
  std::string out;
  const int n = static_cast<int>(rng() % 12);
  for (int i = 0; i < n; ++i) out += pieces[rng() % std::size(pieces)];
  return out;
}

TEST(KeptCodecAgrees, WrittenIsThePackageWritersEscaping) {
  std::mt19937 rng(7);
  for (int i = 0; i < 5000; ++i) {
    const std::string text = random_text(rng);
    EXPECT_EQ(codec::written(text, codec::Quote::Double), xml::esc_attr(text)) << text;
    EXPECT_EQ(codec::written(text, codec::Quote::Text), xml::esc(text)) << text;
  }
}

TEST(KeptCodecAgrees, PlainIsWhatTheSlotsReaderRead) {
  std::mt19937 rng(11);
  for (int i = 0; i < 5000; ++i) {
    const std::string text = random_text(rng);
    for (const auto where : {codec::Quote::Double, codec::Quote::Single, codec::Quote::Text}) {
      const std::string written = codec::written(text, where);
      EXPECT_EQ(codec::plain(written), kept::slot_plain(written)) << written;
    }
    const std::string with_entities = xml::esc_attr(text) + "&apos;&#65;&#x42;&nbsp;&";
    EXPECT_EQ(codec::plain(with_entities), kept::slot_plain(with_entities)) << with_entities;
  }
}

}  // namespace
}  // namespace quorvane
