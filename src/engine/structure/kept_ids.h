// Ids a copied sheet's kept markup gives anew, so that no two items of the workbook hold one: the
// changes outside an item's slots (`respelled`), and the ids of the ranges published as web pages.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "model/kept/slots.h"

namespace quorvane {
struct KeptContent;
struct Workbook;
}  // namespace quorvane

namespace quorvane::structure {

// One change of a piece of markup outside its slots: the text at [at, at + size) replaced.
struct Respell {
  std::size_t at;
  std::size_t size;
  std::string text;
};

// The item with those changes (in order, none inside a slot), its slots moved along.
KeptText respelled(const KeptText& item, const std::vector<Respell>& changes);

// The copy's ranges published as web pages (`webPublishItem`, kept content `copy` of the sheet
// `copy_at`) under ids past every id the workbook's other sheets' items and its published objects
// (`webPublishObject`) hold; a div id made of its item's id ("Book_7") takes the new one.
void publish_ids_copied(const Workbook& wb, std::size_t copy_at, KeptContent& copy);

}  // namespace quorvane::structure
