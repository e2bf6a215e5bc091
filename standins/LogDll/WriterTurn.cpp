// The writers' turn of a log file in shared memory: its name, taking it, giving it back, and
// taking it over from a holder that is gone.
#include "WriterTurn.h"

#include <cstdio>
#include <string>

namespace {

// Waits shorter than this are spent spinning and yielding; from then on the waiter sleeps between
// tries. A holder seen this long is asked after: one whose process has ended loses the turn.
const DWORD PATIENT_MILLISECONDS = 50;
const unsigned SPINS_BEFORE_YIELDING = 64;
// No write of an entry holds the turn this long: a holder past it hangs, and the turn is taken.
const DWORD ABANDONED_MILLISECONDS = 2000;

// The turn's word: in its low half the holder's process id, 0 when the turn is free; in its high
// half, below the top bit, the number of takes, which every take raises and a give keeps. A process
// takes the turn again and again with the same id, so that number is what tells one hold from the
// next: the word changes with every take, and a give or a take-over succeeds only on the very hold
// it means. The top bit is set by a give whose write was cut short (the file may end in a partial
// line) and cleared by the next take, whose writer ends that line.
const ULONG64 HOLDER_BITS = 0xFFFFFFFFULL;
const ULONG64 OPEN_LINE_BIT = 1ULL << 63;
const ULONG64 TAKES_LIMIT = OPEN_LINE_BIT >> 32;

DWORD holderOf(LONG64 word)
{
    return static_cast<DWORD>(static_cast<ULONG64>(word) & HOLDER_BITS);
}

bool lineLeftOpenIn(LONG64 word)
{
    return (static_cast<ULONG64>(word) & OPEN_LINE_BIT) != 0;
}

LONG64 takenBy(LONG64 word, DWORD process)
{
    ULONG64 takes = ((static_cast<ULONG64>(word) & ~OPEN_LINE_BIT) >> 32) + 1;
    return static_cast<LONG64>(((takes % TAKES_LIMIT) << 32) | process);
}

LONG64 givenBack(LONG64 word, bool lineLeftOpen)
{
    ULONG64 given = static_cast<ULONG64>(word) & ~HOLDER_BITS;
    return static_cast<LONG64>(lineLeftOpen ? given | OPEN_LINE_BIT : given);
}

// The name of the shared memory: the file's identity rather than any name of the file, so that
// its writers all find one turn whichever of its names they were given.
std::string turnName(const FileIdentity& file)
{
    char text[64];
    snprintf(text, sizeof(text), "VarkoLogTurn-%08lX-%08lX%08lX", file.volume, file.indexHigh,
             file.indexLow);
    return text;
}

bool processEnded(DWORD id)
{
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
    if (!process) {
        return GetLastError() == ERROR_INVALID_PARAMETER;  // no process of that id
    }
    bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

// Whether a turn in the word, held unchanged for so long, may be taken: it is free, its holder
// has ended, or its holder hangs.
bool mayTake(LONG64 word, DWORD held)
{
    DWORD holder = holderOf(word);
    return holder == 0 || held >= ABANDONED_MILLISECONDS ||
           (held >= PATIENT_MILLISECONDS && processEnded(holder));
}

// Between two tries of a waiter that has waited so long: spinning, then yielding, then sleeping.
void pause(unsigned tries, DWORD waited)
{
    if (waited >= PATIENT_MILLISECONDS) {
        Sleep(1);
    } else if (tries >= SPINS_BEFORE_YIELDING) {
        SwitchToThread();
    }
}

}  // namespace

WriterTurn::~WriterTurn()
{
    close();
}

void WriterTurn::open(const FileIdentity& file)
{
    close();
    memory_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(LONG64),
                                 turnName(file).c_str());
    void* view = memory_ ? MapViewOfFile(memory_, FILE_MAP_WRITE, 0, 0, sizeof(LONG64)) : nullptr;
    word_ = static_cast<volatile LONG64*>(view);
    if (!word_) {
        close();
    }
}

void WriterTurn::close()
{
    if (word_) {
        UnmapViewOfFile(const_cast<LONG64*>(word_));
        word_ = nullptr;
    }
    if (memory_) {
        CloseHandle(memory_);
        memory_ = nullptr;
    }
}

// How long a holder has held the turn is counted from when this waiter first saw its hold (the
// word as it stands), never from the start of the waiter's own wait: after a long wait in a queue
// the waiter still gives each following holder its full time. A waiter that came late only counts
// a hold as younger than it is.
bool WriterTurn::take()
{
    if (!word_) {
        return false;
    }
    const DWORD self = GetCurrentProcessId();
    const DWORD start = GetTickCount();
    LONG64 seen = 0;
    DWORD seenSince = start;
    for (unsigned tries = 1;; ++tries) {
        // The interlocked exchange reads the whole word in one step, on i686 too.
        LONG64 word = InterlockedCompareExchange64(word_, 0, 0);
        DWORD now = GetTickCount();
        if (word != seen) {
            seen = word;
            seenSince = now;
        }
        LONG64 mine = takenBy(word, self);
        if (mayTake(word, now - seenSince) &&
            InterlockedCompareExchange64(word_, mine, word) == word) {
            taken_ = mine;
            lineMayBeOpen_ = holderOf(word) != 0 || lineLeftOpenIn(word);
            return true;
        }
        pause(tries, now - start);
    }
}

void WriterTurn::give(bool lineLeftOpen)
{
    InterlockedCompareExchange64(word_, givenBack(taken_, lineLeftOpen), taken_);
}

DWORD WriterTurn::holder() const
{
    return word_ ? holderOf(InterlockedCompareExchange64(word_, 0, 0)) : 0;
}
