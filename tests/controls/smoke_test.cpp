/*
 * Checks that a default-constructed button links, builds and has tag 0.
 */
#include "controls/FreeButton.h"
#include <gtest/gtest.h>
TEST(Smoke, ButtonExists) { zant::TFreeButton b; EXPECT_EQ(b.Tag(), 0); }
