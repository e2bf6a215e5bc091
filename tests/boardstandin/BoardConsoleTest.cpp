// The console program VarkoBoard: its arguments, and a run that serves a state file over a real
// pair of COM ports until its time is up.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "standins/Board/BoardSerialPort.h"
#include "support/PtyPair.h"
#include "support/TestFiles.h"

namespace {

std::string boardProgram()
{
    return programDirectory() + "..\\standins\\Board\\VarkoBoard.exe";
}

// Starts VarkoBoard with the arguments; waits up to waitMs for its exit code, -1 when it did not
// end in time (it is then ended).
class BoardProcess {
public:
    bool start(const std::string& arguments)
    {
        std::string line = "\"" + boardProgram() + "\" " + arguments;
        STARTUPINFOA startup = {};
        startup.cb = sizeof(startup);
        if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &info_)) {
            return false;
        }
        CloseHandle(info_.hThread);
        return true;
    }

    int wait(int waitMs)
    {
        DWORD code = 0;
        if (WaitForSingleObject(info_.hProcess, static_cast<DWORD>(waitMs)) != WAIT_OBJECT_0) {
            TerminateProcess(info_.hProcess, 99);
            WaitForSingleObject(info_.hProcess, 5000);
            return -1;
        }
        GetExitCodeProcess(info_.hProcess, &code);
        return static_cast<int>(code);
    }

    ~BoardProcess()
    {
        if (info_.hProcess) {
            wait(0);
            CloseHandle(info_.hProcess);
        }
    }

private:
    PROCESS_INFORMATION info_ = {};
};

int runToEnd(const std::string& arguments)
{
    BoardProcess board;
    if (!board.start(arguments)) {
        return -2;
    }
    return board.wait(20000);
}

// Sends the VarkoDireto request S2 (STX S 2 ETX and its check byte) until the board answers and
// gives the answer, up to 9 bytes; the program may still be opening its port, so it asks for up to
// 3 seconds, and an empty answer means that nothing came in that time.
std::string askStatusS2(BoardSerialPort* host)
{
    const std::string request = {0x02, 'S', '2', 0x03, char(0x02 ^ 'S' ^ '2' ^ 0x03)};
    auto started = std::chrono::steady_clock::now();
    std::string answer;
    while (answer.empty() && std::chrono::steady_clock::now() - started < std::chrono::seconds(3)) {
        if (!host->write(request)) {
            return answer;
        }
        for (int i = 0; i < 25 && answer.size() < 9; ++i) {
            uint8_t byte = 0;
            if (host->readByte(&byte) == 1) {
                answer += char(byte);
            }
        }
    }
    return answer;
}

TEST(BoardConsole, ExitCodesTellHelpWrongArgumentsAndUnusablePort)
{
    EXPECT_EQ(runToEnd("--help"), 0);
    EXPECT_EQ(runToEnd(""), 1);
    EXPECT_EQ(runToEnd("--port COM10 --protocol RS232"), 1);
    EXPECT_EQ(runToEnd("--port COM10 --colour red"), 1);
    EXPECT_EQ(runToEnd("--port COM10 --seconds"), 1);
    EXPECT_EQ(runToEnd("--port COM10 --requests"), 1);
    EXPECT_EQ(runToEnd("--port COM10 --requests 0"), 1);
    EXPECT_EQ(runToEnd("--port COM99 --seconds 1"), 2);
    EXPECT_EQ(runToEnd("--port COM10 --state C:\\no\\such\\board.txt"), 2);
}

TEST(BoardConsole, ServingTimeBeyondTheTickCountsRangeDoesNotWrap)
{
    PtyPair pair;
    ASSERT_TRUE(pair.start()) << pair.error();
    // 4294968 s are 4294968000 ms, which a 32-bit product would cut to 704 ms.
    BoardProcess board;
    ASSERT_TRUE(board.start(std::string("--port ") + pair.first() + " --quiet --seconds 4294968"));
    EXPECT_EQ(board.wait(4000), -1) << "ended instead of serving on";
}

TEST(BoardConsole, ServesTheStateFileUntilItsTimeIsUp)
{
    PtyPair pair;
    ASSERT_TRUE(pair.start()) << pair.error();
    std::string folder = makeScratchDirectory("board-console");
    std::string stateFile = folder + "board.txt";
    ASSERT_TRUE(writeTextFile(stateFile, "version = 7.3\nstatus.S2 = 5401\n"));
    BoardSerialPort host;
    ASSERT_TRUE(host.open(pair.second(), 9600));

    BoardProcess board;
    ASSERT_TRUE(board.start(std::string("--port ") + pair.first() +
                            " --protocol VarkoDireto --seconds 4 --state " + stateFile));
    const std::string payload = "S5401";
    std::string frame = char(0x02) + payload + char(0x03);
    char check = 0;
    for (char c : frame) {
        check = char(check ^ c);
    }
    EXPECT_EQ(askStatusS2(&host), char(0x06) + frame + check);
    EXPECT_EQ(board.wait(15000), 0);
}

TEST(BoardConsole, EndsOnceItHasAnsweredTheRequestsAllowed)
{
    PtyPair pair;
    ASSERT_TRUE(pair.start()) << pair.error();
    BoardSerialPort host;
    ASSERT_TRUE(host.open(pair.second(), 9600));

    BoardProcess board;
    ASSERT_TRUE(board.start(std::string("--port ") + pair.first() +
                            " --protocol VarkoDireto --quiet --seconds 60 --requests 1"));
    EXPECT_FALSE(askStatusS2(&host).empty()) << "the one request allowed was not answered";
    // Far sooner than its 60 seconds.
    EXPECT_EQ(board.wait(15000), 0);
}

}  // namespace
