// The soak tests' sizes, board state, INI text and process usage.
#include "SoakRun.h"

// Version 2 makes GetProcessMemoryInfo resolve to K32GetProcessMemoryInfo in kernel32, so no psapi
// library has to be linked.
#define PSAPI_VERSION 2
#include <windows.h>
#include <psapi.h>

#include <cstdlib>
#include <vector>

namespace {

// A size from the environment, or fallback when it is not set or no positive number.
int sizeFromEnvironment(const char* name, int fallback)
{
    // A variable that is not set gives a null pointer, and text that is not a number makes atoi
    // give 0. Both, like 0 or a negative value, fall back.
    const char* text = getenv(name);
    int value = text ? atoi(text) : 0;
    return value > 0 ? value : fallback;
}

}  // namespace

SoakSize soakSize()
{
    // The defaults are 1000 open and close cycles, 10 rounds per worker and 2 outages.
    return {sizeFromEnvironment("VARKO_SOAK_CYCLES", 1000),
            sizeFromEnvironment("VARKO_SOAK_ROUNDS", 10),
            sizeFromEnvironment("VARKO_SOAK_OUTAGES", 2)};
}

BoardState soakBoardState()
{
    BoardState state;
    // The payloads that the board gives back for the S1 and S2 status commands.
    state.statusPayloads["S1"] = "101";
    state.statusPayloads["S2"] = "010";
    return state;
}

testing::AssertionResult makeSoakFolder(const std::string& folder)
{
    testing::AssertionResult made = makeLibraryFolder(folder, false);
    // The copy is tried only when the folder itself was made. Otherwise that failure is returned
    // as it is.
    if (made && !copyFile(buildDirectory() + "Log.dll", folder + "Log.dll")) {
        return testing::AssertionFailure() << "cannot copy the Log.dll stand-in to " << folder;
    }
    return made;
}

// One section per service, in the order given, all on one port and protocol, with both time-outs
// set to timeoutMs.
std::string soakIni(const std::vector<std::string>& services, const std::string& port,
                    BoardProtocol protocol, int timeoutMs)
{
    std::string text;
    for (const std::string& service : services) {
        text += ServiceIni(service)
                    .set("DeviceProtocol", protocolName(protocol))
                    .set("DevicePort", port)
                    .set("DeviceRxTimeout", std::to_string(timeoutMs))
                    .set("DeviceTxTimeout", std::to_string(timeoutMs))
                    .set("LogLevel", "ERR")
                    .withElements()
                    .text();
    }
    return text;
}

namespace {

// The system's list of open handles, as NtQuerySystemInformation gives it for class 16: wine
// gives no count of a process's own handles (GetProcessHandleCount reports 0), but it lists them.
struct SystemHandle {
    // The layout must match each record of the list field for field, since the buffer is read
    // through this type.
    ULONG ownerProcess;
    BYTE objectType;
    BYTE flags;
    USHORT value;
    PVOID object;
    ULONG access;
};
struct SystemHandles {
    ULONG count;
    // The list holds count records. The array of one is read past its end up to count.
    SystemHandle handles[1];
};
typedef LONG(WINAPI* QuerySystemInformation)(ULONG kind, PVOID buffer, ULONG size, PULONG length);
const ULONG SYSTEM_HANDLE_INFORMATION = 16;
// 4 MiB (4 << 20). If the list does not fit, the query fails and the count is 0, which the soak
// test's check on warm.handles catches.
const size_t HANDLE_LIST_SIZE = 4 << 20;

unsigned long ownHandleCount()
{
    // The address from GetProcAddress is converted to the query's signature. If it is missing,
    // query is null and the count is 0.
    auto query = reinterpret_cast<QuerySystemInformation>(reinterpret_cast<void (*)(void)>(
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
    std::vector<char> buffer(HANDLE_LIST_SIZE);
    ULONG length = 0;
    if (!query || query(SYSTEM_HANDLE_INFORMATION, buffer.data(),
                        static_cast<ULONG>(buffer.size()), &length) != 0) {
        return 0;
    }
    const SystemHandles* list = reinterpret_cast<const SystemHandles*>(buffer.data());
    DWORD self = GetCurrentProcessId();
    unsigned long count = 0;
    for (ULONG i = 0; i < list->count; ++i) {
        // The comparison adds 1 for each handle whose owner is this process.
        count += list->handles[i].ownerProcess == self;
    }
    return count;
}

}  // namespace

ProcessUsage processUsage()
{
    ProcessUsage usage = {ownHandleCount(), 0};
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof(memory);
    if (GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory))) {
        // PagefileUsage is the process's committed memory. When the call fails, committedBytes
        // stays 0.
        usage.committedBytes = memory.PagefileUsage;
    }
    return usage;
}

long long msSince(std::chrono::steady_clock::time_point start)
{
    auto elapsed = std::chrono::steady_clock::now() - start;
    return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

void SoakTest::prepare(const std::vector<std::string>& services)
{
    // An ASSERT in a void helper returns only from prepare, not from the test that called it.
    ASSERT_TRUE(board_.start(GetParam()));
    ASSERT_TRUE(board_.board->setState(soakBoardState()));
    folder_ = makeScratchDirectory("soak");
    ASSERT_TRUE(makeSoakFolder(folder_));
    // The 200 ms time-outs are those that CALL_LIMIT_MS in the faults test assumes.
    ASSERT_TRUE(writeTextFile(folder_ + "VarkoTrelmo.ini",
                              soakIni(services, board_.pair.first(), GetParam(), 200)));
}

std::string framingName(const testing::TestParamInfo<BoardProtocol>& info)
{
    return protocolName(info.param);
}

// Each TEST_P of SoakTest runs once in each framing, named after its protocol.
INSTANTIATE_TEST_SUITE_P(BothFramings, SoakTest,
                         testing::Values(BoardProtocol::Varko485, BoardProtocol::VarkoDireto),
                         framingName);
