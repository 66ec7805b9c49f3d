#include "engine/random.h"
#include <gtest/gtest.h>
TEST(RandomStream, Placeholder) {}
