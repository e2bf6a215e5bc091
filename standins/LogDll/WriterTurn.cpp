// The writers' turn of a log file in shared memory: its name, taking it, giving it back, and
// taking it over from a holder that is gone.
#include "WriterTurn.h"

#include <cctype>
#include <cstdio>

namespace {

// Waits shorter than this are spent spinning and yielding; from then on the holder's process is
// asked after now and then, and the waiter sleeps between tries.
const DWORD PATIENT_MILLISECONDS = 50;
const unsigned SPINS_BEFORE_YIELDING = 64;
// No write of an entry holds the turn this long: a holder past it hangs, and the turn is taken.
const DWORD ABANDONED_MILLISECONDS = 2000;

// The name of the shared memory: a hash of the file's full name in capitals, since Windows does
// not tell capitals from small letters in file names. Two files of one hash merely share a turn.
std::string turnName(const std::string& fileName)
{
    char full[MAX_PATH * 4];
    DWORD length = GetFullPathNameA(fileName.c_str(), sizeof(full), full, nullptr);
    const char* name = length > 0 && length < sizeof(full) ? full : fileName.c_str();
    unsigned long long hash = 14695981039346656037ULL;
    for (const char* c = name; *c != '\0'; ++c) {
        hash = (hash ^ static_cast<unsigned char>(toupper(static_cast<unsigned char>(*c)))) *
               1099511628211ULL;
    }
    char text[64];
    snprintf(text, sizeof(text), "VarkoLogTurn-%08lX%08lX", static_cast<unsigned long>(hash >> 32),
             static_cast<unsigned long>(hash & 0xFFFFFFFFUL));
    return text;
}

bool processEnded(LONG id)
{
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
    if (!process) {
        return GetLastError() == ERROR_INVALID_PARAMETER;  // no process of that id
    }
    bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

// Whether the holder of the turn, waited for so long, has ended or hangs.
bool holderGone(LONG holder, DWORD waited)
{
    return waited >= ABANDONED_MILLISECONDS ||
           (waited >= PATIENT_MILLISECONDS && processEnded(holder));
}

}  // namespace

WriterTurn::~WriterTurn()
{
    close();
}

void WriterTurn::open(const std::string& fileName)
{
    close();
    memory_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(LONG),
                                 turnName(fileName).c_str());
    void* view = memory_ ? MapViewOfFile(memory_, FILE_MAP_WRITE, 0, 0, sizeof(LONG)) : nullptr;
    holder_ = static_cast<volatile LONG*>(view);
    if (!holder_) {
        close();
    }
}

void WriterTurn::close()
{
    if (holder_) {
        UnmapViewOfFile(const_cast<LONG*>(holder_));
        holder_ = nullptr;
    }
    if (memory_) {
        CloseHandle(memory_);
        memory_ = nullptr;
    }
}

bool WriterTurn::take()
{
    if (!holder_) {
        return false;
    }
    const LONG self = static_cast<LONG>(GetCurrentProcessId());
    const DWORD start = GetTickCount();
    for (unsigned tries = 1;; ++tries) {
        LONG holder = InterlockedCompareExchange(holder_, self, 0);
        DWORD waited = GetTickCount() - start;
        if (holder == 0 || (holderGone(holder, waited) &&
                            InterlockedCompareExchange(holder_, self, holder) == holder)) {
            return true;
        }
        if (waited >= PATIENT_MILLISECONDS) {
            Sleep(1);
        } else if (tries >= SPINS_BEFORE_YIELDING) {
            SwitchToThread();
        }
    }
}

void WriterTurn::give()
{
    InterlockedCompareExchange(holder_, 0, static_cast<LONG>(GetCurrentProcessId()));
}
