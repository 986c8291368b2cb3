#include "model/formula_batch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quorvane {
namespace {

// Formulas handed out by a batch stay as made after the batch and the other copies of their block
// are gone, across more than one block; a copied batch fills blocks of its own, so neither side
// writes over what the other handed out.
TEST(FormulaBatch, CopiesOutliveTheBatchAndNeverShareASlot) {
  std::vector<FormulaHandle> kept;
  {
    FormulaBatch batch;
    std::vector<FormulaHandle> made;
    const std::size_t count = FormulaBatch::per_block + 3;
    for (std::size_t i = 0; i < count; ++i) made.push_back(batch.make(Formula("A1+" + std::to_string(i))));
    FormulaBatch twin = batch;  // a copy taken partway through a block
    const auto from_twin = twin.make(Formula("B1"));
    const auto from_batch = batch.make(Formula("C1"));
    EXPECT_EQ(from_twin->text(), "B1");
    EXPECT_EQ(from_batch->text(), "C1");
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(made[i]->text(), "A1+" + std::to_string(i));
    kept = {made.front(), made[FormulaBatch::per_block], made.back(), from_twin};
  }
  EXPECT_EQ(kept[0]->text(), "A1+0");
  EXPECT_EQ(kept[1]->text(), "A1+" + std::to_string(FormulaBatch::per_block));
  EXPECT_EQ(kept[2]->text(), "A1+" + std::to_string(FormulaBatch::per_block + 2));
  EXPECT_EQ(kept[3]->text(), "B1");
  ASSERT_TRUE(kept[0]->has_tree());
}

// A handle counts in its formula's block: copies and assignments add to it, moves hand it over,
// and the last handle to go frees the formula, whether it was made alone or in a batch.
TEST(FormulaHandle, CountsEveryHoldOnItsBlock) {
  FormulaHandle alone = FormulaHandle::make(Formula("A1*2"));
  EXPECT_EQ(alone.use_count(), 1u);
  {
    FormulaHandle copy = alone;
    FormulaHandle other = FormulaHandle::make(Formula("B1"));
    other = copy;  // lets go of B1, holds A1*2
    EXPECT_EQ(alone.use_count(), 3u);
    other = other;  // NOLINT: assigning a handle to itself keeps the hold
    EXPECT_EQ(alone.use_count(), 3u);
    FormulaHandle moved = std::move(copy);
    EXPECT_FALSE(copy);
    EXPECT_EQ(alone.use_count(), 3u);
    moved.reset();
    EXPECT_EQ(alone.use_count(), 2u);
  }
  EXPECT_EQ(alone.use_count(), 1u);
  EXPECT_EQ(alone->text(), "A1*2");

  std::vector<FormulaHandle> copies;
  {
    FormulaBatch batch;
    for (std::size_t i = 0; i < FormulaBatch::per_block + 1; ++i) copies.push_back(batch.make(Formula("C" + std::to_string(i + 1))));
  }
  // The first block's copies share one count; the next block's last copy has its own.
  const FormulaHandle& first = copies.front();
  EXPECT_EQ(first.use_count(), FormulaBatch::per_block);
  EXPECT_EQ(copies[FormulaBatch::per_block - 1].count_address(), first.count_address());
  EXPECT_NE(copies.back().count_address(), first.count_address());
  EXPECT_EQ(copies.back().use_count(), 1u);
  const FormulaHandle last_of_first = copies[FormulaBatch::per_block - 1];
  copies.clear();
  EXPECT_EQ(last_of_first.use_count(), 1u);
  EXPECT_EQ(last_of_first->text(), "C" + std::to_string(FormulaBatch::per_block));
}

}  // namespace
}  // namespace quorvane
