// BAHTTEXT: an amount of money spelled in Thai words, with the number spelling it rests on.
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "core/num.h"
#include "functions/text_shared.h"

namespace quorvane::text {
namespace {

// Indexed by the digit itself. The word for zero is used only when a number has no other digit,
// since thai_number skips zeros inside a number.
constexpr std::array<std::string_view, 10> digit_words = {"ศูนย์", "หนึ่ง", "สอง", "สาม", "สี่",
                                                          "ห้า",   "หก",   "เจ็ด", "แปด", "เก้า"};
// Place words within a group of six digits, from the units up.
constexpr std::array<std::string_view, 6> place_words = {"", "สิบ", "ร้อย", "พัน", "หมื่น", "แสน"};
constexpr std::string_view million = "ล้าน";
constexpr std::string_view ten = "สิบ";
constexpr std::string_view twenty = "ยี่สิบ";
constexpr std::string_view units_one = "เอ็ด";
constexpr std::string_view minus = "ลบ";
constexpr std::string_view baht = "บาท";
constexpr std::string_view satang = "สตางค์";
constexpr std::string_view exact_amount = "ถ้วน";

}  // namespace

std::string thai_number(std::string_view text) {
  std::vector<int> digits;
  for (char c : text) {
    // Anything but a digit is passed over, so a sign or separator does not disturb the grouping.
    if (c < '0' || c > '9') continue;
    if (digits.empty() && c == '0') continue;  // leading zeros say nothing
    digits.push_back(c - '0');
  }
  if (digits.empty()) return std::string(digit_words[0]);
  std::string out;
  const std::size_t n = digits.size();
  // The leading group takes the odd digits: 1234567 splits into 1 and 234567. A length divisible
  // by six must give 6, as an empty first group would put a stray million word in front.
  std::size_t first = n % 6 == 0 ? 6 : n % 6;
  for (std::size_t begin = 0; begin < n; begin += first, first = 6) {
    const std::size_t end = begin + first;
    bool higher = false;
    // Looks only within this group, so the last 1 of 21 or 101 takes the special units word, while
    // that of 1000001 keeps the plain one.
    for (std::size_t i = begin; i + 1 < end; ++i) higher = higher || digits[i] != 0;
    for (std::size_t i = begin; i < end; ++i) {
      const int d = digits[i];
      const std::size_t place = end - 1 - i;
      if (d == 0) continue;
      if (d == 1 && place == 1) {
        out += ten;
      } else if (d == 1 && place == 0 && higher) {
        out += units_one;
      } else if (d == 2 && place == 1) {
        out += twenty;
      } else {
        out += digit_words[static_cast<std::size_t>(d)];
        out += place_words[place];
      }
    }
    // Added even after a group of zeros, so 1000000000000 reads as one followed by the million
    // word twice.
    if (end < n) out += million;
  }
  return out;
}

Value bahttext(Args args, Ctx&) {
  auto x = util::num(args, 0);
  if (!x) return util::finish(x.error());
  // Rounding comes before the sign test, so -0.001 becomes zero and gets no minus word.
  const double r = util::round_half_away(*x, 2);
  if (!std::isfinite(r)) return util::finish(CellError::Num);
  const std::string amount = fixed_text(std::fabs(r), 2);
  const std::size_t dot = amount.find('.');
  const std::string_view whole = std::string_view(amount).substr(0, dot);
  const std::string_view cents = std::string_view(amount).substr(dot + 1);
  const bool no_whole = whole.find_first_not_of('0') == std::string_view::npos;
  const bool no_cents = cents == "00";
  std::string out;
  if (r < 0) out += minus;
  // Zero baht is left out only when there are satang: 0.50 is spelled as fifty satang alone, 0 as
  // zero baht exactly.
  if (!(no_whole && !no_cents)) {
    out += thai_number(whole);
    out += baht;
  }
  if (no_cents) {
    out += exact_amount;
  } else {
    out += thai_number(cents);
    out += satang;
  }
  return util::finish(check_len(std::move(out)));
}

}  // namespace quorvane::text
