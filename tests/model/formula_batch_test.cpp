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
  std::vector<std::shared_ptr<const Formula>> kept;
  {
    FormulaBatch batch;
    std::vector<std::shared_ptr<const Formula>> made;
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

}  // namespace
}  // namespace quorvane
