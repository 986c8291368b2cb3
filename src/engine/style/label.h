// The bold label style of the report sheets the engine builds (the scenario summary, the
// forecast sheet): the default style with its font made bold, interned once per workbook.
#pragma once

#include "model/style.h"
#include "model/style_table.h"

namespace quorvane {

// The same id for every call on one table.
inline StyleId bold_label_style(StyleTable& styles) {
  return styles.derive(0, [](Style& st) { st.font.bold = true; });
}

}  // namespace quorvane
