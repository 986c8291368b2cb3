// The reading (furigana) a workbook stores with a text, composed from its phonetic runs.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace quorvane::xlsx_detail {

// How the text outside the runs is shown in the reading.
enum class PhoneticKind { HalfWidthKatakana, Katakana, Hiragana, AsTyped };

// One run: the base text's UTF-16 units [first, end) are read as `reading`.
struct PhoneticRun {
  std::size_t first = 0;
  std::size_t end = 0;
  std::string reading;
};

// The text with each run's characters replaced by its reading; the characters between runs
// are converted to the kind's script (kana of the other script, half-width katakana to full
// width). Runs out of order, overlapping or beyond the text are left out.
std::string compose_reading(std::string_view text, std::span<const PhoneticRun> runs, PhoneticKind kind);

}  // namespace quorvane::xlsx_detail
