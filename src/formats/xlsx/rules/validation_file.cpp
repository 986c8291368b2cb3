// Data validations between the model and the worksheet's dataValidations element.
#include "formats/xlsx/rules/validation_file.h"

#include <algorithm>

#include "core/text.h"
#include "core/work_budget.h"
#include "formats/package/ooxml_names.h"
#include "formats/package/read_budget.h"
#include "formats/package/write_budget.h"
#include "formats/xlsx/cells/fmla.h"
#include "formats/xlsx/layout/sheet_layout.h"
#include "formats/xlsx/rules/cond_format_file.h"
#include "formats/xlsx/rules/rule_text.h"
#include "formats/xlsx/rules/sheet_rules.h"

// The extension form (ranges and formulas in child elements) is read like the main one and written
// only for a validation over no cell, kept as the file wrote it.

namespace quorvane {
namespace validation_file {
namespace {

constexpr std::string_view kind_names[] = {"none", "whole", "decimal", "list", "date", "time", "textLength", "custom"};

ValidationKind kind_of(std::string_view type) {
  for (std::size_t i = 1; i < std::size(kind_names); ++i)
    if (type == kind_names[i]) return static_cast<ValidationKind>(i);
  return ValidationKind::Any;
}

// The formula text of formula1 or formula2: the extension's "f" child, else the element's own.
std::string_view formula_text(const El& el, std::string_view name) {
  const El* f = el.child(name);
  if (!f) return {};
  const El* inner = f->child("f");
  return trim(inner ? inner->text : f->text);
}

// The attributes of a validation element that a validation over no cell keeps.
constexpr std::string_view kept_attrs[] = {"type",           "errorStyle",       "imeMode",          "operator",
                                           "allowBlank",     "showDropDown",     "showInputMessage", "showErrorMessage",
                                           "errorTitle",     "error",            "promptTitle",      "prompt"};

// The sqref text of a validation element, main or extension form.
std::optional<std::string_view> sqref_text(const El& el) {
  if (const auto a = el.attr("sqref")) return a;
  if (const El* c = el.child("sqref")) return std::string_view(c->text);
  return std::nullopt;
}

// A validation over no cell (its cells deleted: "#REF!") as the file wrote it, in its own form:
// the main form, or the extension form declaring the x14 and xm prefixes it writes, so that it
// stands alone wherever it goes back and its formulas and ranges are found by their namespace.
std::string as_written(const El& el, std::string_view sqref, bool extension) {
  const std::string el_name = extension ? "x14:dataValidation" : "dataValidation";
  std::string s = "<" + el_name;
  if (extension)
    s += " xmlns:x14=\"" + std::string(names::ns_x14) + "\" xmlns:xm=\"" + std::string(names::ns_xm) + "\"";
  for (const std::string_view name : kept_attrs)
    if (const auto v = el.attr(name)) s += " " + std::string(name) + "=\"" + xml::esc_attr(*v) + "\"";
  if (!extension) s += " sqref=\"" + xml::esc_attr(sqref) + "\"";
  s += ">";
  for (const std::string_view f : {"formula1", "formula2"}) {
    const El* c = el.child(f);
    if (!c) continue;
    const El* inner = c->child("f");
    const std::string text = xml::esc(inner ? inner->text : c->text);
    if (extension) s += "<x14:" + std::string(f) + "><xm:f>" + text + "</xm:f></x14:" + std::string(f) + ">";
    else s += "<" + std::string(f) + ">" + text + "</" + std::string(f) + ">";
  }
  if (extension) s += "<xm:sqref>" + xml::esc(sqref) + "</xm:sqref>";
  return s + "</" + el_name + ">";
}

// The sheet's validations over no cell kept in one form (main or extension), joined.
std::string kept_joined(const Sheet& sheet, std::vector<KeptText> KeptCells::*form, std::size_t& count) {
  std::string s;
  if (sheet.kept)
    for (const KeptText& x : sheet.kept->cells.*form) {
      s += x.markup();
      ++count;
    }
  return s;
}

}  // namespace

std::optional<Validation> read_validation(const El& el) {
  std::string sqref;
  if (const auto a = el.attr("sqref")) sqref = *a;
  else if (const El* c = el.child("sqref")) sqref = c->text;
  else return std::nullopt;
  Validation v;
  v.ranges = rules::read_sqref(sqref);
  if (v.ranges.empty()) return std::nullopt;
  v.kind = kind_of(el.attr("type").value_or(""));

  const std::string_view f1 = formula_text(el, "formula1");
  if (f1.empty()) v.f1.clear();
  else if (f1.front() == '"') v.f1 = f1;
  else if (v.kind == ValidationKind::List) v.f1 = "=" + fmla::from_file(f1);
  else v.f1 = fmla::from_file(f1);
  // A parse the budget stopped ends the read: nothing more is made of the validation.
  if (work::stopped()) return std::nullopt;
  v.op = cf_file::cf_op(el.attr("operator"));
  const std::string_view f2 = formula_text(el, "formula2");
  if (!f2.empty()) v.f2 = fmla::from_file(f2);
  if (work::stopped()) return std::nullopt;

  v.allow_blank = el.flag("allowBlank", false);
  v.in_cell_dropdown = !el.flag("showDropDown", false);
  v.show_input = el.flag("showInputMessage", false);
  v.show_error = el.flag("showErrorMessage", false);
  v.input_title = std::string(el.attr("promptTitle").value_or(""));
  v.input_message = std::string(el.attr("prompt").value_or(""));
  v.error_title = std::string(el.attr("errorTitle").value_or(""));
  v.error_message = std::string(el.attr("error").value_or(""));
  const std::string_view es = el.attr("errorStyle").value_or("");
  v.error_style = es == "information" ? ErrorStyle::Information : es == "warning" ? ErrorStyle::Warning : ErrorStyle::Stop;
  return v;
}

std::string validation_formula(std::string_view text) {
  std::string out;
  append_validation_formula(out, text);
  return out;
}

void append_validation_formula(std::string& out, std::string_view text) {
  text = trim(text);
  if (!text.empty() && text.front() == '"') return xml::append_esc(out, text);
  if (!text.empty() && text.front() == '=') text.remove_prefix(1);
  xml::append_esc(out, fmla::text_to_file(text));
}

std::string validations_xml(std::span<const Validation> validations, std::string_view also, std::size_t also_count) {
  std::string s;
  append_validations_xml(s, validations, also, also_count);
  return s;
}

void append_validations_xml(std::string& s, std::span<const Validation> validations, std::string_view also,
                            std::size_t also_count) {
  std::size_t kept = also_count;
  for (const Validation& v : validations) kept += v.ranges.empty() ? 0 : 1;
  if (kept == 0) return;
  s += "<dataValidations count=\"" + std::to_string(kept) + "\">";
  auto text_attr = [&](std::string_view name, const std::string& value) {
    if (!value.empty()) s += " " + std::string(name) + "=\"" + xml::esc_attr(value) + "\"";
  };
  for (const Validation& v : validations) {
    // Weighed by their formulas; the writer of the part fails once the work is stopped.
    if (work::piece(v.f1.size() + (v.f2 ? v.f2->size() : 0))) break;
    if (v.ranges.empty()) continue;
    const auto kind = static_cast<std::size_t>(v.kind);
    s += "<dataValidation type=\"" + std::string(kind_names[kind < std::size(kind_names) ? kind : 0]) + "\"";
    if (v.error_style == ErrorStyle::Warning) s += " errorStyle=\"warning\"";
    else if (v.error_style == ErrorStyle::Information) s += " errorStyle=\"information\"";
    if (v.op != CfOperator::Between && v.kind != ValidationKind::Any && v.kind != ValidationKind::List &&
        v.kind != ValidationKind::Custom)
      s += " operator=\"" + std::string(cf_file::op_name(v.op)) + "\"";
    if (v.allow_blank) s += " allowBlank=\"1\"";
    if (!v.in_cell_dropdown) s += " showDropDown=\"1\"";
    if (v.show_input) s += " showInputMessage=\"1\"";
    if (v.show_error) s += " showErrorMessage=\"1\"";
    text_attr("errorTitle", v.error_title);
    text_attr("error", v.error_message);
    text_attr("promptTitle", v.input_title);
    text_attr("prompt", v.input_message);
    s += " sqref=\"" + sqref(v.ranges) + "\">";
    // Appended in place: a formula of many megabytes is made once in its file form and once here.
    if (!v.f1.empty()) {
      s += "<formula1>";
      append_validation_formula(s, v.f1);
      s += "</formula1>";
    }
    if (v.f2 && !v.f2->empty()) {
      s += "<formula2>";
      append_validation_formula(s, *v.f2);
      s += "</formula2>";
    }
    s += "</dataValidation>";
  }
  s += also;
  s += "</dataValidations>";
}

}  // namespace validation_file

namespace read {

void read_data_validations(SheetIn& in, const El& el, bool extension) {
  if (in.fatal) return;
  for (const El& v : el.kids("dataValidation")) {
    if (work::piece(validation_file::formula_text(v, "formula1").size() +
                    validation_file::formula_text(v, "formula2").size())) {
      in.fatal = budget_stop();
      return;
    }
    // A check this program does not know would be saved as one that accepts anything.
    if (const auto type = v.attr("type");
        type && std::find(std::begin(validation_file::kind_names), std::end(validation_file::kind_names), *type) ==
                    std::end(validation_file::kind_names)) {
      const auto sqref = validation_file::sqref_text(v);
      in.imp.ctx.warn("sheet \"" + in.sheet.name + "\": a validation of the unknown type \"" + std::string(*type) +
                      "\" over " + std::string(trim(sqref.value_or(""))) + " was dropped");
      continue;
    }
    auto val = validation_file::read_validation(v);
    if (work::stopped()) {
      in.fatal = budget_stop();
      return;
    }
    if (val) {
      in.sheet.validations.push_back(std::move(*val));
      continue;
    }
    // One whose cells were deleted still stands in the file; it goes back as written.
    const auto sqref = validation_file::sqref_text(v);
    if (!sqref || trim(*sqref).empty() || !in.text) continue;
    KeptCells& kept = in.text->set_aside.cells;
    (extension ? kept.extension_validations : kept.validations)
        .emplace_back(validation_file::as_written(v, trim(*sqref), extension));
  }
}

}  // namespace read

namespace write {
namespace {

// The validations as a file holds them: a formula written for a cell of a table reads its columns
// by structured references that files always give the table's name. `named` holds the copies when
// one changed.
std::span<const Validation> with_tables_named(const Sheet& sheet, std::vector<Validation>& named) {
  if (sheet.tables.empty()) return sheet.validations;
  for (std::size_t i = 0; i < sheet.validations.size(); ++i) {
    const Validation& v = sheet.validations[i];
    if (v.ranges.empty()) continue;
    const Table* t = sheet.table_at(v.ranges.front().start.row, v.ranges.front().start.col);
    if (!t) continue;
    Validation copy = v;
    bool changed = false;
    // A list's items written out ("Yes,No") are text, not a formula.
    if (!(v.kind == ValidationKind::List && !v.f1.starts_with('=')))
      if (auto f1 = fmla::with_table_named(v.f1, t->name)) {
        copy.f1 = std::move(*f1);
        changed = true;
      }
    if (v.f2)
      if (auto f2 = fmla::with_table_named(*v.f2, t->name)) {
        copy.f2 = std::move(*f2);
        changed = true;
      }
    if (!changed) continue;
    if (named.empty()) named = sheet.validations;
    named[i] = std::move(copy);
  }
  if (named.empty()) return sheet.validations;
  return named;
}

}  // namespace

void validations_xml(SheetOut& so, std::string& s) {
  std::size_t count = 0;
  const std::string kept = validation_file::kept_joined(so.sheet, &KeptCells::validations, count);
  std::vector<Validation> named;
  validation_file::append_validations_xml(s, with_tables_named(so.sheet, named), kept, count);
}

void validations_extension_xml(const SheetOut& so, std::string& s) {
  std::size_t count = 0;
  const std::string kept = validation_file::kept_joined(so.sheet, &KeptCells::extension_validations, count);
  if (count == 0) return;
  if (!room_to_append(s, kept.size())) return;
  s += "<ext uri=\"{CCE6A557-97BC-4b89-ADB6-D9C93CAAB3DF}\" xmlns:x14=\"" + std::string(names::ns_x14) +
       "\"><x14:dataValidations count=\"" + std::to_string(count) + "\" xmlns:xm=\"" +
       std::string(names::ns_xm) + "\">";
  s += kept;  // appended in place: kept markup of many megabytes is held once more, not twice
  s += "</x14:dataValidations></ext>";
}

}  // namespace write
}  // namespace quorvane
