// The line cache of a rewrite: a stretch is read a second time when it is written out, and a
// second read that gives fewer bytes than the first (the file changed meanwhile) fails the rewrite.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "IniTestFile.h"
#include "libs/IniParse/IniLineCache.h"

namespace {

class IniLineCacheTest : public testing::Test {
protected:
    void SetUp() override
    {
        path_ = iniFile("[S]\na=1\nb=2\n");
        input_ = fopen(path_.c_str(), "rb");
        output_ = fopen(tempFileOf(path_).c_str(), "wb");
        ASSERT_TRUE(input_ && output_);
    }
    void TearDown() override
    {
        if (input_) {
            fclose(input_);
        }
        if (output_) {
            fclose(output_);
        }
    }
    // What reached the output, once it is closed.
    std::string output()
    {
        fclose(output_);
        output_ = nullptr;
        return readTextFile(tempFileOf(path_));
    }

    std::string path_;
    FILE* input_ = nullptr;
    FILE* output_ = nullptr;
};

TEST_F(IniLineCacheTest, FlushWritesTheStretchAndTheNextLineIsReadAgain)
{
    IniLineCache cache(input_, output_);
    cache.keepLine(cache.readLine());
    cache.keepLine(cache.readLine());
    EXPECT_EQ(4, cache.readLine());
    EXPECT_STREQ("b=2\n", cache.line());
    EXPECT_TRUE(cache.flushLineCache());
    EXPECT_FALSE(cache.flushLineCache()) << "an empty stretch ends with no line feed";
    EXPECT_EQ(4, cache.readLine());
    EXPECT_STREQ("b=2\n", cache.line());
    EXPECT_FALSE(cache.failed());
    EXPECT_EQ("[S]\na=1\n", output());
}

TEST_F(IniLineCacheTest, ShorterSecondReadFailsAndWritesNothingMore)
{
    IniLineCache cache(input_, output_);
    cache.keepLine(cache.readLine());
    cache.keepLine(cache.readLine());
    ASSERT_FALSE(cache.failed());
    // Another program shortens the file under the rewrite.
    ASSERT_TRUE(writeTextFile(path_, "[S]\n"));
    EXPECT_FALSE(cache.flushLineCache());
    EXPECT_TRUE(cache.failed());
    cache.write("x\n", 2);
    EXPECT_EQ(0, cache.readLine());
    EXPECT_EQ("", output());
}

}  // namespace
