// The text family's 47 registry rows, in registry order.
#include "functions/text_shared.h"

namespace quorvane::text {
namespace {

// Holds the table that ties each text function's worksheet name to its argument limits, lifting
// rule, implementation and help text, and hands it out through specs(). The table is built at
// compile time and never changes, so reading it needs no set-up and no locking. The
// implementations are named here but declared in text_shared.h, and several names may point at the
// same one. A function becomes reachable through this table by having a row, so a new one needs
// both a declaration there and an entry here.
constexpr Category cat = Category::Text;

// min counts the parameters written without brackets in the signature and max counts them all:
// SUBSTITUTE has three required and one optional, hence 3 and 4, and its code checks args.size()
// before reading the fourth. Keep these in step when a signature changes. A lift rule written as a
// literal has one character per argument, six for TEXTBEFORE and two for ARRAYTOTEXT, while the
// variadic TEXTJOIN lists three. Names with a B suffix use the same function as the plain name, so
// LENB gives what LEN gives. The last four rows share identity, which returns its argument as
// text.
constexpr FnSpec rows[] = {
    // name          min max       lift       cat  impl          signature / description
    {"CONCATENATE",  1,  variadic, lift_all,  cat, concatenate,  "CONCATENATE(text1, [text2], ...)", "Joins several text values into one."},
    {"CONCAT",       1,  variadic, lift_none, cat, concat,       "CONCAT(text1, [text2], ...)", "Joins text from values and every cell of ranges, without a separator."},
    {"TEXTJOIN",     3,  variadic, "010",     cat, textjoin,     "TEXTJOIN(delimiter, ignore_empty, text1, [text2], ...)", "Joins text from values and ranges with a delimiter, optionally skipping empty items."},
    {"LEFT",         1,  2,        lift_all,  cat, left,         "LEFT(text, [num_chars])", "Returns the first characters of a text."},
    {"LEFTB",        1,  2,        lift_all,  cat, left,         "LEFTB(text, [num_bytes])", "Byte version of LEFT (same as LEFT for single-byte text)."},
    {"RIGHT",        1,  2,        lift_all,  cat, right,        "RIGHT(text, [num_chars])", "Returns the last characters of a text."},
    {"RIGHTB",       1,  2,        lift_all,  cat, right,        "RIGHTB(text, [num_bytes])", "Byte version of RIGHT (same as RIGHT for single-byte text)."},
    {"MID",          3,  3,        lift_all,  cat, mid,          "MID(text, start_num, num_chars)", "Returns characters from the middle of a text."},
    {"MIDB",         3,  3,        lift_all,  cat, mid,          "MIDB(text, start_num, num_bytes)", "Byte version of MID (same as MID for single-byte text)."},
    {"LEN",          1,  1,        lift_all,  cat, len,          "LEN(text)", "Counts the characters in a text."},
    {"LENB",         1,  1,        lift_all,  cat, len,          "LENB(text)", "Byte version of LEN (same as LEN for single-byte text)."},
    {"LOWER",        1,  1,        lift_all,  cat, lower,        "LOWER(text)", "Converts text to lower case."},
    {"UPPER",        1,  1,        lift_all,  cat, upper,        "UPPER(text)", "Converts text to upper case."},
    {"PROPER",       1,  1,        lift_all,  cat, proper,       "PROPER(text)", "Capitalises the first letter of each word and lower-cases the rest."},
    {"TRIM",         1,  1,        lift_all,  cat, trim,         "TRIM(text)", "Removes leading and trailing spaces and collapses runs of spaces to one."},
    {"CLEAN",        1,  1,        lift_all,  cat, clean,        "CLEAN(text)", "Removes non-printable control characters from text."},
    {"SUBSTITUTE",   3,  4,        lift_all,  cat, substitute,   "SUBSTITUTE(text, old_text, new_text, [instance_num])", "Replaces occurrences of one text with another, optionally only a given occurrence."},
    {"REPLACE",      4,  4,        lift_all,  cat, replace,      "REPLACE(old_text, start_num, num_chars, new_text)", "Replaces part of a text by position."},
    {"REPLACEB",     4,  4,        lift_all,  cat, replace,      "REPLACEB(old_text, start_num, num_bytes, new_text)", "Byte version of REPLACE."},
    {"REPT",         2,  2,        lift_all,  cat, rept,         "REPT(text, number_times)", "Repeats a text a given number of times."},
    {"FIND",         2,  3,        lift_all,  cat, find,         "FIND(find_text, within_text, [start_num])", "Finds the position of one text in another (case-sensitive)."},
    {"FINDB",        2,  3,        lift_all,  cat, find,         "FINDB(find_text, within_text, [start_num])", "Byte version of FIND."},
    {"SEARCH",       2,  3,        lift_all,  cat, search,       "SEARCH(find_text, within_text, [start_num])", "Finds the position of one text in another, ignoring case and allowing wildcards."},
    {"SEARCHB",      2,  3,        lift_all,  cat, search,       "SEARCHB(find_text, within_text, [start_num])", "Byte version of SEARCH."},
    {"EXACT",        2,  2,        lift_all,  cat, exact,        "EXACT(text1, text2)", "TRUE when two texts are identical, including case."},
    {"CHAR",         1,  1,        lift_all,  cat, char_fn,      "CHAR(number)", "Returns the character for a code from the Windows-1252 character set."},
    {"CODE",         1,  1,        lift_all,  cat, code,         "CODE(text)", "Returns the Windows-1252 code of the first character of a text."},
    {"UNICHAR",      1,  1,        lift_all,  cat, unichar,      "UNICHAR(number)", "Returns the character for a Unicode code point."},
    {"UNICODE",      1,  1,        lift_all,  cat, unicode,      "UNICODE(text)", "Returns the Unicode code point of the first character of a text."},
    {"VALUE",        1,  1,        lift_all,  cat, value,        "VALUE(text)", "Converts text that looks like a number, date or time into a number."},
    {"NUMBERVALUE",  1,  3,        lift_all,  cat, numbervalue,  "NUMBERVALUE(text, [decimal_separator], [group_separator])", "Converts text to a number using the given decimal and group separators."},
    {"FIXED",        1,  3,        lift_all,  cat, fixed,        "FIXED(number, [decimals], [no_commas])", "Rounds a number and formats it as text with fixed decimals and optional thousands separators."},
    {"DOLLAR",       1,  2,        lift_all,  cat, dollar,       "DOLLAR(number, [decimals])", "Formats a number as currency text."},
    {"BAHTTEXT",     1,  1,        lift_all,  cat, bahttext,     "BAHTTEXT(number)", "Spells out a number in Thai words with Baht."},
    {"T",            1,  1,        lift_none, cat, t,            "T(value)", "Returns the value if it is text, otherwise empty text."},
    {"TEXTBEFORE",   2,  6,        "101110",  cat, textbefore,   "TEXTBEFORE(text, delimiter, [instance_num], [match_mode], [match_end], [if_not_found])", "Returns the text that comes before a delimiter."},
    {"TEXTAFTER",    2,  6,        "101110",  cat, textafter,    "TEXTAFTER(text, delimiter, [instance_num], [match_mode], [match_end], [if_not_found])", "Returns the text that comes after a delimiter."},
    {"TEXTSPLIT",    2,  6,        "100110",  cat, textsplit,    "TEXTSPLIT(text, col_delimiter, [row_delimiter], [ignore_empty], [match_mode], [pad_with])", "Splits text into a grid of columns and rows at the given delimiters."},
    {"VALUETOTEXT",  1,  2,        lift_all,  cat, valuetotext,  "VALUETOTEXT(value, [format])", "Converts any value to text, optionally in strict (quoted) form."},
    {"ARRAYTOTEXT",  1,  2,        "01",      cat, arraytotext,  "ARRAYTOTEXT(array, [format])", "Converts an array to text, either as a comma list or as a strict array constant."},
    {"REGEXTEST",    2,  3,        lift_all,  cat, regextest,    "REGEXTEST(text, pattern, [case_sensitivity])", "TRUE when a regular expression matches somewhere in the text."},
    {"REGEXEXTRACT", 2,  4,        lift_all,  cat, regexextract, "REGEXEXTRACT(text, pattern, [return_mode], [case_sensitivity])", "Extracts the first match, all matches or the capture groups of a regular expression."},
    {"REGEXREPLACE", 3,  5,        lift_all,  cat, regexreplace, "REGEXREPLACE(text, pattern, replacement, [occurrence], [case_sensitivity])", "Replaces matches of a regular expression, all of them or a chosen occurrence."},
    {"ASC",          1,  1,        lift_all,  cat, identity,     "ASC(text)", "Converts full-width characters to half-width (no change for single-byte text)."},
    {"DBCS",         1,  1,        lift_all,  cat, identity,     "DBCS(text)", "Converts half-width characters to full-width (no change in this locale)."},
    {"JIS",          1,  1,        lift_all,  cat, identity,     "JIS(text)", "Converts half-width characters to full-width (no change in this locale)."},
    {"PHONETIC",     1,  1,        lift_all,  cat, identity,     "PHONETIC(reference)", "Returns the phonetic (furigana) text; here the text itself."},
};

}  // namespace

// The span takes its length from the array, so an added row is included without changing a count
// in code. It refers to the rows and does not copy them; they have static storage, so the span
// stays valid for the whole run and callers must not free anything. Callers see the rows in the
// order written above, so moving a row changes the order they receive.
std::span<const FnSpec> specs() { return rows; }

}  // namespace quorvane::text
