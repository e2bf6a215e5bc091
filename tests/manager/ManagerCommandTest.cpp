// Running a command on an open service: the handle check, the begin, end and error lines with
// their exact texts and levels, the Customer check, what an exception that leaves a command turns
// into, and the release of a buffer.
#include "ManagerFixture.h"

#include <new>
#include <stdexcept>

namespace {

// Opens SIU1 before every test, so handle_ names the open slot the commands run on.
class ManagerCommandTest : public ManagerTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        writeIni(ServiceIni("SIU1").text());
        ASSERT_EQ(SUCCESS, open("SIU1", &handle_));
        // Clearing here keeps the open's own lines out of every count the tests make.
        recorder_.clear();
    }

    int32_t handle_ = -1;
};

TEST_F(ManagerCommandTest, AHandleThatNamesNoServiceGivesInvalidIndexAndNoLine)
{
    int status = 0;
    // Each of these values differs from handle_, the slot the fixture opened, and includes values
    // with the top bit set; both calls must refuse each one.
    for (uint32_t bad : {0xFFFFFFFFu, 1u, 9u, 10u, 0x80000000u}) {
        EXPECT_EQ(ERR_MGR_INVALID_INDEX, manager_->executeCMD(bad, CMD_GET_DEVICE_STATUS, &status))
            << bad;
        EXPECT_EQ(ERR_MGR_INVALID_INDEX, manager_->validateIndex(bad)) << bad;
    }
    EXPECT_EQ(SUCCESS, manager_->validateIndex(0));
    // A refused handle writes no line at all, not even a begin line.
    EXPECT_TRUE(recorder_.records().empty());
}

struct CommandLines {
    CommandNumber command;
    bool withArgument;
    ResultCode result;
    const char* begin;
    const char* end;
};

TEST_F(ManagerCommandTest, EveryCommandIsLoggedBetweenItsBeginAndEndLines)
{
    // The end line shows the result in decimal, then hex, then by name: -50002 is -0xc352, and 13
    // is a command with no name, shown as NOT_DEFINED.
    const CommandLines cases[] = {
        {CMD_GET_DEVICE_STATUS, true, SUCCESS,
         "Begin Command str = CMD_GET_DEVICE_STATUS command = 4",
         "End Command str = CMD_GET_DEVICE_STATUS Command = 4, return = 0 0x0 SUCCESS"},
        {CMD_GET_DEVICE_STATUS, false, ERR_CMD_INVALID_PARAMETER,
         "Begin Command str = CMD_GET_DEVICE_STATUS command = 4",
         "End Command str = CMD_GET_DEVICE_STATUS Command = 4, return = -50002 -0xc352 "
         "ERR_CMD_INVALID_PARAMETER"},
        {13, true, ERR_CMD_NOT_IMPLEMENTED, "Begin Command str = NOT_DEFINED command = 13",
         "End Command str = NOT_DEFINED Command = 13, return = -50001 -0xc351 "
         "ERR_CMD_NOT_IMPLEMENTED"},
        {CMD_SET_BUZZER, false, ERR_CMD_INVALID_PARAMETER,
         "Begin Command str = CMD_SET_BUZZER command = 11",
         "End Command str = CMD_SET_BUZZER Command = 11, return = -50002 -0xc352 "
         "ERR_CMD_INVALID_PARAMETER"},
    };
    for (const CommandLines& c : cases) {
        recorder_.clear();
        int status = 0;
        void* argument = c.withArgument ? &status : nullptr;
        EXPECT_EQ(c.result, manager_->executeCMD(handle_, c.command, argument));
        std::vector<LogRecord> lines = linesOf("executeCMD");
        // A failed command adds a third line, the warning, so success gives 2 lines and any
        // failure 3.
        ASSERT_EQ(c.result == SUCCESS ? 2u : 3u, lines.size()) << c.begin;
        EXPECT_EQ(c.begin, lines[0].message);
        EXPECT_EQ(LOG_INF, lines[0].level);
        EXPECT_EQ(c.end, lines[1].message);
        EXPECT_EQ(LOG_INF, lines[1].level);
        if (c.result != SUCCESS) {
            EXPECT_EQ("Error in GETOBJECT_EXECMD", lines[2].message);
            EXPECT_EQ(LOG_WRN, lines[2].level);
        }
        // Equal counts mean nothing was logged under any other function.
        EXPECT_EQ(lines.size(), recorder_.textLines().size()) << "no other line";
        EXPECT_EQ("SIU1", lines[0].logName);
        EXPECT_EQ("VarkoTrelmo.dll", lines[0].module);
    }
}

TEST_F(ManagerCommandTest, ASlotWhoseCustomerIsNotVarkoRunsNoCommand)
{
    // Changing one character of the slot's customer text, which only this probe can write, makes
    // the Customer check fail.
    ServiceManagerProbe::slot(*manager_, handle_).customer[4] = 'o';
    int status = 0;
    EXPECT_EQ(ERR_MGR_CLIENT_NOT_FOUND,
              manager_->executeCMD(handle_, CMD_GET_DEVICE_STATUS, nullptr));
    EXPECT_EQ(ERR_MGR_CLIENT_NOT_FOUND,
              manager_->executeCMD(handle_, CMD_GET_DEVICE_STATUS, &status));
    std::vector<std::string> lines = messagesOf("executeCMD");
    // Each call gives a begin, an end and a warning line, so two calls give 6. The null argument
    // still gives ERR_MGR_CLIENT_NOT_FOUND rather than ERR_CMD_INVALID_PARAMETER, so the Customer
    // check comes before the argument check.
    ASSERT_EQ(6u, lines.size());
    EXPECT_EQ("End Command str = CMD_GET_DEVICE_STATUS Command = 4, return = -10005 -0x2715 "
              "ERR_MGR_CLIENT_NOT_FOUND",
              lines[1]);
}

struct ThrownCase {
    void (*thrower)();
    ResultCode result;
    const char* line;
};

// The throwers cover a std::bad_alloc, a std::exception with a message, and a value that is no
// exception class.
void throwBadAlloc()
{
    throw std::bad_alloc();
}

void throwRuntimeError()
{
    throw std::runtime_error("Failed in a handler");
}

void throwNumber()
{
    throw 7;
}

// An exception that leaves a command is a failure: out of memory, or an internal error.
TEST_F(ManagerCommandTest, AnExceptionOutOfACommandBecomesAFailureWithALevelTwoLine)
{
    const ThrownCase cases[] = {
        {throwBadAlloc, ERR_GEN_OUT_OF_MEMORY, "std::bad_alloc"},
        {throwRuntimeError, ERR_MGR_INTERNAL_ERROR, "Failed in a handler"},
        {throwNumber, ERR_MGR_INTERNAL_ERROR, "Internal error"},
    };
    for (const ThrownCase& c : cases) {
        recorder_.clear();
        ResultCode result = SUCCESS;
        try {
            c.thrower();
        } catch (...) {
            // Called inside the catch block, while the exception is still current, with the slot's
            // logger that writes the line.
            result = ServiceManager::commandExceptionResult(manager_->slot(handle_).log);
        }
        EXPECT_EQ(c.result, result) << c.line;
        std::vector<LogRecord> lines = linesOf("executeCMD");
        // Exactly one warning line: the exception's text, or "Internal error" when the thrown
        // value is the int 7.
        ASSERT_EQ(1u, lines.size()) << c.line;
        EXPECT_EQ(c.line, lines[0].message);
        EXPECT_EQ(LOG_WRN, lines[0].level);
    }
}

TEST_F(ManagerCommandTest, FreeBufferReleasesATextOnceAndRefusesNothing)
{
    // A null pointer to the buffer and a pointer to a null buffer are both refused.
    EXPECT_EQ(ERR_MGR_INVALID_POINTER, manager_->freeBuffer(nullptr));
    char* buffer = nullptr;
    EXPECT_EQ(ERR_MGR_INVALID_POINTER, manager_->freeBuffer(&buffer));
    buffer = new char[8]();
    EXPECT_EQ(SUCCESS, manager_->freeBuffer(&buffer));
    // A successful free nulls the caller's pointer, so a second free of the same buffer is
    // refused.
    EXPECT_EQ(nullptr, buffer);
    EXPECT_EQ(ERR_MGR_INVALID_POINTER, manager_->freeBuffer(&buffer));
    // Neither a refusal nor a free writes a log line.
    EXPECT_TRUE(recorder_.records().empty());
}

}  // namespace
