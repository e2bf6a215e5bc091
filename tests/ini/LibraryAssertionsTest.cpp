// The x86_64 build that runs the tests keeps the library's assertions: a call that breaks a
// routine's stated contract ends the program, so that an input reaching a failing assertion
// cannot pass a test unnoticed. The i686 build is the product, which leaves them out.
#include <gtest/gtest.h>

#include "libs/IniParse/IniText.h"

namespace {

TEST(LibraryAssertions, AreOnInTheBuildThatRunsTheTests)
{
    if (!VARKO_LIBRARY_ASSERTIONS) {
        GTEST_SKIP() << "this is the product build, which leaves the library's assertions out";
    }
    char buffer[4] = "abc";
    EXPECT_DEATH(copyBounded(buffer, 0, "x", COPY_PLAIN), "size > 0");
}

}  // namespace
