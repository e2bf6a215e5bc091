// The exported functions end to end: the built VarkoTrelmo.dll is copied with the recording
// Log.dll and a VarkoTrelmo.ini into a folder of the test's own, loaded from there with
// LoadLibrary as an application loads it, and driven against the board stand-in on the far end of
// a pair of COM ports. The fixed directory C:\Varko\VarkoAPI\ is kept empty, so that the library
// takes its INI file and its log library from its own folder.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "log/LogLibrary.h"
#include "standins/Board/BoardStandin.h"
#include "standins/Terminal/SiuLibrary.h"
#include "support/LogRecorder.h"
#include "support/PtyPair.h"
#include "support/ServiceIni.h"
#include "support/TestFiles.h"

const std::string FIXED_INI = std::string(FIXED_DIRECTORY) + "VarkoTrelmo.ini";

inline const char* protocolName(BoardProtocol protocol)
{
    return protocol == BoardProtocol::Varko485 ? "Varko485" : "VarkoDireto";
}

// A folder holding a copy of VarkoTrelmo.dll, and optionally the recording Log.dll and an INI.
inline testing::AssertionResult makeLibraryFolder(const std::string& folder, bool withLog)
{
    removeFile(FIXED_INI);
    removeFile(FIXED_LOG_LIBRARY_PATH);
    if (!copyFile(buildDirectory() + "VarkoTrelmo.dll", folder + "VarkoTrelmo.dll")) {
        return testing::AssertionFailure() << "cannot copy VarkoTrelmo.dll to " << folder;
    }
    if (withLog && !copyFile(LogRecorder::programLibrary(), folder + "Log.dll")) {
        return testing::AssertionFailure() << "cannot copy Log.dll to " << folder;
    }
    return testing::AssertionSuccess();
}

// A board stand-in serving one end of a port pair of its own.
struct ServedBoard {
    testing::AssertionResult start(BoardProtocol protocol)
    {
        if (!pair.start()) {
            return testing::AssertionFailure() << pair.error();
        }
        board.reset(new BoardStandin(protocol));
        if (!board->start(pair.second())) {
            return testing::AssertionFailure() << "board port error " << board->portError();
        }
        return testing::AssertionSuccess();
    }
    std::vector<std::string> commands() const { return board->record().commands; }

    PtyPair pair;
    std::unique_ptr<BoardStandin> board;
};

class ApiTest : public testing::TestWithParam<BoardProtocol> {
protected:
    void SetUp() override
    {
        folder_ = makeScratchDirectory("api");
        ASSERT_TRUE(makeLibraryFolder(folder_, true));
        ASSERT_TRUE(recorder_.attachFile(folder_ + "Log.dll"));
    }

    void TearDown() override
    {
        siu_.unload();
        removeFile(FIXED_INI);
    }

    // Starts a board of the test's framing for each service and writes the INI file with them;
    // each service's section also gets the keys given.
    void startBoards(const std::vector<std::string>& services,
                     const std::vector<std::pair<std::string, std::string>>& keys = {})
    {
        std::string ini;
        for (const std::string& service : services) {
            boards_.emplace_back(new ServedBoard());
            ASSERT_TRUE(boards_.back()->start(GetParam()));
            ServiceIni section(service);
            section.set("DeviceProtocol", protocolName(GetParam()))
                .set("DevicePort", boards_.back()->pair.first())
                .withElements();
            for (const auto& key : keys) {
                section.set(key.first, key.second);
            }
            ini += section.text();
        }
        writeIni(ini);
    }

    void writeIni(const std::string& text)
    {
        ASSERT_TRUE(writeTextFile(folder_ + "VarkoTrelmo.ini", text));
    }

    void load() { ASSERT_TRUE(siu_.load(folder_ + "VarkoTrelmo.dll")) << siu_.error(); }

    // The board's commands since the last call.
    std::vector<std::string> takeCommands(size_t board = 0)
    {
        std::vector<std::string> commands = boards_.at(board)->commands();
        boards_.at(board)->board->clearRecord();
        return commands;
    }

    // The messages written under the function's name; only the service's when one is named (its
    // LogName is the service's name).
    std::vector<std::string> messagesOf(const std::string& function,
                                        const std::string& service = "") const
    {
        return recorder_.messagesOf(function, service);
    }

    std::string folder_;
    LogRecorder recorder_;
    std::vector<std::unique_ptr<ServedBoard>> boards_;
    SiuLibrary siu_;  // last, so that the library goes before the boards and the recorder
};
