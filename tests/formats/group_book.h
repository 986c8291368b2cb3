// A small workbook as a file writes it: a drawing whose group of a picture and shapes stands
// between a picture below it and a shape above it.
#pragma once

#include <string>

#include "formats/chart_package.h"

namespace quorvane::test {

inline std::string group_xfrm(const std::string& tag, long x, long y, long cx, long cy) {
  return "<a:xfrm><a:off x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"/><a:ext cx=\"" +
         std::to_string(cx) + "\" cy=\"" + std::to_string(cy) + "\"/>" + tag + "</a:xfrm>";
}

inline std::string group_shape(int id, const std::string& name, const std::string& more, const std::string& xfrm,
                               const std::string& prst, const std::string& rgb, const std::string& text = "") {
  return "<xdr:sp macro=\"\" textlink=\"\"><xdr:nvSpPr><xdr:cNvPr id=\"" + std::to_string(id) + "\" name=\"" + name +
         "\"" + more + "/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr>" + xfrm + "<a:prstGeom prst=\"" + prst +
         "\"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val=\"" + rgb + "\"/></a:solidFill></xdr:spPr>" +
         (text.empty() ? "" : "<xdr:txBody><a:bodyPr/><a:p><a:r><a:t>" + text + "</a:t></a:r></a:p></xdr:txBody>") +
         "</xdr:sp>";
}

inline std::string group_picture(int id, const std::string& name, const std::string& rid, const std::string& xfrm) {
  return "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"" + std::to_string(id) + "\" name=\"" + name +
         "\"/><xdr:cNvPicPr/></xdr:nvPicPr><xdr:blipFill><a:blip r:embed=\"" + rid +
         "\"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill><xdr:spPr>" + xfrm +
         "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic>";
}

// Sheet1's drawing, bottom to top:
// - the picture "Under" (image1) at B2, two columns by two rows (drawing_anchor's size);
// - "Group 1" over B2:E11 (256 × 200 pixels), its children given in a child space of 4,000,000 ×
//   2,000,000 EMU from (1,000,000, 2,000,000): the picture "Inside" (image2) over its top-left
//   quarter; a red rectangle "Red Box" reading "Hi" over its right half's lower left quarter; a
//   hidden shape; a hidden group holding a shape; and a group whose child space is 10 × 10 holding
//   a blue ellipse over that group's right half, the group itself over the group's bottom-left
//   quarter;
// - the green rectangle "Over" at C3.
// With `hidden_group`, Group 1 itself is hidden.
inline std::string group_book(const std::string& under_png, const std::string& inside_png, bool hidden_group = false) {
  const std::string hidden = " hidden=\"1\"";
  const std::string children =
      group_picture(3, "Inside", "rId2", group_xfrm("", 1'000'000, 2'000'000, 2'000'000, 1'000'000)) +
      group_shape(4, "Red Box", "", group_xfrm("", 3'000'000, 3'000'000, 1'000'000, 1'000'000), "rect", "FF0000",
                  "Hi") +
      group_shape(5, "Ghost", hidden, group_xfrm("", 1'000'000, 2'000'000, 4'000'000, 2'000'000), "rect", "FFFF00") +
      "<xdr:grpSp><xdr:nvGrpSpPr><xdr:cNvPr id=\"6\" name=\"Hidden Group\"" + hidden +
      "/><xdr:cNvGrpSpPr/></xdr:nvGrpSpPr><xdr:grpSpPr>" +
      group_xfrm("<a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"10\" cy=\"10\"/>", 1'000'000, 2'000'000, 4'000'000, 2'000'000) +
      "</xdr:grpSpPr>" + group_shape(7, "Ghost 2", "", group_xfrm("", 0, 0, 10, 10), "rect", "FFFF00") +
      "</xdr:grpSp><xdr:grpSp><xdr:nvGrpSpPr><xdr:cNvPr id=\"8\" name=\"Inner\"/><xdr:cNvGrpSpPr/></xdr:nvGrpSpPr>"
      "<xdr:grpSpPr>" +
      group_xfrm("<a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"10\" cy=\"10\"/>", 1'000'000, 3'000'000, 2'000'000, 1'000'000) +
      "</xdr:grpSpPr>" + group_shape(9, "Blue Dot", "", group_xfrm("", 5, 0, 5, 10), "ellipse", "0000FF") +
      "</xdr:grpSp>";
  const std::string group =
      "<xdr:twoCellAnchor><xdr:from><xdr:col>1</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1</xdr:row><xdr:rowOff>0"
      "</xdr:rowOff></xdr:from><xdr:to><xdr:col>5</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>11</xdr:row><xdr:rowOff>0"
      "</xdr:rowOff></xdr:to><xdr:grpSp><xdr:nvGrpSpPr><xdr:cNvPr id=\"2\" name=\"Group 1\"" +
      (hidden_group ? hidden : "") + "/><xdr:cNvGrpSpPr/></xdr:nvGrpSpPr><xdr:grpSpPr>" +
      group_xfrm("<a:chOff x=\"1000000\" y=\"2000000\"/><a:chExt cx=\"4000000\" cy=\"2000000\"/>", 609'600, 190'500,
                 2'438'400, 1'905'000) +
      "</xdr:grpSpPr>" + children + "</xdr:grpSp><xdr:clientData/></xdr:twoCellAnchor>";
  const std::string objects =
      drawing_anchor(1, 1, group_picture(10, "Under", "rId1", group_xfrm("", 0, 0, 1'219'200, 381'000))) + group +
      drawing_anchor(2, 2, group_shape(11, "Over", "", "", "rect", "00FF00"));
  return drawing_package(objects, {{"rId1", "image", "../media/image1.png"}, {"rId2", "image", "../media/image2.png"}},
                         {{"xl/media/image1.png", under_png}, {"xl/media/image2.png", inside_png}});
}

}  // namespace quorvane::test
