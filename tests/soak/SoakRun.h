// What the soak tests share: the sizes of a run, read from the environment, a library folder with
// the built VarkoTrelmo.dll, the recording Log.dll and an INI file of services on one board, and
// the process's own handle count and memory.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "api/ApiFixture.h"

// How long a run goes on: VARKO_SOAK_CYCLES open/close cycles, VARKO_SOAK_ROUNDS rounds of
// commands in each of the four processes, VARKO_SOAK_OUTAGES times the board goes away.
struct SoakSize {
    int cycles;
    int rounds;
    int outages;
};
SoakSize soakSize();

// The board states the soak services read: two status commands of the test elements.
BoardState soakBoardState();

// Fills folder with a copy of the built VarkoTrelmo.dll and of the Log.dll stand-in, which writes
// its lines to files: a long run keeps nothing of them in memory.
testing::AssertionResult makeSoakFolder(const std::string& folder);

// The INI text of the services, each on port with the framing and time-outs given; LogLevel ERR,
// so that a long run writes little.
std::string soakIni(const std::vector<std::string>& services, const std::string& port,
                    BoardProtocol protocol, int timeoutMs);

// The process's open handles and the bytes of memory committed for it (0 when not known).
struct ProcessUsage {
    unsigned long handles;
    size_t committedBytes;
};
ProcessUsage processUsage();

// Milliseconds since start.
long long msSince(std::chrono::steady_clock::time_point start);

// A soak run in one framing: the board stand-in on the far end of a port pair, and a library
// folder whose INI file holds the services on the near end.
class SoakTest : public testing::TestWithParam<BoardProtocol> {
protected:
    void prepare(const std::vector<std::string>& services);
    // Loads the folder's library into this process.
    void load() { ASSERT_TRUE(siu_.load(folder_ + "VarkoTrelmo.dll")) << siu_.error(); }

    ServedBoard board_;
    std::string folder_;
    SiuLibrary siu_;  // last, so that the library goes before the board
};

// A test's name for the framing it runs in.
std::string framingName(const testing::TestParamInfo<BoardProtocol>& info);
