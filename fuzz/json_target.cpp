// The JSON workbook reader and writer: what reads writes text that reads again and writes the
// same text.
#include <string>

#include "fuzz/fuzz_target.h"
#include "model/workbook_json.h"

QV_FUZZ_TARGET(json) {
  auto wb = quorvane::read_workbook_json(bytes);
  if (!wb) return;
  const std::string first = quorvane::write_workbook_json(wb.value());
  auto again = quorvane::read_workbook_json(first);
  QV_FUZZ_CHECK(again.has_value(), again.has_value() ? std::string() : again.error());
  QV_FUZZ_CHECK(quorvane::write_workbook_json(again.value()) == first, first);
}
