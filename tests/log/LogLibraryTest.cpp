// The log library loader: which Log.dll it loads, when it gives up, entry points that are missing,
// and the two calls into the library.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "StandInFolder.h"
#include "common/ByteUtils.h"
#include "log/LogLibrary.h"
#include "support/LogRecorder.h"
#include "support/TestFiles.h"

namespace {

// Tests the loader of the log library through its shared globals: modulePath, logLibraryHandle,
// logAddFunction and logBufferFunction. loadLogLibrary returns 0 when it loads
// FIXED_LOG_LIBRARY_PATH, or otherwise modulePath plus "Log.dll", and returns -1 with a null
// handle when neither loads or that path is too long. freeLogLibrary nulls the handle and both
// entry points, and it also returns 0 when nothing is loaded. invokeAdd and invokeLogBuffer return
// 0 without a call when their entry point is null; otherwise they return the library's own answer.
// The fixture frees the library and deletes the fixed copy around each test, so every test starts
// from the library-directory fallback.
bool samePath(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && compareNoCase(a.c_str(), b.c_str(), a.size()) == 0;
}

void setModulePath(const std::string& folder)
{
    // Guards the strcpy below, because the text plus its NUL must fit in modulePath. A failing
    // ASSERT returns only from this helper, so the calling test carries on with modulePath left
    // unchanged.
    ASSERT_LT(folder.size(), sizeof(modulePath));
    strcpy(modulePath, folder.c_str());
}

// Every test starts with no log library loaded and none in the fixed directory.
class LogLibraryLoad : public testing::Test {
protected:
    void SetUp() override
    {
        // Frees any library left loaded by an earlier test, which would otherwise make a load here
        // look successful without one taking place.
        freeLogLibrary();
        removeFile(FIXED_LOG_LIBRARY_PATH);
        ASSERT_FALSE(fileExists(FIXED_LOG_LIBRARY_PATH));
    }
    void TearDown() override
    {
        freeLogLibrary();
        removeFile(FIXED_LOG_LIBRARY_PATH);
        // Emptying modulePath keeps a folder chosen by one test from becoming the fallback of the
        // next.
        modulePath[0] = '\0';
    }
};

TEST_F(LogLibraryLoad, LoadsTheLibraryDirectorysLogDllWhenTheFixedOneIsMissing)
{
    LogRecorder recorder;
    ASSERT_TRUE(recorder.load());
    // SetUp left no fixed copy, so the library that loaded must be the program's own Log.dll;
    // samePath lets the two spellings differ in letter case.
    EXPECT_TRUE(samePath(LogRecorder::programLibrary(), recorder.libraryPath()))
        << recorder.libraryPath();
}

TEST_F(LogLibraryLoad, FixedPathWinsOverTheLibraryDirectory)
{
    ASSERT_TRUE(makeDirectories(FIXED_DIRECTORY));
    ASSERT_TRUE(copyFile(LogRecorder::programLibrary(), FIXED_LOG_LIBRARY_PATH));
    // Both places now hold a Log.dll, so the path the recorder reports shows which place the
    // loader tried first.
    setModulePath(programDirectory());  // holds a Log.dll too
    ASSERT_EQ(0, loadLogLibrary());
    LogRecorder recorder;
    ASSERT_TRUE(recorder.attach());
    EXPECT_TRUE(samePath(FIXED_LOG_LIBRARY_PATH, recorder.libraryPath())) << recorder.libraryPath();
}

TEST_F(LogLibraryLoad, NoLibraryInEitherPlaceGivesMinusOne)
{
    // The scratch folder holds no Log.dll, so the fallback fails as well as the fixed path.
    setModulePath(makeScratchDirectory("nolog"));
    EXPECT_EQ(-1, loadLogLibrary());
    EXPECT_EQ(nullptr, logLibraryHandle);
    // With an empty modulePath the fallback has no folder at all, and the answer is still -1
    // rather than a load from some default place.
    modulePath[0] = '\0';
    EXPECT_EQ(-1, loadLogLibrary());
    EXPECT_EQ(nullptr, logLibraryHandle);
    // With nothing loaded both calls answer 0 and not -1, so an unloaded library looks the same to
    // callers as a successful write.
    EXPECT_EQ(0, invokeAdd("\\", "n", 5, "m", "c", "nothing loaded"));
    EXPECT_EQ(0, invokeLogBuffer("\\", "n", 5, "m", "f", "l", "ab", 2));
}

// A folder of exactly `length` characters with its backslash, holding the recording Log.dll.
std::string folderOfLength(size_t length)
{
    std::string folder = makeScratchDirectory("long");
    // Pads the scratch path with 'd' characters and then adds one backslash, so the result is
    // exactly length characters. For example, a 40-character scratch path and length 248 get 207
    // 'd's and the backslash, making 248. The length must exceed the scratch path's size, or the
    // unsigned subtraction wraps.
    folder += std::string(length - folder.size() - 1, 'd') + "\\";
    EXPECT_TRUE(makeDirectories(folder));
    EXPECT_TRUE(copyFile(LogRecorder::programLibrary(), folder + "Log.dll"));
    return folder;
}

TEST_F(LogLibraryLoad, LibraryDirectoryPathMustFitIn256Bytes)
{
    // 248 + "Log.dll" is 255 characters and fits with its NUL; 249 does not.
    setModulePath(folderOfLength(248));
    EXPECT_EQ(0, loadLogLibrary());
    EXPECT_NE(nullptr, logLibraryHandle);
    ASSERT_EQ(0, freeLogLibrary());

    std::string tooLong = folderOfLength(249);
    // The file is really there, so the -1 below can only come from the length of the path.
    ASSERT_TRUE(fileExists(tooLong + "Log.dll"));
    setModulePath(tooLong);
    EXPECT_EQ(-1, loadLogLibrary());
    EXPECT_EQ(nullptr, logLibraryHandle);
}

TEST_F(LogLibraryLoad, MissingEntryPointIsNoError)
{
    // That library has logBuffer (answering 7) but no add.
    setModulePath(programDirectory() + "log-partial\\");
    // A library that lacks an entry point still loads with 0; only that one pointer stays null.
    ASSERT_EQ(0, loadLogLibrary());
    EXPECT_EQ(nullptr, logAddFunction);
    EXPECT_NE(nullptr, logBufferFunction);
    // The missing add answers 0 without a call, while logBuffer's own answer of 7 passes straight
    // through.
    EXPECT_EQ(0, invokeAdd("\\", "n", 5, "m", "c", "dropped"));
    EXPECT_EQ(7, invokeLogBuffer("\\", "n", 5, "m", "f", "l", "ab", 2));
}

TEST_F(LogLibraryLoad, FreeingForgetsTheLibraryAndItsEntryPoints)
{
    // Freeing with nothing loaded is no error.
    EXPECT_EQ(0, freeLogLibrary()) << "nothing loaded";
    LogRecorder recorder;
    ASSERT_TRUE(recorder.load());
    ASSERT_NE(nullptr, logAddFunction);
    EXPECT_EQ(0, freeLogLibrary());
    EXPECT_EQ(nullptr, logLibraryHandle);
    EXPECT_EQ(nullptr, logAddFunction);
    EXPECT_EQ(nullptr, logBufferFunction);
    EXPECT_EQ(0, invokeAdd("\\", "n", 5, "m", "c", "after unload"));
    // Loading again works.
    ASSERT_TRUE(recorder.load());
    EXPECT_NE(nullptr, logAddFunction);
}

TEST_F(LogLibraryLoad, CallsHandTheirArgumentsOverInOrder)
{
    LogRecorder recorder;
    ASSERT_TRUE(recorder.load());
    // The 0x00 inside the buffer checks that the length argument, and not a NUL, decides how many
    // bytes reach the library.
    const unsigned char bytes[] = {0x02, 0x00, 0xFF, 0x03};
    EXPECT_EQ(0, invokeAdd("C:\\Logs\\", "Siu", 4, "VarkoTrelmo.dll", "ThrId:1|f", "text"));
    EXPECT_EQ(0, invokeLogBuffer("D:\\L\\", "Other", 7, "VarkoTrelmo.dll", "protocolVarko485",
                                 "WDATA:", bytes, sizeof(bytes)));
    auto records = recorder.records();
    // The recorder keeps the records in call order, so the text line comes first and the dump
    // second.
    ASSERT_EQ(2u, records.size());
    const LogRecord& line = records[0];
    EXPECT_FALSE(line.isDump);
    EXPECT_EQ("C:\\Logs\\", line.logPath);
    EXPECT_EQ("Siu", line.logName);
    EXPECT_EQ(4, line.level);
    EXPECT_EQ("VarkoTrelmo.dll", line.module);
    EXPECT_EQ("ThrId:1|f", line.context);
    EXPECT_EQ("text", line.message);
    const LogRecord& dump = records[1];
    EXPECT_TRUE(dump.isDump);
    EXPECT_EQ("D:\\L\\", dump.logPath);
    EXPECT_EQ("Other", dump.logName);
    EXPECT_EQ(7, dump.level);
    EXPECT_EQ("VarkoTrelmo.dll", dump.module);
    EXPECT_EQ("protocolVarko485", dump.function);
    EXPECT_EQ("WDATA:", dump.label);
    EXPECT_EQ(std::string("\x02\x00\xFF\x03", 4), dump.bytes);
    EXPECT_EQ(4, dump.length);
}

TEST_F(LogLibraryLoad, CallsReturnWhatTheLibraryAnswers)
{
    // The stand-in of the build folder's root answers -1 when it cannot write its file.
    setModulePath(standInFolder());
    ASSERT_EQ(0, loadLogLibrary());
    std::string folder = makeScratchDirectory("answers");
    ASSERT_TRUE(writeTextFile(folder + "file", "x"));
    // A path that runs through a regular file as if it were a folder makes the library's write
    // fail, so its answer of -1 must come back from both calls unchanged.
    std::string blocked = folder + "file\\";
    EXPECT_EQ(0, invokeAdd(folder.c_str(), "Ok", 5, "m", "c", "written"));
    EXPECT_EQ(-1, invokeAdd(blocked.c_str(), "No", 5, "m", "c", "lost"));
    EXPECT_EQ(0, invokeLogBuffer(folder.c_str(), "Ok", 7, "m", "f", "l", "ab", 2));
    EXPECT_EQ(-1, invokeLogBuffer(blocked.c_str(), "No", 7, "m", "f", "l", "ab", 2));
}

}  // namespace
