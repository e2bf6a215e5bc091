// Bounded waits for a flag, a file or a condition.
#include "support/Waiting.h"

#include <chrono>
#include <functional>
#include <thread>

#include "support/TestFiles.h"

namespace {

// Polls came every stepMs until it holds or the deadline passes; a sleep that starts just before
// the deadline can run past it by up to one step, so 100 ms at 20 ms steps may take about 120 ms.
bool waitUntil(const std::function<bool()>& came, int milliseconds, int stepMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!came() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
    }
    // Asked once more after the loop, so a condition that came during the last sleep still counts
    // as came.
    return came();
}

}  // namespace

bool waitForFlag(const std::atomic<bool>& flag, int milliseconds)
{
    return waitUntil([&] { return flag.load(); }, milliseconds, 10);
}

bool waitForFile(const std::string& path, int milliseconds)
{
    return waitUntil([&] { return fileExists(path); }, milliseconds, 20);
}

bool waitForCondition(const std::function<bool()>& came, int milliseconds)
{
    return waitUntil(came, milliseconds, 20);
}
