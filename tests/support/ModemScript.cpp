// The modem-line script of the tests of the background thread.
#include "support/ModemScript.h"

#include <windows.h>

#include <chrono>

// A manual-reset event created signalled, so reads go straight through until holdReads resets it.
ModemScript::ModemScript() : released_(CreateEventA(nullptr, TRUE, TRUE, nullptr))
{
}

ModemScript::~ModemScript()
{
    CloseHandle(released_);
}

// Resets the position, so the next read starts phase 0 and its clock.
void ModemScript::setPhases(const std::vector<ModemPhase>& phases)
{
    std::lock_guard<std::mutex> guard(lock_);
    phases_ = phases;
    phase_ = 0;
    phaseStarted_ = false;
}

void ModemScript::holdReads()
{
    ResetEvent(released_);
}

void ModemScript::releaseReads()
{
    SetEvent(released_);
}

bool ModemScript::waitForReads(size_t phase, size_t count, int timeoutMs)
{
    std::unique_lock<std::mutex> guard(lock_);
    // Counts the reads recorded in that phase each time read notifies, until there are count of
    // them.
    return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
        size_t seen = 0;
        for (const ModemRead& read : reads_) {
            seen += read.phase == phase;
        }
        return seen >= count;
    });
}

bool ModemScript::waitForHeldRead(int timeoutMs)
{
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                             [&] { return heldReads_ > 0; });
}

std::vector<ModemRead> ModemScript::reads() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return reads_;
}

// A read at or past the end of the current phase belongs to the next one, whose time starts then.
size_t ModemScript::currentPhase(uint32_t now)
{
    if (!phaseStarted_) {
        phaseStarted_ = true;
        phaseStart_ = now;
    }
    // Example: with phases of 100 ms and FOREVER, a first read at tick 1000 starts phase 0, and a
    // read at 1100 moves to phase 1 with its start at 1100. The last phase is never left, whatever
    // its ms, and each read moves on by one phase at most.
    int ms = phases_[phase_].ms;
    if (ms != FOREVER && now - phaseStart_ >= static_cast<uint32_t>(ms) &&
        phase_ + 1 < phases_.size()) {
        ++phase_;
        phaseStart_ = now;
    }
    return phase_;
}

ResultCode ModemScript::read(uint8_t* lines)
{
    // The held read is counted under the lock and announced, and the wait itself takes no lock.
    if (WaitForSingleObject(released_, 0) != WAIT_OBJECT_0) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            ++heldReads_;
        }
        changed_.notify_all();
        WaitForSingleObject(released_, INFINITE);
    }
    ResultCode result = SUCCESS;
    {
        std::lock_guard<std::mutex> guard(lock_);
        uint32_t now = getTickCount();
        size_t phase = phases_.empty() ? 0 : currentPhase(now);
        bool fails = !phases_.empty() && phases_[phase].fails;
        if (fails) {
            result = ERR_SER_READ_FAILED;
        } else {
            *lines = phases_.empty() ? 0 : phases_[phase].lines;
        }
        // The level is read under the same lock as the tick; on a failed read *lines is the
        // caller's byte, untouched.
        reads_.push_back({now, *lines, fails, level_ ? *level_ : 0, phase});
    }
    changed_.notify_all();
    return result;
}

bool endThreadAtOnce(ThreadHandle thread)
{
    // True only when the thread was terminated and is seen to end within 5 seconds.
    return TerminateThread(thread, 1) && WaitForSingleObject(thread, 5000) == WAIT_OBJECT_0;
}
