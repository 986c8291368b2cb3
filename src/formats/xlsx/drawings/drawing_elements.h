// The object elements of a SpreadsheetML drawing read into model records: the objects an anchor
// holds, a shape, a picture's names, flags and crop. The drawing reader and the printing of
// objects kept as read share them.
#pragma once

#include <vector>

#include "formats/package/xml.h"
#include "model/features/picture.h"

namespace quorvane::drawing {

// The anchor's object elements, with each markup-compatibility alternative resolved.
std::vector<const El*> anchor_objects(const El& a);
// A shape (xdr:sp or xdr:cxnSp): its kind, name, hidden flag, fill, line and text; its anchor, place,
// id and element as read are the caller's.
Shape shape_of(const El& sp);
// A picture's (xdr:pic) names, alternative text, hidden flag and crop.
void read_picture_fields(const El& pic, Image& img);
// A crop as written: each edge in thousandths of a percent, missing or unreadable ones 0.
Crop crop_of(const El& src_rect);

}  // namespace quorvane::drawing
