// The worksheet's top-level elements other than sheetData, applied in document order.
#include "xlsx/sheet_io.h"
#include "xlsx/sheet_rules.h"

namespace quorvane::read {

// Hands each child of the worksheet root to the reader for its element name, in file order, and
// passes over names it does not list. Inside extLst only ext children are opened, and validations
// there share the top-level reader. Comments take no element, so they are read once, after the
// loop.
void apply_sheet_elements(SheetIn& in, const El& root) {
  for (const El& el : root.children) {
    const std::string_view name = el.name;
    if (name == "conditionalFormatting") read_conditional_formatting(in, el);
    else if (name == "dataValidations") read_data_validations(in, el);
    else if (name == "autoFilter") read_auto_filter(in, el);
    else if (name == "tableParts") read_table_parts(in, el);
    else if (name == "extLst") {
      for (const El& ext : el.children) {
        if (ext.name != "ext") continue;
        for (const El& c : ext.children) {
          if (c.name == "conditionalFormattings") read_ext_conditional_formattings(in, c);
          else if (c.name == "dataValidations") read_data_validations(in, c);
        }
      }
    }
  }
  read_comments(in);
}

}  // namespace quorvane::read
