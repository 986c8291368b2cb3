// The parser's tokens: the lexer's, with the blanks that are no intersection left out, read a few
// ahead. Inline, in a header: the parser asks for every token through it.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

#include "formula/lexer.h"
#include "formula/parse_error.h"

namespace quorvane::detail {

// The filtered tokens, produced as the parser asks for them. A blank survives only where it
// separates two references (the intersection operator): after a word, a bracket or ")" and
// before a word, a sheet prefix, a call or "(". A small ring holds the tokens in use; a
// taken token stays valid while the next six are read; no step looks further than four.
class TokenSource {
 public:
  TokenSource(std::string_view text, bool other) : lex_(text, other) {}

  // The k-th token from the current one (k is at most 2); past the end, or after a lexical
  // error, an end-of-formula token at position 0.
  const Token& peek(std::size_t k) {
    while (ahead_ <= k && !ended_) produce();
    if (k < ahead_) return ring_[(head_ + k) % ring_size];
    return past_end_;
  }
  // Takes the current token; past the end it stays there.
  const Token& take() {
    const Token& t = peek(0);
    if (ahead_ > 0) {
      head_ = (head_ + 1) % ring_size;
      --ahead_;
    }
    return t;
  }
  bool lexer_failed() const { return lex_failed_; }
  // Reads whatever text is left: a lexical error anywhere in the formula outranks a parse error.
  std::optional<ParseError> lexical_error() {
    if (!lex_failed_ && !lex_done_) {
      Token t;
      while (lex_.next(t))
        if (t.tok == Tok::Eof) return std::nullopt;
      lex_failed_ = true;
    }
    if (lex_failed_) return lex_.error();
    return std::nullopt;
  }

 private:
  static constexpr std::size_t ring_size = 8;

  bool next_raw(Token& out) {
    if (have_pending_) {
      out = std::move(pending_);
      have_pending_ = false;
      return true;
    }
    if (lex_.next(out)) return true;
    lex_failed_ = true;
    return false;
  }

  void produce() {
    Token& slot = ring_[(head_ + ahead_) % ring_size];
    if (!next_raw(slot)) {
      ended_ = true;
      return;
    }
    while (slot.tok == Tok::Space) {
      if (!lex_.next(pending_)) {
        lex_failed_ = true;
        ended_ = true;
        return;
      }
      // #REF! stands where a reference was lost, so it intersects like one ("A1 #REF!").
      bool before = last_kept_ == Tok::Word || last_kept_ == Tok::Struct || last_kept_ == Tok::RParen ||
                    last_kept_ref_error_;
      Tok next = pending_.tok;
      // "@" is never a binary operator, so a space before it can only intersect ("x @y").
      bool after = next == Tok::Word || next == Tok::Sheet || next == Tok::Func || next == Tok::LParen ||
                   (next == Tok::Op && pending_.text == "@") ||
                   (next == Tok::Error && pending_.error == CellError::Ref);
      if (before && after) {
        have_pending_ = true;
        break;
      }
      slot = std::move(pending_);
    }
    last_kept_ = slot.tok;
    last_kept_ref_error_ = slot.tok == Tok::Error && slot.error == CellError::Ref;
    if (slot.tok == Tok::Eof) {
      ended_ = true;
      lex_done_ = true;
    }
    ++ahead_;
  }

  detail::Lexer lex_;
  Token ring_[ring_size];
  std::size_t head_ = 0;
  std::size_t ahead_ = 0;
  Token pending_;
  bool have_pending_ = false;
  Tok last_kept_ = Tok::Eof;
  bool last_kept_ref_error_ = false;
  bool ended_ = false;
  bool lex_done_ = false;
  bool lex_failed_ = false;
  const Token past_end_{};
};

}  // namespace quorvane::detail
