// The byte-channel interface and the serial channel: what the base gives, how the serial channel
// maps the layer's results, and its life on COM ports backed by pty pairs.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "comm/CommBase.h"
#include "comm/CommUart.h"
#include "serial/LineState.h"
#include "support/PtyPair.h"

namespace {

// Overrides nothing, so every call reaches CommBase's own bodies.
class NothingChannel : public CommBase {};

TEST(CommBase, EveryOperationOfTheBaseIsUnsupportedAndTouchesNothing)
{
    NothingChannel channel;
    CommBase& base = channel;
    // The buffer and lines start with known contents, so the test can show that no call wrote to
    // them.
    char buffer[4] = {'a', 'b', 'c', 'd'};
    uint8_t lines = 0xA5;
    SerialConfig cfg = {"COM1", 9600, 8, 1, 0, 0, 100, 100};
    EXPECT_EQ(ERR_CBI_UNSUPPORTED, base.reservedA(buffer));
    EXPECT_EQ(ERR_CBI_UNSUPPORTED, base.open(&cfg));
    EXPECT_EQ(ERR_CBI_UNSUPPORTED, base.close());
    EXPECT_EQ(ERR_CBI_UNSUPPORTED, base.write(buffer, 4));
    EXPECT_EQ(ERR_CBI_UNSUPPORTED, base.read(buffer, 4));
    EXPECT_EQ(ERR_CBI_UNSUPPORTED, base.flush(0x05));
    EXPECT_EQ(ERR_CBI_UNSUPPORTED, base.reservedB(1));
    EXPECT_EQ(ERR_CBI_UNSUPPORTED, base.reservedC(1));
    EXPECT_EQ(ERR_CBI_UNSUPPORTED, base.setDTR(1));
    EXPECT_EQ(ERR_CBI_UNSUPPORTED, base.setRTS(1));
    EXPECT_EQ(ERR_CBI_UNSUPPORTED, base.getModemStatus(&lines));
    EXPECT_EQ(ERR_CBI_UNSUPPORTED, base.setBaudRate(9600));
    // The buffer still reads abcd, so neither the base write nor the base read touched it.
    EXPECT_EQ(std::string("abcd"), std::string(buffer, 4));
    EXPECT_EQ(0xA5, lines);
}

TEST(CommUart, ClosedChannelRefusesItsOperationsAndClosesAsDone)
{
    CommUart channel;
    char buffer[2] = {'a', 'b'};
    uint8_t lines = 0xA5;
    // Closing a channel that was never opened reports SUCCESS, while every other operation reports
    // that the port is not opened.
    EXPECT_EQ(SUCCESS, channel.close());
    EXPECT_EQ(ERR_SER_PORT_NOT_OPENED, channel.write(buffer, 2));
    EXPECT_EQ(ERR_SER_PORT_NOT_OPENED, channel.read(buffer, 2));
    EXPECT_EQ(ERR_SER_PORT_NOT_OPENED, channel.flush(0x05));
    EXPECT_EQ(ERR_SER_PORT_NOT_OPENED, channel.setDTR(1));
    EXPECT_EQ(ERR_SER_PORT_NOT_OPENED, channel.setRTS(1));
    EXPECT_EQ(ERR_SER_PORT_NOT_OPENED, channel.getModemStatus(&lines));
    EXPECT_EQ(ERR_SER_PORT_NOT_OPENED, channel.setBaudRate(9600));
    // The reserved slots are not overridden by CommUart and still give the base's result.
    EXPECT_EQ(ERR_CBI_UNSUPPORTED, channel.reservedA(buffer)) << "kept from the base";
    EXPECT_EQ(ERR_CBI_UNSUPPORTED, channel.reservedB(0));
    EXPECT_EQ(ERR_CBI_UNSUPPORTED, channel.reservedC(0));
    EXPECT_EQ('a', buffer[0]);
    EXPECT_EQ(0xA5, lines);
}

TEST(CommUart, PortThatDoesNotOpenGivesOpenFailedAndLeavesTheChannelClosed)
{
    CommUart channel;
    SerialConfig cfg = {"COM99", 9600, 8, 1, 0, 0, 100, 100};
    // Stderr is captured and dropped so that the failed open's message stays out of the test
    // output.
    testing::internal::CaptureStderr();
    EXPECT_EQ(ERR_SER_OPEN_FAILED, channel.open(&cfg));
    testing::internal::GetCapturedStderr();
    char byte = 0;
    // A read after the failed open still reports not opened, which shows the channel stayed
    // closed.
    EXPECT_EQ(ERR_SER_PORT_NOT_OPENED, channel.read(&byte, 1));
}

// Each test gets a fresh pty pair whose first end is set to FOUND_STATE, which differs from what
// cfgA asks for, so a test can tell the settings the channel applied from the ones it found and
// must put back.
class CommUartOnPty : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pair.start()) << pair.error();
        // An ASSERT failure in SetUp stops the test before its body runs.
        ASSERT_TRUE(setLineState(pair.first(), FOUND_STATE));
        cfgA = SerialConfig{pair.first(), 9600, 8, 1, 0, 0, 100, 100};
        cfgB = SerialConfig{pair.second(), 9600, 8, 1, 0, 0, 100, 100};
    }

    // Loops through readBytes until count bytes have come or a read gives 0 or less, since one
    // read may return fewer bytes than asked for.
    std::string readFrom(CommBase& channel, size_t count)
    {
        return readBytes(
            [&channel](char* buffer, int32_t length) { return channel.read(buffer, length); },
            count);
    }

    // 2400 baud, two stop bits, CTS flow off, and outX and inX on.
    static constexpr LineState FOUND_STATE = {2400, TWOSTOPBITS, false, true, true};

    PtyPair pair;
    SerialConfig cfgA;
    SerialConfig cfgB;
};

TEST_F(CommUartOnPty, OpenChannelWritesAndReadsAndSilenceReadsAsZero)
{
    CommUart a, b;
    ASSERT_EQ(SUCCESS, a.open(&cfgA));
    ASSERT_EQ(SUCCESS, b.open(&cfgB));
    EXPECT_EQ(5, a.write("hello", 5));
    EXPECT_EQ("hello", readFrom(b, 5));
    char byte = 'x';
    // Once all five bytes are read and nothing is left on the line, the read returns 0 rather than
    // an error code.
    EXPECT_EQ(0, b.read(&byte, 1)) << "a silent line is no failure";
    EXPECT_EQ(SUCCESS, a.close());
    EXPECT_EQ(SUCCESS, b.close());
    // After close the channel refuses writes, as it did before its first open.
    EXPECT_EQ(ERR_SER_PORT_NOT_OPENED, a.write("x", 1)) << "closed again";
}

TEST_F(CommUartOnPty, FlushPurgesTheReceiveSideOnlyForItsFlag)
{
    CommUart a, b;
    ASSERT_EQ(SUCCESS, a.open(&cfgA));
    ASSERT_EQ(SUCCESS, b.open(&cfgB));
    ASSERT_EQ(4, b.write("keep", 4));
    // Waits until the four bytes are queued at a's end before flushing, so that a purge cannot run
    // before they arrive and pass for the wrong reason.
    ASSERT_TRUE(awaitReceived(pair.first(), 4));
    // Flushing with 0x02, and then with the transmit flag alone, both succeed and leave the
    // received "keep" in place.
    EXPECT_EQ(SUCCESS, a.flush(0x02)) << "no flag of the channel's own";
    EXPECT_EQ(SUCCESS, a.flush(COMM_FLUSH_TRANSMIT));
    EXPECT_EQ("keep", readFrom(a, 4));

    ASSERT_EQ(4, b.write("drop", 4));
    ASSERT_TRUE(awaitReceived(pair.first(), 4));
    EXPECT_EQ(SUCCESS, a.flush(COMM_FLUSH_RECEIVE | COMM_FLUSH_TRANSMIT));
    char byte = 0;
    // After a flush with the receive flag, the read finds nothing of "drop".
    EXPECT_EQ(0, a.read(&byte, 1));
}

TEST_F(CommUartOnPty, BaudRateChangeHandsOnTheLayersNumbers)
{
    CommUart a;
    ASSERT_EQ(SUCCESS, a.open(&cfgA));
    EXPECT_EQ(SUCCESS, a.setBaudRate(38400));
    // 14400 is refused, and -22 comes back from the layer unmapped rather than as a result code.
    EXPECT_EQ(-22, a.setBaudRate(14400)) << "not a result code";
    LineState state = {};
    ASSERT_TRUE(getLineState(pair.first(), &state));
    // The refused change left the rate that the first change set.
    EXPECT_EQ(38400u, state.baudRate);
}

TEST_F(CommUartOnPty, ModemLinesAndSwitchesOfAPtyFailWithTheirCodes)
{
    CommUart a;
    ASSERT_EQ(SUCCESS, a.open(&cfgA));
    uint8_t lines = 0x5A;
    testing::internal::CaptureStderr();
    // On a pty, getModemStatus and setRTS both report ERR_SER_RTS_FAILED, and setDTR reports
    // ERR_SER_DTR_FAILED.
    EXPECT_EQ(ERR_SER_RTS_FAILED, a.getModemStatus(&lines));
    EXPECT_EQ(ERR_SER_RTS_FAILED, a.setRTS(1));
    EXPECT_EQ(ERR_SER_DTR_FAILED, a.setDTR(1));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(0x5A, lines) << "the byte keeps what the caller put in it";
}

TEST_F(CommUartOnPty, SecondOpenKeepsThePortOpenedFirst)
{
    CommUart a;
    ASSERT_EQ(SUCCESS, a.open(&cfgA));
    SerialConfig other = cfgA;
    other.baudRate = 115200;
    // The second open reports SUCCESS, but it neither reopens the port nor applies the new rate.
    EXPECT_EQ(SUCCESS, a.open(&other));
    LineState state = {};
    ASSERT_TRUE(getLineState(pair.first(), &state));
    EXPECT_EQ(9600u, state.baudRate) << "the second open changed nothing";
    EXPECT_EQ(SUCCESS, a.close());
    ASSERT_TRUE(getLineState(pair.first(), &state));
    // Close put back the settings found before the first open, not those of the second config.
    EXPECT_EQ(FOUND_STATE, state) << "the first record, with the settings found, was kept";
}

TEST_F(CommUartOnPty, DeletingAnOpenChannelClosesItsPort)
{
    std::unique_ptr<CommBase> channel(new CommUart);
    ASSERT_EQ(SUCCESS, channel->open(&cfgA));
    LineState state = {};
    ASSERT_TRUE(getLineState(pair.first(), &state));
    ASSERT_EQ(9600u, state.baudRate);
    // reset runs the destructor, which closes the port and restores FOUND_STATE.
    channel.reset();
    ASSERT_TRUE(getLineState(pair.first(), &state));
    EXPECT_EQ(FOUND_STATE, state);
}

TEST_F(CommUartOnPty, ChannelOfAHungUpPortStaysOpenOnCloseAndIsReleasedWhenDeleted)
{
    std::unique_ptr<CommBase> channel(new CommUart);
    ASSERT_EQ(SUCCESS, channel->open(&cfgA));
    // Stopping the pair while the channel is open makes the port's close fail.
    pair.stop();
    EXPECT_EQ(ERR_SER_CLOSE_FAILED, channel->close());
    char byte = 0;
    // A failed close leaves the channel open, so the read gives something other than not opened.
    EXPECT_NE(ERR_SER_PORT_NOT_OPENED, channel->read(&byte, 1)) << "the channel is still open";
    EXPECT_EQ(ERR_SER_CLOSE_FAILED, channel->close()) << "a later close tries again";
    channel.reset();  // releases the port all the same
}

}  // namespace
