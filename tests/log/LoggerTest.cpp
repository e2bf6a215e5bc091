// The Logger over the real Config and loader: its set-up from the four log keys of the INI file,
// the level filter, what its lines and dumps hand to the recording Log.dll, and its semaphore.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config/Config.h"
#include "log/Logger.h"
#include "support/LogRecorder.h"
#include "support/TestFiles.h"

namespace {

// Tests Logger against a real Config that reads the [SIU1] section of an INI file written into
// FIXED_DIRECTORY, with the recording library loaded by the fixture in each test. configWith
// writes the keys and binds a new Config; loggerWith then initializes a Logger from that Config
// and expects SUCCESS. The tests check how LogGenerate, LogPath, LogName and LogLevel become
// enabled, logPath, logName and levelMask, and which calls of write, logFormat and addBuffer reach
// the library with which arguments. They also check that a named semaphore, named after logName,
// keeps calls from overlapping inside the library. Every Logger and Config is kept until TearDown,
// which destroys each Logger's semaphore before clearing it.
const char* const SERVICE = "SIU1";
// A null value makes iniText leave the key's line out entirely, which differs from "" that still
// writes "Key=".
const char* const MISSING = nullptr;  // a key left out of the INI file

using Clock = std::chrono::steady_clock;

// The defaults switch logging on with path C:\Logs and name LoggerTest, and they leave LogLevel
// out, which the level cases show gives mask 0xFFF.
struct LogKeys {
    const char* generate = "YES";
    const char* path = "C:\\Logs";
    const char* name = "LoggerTest";
    const char* level = MISSING;
};

std::string iniText(const LogKeys& keys)
{
    // With the defaults the text is "[SIU1]", then LogGenerate=YES, LogPath=C:\Logs and
    // LogName=LoggerTest, each line ending in "\r\n".
    std::string text = std::string("[") + SERVICE + "]\r\n";
    const char* const names[] = {"LogGenerate", "LogPath", "LogName", "LogLevel"};
    const char* const values[] = {keys.generate, keys.path, keys.name, keys.level};
    for (int i = 0; i < 4; ++i) {
        if (values[i]) {
            text += std::string(names[i]) + "=" + values[i] + "\r\n";
        }
    }
    return text;
}

std::string iniFile()
{
    // The same file every time: each configWith overwrites it, and TearDown deletes it.
    return std::string(FIXED_DIRECTORY) + "VarkoTrelmo.ini";
}

// The levels 0 to 11 and a few beyond, each written once, as the recorder saw them.
std::vector<int> levelsThatGetThrough(Logger& logger, LogRecorder& recorder)
{
    recorder.clear();
    // The values -1, 12, 31, 32 and 40 probe the edges. Under the masks tested, only levels 0 to
    // 11 may get through, and 32 and 40 lie beyond the 32 bits of levelMask, so the Logger must
    // drop them.
    for (int level : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 31, 32, 40}) {
        logger.write(level, "levels", "line");
    }
    std::vector<int> levels;
    for (const LogRecord& record : recorder.textLines()) {
        levels.push_back(record.level);
    }
    return levels;
}

std::vector<int> levelsOfMask(uint32_t mask)
{
    std::vector<int> levels;
    for (int level = 0; level < 32; ++level) {
        // >> binds tighter than &, so this reads bit `level` of mask; for example, mask 0x18 gives
        // the levels 3 and 4.
        if (mask >> level & 1u) {
            levels.push_back(level);
        }
    }
    return levels;
}

// A Logger whose set-up was refused is disabled and has no lock; it is handed one line of each
// kind, which the caller expects to reach no library.
void writeToDisabled(Logger& logger)
{
    EXPECT_FALSE(logger.enabled);
    // A null lock shows that the refused set-up created no semaphore.
    EXPECT_EQ(nullptr, logger.lock);
    logger.write(LOG_ERR, "executeCMD", "dropped");
    logFormat(&logger, LOG_ERR, "executeCMD", "dropped %d", 1);
    logger.addBuffer(LOG_DBX, "protocolVarko485", "WDATA:", "ab", 2);
}

// A Logger set up from an INI file in the fixed directory, with the recording Log.dll loaded.
class LoggerTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(recorder_.load()); }
    void TearDown() override
    {
        // Destroys the semaphore before clear, because destroySemaphore needs logName and clear
        // nulls logName while leaving lock set.
        for (auto& logger : loggers_) {
            if (logger->lock) {
                destroySemaphore(logger->logName, &logger->lock);
            }
            logger->clear();
        }
        removeFile(iniFile());
    }

    // A new Config of the service over an INI file holding keys.
    Config& configWith(const LogKeys& keys)
    {
        EXPECT_TRUE(writeTextFile(iniFile(), iniText(keys)));
        // The unique_ptr keeps each Config at a fixed address as the vector grows, so the returned
        // reference stays valid for the whole test; loggers_ does the same for each Logger.
        configs_.push_back(std::make_unique<Config>());
        Config& config = *configs_.back();
        EXPECT_EQ(SUCCESS, config.status);
        // The service is bound before setPathIniFile, the order every test here relies on.
        EXPECT_EQ(SUCCESS, config.setService(SERVICE));
        EXPECT_EQ(SUCCESS, config.setPathIniFile());
        return config;
    }

    Logger& newLogger()
    {
        loggers_.push_back(std::make_unique<Logger>());
        return *loggers_.back();
    }

    ResultCode initialize(Logger& logger, const LogKeys& keys)
    {
        return logger.initialize(&configWith(keys));
    }

    // A Logger set up from keys that must succeed.
    Logger& loggerWith(const LogKeys& keys)
    {
        Logger& logger = newLogger();
        // EXPECT and not ASSERT, so a failed set-up still hands back the Logger and the test goes
        // on to report what it does.
        EXPECT_EQ(SUCCESS, initialize(logger, keys));
        return logger;
    }

    LogRecorder recorder_;
    std::vector<std::unique_ptr<Config>> configs_;
    std::vector<std::unique_ptr<Logger>> loggers_;
};

TEST_F(LoggerTest, LogLevelTagsAnywhereInTheValueSelectTheLevels)
{
    const struct {
        const char* value;
        uint32_t mask;
    } cases[] = {
        {"ERR", 1u << 3},
        {"DBG|INF", 1u << 4 | 1u << 5},
        {"INFO", 1u << 5},
        {"xxERRxx", 1u << 3},
        {"CFGDBX", 1u << 7 | 1u << 8},
        {"INI,FIM|WRN ERR DBG INF STA DBX CFG", 0x1FF},
        {"err", 0xFFF},
        {"", 0xFFF},
        {"ALL", 0xFFF},
        {MISSING, 0xFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(key missing)");
        LogKeys keys;
        keys.level = c.value;
        Logger& logger = loggerWith(keys);
        EXPECT_EQ(c.mask, logger.levelMask);
        EXPECT_EQ(levelsOfMask(c.mask), levelsThatGetThrough(logger, recorder_));
    }
}

TEST_F(LoggerTest, OnlyNoInSmallOrCapitalLettersSwitchesLoggingOff)
{
    for (const char* value : {"no", "NO"}) {
        SCOPED_TRACE(value);
        LogKeys keys;
        keys.generate = value;
        keys.path = MISSING;  // not read: the result stays the switch's
        Logger& logger = newLogger();
        // Only the whole values "no" and "NO" refuse logging; the second loop shows that mixed
        // case, other words and "" all leave it on.
        EXPECT_EQ(ERR_LOG_DISABLED, initialize(logger, keys));
        EXPECT_EQ(nullptr, logger.logPath);
        writeToDisabled(logger);
        // A Logger refused by the switch must hand nothing to the library.
        EXPECT_TRUE(recorder_.records().empty());
    }
    for (const char* value : {"No", "nO", "off", "yes", "none", "NOT", ""}) {
        SCOPED_TRACE(value);
        LogKeys keys;
        keys.generate = value;
        Logger& logger = loggerWith(keys);
        EXPECT_TRUE(logger.enabled);
        recorder_.clear();
        logger.write(LOG_ERR, "executeCMD", "kept");
        EXPECT_EQ(1u, recorder_.textLines().size());
    }
}

TEST_F(LoggerTest, LogPathAlwaysEndsWithOneBackslash)
{
    const struct {
        const char* value;
        const char* path;
    } cases[] = {
        {"C:\\Logs", "C:\\Logs\\"},
        {"C:\\Logs\\", "C:\\Logs\\"},
        {"", "\\"},
        {"D:/x/", "D:/x/\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        LogKeys keys;
        keys.path = c.value;
        Logger& logger = loggerWith(keys);
        EXPECT_STREQ(c.path, logger.logPath);
        EXPECT_STREQ("LoggerTest", logger.logName);
        recorder_.clear();
        logger.write(LOG_INF, "f", "line");
        logger.addBuffer(LOG_DBX, "f", "RDATA:", "a", 1);
        auto records = recorder_.records();
        ASSERT_EQ(2u, records.size());
        // Text lines and dumps both carry the Logger's path and name.
        for (const LogRecord& record : records) {
            EXPECT_EQ(c.path, record.logPath);
            EXPECT_EQ("LoggerTest", record.logName);
        }
    }
}

TEST_F(LoggerTest, UnreadableKeyGivesTheConfigurationsCodeAndNoLogging)
{
    LogKeys noGenerate, noPath, noName;
    noGenerate.generate = MISSING;
    noPath.path = MISSING;
    noName.name = MISSING;
    for (const LogKeys* keys : {&noGenerate, &noPath, &noName}) {
        Logger& logger = newLogger();
        // Each of the three keys, when absent, gives the configuration's code, and logging stays
        // off.
        EXPECT_EQ(ERR_CFG_NOT_DEFINED, initialize(logger, *keys));
        EXPECT_FALSE(logger.enabled);
        EXPECT_EQ(nullptr, logger.lock);
        logger.write(LOG_ERR, "f", "dropped");
    }
    // The path read before the name stays until the owner clears the Logger.
    EXPECT_STREQ("C:\\Logs\\", loggers_.back()->logPath);
    EXPECT_EQ(nullptr, loggers_.back()->logName);

    // A Config with no service bound fails on its own, and the Logger passes on that code
    // unchanged.
    Config unbound;  // no service bound: the configuration's own code
    Logger& logger = newLogger();
    EXPECT_EQ(ERR_CFG_INVALID_SERVICE_NAME, logger.initialize(&unbound));
    EXPECT_TRUE(recorder_.records().empty());
}

// A port's lock is named after its port text and a Logger's after its LogName: a log named like a
// port could cross locks with a service on that port, so every serial port's name is refused.
TEST_F(LoggerTest, LogNameThatNamesASerialPortIsRefused)
{
    // "COM" followed only by digits, in any letter case and with any count of digits, including 0
    // and leading zeros, is refused.
    for (const char* name : {"COM7", "com8", "Com10", "cOM1", "COM0", "COM00123"}) {
        SCOPED_TRACE(name);
        LogKeys keys;
        keys.name = name;
        Logger& logger = newLogger();
        EXPECT_EQ(ERR_CFG_INVALID_VALUE, initialize(logger, keys));
        EXPECT_EQ(nullptr, logger.logName);
        writeToDisabled(logger);
    }
    EXPECT_TRUE(recorder_.records().empty());

    // These names are not "COM" followed only by digits, or are another kind of port, so they are
    // accepted and stored as written.
    for (const char* name : {"COM", "COMX", "COM7A", "XCOM7", "COM 7", "COM-1", "LPT1", "COMLOG"}) {
        SCOPED_TRACE(name);
        LogKeys keys;
        keys.name = name;
        Logger& logger = loggerWith(keys);
        EXPECT_TRUE(logger.enabled);
        EXPECT_STREQ(name, logger.logName);
    }
}

TEST_F(LoggerTest, NoConfigGivesInvalidPointerAndChangesNothing)
{
    LogKeys keys;
    keys.level = "ERR";
    Logger& logger = loggerWith(keys);
    // A null Config is refused before any field changes, so the earlier set-up stays in force.
    EXPECT_EQ(ERR_LOG_INVALID_POINTER, logger.initialize(nullptr));
    EXPECT_TRUE(logger.enabled);
    EXPECT_STREQ("C:\\Logs\\", logger.logPath);
    EXPECT_STREQ("LoggerTest", logger.logName);
    EXPECT_EQ(1u << 3, logger.levelMask);
}

TEST_F(LoggerTest, NewLoggerIsDisabledAndDropsEverything)
{
    Logger& logger = newLogger();
    EXPECT_FALSE(logger.enabled);
    // A default-built Logger is off and has an empty mask, so all three kinds of call are dropped.
    EXPECT_EQ(0u, logger.levelMask);
    logger.write(LOG_ERR, "f", "dropped");
    logFormat(&logger, LOG_ERR, "f", "%s", "dropped");
    logger.addBuffer(LOG_ERR, "f", "RDATA:", "ab", 2);
    EXPECT_TRUE(recorder_.records().empty());
}

TEST_F(LoggerTest, ClearReleasesTheTextsOnly)
{
    Logger& logger = loggerWith(LogKeys());
    SemaphoreHandle lock = logger.lock;
    logger.clear();
    EXPECT_EQ(nullptr, logger.logPath);
    EXPECT_EQ(nullptr, logger.logName);
    EXPECT_TRUE(logger.enabled);
    EXPECT_EQ(0xFFFu, logger.levelMask);
    // The lock survives clear and still belongs to the caller, which must destroy it separately,
    // as TearDown does.
    EXPECT_EQ(lock, logger.lock);
}

TEST_F(LoggerTest, TextLineNamesTheCallingThreadAndFunction)
{
    Logger& logger = loggerWith(LogKeys());
    uint32_t writer = 0;
    // The write runs on its own thread, so the context must name that thread's id and not the test
    // thread's.
    std::thread thread([&] {
        writer = getCurrentThreadId();
        logger.write(LOG_INF, "executeCMD", "Begin Command");
    });
    thread.join();
    auto lines = recorder_.textLines();
    ASSERT_EQ(1u, lines.size());
    const LogRecord& line = lines[0];
    // The context is "ThrId:" followed by the id cast to int, then "|" and the function name.
    EXPECT_EQ("ThrId:" + std::to_string(static_cast<int>(writer)) + "|executeCMD", line.context);
    EXPECT_EQ(writer, line.threadId);
    EXPECT_EQ(LOG_INF, line.level);
    EXPECT_EQ("VarkoTrelmo.dll", line.module);
    EXPECT_EQ("Begin Command", line.message);
    EXPECT_EQ("C:\\Logs\\", line.logPath);
    EXPECT_EQ("LoggerTest", line.logName);
}

TEST_F(LoggerTest, LongFunctionNameStaysWholeInTheContext)
{
    Logger& logger = loggerWith(LogKeys());
    // A 3000-character function name comes through whole; the limit in the next test applies only
    // to the formatted message.
    std::string function(3000, 'f');
    logger.write(LOG_INF, function.c_str(), "m");
    auto lines = recorder_.textLines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("ThrId:" + std::to_string(static_cast<int>(getCurrentThreadId())) + "|" + function,
              lines[0].context);
}

TEST_F(LoggerTest, FormattedTextIsCutAt16383Characters)
{
    Logger& logger = loggerWith(LogKeys());
    logFormat(&logger, LOG_INF, "getSerialConfig", "port %s baud %d", "COM3", 9600);
    // 16383 characters fit exactly; the "b" text is cut after 16383 characters. In the last case
    // "%d%s" arrives as argument text and is copied, not expanded, and 16380 plus 4 makes 16384,
    // so its final 's' is lost, leaving "%d%".
    std::string fits(16383, 'a');
    logFormat(&logger, LOG_INF, "f", "%s", fits.c_str());
    std::string longer = std::string(16383, 'b') + "cdef";
    logFormat(&logger, LOG_INF, "f", "%s", longer.c_str());
    logFormat(&logger, LOG_INF, "f", "%s%s", std::string(16380, 'd').c_str(), "%d%s");
    auto lines = recorder_.textLines();
    ASSERT_EQ(4u, lines.size());
    EXPECT_EQ("port COM3 baud 9600", lines[0].message);
    EXPECT_EQ("ThrId:" + std::to_string(static_cast<int>(getCurrentThreadId())) +
                  "|getSerialConfig",
              lines[0].context);
    EXPECT_EQ(fits, lines[1].message);
    EXPECT_EQ(longer.substr(0, 16383), lines[2].message);
    EXPECT_EQ(std::string(16380, 'd') + "%d%", lines[3].message);
}

TEST_F(LoggerTest, FormattedTextFollowsTheMask)
{
    LogKeys keys;
    keys.level = "ERR";
    Logger& logger = loggerWith(keys);
    // logFormat obeys the same mask as write: under ERR alone the INF line is dropped.
    logFormat(&logger, LOG_INF, "f", "%d", 5);
    logFormat(&logger, LOG_ERR, "f", "%d", 3);
    auto lines = recorder_.textLines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("3", lines[0].message);
}

TEST_F(LoggerTest, DumpGoesOutUnderItsLevelBit)
{
    const unsigned char frame[] = {0x02, 'V', 0x03, 0x55};
    Logger& all = loggerWith(LogKeys());
    all.addBuffer(LOG_DBX, "protocolVarko485", "WDATA:", frame, sizeof(frame));
    LogKeys errorsOnly;
    errorsOnly.level = "ERR";
    Logger& errors = loggerWith(errorsOnly);
    errors.addBuffer(LOG_DBX, "protocolVarko485", "WDATA:", frame, sizeof(frame));
    // The ERR-only Logger drops both its DBX dump and the level-40 dump, so the only dump comes
    // from the all-levels Logger, and addBuffer writes no text line.
    errors.addBuffer(40, "protocolVarko485", "WDATA:", frame, sizeof(frame));

    auto dumps = recorder_.dumps();
    ASSERT_EQ(1u, dumps.size());
    const LogRecord& dump = dumps[0];
    EXPECT_EQ(LOG_DBX, dump.level);
    EXPECT_EQ("VarkoTrelmo.dll", dump.module);
    EXPECT_EQ("protocolVarko485", dump.function);
    EXPECT_EQ("WDATA:", dump.label);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(frame), sizeof(frame)), dump.bytes);
    EXPECT_EQ(4, dump.length);
    EXPECT_EQ("C:\\Logs\\", dump.logPath);
    EXPECT_TRUE(recorder_.textLines().empty());
}

TEST_F(LoggerTest, CallsWaitForTheSemaphoreOfTheLogName)
{
    LogKeys keys;
    keys.name = "LoggerTest-held";
    Logger& logger = loggerWith(keys);
    SemaphoreHandle held = nullptr;
    // The test takes the semaphore of the Logger's name itself, so both calls on the writer thread
    // must block until it is released.
    ASSERT_EQ(SUCCESS, createSemaphore("LoggerTest-held", &held));
    ASSERT_EQ(SUCCESS, waitSemaphore(held));
    std::atomic<bool> done{false};
    std::thread writer([&] {
        logger.write(LOG_INF, "f", "line");
        logger.addBuffer(LOG_DBX, "f", "RDATA:", "a", 1);
        done = true;
    });
    // After 300 ms the writer must still be waiting, and nothing may have reached the library.
    sleepMs(300);
    EXPECT_FALSE(done);
    EXPECT_TRUE(recorder_.records().empty()) << "a call went into the library without the lock";
    EXPECT_EQ(SUCCESS, releaseSemaphore(held));
    writer.join();
    EXPECT_EQ(2u, recorder_.records().size());
    destroySemaphore("LoggerTest-held", &held);
}

TEST_F(LoggerTest, LoggerWhoseSemaphoreCannotBeMadeStillWrites)
{
    // A backslash is no part of a semaphore name outside the Global\ and Local\ prefixes.
    LogKeys keys;
    // Semaphore creation fails, yet set-up still succeeds with a null lock, and calls then go into
    // the library unguarded.
    keys.name = "no\\such\\namespace";
    Logger& logger = loggerWith(keys);
    EXPECT_TRUE(logger.enabled);
    EXPECT_EQ(nullptr, logger.lock);
    logger.write(LOG_INF, "f", "line");
    logger.addBuffer(LOG_DBX, "f", "RDATA:", "a", 1);
    EXPECT_EQ(2u, recorder_.records().size());
}

// Two writers of the same count; how many calls overlapped inside the library.
int overlapsOfTwoWriters(Logger& first, Logger& second, LogRecorder& recorder)
{
    // Two threads, each making two calls per round for 15 rounds, give the 60 records checked
    // below.
    const int callsEach = 15;
    recorder.clear();
    // A 10 ms delay in each library call widens the window, so calls that are not serialized do
    // overlap.
    recorder.setCallDelay(10);
    std::atomic<int> ready{0};
    auto writeMany = [&](Logger* logger) {
        // A spin barrier makes both threads start writing together.
        ++ready;
        while (ready < 2) {
            std::this_thread::yield();
        }
        for (int i = 0; i < callsEach; ++i) {
            logger->write(LOG_INF, "writer", "line");
            logger->addBuffer(LOG_DBX, "writer", "RDATA:", "ab", 2);
        }
    };
    std::thread a(writeMany, &first), b(writeMany, &second);
    a.join();
    b.join();
    // Resets the delay so the records counted after the join run at full speed.
    recorder.setCallDelay(0);
    EXPECT_EQ(4u * callsEach, recorder.records().size());
    return recorder.overlaps();
}

TEST_F(LoggerTest, LoggersOfOneLogNameNeverOverlapInTheLibrary)
{
    Logger& first = loggerWith(LogKeys());
    Logger& second = loggerWith(LogKeys());
    // Both Loggers use the LogName LoggerTest and so wait on one semaphore, which must leave no
    // overlap in the library.
    EXPECT_EQ(0, overlapsOfTwoWriters(first, second, recorder_));
}

TEST_F(LoggerTest, LoggersOfDifferentLogNamesDoOverlap)
{
    // Shows that the recorder sees overlaps at all, so that none above means the lock held.
    LogKeys otherName;
    otherName.name = "LoggerTest-other";
    Logger& first = loggerWith(LogKeys());
    Logger& second = loggerWith(otherName);
    EXPECT_GT(overlapsOfTwoWriters(first, second, recorder_), 0);
}

}  // namespace
