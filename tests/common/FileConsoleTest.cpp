// Whole-file reading and writing, and the console readers and hex dump run in a second process
// whose standard input and output are files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/FileConsole.h"
#include "support/ChildProcess.h"
#include "support/TestFiles.h"

namespace {

TEST(Files, WriteThenReadGivesTheSameBytes)
{
    std::string path = makeScratchDirectory("files") + "data.bin";
    const char data[] = {'a', '\0', '\r', '\n', static_cast<char>(0xFF), 'z'};
    ASSERT_EQ(0, writeFile(path.c_str(), data, sizeof(data)));
    void* out = nullptr;
    int count = -1;
    readFile(path.c_str(), &out, &count);
    ASSERT_EQ(static_cast<int>(sizeof(data)), count);
    ASSERT_NE(nullptr, out);
    EXPECT_EQ(0, memcmp(data, out, sizeof(data)));
    delete[] static_cast<char*>(out);
}

TEST(Files, EmptyFileLeavesOutputUntouched)
{
    std::string path = makeScratchDirectory("files") + "empty.bin";
    ASSERT_EQ(0, writeFile(path.c_str(), "", 0));
    int marker = 0;
    void* out = &marker;
    int count = -1;
    readFile(path.c_str(), &out, &count);
    EXPECT_EQ(0, count);
    EXPECT_EQ(&marker, out);
    // The file was closed: it can be removed at once.
    EXPECT_EQ(0, remove(path.c_str()));
}

TEST(Files, MissingFileAndNullOutput)
{
    int marker = 0;
    void* out = &marker;
    int count = -1;
    readFile("C:\\no-such-folder-varko\\none.bin", &out, &count);
    EXPECT_EQ(0, count);
    EXPECT_EQ(&marker, out);
    count = -1;
    readFile("C:\\no-such-folder-varko\\none.bin", nullptr, &count);
    EXPECT_EQ(0, count);
}

TEST(Files, WriteFailsWhereNoFileCanBeMade)
{
    EXPECT_EQ(-1, writeFile("C:\\no-such-folder-varko\\x.bin", "abc", 3));
    std::string path = makeScratchDirectory("files") + "neg.bin";
    EXPECT_EQ(-1, writeFile(path.c_str(), "abc", -1));
}

// Runs each console reader on the input file and prints what it got to the output file.
VARKO_CHILD_ROUTINE(consoleReaders)
{
    if (argc != 2 || !freopen(argv[0], "rb", stdin) || !freopen(argv[1], "wb", stdout)) {
        return 2;
    }
    char line[8];
    memset(line, 'x', sizeof(line));
    printf("line1=[%s]\n", readLine(line, sizeof(line)));
    printf("line2=[%s]\n", readLine(line, sizeof(line)));
    printf("int=%d\n", readInt());
    printf("int=%d\n", readInt());
    printf("char=%d\n", readChar());
    printf("float=%.2f\n", readFloat());
    const uint8_t bytes[] = {0x01, 0xAB, 0x10};
    printHex(bytes, 3);
    printf("eof-int=%d\n", readInt());
    printf("eof-line=[%s]\n", readLine(line, sizeof(line)));
    char tiny[2] = {'q', 'q'};
    printf("tiny=[%s]\n", readLine(tiny, sizeof(tiny)));
    return 0;
}

TEST(Console, ReadersConsumeWholeLines)
{
    std::string folder = makeScratchDirectory("console");
    std::string input = folder + "in.txt";
    std::string output = folder + "out.txt";
    // "abcdefghij" is longer than the 6 characters a buffer of 8 takes: the 6th is dropped as if
    // it were the line end, and the rest of the line is the next read.
    ASSERT_TRUE(writeTextFile(input, "hi\nabcdefghij\n42 rest\nQuit\n2.5x\n"));
    ChildProcess child;
    ASSERT_TRUE(child.start("consoleReaders", {input, output}));
    ASSERT_EQ(0, child.wait(10000));
    EXPECT_EQ("line1=[hi]\n"
              "line2=[abcde]\n"
              "int=0\n"  // "ghij": no number, and the line is dropped
              "int=42\n"
              "char=81\n"
              "float=2.50\n"
              " 1 ab 10 \n"
              "eof-int=0\n"
              "eof-line=[]\n"
              "tiny=[]\n",
              readTextFile(output));
}

}  // namespace
