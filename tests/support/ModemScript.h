// Modem lines that change over time while the device's background thread reads them. The lines
// follow a list of phases; a phase holds its lines for a time counted from its own first read, so
// the times the thread sees do not depend on when it got to run. Every read is recorded with its
// tick, the lines it gave and the device's level at that moment, which the read takes on the
// background thread itself, the level's only writer. Reads can be held back, to stand for a
// thread that does not get to finish.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "common/SystemWrappers.h"
#include "support/TestChannel.h"

const int FOREVER = -1;

struct ModemPhase {
    uint8_t lines;
    int ms;              // FOREVER: the last phase, which never ends
    bool fails = false;  // reads fail and leave the caller's byte as it was
};

struct ModemRead {
    uint32_t tick;
    uint8_t lines;  // as handed out; for a failed read, the byte as the thread left it
    bool failed;
    int level;
    size_t phase;
};

class ModemScript {
public:
    ModemScript();
    ~ModemScript();
    ModemScript(const ModemScript&) = delete;
    ModemScript& operator=(const ModemScript&) = delete;

    // Both before the background thread starts.
    void setPhases(const std::vector<ModemPhase>& phases);
    void watchLevel(const int* level) { level_ = level; }

    // From now on a read waits until the reads are released.
    void holdReads();
    void releaseReads();

    // Until the phase has been read count times; false when timeoutMs passed first.
    bool waitForReads(size_t phase, size_t count, int timeoutMs);
    // Until a read is being held back.
    bool waitForHeldRead(int timeoutMs);
    std::vector<ModemRead> reads() const;

    // One read by the channel: the current phase's lines into *lines, unless the phase fails.
    ResultCode read(uint8_t* lines);

private:
    size_t currentPhase(uint32_t now);

    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<ModemPhase> phases_;
    size_t phase_ = 0;
    uint32_t phaseStart_ = 0;
    bool phaseStarted_ = false;
    std::vector<ModemRead> reads_;
    const int* level_ = nullptr;
    int heldReads_ = 0;
    // An event rather than the mutex holds reads back, so that a thread ended while it waits
    // leaves no lock taken.
    WaitableHandle released_;
};

// The scripted channel whose modem lines come from a ModemScript.
class ModemChannel : public TestChannel {
public:
    ModemChannel(ChannelScript* script, ModemScript* modem) : TestChannel(script), modem_(modem) {}
    ResultCode getModemStatus(uint8_t* lines) override { return modem_->read(lines); }

private:
    ModemScript* modem_;
};

// Ends a thread at once, as the system does with a process's other threads when it exits.
bool endThreadAtOnce(ThreadHandle thread);
