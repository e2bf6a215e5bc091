// What the device tests over real COM ports share: a service configured for the framing of the
// test's parameter on one port of a pty pair, the board stand-in serving the other port, and a
// Client built from the service's INI file and opened with CMD_OPEN.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "device/Client.h"
#include "standins/Board/BoardStandin.h"
#include "support/PtyPair.h"
#include "support/TestService.h"

inline const char* protocolName(BoardProtocol protocol)
{
    return protocol == BoardProtocol::Varko485 ? "Varko485" : "VarkoDireto";
}

inline void PrintTo(BoardProtocol protocol, std::ostream* out)
{
    *out << protocolName(protocol);
}

class DeviceOnBoard : public testing::TestWithParam<BoardProtocol> {
protected:
    void TearDown() override
    {
        if (client_) {
            client_->execute(CMD_CLOSE, nullptr);
            client_.reset();
        }
        if (board_) {
            board_->stop();
        }
    }

    // An element section with the two keys every configured element has, and any others.
    void configure(const std::string& element, const std::string& command, int position,
                   const IniKeys& more = {})
    {
        IniKeys keys = {{"command", command}, {"command_position", std::to_string(position)}};
        keys.insert(keys.end(), more.begin(), more.end());
        service_.addElement(element, keys);
    }

    void configureIndicator(const std::string& indicator, int position)
    {
        service_.addElement(indicator, {{"command_position", std::to_string(position)}});
    }

    // Starts the board with the state, builds the Client and opens it; the board's record then
    // starts empty (what the opening sent is in opening_).
    void open(const BoardState& state = BoardState())
    {
        ASSERT_TRUE(pair_.start()) << pair_.error();
        FramingSettings settings;
        settings.protocol = protocolName(GetParam());
        settings.port = pair_.first();
        settings.logging = false;
        ASSERT_TRUE(service_.build(settings));
        board_.reset(new BoardStandin(GetParam()));
        ASSERT_TRUE(board_->setState(state));
        ASSERT_TRUE(board_->start(pair_.second())) << board_->portError();
        ServiceContext context = service_.context();
        client_.reset(new Client(&context));
        ASSERT_EQ(client_->getLastError(), SUCCESS);
        ASSERT_EQ(client_->execute(CMD_OPEN, nullptr), SUCCESS);
        opening_ = received();
        board_->clearRecord();
    }

    ResultCode run(CommandNumber command, void* args) { return client_->execute(command, args); }

    std::vector<std::string> received() const { return board_->record().commands; }

    // The board takes the command and answers nothing.
    void silence(const std::string& command)
    {
        BoardFaults faults;
        faults.silentCommand = command;
        board_->setFaults(faults);
    }

    // A new board state, from the state the board has now.
    template <typename Change>
    void changeState(Change change)
    {
        BoardState state = board_->state();
        change(state);
        ASSERT_TRUE(board_->setState(state));
    }

    PtyPair pair_;
    TestService service_;
    std::unique_ptr<BoardStandin> board_;
    std::unique_ptr<Client> client_;  // deleted before the service's Config
    std::vector<std::string> opening_;
};

inline auto bothFramings()
{
    return testing::Values(BoardProtocol::Varko485, BoardProtocol::VarkoDireto);
}

inline std::string framingName(const testing::TestParamInfo<BoardProtocol>& info)
{
    return protocolName(info.param);
}
