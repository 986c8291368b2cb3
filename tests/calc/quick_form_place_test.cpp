// Tests for where kept quick forms live: only the nodes given forms take room, a form stays at
// its address while more are made (a wave holds one while its precedents get theirs), and a
// node's form worked out again replaces its own without touching another node's.
#include "calc/quick_form.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/cell.h"

namespace quorvane::calc {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

TEST(QuickFormPlaces, FormsStayPutAndAnswerPerNodeAcrossManyNodes) {
  // More forms than one block holds, on scattered ids, so that making them crosses blocks.
  constexpr std::uint32_t count = 70'000, spread = 3;
  QuickForms forms;
  forms.reserve(std::size_t{count} * spread / 2);  // the later ids lie past the room made
  std::vector<FormulaHandle> formulas;
  formulas.reserve(count);
  auto cell = [](std::uint32_t i) { return CellKey{0, CellRef{i, 1}}; };
  auto id_of = [](std::uint32_t i) { return i * spread + 1; };
  const QuickForms::NodeForm* first = nullptr;
  for (std::uint32_t i = 0; i < count; ++i) {
    formulas.push_back(FormulaHandle::make(Formula("=A" + std::to_string(i + 1) + "*2")));
    ASSERT_NE(forms.make(id_of(i), formulas.back(), cell(i)), nullptr) << i;
    if (i == 0) first = forms.cached(id_of(0), formulas[0].ptr());
  }
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(forms.cached(id_of(0), formulas[0].ptr()), first);
  EXPECT_EQ(forms.program_count(), 1u);  // a column filled down shares one program
  for (std::uint32_t i = 0; i < count; ++i) {
    const CellKey at = cell(i);
    ASSERT_NE(forms.find(id_of(i), formulas[i].ptr(), at), nullptr) << i;
    const QuickForms::NodeForm* f = forms.node_form(id_of(i));
    ASSERT_NE(f, nullptr) << i;
    EXPECT_EQ(f->formula, formulas[i].ptr());
    EXPECT_EQ(f->tree, formulas[i]->shape_tree.get());
    EXPECT_EQ(f->row, i);
    EXPECT_EQ(f->col, 1u);
    // The ids between, inside the room made and past it, have no form.
    EXPECT_EQ(forms.node_form(id_of(i) + 1), nullptr);
    EXPECT_EQ(forms.cached(id_of(i) - 1, formulas[i].ptr()), nullptr);
    // Another node's formula is not this node's.
    if (i > 0) {
      EXPECT_EQ(forms.cached(id_of(i), formulas[i - 1].ptr()), nullptr);
    }
  }
  EXPECT_EQ(forms.node_form(id_of(count)), nullptr);

  // Worked out again for another formula in another cell, a node's form is replaced where it
  // stands; its neighbours keep theirs.
  const std::uint32_t again = count - 5;
  const QuickForms::NodeForm* before = forms.node_form(id_of(again));
  const auto other = FormulaHandle::make(Formula("=A1/4"));
  ASSERT_NE(forms.make(id_of(again), other, CellKey{2, CellRef{9, 3}}), nullptr);
  EXPECT_EQ(forms.node_form(id_of(again)), before);
  EXPECT_EQ(forms.cached(id_of(again), formulas[again].ptr()), nullptr);
  EXPECT_NE(forms.find(id_of(again), other.ptr(), CellKey{2, CellRef{9, 3}}), nullptr);
  EXPECT_EQ(forms.find(id_of(again), other.ptr(), cell(again)), nullptr);
  for (std::uint32_t i : {again - 1, again + 1, 0u}) EXPECT_NE(forms.find(id_of(i), formulas[i].ptr(), cell(i)), nullptr) << i;
  EXPECT_EQ(forms.cached(id_of(0), formulas[0].ptr()), first);

  // The replaced formula is let go; the others are still held.
  const FormulaHandle replaced = formulas[again], kept = formulas[again + 1];
  formulas.clear();
  EXPECT_EQ(replaced.use_count(), 1u);
  EXPECT_GT(kept.use_count(), 1u);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::calc
