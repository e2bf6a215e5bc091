// The pty pairs of the serial tests: objects that are alive together hold different pairs, also
// when one thread made them all.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/PtyPair.h"

namespace {

TEST(PtyPair, PairsMadeByOneThreadAreDistinct)
{
    PtyPair pairs[3];
    std::set<std::string> ports;
    for (PtyPair& pair : pairs) {
        ASSERT_TRUE(pair.start()) << pair.error();
        ports.insert(pair.first());
        ports.insert(pair.second());
    }
    EXPECT_EQ(6u, ports.size());
}

}  // namespace
