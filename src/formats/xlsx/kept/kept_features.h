// The slots of markup kept beside the model's features: a drawing element as read (a shape's text
// linked to a cell) and a sparkline group as read (its date axis).
#pragma once

#include "model/sheet.h"

namespace quorvane::kept {

// Every drawing element and sparkline group the sheet read keeps, with its slots found by its
// field's rules (`DrawnAsRead::xml`, `SparklineGroupAsRead::xml`). Run once the sheet's part is
// read: the readers of drawings and sparklines stand below the one finder, and keep the markup
// alone.
void find_feature_slots(Sheet& sheet);

}  // namespace quorvane::kept
