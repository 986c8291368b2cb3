// GROUPBY and PIVOTBY before grouping: header detection and labels, the filter, and keys.
#include <string>

#include "functions/dyn_shared.h"
#include "functions/groupby_shared.h"

namespace quorvane::groupby {
namespace {

bool all_text(const Array& a, std::size_t r) {
  for (std::size_t c = 0; c < a.cols(); ++c) {
    if (a.at(r, c).kind() != Value::Kind::Text) return false;
  }
  return true;
}

bool any_text(const Array& a, std::size_t r) {
  for (std::size_t c = 0; c < a.cols(); ++c) {
    if (a.at(r, c).kind() == Value::Kind::Text) return true;
  }
  return false;
}

// Whether filter element `pos` (row by row) lets its data row take part.
Result<bool, CellError> passes(const Array& filter, std::size_t pos) {
  const std::size_t count = filter.rows() * filter.cols();
  if (pos >= count) return false;
  const Value& v = filter.at(pos / filter.cols(), pos % filter.cols());
  switch (v.kind()) {
    case Value::Kind::Empty: return false;
    case Value::Kind::Text: return Err{CellError::Value};
    case Value::Kind::Error: return Err{v.as_error()};
    default: return v.to_bool();
  }
}

}  // namespace

Key key_row(const Array& a, std::size_t r) {
  Key k;
  k.reserve(a.cols());
  for (std::size_t c = 0; c < a.cols(); ++c) k.push_back(r < a.rows() ? a.at(r, c) : Value());
  return k;
}

std::string key_text(std::span<const Value> values) { return dynamic::row_key(values); }

Result<Prepared, CellError> prepare(std::span<const std::shared_ptr<const Array>> keys, const Array& values,
                                    std::optional<std::int64_t> header_code,
                                    const std::optional<std::shared_ptr<const Array>>& filter) {
  for (const auto& k : keys) {
    if (k->rows() != values.rows()) return Err{CellError::Value};
  }
  std::int64_t code = 0;
  if (header_code) {
    if (*header_code < 0 || *header_code > 3) return Err{CellError::Value};
    code = *header_code;
  } else if (values.rows() >= 2 && all_text(values, 0) && !any_text(values, 1)) {
    // Only a text row over a row without text reads as labels: a second row holding any text
    // is data like the first, which then groups with the rest. Labels found so are left out of
    // the groups and not shown (a "Revenue" heading over sums shows no header row).
    code = 1;
  }
  const bool header_row = code == 1 || code == 3;
  Prepared p;
  p.show_headers = code == 2 || code == 3;
  std::size_t counter = 0;
  for (const auto& k : keys) {
    for (std::size_t c = 0; c < k->cols(); ++c) {
      ++counter;
      if (header_row) {
        p.headers.push_back(k->at(0, c));
      } else {
        p.headers.push_back(Value::text("Field " + std::to_string(counter)));
      }
    }
  }
  for (std::size_t j = 0; j < values.cols(); ++j) {
    p.value_headers.push_back(header_row ? values.at(0, j) : Value::text("Value " + std::to_string(j + 1)));
  }
  for (std::size_t r = header_row ? 1 : 0; r < values.rows(); ++r) {
    if (filter) {
      auto ok = passes(**filter, r);
      if (!ok) return Err{ok.error()};
      if (!*ok) continue;
    }
    p.rows.push_back(r);
  }
  return p;
}

}  // namespace quorvane::groupby
