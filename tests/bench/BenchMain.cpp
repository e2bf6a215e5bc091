// VarkoBench: times VarkoTrelmo.dll against the board stand-in and prints a table. Each figure is
// the median of several runs. An exchange's time is given with the framing's own pause taken
// off (50 ms after a Varko485 reply, the 500 ms spacing of VarkoDireto exchanges made one right
// after the other); what is left is the fixed cost of the call: the manager's work and log lines,
// the serial calls through wine and the stand-in's answer. Beside them, the built Log.dll's
// entries against raw appends of the same size through a kept handle, in microseconds a call. It
// asserts nothing about time.
// Usage: VarkoBench [RUNS [IDLE_SECONDS]] (default 9 runs, 5 seconds).
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "BenchRig.h"
#include "support/TestFiles.h"

namespace {

const double VARKO485_PAUSE_MS = 50;
const double VARKODIRETO_SPACING_MS = 500;
const int IDLE_SERVICES = 10;
const int LOG_CALLS = 2000;  // calls of one run of a Log.dll row
const int LOG_LEVELS = 9;    // the entries go through every level in turn
const size_t LOG_MESSAGE_SIZE = 80;
const int LOG_NAMES = 10;  // a log name for each of the ten services that a process may open
const int LOG_DUMP_SIZE = 32;

typedef int (*AddFunction)(const char*, const char*, int, const char*, const char*, const char*);
typedef int (*LogBufferFunction)(const char*, const char*, int, const char*, const char*,
                                 const char*, const void*, int);

// Where the table goes: the program's standard output as it was at the start. The library's own
// lines (the command/reply pairs on standard output, the serial layer's diagnostics on standard
// error) go to a file beside the program instead.
FILE* table = stdout;

void keepLibraryOutputApart()
{
    table = _fdopen(_dup(_fileno(stdout)), "w");
    std::string file = programDirectory() + "bench-library-output.txt";
    if (!table || !freopen(file.c_str(), "w", stdout) || !freopen(file.c_str(), "a", stderr)) {
        fprintf(stderr, "bench: cannot send the library's output to %s\n", file.c_str());
        exit(1);
    }
}

struct Settings {
    int runs;
    int idleSeconds;
};

const char* framingName(BoardProtocol protocol)
{
    return protocol == BoardProtocol::Varko485 ? "Varko485" : "VarkoDireto";
}

void check(bool ok, const char* what)
{
    if (!ok) {
        fprintf(stderr, "bench: %s failed\n", what);
        exit(1);
    }
}

void checkResult(ResultCode result, const char* call)
{
    if (result != SUCCESS) {
        fprintf(stderr, "bench: %s gave %d\n", call, static_cast<int>(result));
        exit(1);
    }
}

ResultCode readSensors(SiuLibrary& siu, int32_t handle)
{
    static int32_t states[7][64];
    return siu.getSensorStatus(handle, states[0], states[1], states[2], states[3], states[4],
                               states[5], states[6]);
}

// One row: the call made runs times in a row, each sending exchanges board commands.
void exchangeRow(BoardProtocol protocol, const char* call, int exchanges, int runs,
                 const std::function<ResultCode()>& make)
{
    checkResult(make(), call);  // the first call of a process starts the spacing clock
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        ResultCode result = SUCCESS;
        times.push_back(msOf([&] { result = make(); }));
        checkResult(result, call);
    }
    double pause = exchanges * (protocol == BoardProtocol::Varko485 ? VARKO485_PAUSE_MS
                                                                     : VARKODIRETO_SPACING_MS);
    double middle = median(times);
    fprintf(table, "| %-11s | %-28s | %9d | %9.1f | %8.0f | %12.1f |\n",
            framingName(protocol), call, exchanges, middle, pause, middle - pause);
}

void exchanges(BoardProtocol protocol, const Settings& settings)
{
    BenchRig rig;
    check(rig.start(protocol), "the rig");
    rig.writeIni(1, false);
    check(rig.load(), "loading the library");
    SiuLibrary& siu = rig.siu();
    int32_t handle = -1;
    checkResult(siu.open("SIU1", &handle), "SIU_Open");
    exchangeRow(protocol, "SIU_SetBuzzer (B1)", 1, settings.runs,
                [&] { return siu.setBuzzer(handle, 1); });
    exchangeRow(protocol, "SIU_GetSensorStatus (S1-S3)", 3, settings.runs,
                [&] { return readSensors(siu, handle); });
    checkResult(siu.close("SIU1", &handle), "SIU_Close");
}

void openRow(BenchRig& rig, bool everyElement, int runs)
{
    int lookups = rig.writeIni(1, everyElement);
    std::vector<double> opens;
    for (int run = 0; run < runs; ++run) {
        int32_t handle = -1;
        ResultCode result = SUCCESS;
        opens.push_back(msOf([&] { result = rig.siu().open("SIU1", &handle); }));
        checkResult(result, "SIU_Open");
        checkResult(rig.siu().close("SIU1", &handle), "SIU_Close");
    }
    std::vector<std::pair<std::string, std::string>> keys = rig.openLookups(everyElement);
    std::string path = rig.iniPath();
    std::vector<double> profiles;
    for (int run = 0; run < runs; ++run) {
        profiles.push_back(msOf([&] {
            char value[256];
            for (const auto& key : keys) {
                GetPrivateProfileStringA(key.first.c_str(), key.second.c_str(), "NOT_DEFINED",
                                         value, sizeof(value), path.c_str());
            }
        }));
    }
    fprintf(table, "| %-34s | %7d | %13.1f | %29.1f |\n",
            everyElement ? "every element, indicator and port" : "minimal (3 elements)", lookups,
            median(opens), median(profiles));
}

void opens(const Settings& settings)
{
    BenchRig rig;
    check(rig.start(BoardProtocol::Varko485), "the rig");
    rig.writeIni(1, false);
    check(rig.load(), "loading the library");
    openRow(rig, false, settings.runs);
    openRow(rig, true, settings.runs);
}

// Processor time per second of the whole process over the idle period.
double idleMsPerSecond(int seconds)
{
    double before = processorMs();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    return (processorMs() - before) / seconds;
}

void idle(const Settings& settings)
{
    BenchRig rig;
    check(rig.start(BoardProtocol::Varko485), "the rig");
    rig.writeIni(IDLE_SERVICES, false);
    check(rig.load(), "loading the library");
    double none = idleMsPerSecond(settings.idleSeconds);
    fprintf(table, "| %8d | %21.2f | %26s |\n", 0, none, "-");
    int32_t handles[IDLE_SERVICES];
    for (int i = 0; i < IDLE_SERVICES; ++i) {
        std::string service = "SIU" + std::to_string(i + 1);
        checkResult(rig.siu().open(service.c_str(), &handles[i]), "SIU_Open");
        if (i == 0 || i + 1 == IDLE_SERVICES) {
            double used = idleMsPerSecond(settings.idleSeconds);
            fprintf(table, "| %8d | %21.2f | %26.2f |\n", i + 1, used, used - none);
        }
    }
    for (int i = 0; i < IDLE_SERVICES; ++i) {
        std::string service = "SIU" + std::to_string(i + 1);
        rig.siu().close(service.c_str(), &handles[i]);
    }
}

// The size of the day's file of a log, 0 when there is none.
long long logFileSize(const std::string& folder, const std::string& name)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + name + "_*.log").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return 0;
    }
    FindClose(search);
    return (static_cast<long long>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
}

// Microseconds a call, over LOG_CALLS calls of call(n), which gives false when it fails.
double usPerCall(const char* what, const std::function<bool(int)>& call)
{
    int failed = 0;
    double ms = msOf([&] {
        for (int n = 0; n < LOG_CALLS; ++n) {
            failed += !call(n);
        }
    });
    check(failed == 0, what);
    return ms * 1000 / LOG_CALLS;
}

// One row: a Log.dll entry, made by entry(n) into the log name of folder, beside a WriteFile of
// as many bytes through a handle kept open for appending as Log.dll opens its files. The first
// entry opens the log's file and tells the size of one; then the runs alternate the two.
void logRow(const char* what, const std::string& folder, const std::string& name, int runs,
            const std::function<bool(int)>& entry)
{
    check(entry(0) && logFileSize(folder, name) > 2, what);
    DWORD size = static_cast<DWORD>(logFileSize(folder, name));
    std::string line = std::string(size - 2, 'r') + "\r\n";
    HANDLE raw = CreateFileA((folder + name + ".raw").c_str(), FILE_APPEND_DATA,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    check(raw != INVALID_HANDLE_VALUE, "opening the file of the raw appends");
    std::vector<double> entries;
    std::vector<double> appends;
    for (int run = 0; run < runs; ++run) {
        entries.push_back(usPerCall(what, entry));
        appends.push_back(usPerCall("WriteFile", [&](int) {
            DWORD written = 0;
            return WriteFile(raw, line.data(), size, &written, nullptr) && written == size;
        }));
    }
    CloseHandle(raw);
    double call = median(entries);
    double append = median(appends);
    fprintf(table, "| %-24s | %5lu | %12.2f | %18.2f | %5.1f |\n", what,
            static_cast<unsigned long>(size), call, append, call / append);
}

template <typename Function>
Function entryPoint(HMODULE library, const char* name)
{
    return reinterpret_cast<Function>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

void logLibrary(const Settings& settings)
{
    HMODULE library = LoadLibraryA((buildDirectory() + "Log.dll").c_str());
    check(library != nullptr, "loading Log.dll");
    AddFunction add = entryPoint<AddFunction>(library, "add");
    LogBufferFunction logBuffer = entryPoint<LogBufferFunction>(library, "logBuffer");
    check(add && logBuffer, "finding add and logBuffer");
    std::string folder = makeScratchDirectory("bench-log");
    std::string message = "reply S1 " + std::string(LOG_MESSAGE_SIZE - 9, '1');
    // A row of add through the log names given, one after the other.
    auto addRow = [&](const char* what, const std::vector<std::string>& names) {
        logRow(what, folder, names[0], settings.runs, [&](int n) {
            return add(folder.c_str(), names[n % names.size()].c_str(), n % LOG_LEVELS,
                       "VarkoTrelmo.dll", "ThrId:1234|executeCMD", message.c_str()) == 0;
        });
    };
    addRow("add, 80-byte message", {"Text"});
    // The ten services of a process, a log name each, writing in turn.
    std::vector<std::string> names;
    for (int i = 0; i < LOG_NAMES; ++i) {
        names.push_back("Turn" + std::to_string(i));
    }
    addRow("add, ten names in turn", names);
    std::string frame(LOG_DUMP_SIZE, '\x5A');
    logRow("logBuffer, 32-byte dump", folder, "Dump", settings.runs, [&](int n) {
        return logBuffer(folder.c_str(), "Dump", n % LOG_LEVELS, "VarkoTrelmo.dll",
                         "protocolVarko485", "WDATA:", frame.data(), LOG_DUMP_SIZE) == 0;
    });
    FreeLibrary(library);
}

}  // namespace

int main(int argc, char** argv)
{
    Settings settings = {argc > 1 ? atoi(argv[1]) : 9, argc > 2 ? atoi(argv[2]) : 5};
    check(settings.runs > 0 && settings.idleSeconds > 0, "reading the arguments");
    keepLibraryOutputApart();
    fprintf(table, "VarkoTrelmo.dll against the board stand-in, medians of %d runs (ms)\n\n",
            settings.runs);
    fprintf(table, "| framing     | call                         | exchanges | total     |"
                   " pause    | less pause   |\n");
    fprintf(table, "|-------------|------------------------------|-----------|-----------|"
                   "----------|--------------|\n");
    exchanges(BoardProtocol::Varko485, settings);
    exchanges(BoardProtocol::VarkoDireto, settings);

    fprintf(table, "\n| INI file (Varko485)                | lookups | SIU_Open (ms) |"
                   " GetPrivateProfileStringA (ms) |\n");
    fprintf(table, "|------------------------------------|---------|---------------|"
                   "-------------------------------|\n");
    opens(settings);

    fprintf(table, "\n| services | processor ms / second | of that, the open services |\n");
    fprintf(table, "|----------|-----------------------|----------------------------|\n");
    idle(settings);

    fprintf(table, "\nLog.dll beside a raw WriteFile of the same size, medians of %d runs of"
                   " %d calls (\u00b5s)\n\n", settings.runs, LOG_CALLS);
    fprintf(table, "| call                     | bytes | Log.dll (\u00b5s) |"
                   " raw WriteFile (\u00b5s) | ratio |\n");
    fprintf(table, "|--------------------------|-------|--------------|--------------------|"
                   "-------|\n");
    logLibrary(settings);
    fflush(table);
    return 0;
}
