/*
 * Runs the handle table through its two ways of emptying: one handle at a time by Release, and all
 * at once by Clear. A handle works only together with the family it was added under, and Get also
 * asks for the object's type; a mismatch answers null or false and uses up no reference. An object
 * stays until its last reference is given back.
 */
#include <gtest/gtest.h>

#include <set>

#include "handle_table.h"

namespace {

using quivo::Family;
using quivo::HandleTable;

struct Thing : quivo::Object {
  explicit Thing(int v) : value(v) {}
  int value;
};
struct Other : quivo::Object {};

TEST(HandleTable, EveryFamilyCountsReferencesAndForgetsReleasedHandles) {
  HandleTable table;
  std::set<uint32_t> seen;
  for (int f = 1; f <= quivo::kFamilyCount; ++f) {
    const auto family = static_cast<Family>(f);
    // The next family, with the last one wrapping to 1; it differs from f as long as there are two
    // or more.
    const auto other = static_cast<Family>(f % quivo::kFamilyCount + 1);
    const uint32_t h = table.Add(family, std::make_shared<Thing>(f));
    ASSERT_NE(h, 0u);
    EXPECT_TRUE(seen.insert(h).second) << "handle reused";
    EXPECT_EQ(table.Live(family), 1);
    ASSERT_NE(table.Get<Thing>(h, family), nullptr);
    EXPECT_EQ(table.Get<Thing>(h, family)->value, f);
    EXPECT_EQ(table.Get<Thing>(h, other), nullptr);  // a handle of another family
    EXPECT_EQ(table.Get<Other>(h, family), nullptr);  // of another type

    EXPECT_TRUE(table.AddRef(h, family));
    EXPECT_FALSE(table.AddRef(h, other));
    EXPECT_EQ(table.Release(h, other), nullptr);
    EXPECT_EQ(table.Release(h, family), nullptr);  // one reference left
    EXPECT_NE(table.Get<Thing>(h, family), nullptr);
    // Add gave the first reference and AddRef the second, so this Release takes the last one and
    // receives the object.
    auto last = table.Release(h, family);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(table.Live(family), 0);
    EXPECT_EQ(table.Release(h, family), nullptr);  // stale now
    EXPECT_FALSE(table.AddRef(h, family));
    EXPECT_EQ(table.Release(0, family), nullptr);
  }
  EXPECT_EQ(table.LiveAll(), 0);
}

TEST(HandleTable, ClearHandsBackTheObjectsAndNumbersAgainFromOne) {
  HandleTable table;
  EXPECT_EQ(table.Add(Family::kView, nullptr), 0u);
  const uint32_t a = table.Add(Family::kDevice, std::make_shared<Thing>(1));
  table.Add(Family::kView, std::make_shared<Thing>(2));
  table.AddRef(a, Family::kDevice);
  EXPECT_EQ(table.All<Thing>(Family::kDevice).size(), 1u);
  // Two objects, not three references: the AddRef on the device does not count, and the null was
  // never added.
  EXPECT_EQ(table.Clear().size(), 2u);
  EXPECT_EQ(table.LiveAll(), 0);
  EXPECT_EQ(table.Get<Thing>(a, Family::kDevice), nullptr);
  EXPECT_EQ(table.Add(Family::kMemory, std::make_shared<Thing>(3)), 1u);
}

}  // namespace
