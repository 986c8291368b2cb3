// The reading (furigana) a workbook stores with a text, composed from its phonetic runs.
#include "formats/xlsx/cells/phonetic.h"

#include <vector>

#include "formats/package/utf8.h"

namespace quorvane::xlsx_detail {
namespace {

// Full-width katakana for the half-width forms U+FF66..U+FF9D, in order.
constexpr char16_t half_to_full[] = {
    u'ヲ', u'ァ', u'ィ', u'ゥ', u'ェ', u'ォ', u'ャ', u'ュ', u'ョ', u'ッ', u'ー', u'ア', u'イ', u'ウ', u'エ', u'オ',
    u'カ', u'キ', u'ク', u'ケ', u'コ', u'サ', u'シ', u'ス', u'セ', u'ソ', u'タ', u'チ', u'ツ', u'テ', u'ト', u'ナ',
    u'ニ', u'ヌ', u'ネ', u'ノ', u'ハ', u'ヒ', u'フ', u'ヘ', u'ホ', u'マ', u'ミ', u'ム', u'メ', u'モ', u'ヤ', u'ユ',
    u'ヨ', u'ラ', u'リ', u'ル', u'レ', u'ロ', u'ワ', u'ン'};

// Kana whose voiced form is the next code point.
bool voiceable(char32_t k) {
  return (k >= U'カ' && k <= U'チ' && (k - U'カ') % 2 == 0) || k == U'ツ' || k == U'テ' || k == U'ト' ||
         (k >= U'ハ' && k <= U'ホ' && (k - U'ハ') % 3 == 0);
}

// Appends the text's code points [from, to) converted to the kind's script.
void append_converted(std::string& out, const std::vector<char32_t>& cps, std::size_t from, std::size_t to,
                      PhoneticKind kind) {
  if (kind != PhoneticKind::Katakana && kind != PhoneticKind::Hiragana) {
    for (std::size_t i = from; i < to; ++i) append_cp(out, cps[i]);
    return;
  }
  for (std::size_t i = from; i < to; ++i) {
    char32_t c = cps[i];
    if (c >= 0xFF66 && c <= 0xFF9D) {
      c = half_to_full[c - 0xFF66];
      // A following half-width voicing mark joins the kana it marks.
      if (i + 1 < to && cps[i + 1] == 0xFF9E && (voiceable(c) || c == U'ウ')) {
        c = c == U'ウ' ? U'ヴ' : c + 1;
        ++i;
      } else if (i + 1 < to && cps[i + 1] == 0xFF9F && c >= U'ハ' && c <= U'ホ' && (c - U'ハ') % 3 == 0) {
        c = c + 2;
        ++i;
      }
    } else if (c == 0xFF9E) {
      c = U'゛';
    } else if (c == 0xFF9F) {
      c = U'゜';
    }
    if (kind == PhoneticKind::Katakana && c >= 0x3041 && c <= 0x3096) c += 0x60;
    if (kind == PhoneticKind::Hiragana && c >= 0x30A1 && c <= 0x30F6) c -= 0x60;
    append_cp(out, c);
  }
}

}  // namespace

std::string compose_reading(std::string_view text, std::span<const PhoneticRun> runs, PhoneticKind kind) {
  // Code points of the text, with the UTF-16 position each one starts at.
  std::vector<char32_t> cps;
  std::vector<std::size_t> unit_at;
  cps.reserve(text.size());
  unit_at.reserve(text.size() + 1);
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = next_cp(text, i);
    cps.push_back(c);
    unit_at.push_back(units);
    units += c > 0xFFFF ? 2 : 1;
  }
  unit_at.push_back(units);
  // The code point that starts at a UTF-16 position; none inside a pair or past the end.
  auto index_of = [&](std::size_t unit) -> std::size_t {
    std::size_t lo = 0, hi = unit_at.size();
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if (unit_at[mid] < unit) lo = mid + 1;
      else hi = mid;
    }
    return lo < unit_at.size() && unit_at[lo] == unit ? lo : unit_at.size();
  };
  std::string out;
  out.reserve(text.size() * 2);
  std::size_t done = 0;  // code points already written
  for (const PhoneticRun& r : runs) {
    const std::size_t first = index_of(r.first), end = index_of(r.end);
    if (first >= unit_at.size() || end >= unit_at.size() || first < done || end <= first) continue;
    append_converted(out, cps, done, first, kind);
    out += r.reading;
    done = end;
  }
  append_converted(out, cps, done, cps.size(), kind);
  return out;
}

}  // namespace quorvane::xlsx_detail
