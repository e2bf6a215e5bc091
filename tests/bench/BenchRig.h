// What the benchmark measures with: the built VarkoTrelmo.dll in a folder of its own with the
// Log.dll stand-in, the board stand-in on the far end of a COM port pair, INI files with few or
// with every element, and the clocks (wall time of a call, processor time of the process).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "standins/Board/BoardStandin.h"
#include "standins/Terminal/SiuLibrary.h"
#include "support/PtyPair.h"

// The three status commands of the benchmark's elements, and every element on them.
extern const char* const STATUS_COMMANDS[3];

class BenchRig {
public:
    BenchRig() = default;
    ~BenchRig();
    BenchRig(const BenchRig&) = delete;
    BenchRig& operator=(const BenchRig&) = delete;

    // The port pair, a board of the framing on its far end, the library folder; false with a
    // message on standard error when one of them cannot be made.
    bool start(BoardProtocol protocol);
    // Writes the INI file: services SIU1 to SIU<count> on the pair's near end, with LogLevel ERR,
    // each with one element on each status command, or with every element, indicator and port of
    // the name tables. The number of key values an open of one service reads from it.
    int writeIni(int services, bool everyElement);
    std::string iniPath() const { return folder_ + "VarkoTrelmo.ini"; }
    // The (section, key) pairs whose values an open of SIU1 reads, in the order it reads them.
    std::vector<std::pair<std::string, std::string>> openLookups(bool everyElement) const;

    bool load();
    SiuLibrary& siu() { return siu_; }

private:
    BoardProtocol protocol_ = BoardProtocol::Varko485;
    PtyPair pair_;
    std::unique_ptr<BoardStandin> board_;
    std::string folder_;
    SiuLibrary siu_;
};

// Milliseconds that call takes, by the wall clock.
double msOf(const std::function<void()>& call);
// The median of the values (which it sorts).
double median(std::vector<double> values);
// Processor time the process has used so far, in milliseconds, user and system together.
double processorMs();
