// The serial port layer: its line settings and modem-line byte worked out without a device, and
// its opening, closing, reads and writes on real COM ports of the test prefix backed by pty pairs.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

#include "comm/SerialPort.h"
#include "comm/SerialPortWin32.h"
#include "support/PtyPair.h"
#include "serial/LineState.h"

namespace {

using Clock = std::chrono::steady_clock;

// Bytes read from an open port until count came or the line went silent.
std::string readAvailable(SerialPort* port, size_t count)
{
    // Each call asks serialRead for just the bytes still missing. A read that times out with
    // nothing stops the loop, so a string shorter than count means the line went quiet for the
    // port's rxTimeout.
    return readBytes(
        [port](char* buffer, int32_t length) { return serialRead(port, buffer, length); }, count);
}

// The steady clock cannot jump when the wall clock is changed, so the bounds on these timings
// hold. The count is truncated to whole milliseconds.
long elapsedMs(Clock::time_point since)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// ---- Without a device ----

TEST(ModemLineByte, MapsTheFourLinesAndNothingElse)
{
    // status is a set of modem-status bits as GetCommModemStatus reports them, and lines is the
    // byte that modemLineByte must build from them.
    struct Case {
        DWORD status;
        uint8_t lines;
    };
    // CTS maps to 0x01, DSR to 0x04, RING to 0x10 and RLSD to 0x20. The last two cases show that
    // nothing else counts: every other bit set gives 0x00, and all 32 bits set still give only
    // 0x35 = 0x01 | 0x04 | 0x10 | 0x20.
    const Case cases[] = {
        {0, 0x00},
        {MS_CTS_ON, 0x01},
        {MS_DSR_ON, 0x04},
        {MS_RING_ON, 0x10},
        {MS_RLSD_ON, 0x20},
        {MS_DSR_ON | MS_RLSD_ON, 0x24},
        {MS_CTS_ON | MS_DSR_ON | MS_RING_ON | MS_RLSD_ON, 0x35},
        {~static_cast<DWORD>(MS_CTS_ON | MS_DSR_ON | MS_RING_ON | MS_RLSD_ON), 0x00},
        {0xFFFFFFFF, 0x35},
    };
    for (const Case& c : cases) {
        // The status is printed in hex so that a failing case shows which bits it held.
        EXPECT_EQ(c.lines, modemLineByte(c.status)) << "status " << std::hex << c.status;
    }
}

TEST(BaudRate, OnlyTheTenListedRatesAreAccepted)
{
    for (int32_t rate : {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200}) {
        EXPECT_TRUE(isAcceptedBaudRate(rate)) << rate;
    }
    // Zero, a negative rate, a rate below the list, rates between or above listed ones, and 9601
    // (one off a listed rate) must all be refused.
    for (int32_t rate : {0, -9600, 110, 14400, 56000, 128000, 230400, 9601}) {
        EXPECT_FALSE(isAcceptedBaudRate(rate)) << rate;
    }
}

// A DCB as a port might report it, every field that the layer must keep set to a value of its own.
DCB reportedSettings()
{
    // Zero-filled first so that no field is indeterminate. Each field then gets a recognisable
    // value (ByteSize 7, MARKPARITY, ONE5STOPBITS, XonLim 1234, characters 0x21 to 0x25), so a
    // field that applyLineSettings leaves alone shows up unchanged in the checks below.
    DCB dcb = {};
    dcb.DCBlength = sizeof(dcb);
    dcb.BaudRate = 38400;
    dcb.fBinary = 0;
    dcb.fParity = 1;
    dcb.fOutxCtsFlow = 1;
    dcb.fOutxDsrFlow = 1;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fDsrSensitivity = 1;
    dcb.fTXContinueOnXoff = 1;
    dcb.fOutX = 1;
    dcb.fInX = 1;
    dcb.fErrorChar = 1;
    dcb.fNull = 1;
    dcb.fRtsControl = RTS_CONTROL_TOGGLE;
    dcb.fAbortOnError = 0;
    dcb.XonLim = 1234;
    dcb.XoffLim = 567;
    dcb.ByteSize = 7;
    dcb.Parity = MARKPARITY;
    dcb.StopBits = ONE5STOPBITS;
    dcb.XonChar = 0x21;
    dcb.XoffChar = 0x22;
    dcb.ErrorChar = 0x23;
    dcb.EofChar = 0x24;
    dcb.EvtChar = 0x25;
    return dcb;
}

// Arguments are rate, data bits, stop bits, parity code and flow code. Parity codes 0 to 4 map to
// NOPARITY, ODDPARITY, EVENPARITY, MARKPARITY and SPACEPARITY, as the cases below pin. Both
// time-outs are 100 ms.
SerialConfig settings(int32_t baudRate, int32_t dataBits, int32_t stopBits, int32_t parity,
                      int32_t flowControl)
{
    return SerialConfig{"COM1", baudRate, dataBits, stopBits, parity, flowControl, 100, 100};
}

TEST(LineSettings, RateParityStopAndDataBitsGoIntoTheDcb)
{
    // The DCB values that applyLineSettings must write for cfg.
    struct Case {
        SerialConfig cfg;
        DWORD baudRate;
        BYTE parity;
        BYTE stopBits;
        BYTE byteSize;
    };
    // For example, settings(300, 5, 2, 1, 0) must give 300 baud, ODDPARITY, TWOSTOPBITS and
    // ByteSize 5. The stop-bit count 2 becomes the TWOSTOPBITS constant, not the number 2, and 1
    // becomes ONESTOPBIT.
    const Case cases[] = {
        {settings(9600, 8, 1, 0, 0), 9600, NOPARITY, ONESTOPBIT, 8},
        {settings(300, 5, 2, 1, 0), 300, ODDPARITY, TWOSTOPBITS, 5},
        {settings(115200, 6, 1, 2, 0), 115200, EVENPARITY, ONESTOPBIT, 6},
        {settings(1200, 7, 2, 3, 0), 1200, MARKPARITY, TWOSTOPBITS, 7},
        {settings(57600, 8, 1, 4, 0), 57600, SPACEPARITY, ONESTOPBIT, 8},
    };
    for (const Case& c : cases) {
        DCB dcb = reportedSettings();
        // ASSERT ends the whole test at the first refused case, since the DCB fields would then
        // prove nothing.
        ASSERT_EQ(0, applyLineSettings(&dcb, &c.cfg));
        EXPECT_EQ(c.baudRate, dcb.BaudRate);
        EXPECT_EQ(c.parity, dcb.Parity) << "parity code " << c.cfg.parity;
        EXPECT_EQ(c.stopBits, dcb.StopBits);
        EXPECT_EQ(c.byteSize, dcb.ByteSize);
        // The parity code sets Parity only. The fParity check flag stays at the 1 that
        // reportedSettings gave it, even for NOPARITY.
        EXPECT_EQ(1u, dcb.fParity) << "the parity check flag keeps what the port reported";
    }
}

TEST(LineSettings, EachFlowControlCodeSetsItsHandshakeAndKeepsTheRest)
{
    struct Case {
        int32_t code;
        DWORD binary, ctsFlow, dsrFlow, dtrControl, rtsControl, txContinueOnXoff;
    };
    // reportedSettings() has fBinary 0 and fTXContinueOnXoff 1: those values show what is kept.
    const Case cases[] = {
        {0, 0, 0, 0, DTR_CONTROL_DISABLE, RTS_CONTROL_DISABLE, 0},
        {1, 1, 1, 0, DTR_CONTROL_DISABLE, RTS_CONTROL_HANDSHAKE, 1},
        {2, 0, 0, 1, DTR_CONTROL_HANDSHAKE, RTS_CONTROL_DISABLE, 0},
        {3, 0, 0, 0, DTR_CONTROL_DISABLE, RTS_CONTROL_DISABLE, 1},
    };
    // Code 1 is the RTS/CTS handshake and the only code that sets fBinary. Code 2 is the DSR/DTR
    // handshake. Codes 0 and 3 turn every handshake off and differ only in fTXContinueOnXoff: 0
    // for code 0, 1 for code 3.
    for (const Case& c : cases) {
        // The loop's EXPECTs carry no message of their own, so the trace names the code in each
        // failure.
        SCOPED_TRACE("flow control " + std::to_string(c.code));
        DCB dcb = reportedSettings();
        SerialConfig cfg = settings(9600, 8, 1, 0, c.code);
        ASSERT_EQ(0, applyLineSettings(&dcb, &cfg));
        EXPECT_EQ(c.binary, dcb.fBinary);
        EXPECT_EQ(c.ctsFlow, dcb.fOutxCtsFlow);
        EXPECT_EQ(c.dsrFlow, dcb.fOutxDsrFlow);
        EXPECT_EQ(c.dtrControl, dcb.fDtrControl);
        EXPECT_EQ(c.rtsControl, dcb.fRtsControl);
        EXPECT_EQ(c.txContinueOnXoff, dcb.fTXContinueOnXoff);
        // The same for every code: software flow, null stripping off, abort on error on.
        EXPECT_EQ(0u, dcb.fOutX);
        EXPECT_EQ(0u, dcb.fInX);
        EXPECT_EQ(0u, dcb.fNull);
        EXPECT_EQ(1u, dcb.fAbortOnError);
        // Kept as the port reported them.
        EXPECT_EQ(1u, dcb.fParity);
        EXPECT_EQ(1u, dcb.fDsrSensitivity);
        EXPECT_EQ(1u, dcb.fErrorChar);
        EXPECT_EQ(1234, dcb.XonLim);
        EXPECT_EQ(567, dcb.XoffLim);
        EXPECT_EQ(0x21, dcb.XonChar);
        EXPECT_EQ(0x22, dcb.XoffChar);
        EXPECT_EQ(0x23, dcb.ErrorChar);
        EXPECT_EQ(0x24, dcb.EofChar);
        EXPECT_EQ(0x25, dcb.EvtChar);
    }
}

// Settings the layer refuses, each in an otherwise valid set.
struct Refused {
    const char* what;
    SerialConfig cfg;
};
// Each entry breaks one value and steps just outside an accepted range, on both sides where there
// are two: parity 0 to 4, stop bits 1 to 2, data bits 5 to 8, flow 0 to 3. The device-free test
// and the pty test below share this list.
const Refused REFUSED[] = {
    {"baud rate 14400", settings(14400, 8, 1, 0, 0)},
    {"baud rate 0", settings(0, 8, 1, 0, 0)},
    {"parity 5", settings(9600, 8, 1, 5, 0)},
    {"parity -1", settings(9600, 8, 1, -1, 0)},
    {"stop bits 0", settings(9600, 8, 0, 0, 0)},
    {"stop bits 3", settings(9600, 8, 3, 0, 0)},
    {"data bits 4", settings(9600, 4, 1, 0, 0)},
    {"data bits 9", settings(9600, 9, 1, 0, 0)},
    {"flow control 4", settings(9600, 8, 1, 0, 4)},
    {"flow control -1", settings(9600, 8, 1, 0, -1)},
};

// A fresh DCB for each entry keeps one refusal from carrying into the next. The -22 of the name is
// the value that serialOpen prints for this code in its diagnostic further down.
TEST(LineSettings, UnsupportedValuesGiveMinus22)
{
    for (const Refused& r : REFUSED) {
        DCB dcb = reportedSettings();
        EXPECT_EQ(RESULT_SERIAL_INVALID, applyLineSettings(&dcb, &r.cfg)) << r.what;
    }
}

// Each refusal writes its one diagnostic and nothing more: a later step that was tried would add
// its own line.
TEST(SerialOpen, RefusalsWriteOnlyTheirDiagnosticAndLeaveNoRecord)
{
    const struct {
        const char* port;
        const char* diagnostic;
    } cases[] = {
        // Refused before any device is tried.
        {"COM1000", "Erro abrindo COM1000\n"},
        // NUL opens, but as no serial device: its line settings cannot be read, and no
        // configuration is tried.
        {"NUL", "Erro GetCommState\n"},
    };
    for (const auto& c : cases) {
        SerialConfig cfg = {c.port, 9600, 8, 1, 0, 0, 100, 100};
        SerialPort* port = nullptr;
        // Each gtest CaptureStderr must be matched by GetCapturedStderr before the next capture
        // starts. The text is then compared whole, so any extra diagnostic line fails the case.
        testing::internal::CaptureStderr();
        EXPECT_EQ(RESULT_SYSTEM_CALL_FAILED, serialOpen(&port, &cfg)) << c.port;
        EXPECT_EQ(c.diagnostic, testing::internal::GetCapturedStderr());
        // A refused open hands back no record, and the caller's pointer stays null.
        EXPECT_EQ(nullptr, port) << c.port;
    }
}

TEST(SerialOpen, MissingDeviceIsReportedWithTheFixedHandleNumber)
{
    SerialConfig cfg = {"COM99", 9600, 8, 1, 0, 0, 100, 100};
    SerialPort* port = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_EQ(RESULT_SYSTEM_CALL_FAILED, serialOpen(&port, &cfg));
    std::string line = testing::internal::GetCapturedStderr();
    // find returning 0 means the text starts with this prefix. The handle number 4294967295 (2^32
    // - 1) is fixed, while the LastError number varies.
    EXPECT_EQ(0u, line.find("Erro [4294967295] abrindo COM99 LastError = ")) << line;
    // The prefix above is 44 characters long, so this checks that a digit follows it, which is
    // where the error number is printed.
    EXPECT_NE(std::string::npos, line.find_first_of("0123456789", 44)) << line;
    EXPECT_EQ('\n', line.back());
    EXPECT_EQ(nullptr, port);
}

TEST(SerialOpen, NoSettingsOrNoPortNameOpensNothing)
{
    SerialPort* port = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_EQ(RESULT_SYSTEM_CALL_FAILED, serialOpen(&port, nullptr));
    SerialConfig unnamed = {nullptr, 9600, 8, 1, 0, 0, 100, 100};
    EXPECT_EQ(RESULT_SYSTEM_CALL_FAILED, serialOpen(&port, &unnamed));
    // The diagnostics of the two refusals are only taken off stderr, not compared.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(nullptr, port);
    SerialConfig cfg = {"COM1", 9600, 8, 1, 0, 0, 100, 100};
    // A null out-pointer is refused even when the config names a port.
    EXPECT_EQ(RESULT_SYSTEM_CALL_FAILED, serialOpen(nullptr, &cfg));
}

TEST(SerialLayer, CallsWithoutARecordFailOrCloseNothing)
{
    SerialPort* none = nullptr;
    EXPECT_EQ(0, serialClose(&none));
    EXPECT_EQ(0, serialClose(nullptr));
    EXPECT_EQ(0, serialRelease(&none));
    char byte = 'x';
    // 0xA5 and 'x' are patterns that would show any write through the pointers.
    uint8_t lines = 0xA5;
    EXPECT_EQ(RESULT_SYSTEM_CALL_FAILED, serialWrite(nullptr, &byte, 1));
    EXPECT_EQ(RESULT_SYSTEM_CALL_FAILED, serialRead(nullptr, &byte, 1));
    EXPECT_EQ(RESULT_SYSTEM_CALL_FAILED, serialPurge(nullptr, 1, 1));
    EXPECT_EQ(RESULT_SYSTEM_CALL_FAILED, serialGetModemStatus(nullptr, &lines));
    EXPECT_EQ(RESULT_SYSTEM_CALL_FAILED, setRTS(nullptr, 1));
    EXPECT_EQ(RESULT_SYSTEM_CALL_FAILED, setDTR(nullptr, 1));
    EXPECT_EQ(RESULT_SYSTEM_CALL_FAILED, serialSetBaudRate(nullptr, 9600));
    // The failing calls leave the caller's buffers as they were.
    EXPECT_EQ('x', byte);
    EXPECT_EQ(0xA5, lines);
}

// ---- On a pty pair ----

class SerialOnPty : public testing::Test {
protected:
    // An ASSERT in SetUp skips the test body, so no test runs without a pair.
    void SetUp() override
    {
        ASSERT_TRUE(pair.start()) << pair.error();
        // Settings the open must replace and the close must bring back.
        ASSERT_TRUE(setLineState(pair.first(), FOUND_STATE));
    }
    // Releases whatever a test left open, including after a failed ASSERT. On a null record it
    // returns 0, as tested above.
    void TearDown() override
    {
        serialRelease(&port);
        serialRelease(&other);
    }

    // 9600 baud, 8 data bits, 1 stop bit, no parity and no flow control, with 100 ms time-outs
    // unless the caller gives others.
    SerialConfig config(const char* name, int32_t rxTimeout = 100, int32_t txTimeout = 100)
    {
        return SerialConfig{name, 9600, 8, 1, 0, 0, rxTimeout, txTimeout};
    }

    // Every field differs from what config() applies (4800 against 9600, two stop bits against
    // one, XON/XOFF both ways against none), so a test can tell the settings applied at open from
    // those brought back at close.
    static constexpr LineState FOUND_STATE = {4800, TWOSTOPBITS, false, true, true};

    PtyPair pair;
    SerialPort* port = nullptr;
    SerialPort* other = nullptr;
};

TEST_F(SerialOnPty, OpenAppliesTheSettingsAndCloseBringsBackThoseFound)
{
    SerialConfig cfg = config(pair.first());
    ASSERT_EQ(0, serialOpen(&port, &cfg));
    ASSERT_NE(nullptr, port);
    LineState open = {};
    ASSERT_TRUE(getLineState(pair.first(), &open));
    EXPECT_EQ(9600u, open.baudRate);
    EXPECT_EQ(ONESTOPBIT, open.stopBits);
    EXPECT_FALSE(open.outX) << "XON/XOFF of the port found stays off while it is open";
    EXPECT_FALSE(open.inX);

    // A successful close also sets the caller's pointer to null.
    EXPECT_EQ(0, serialClose(&port));
    EXPECT_EQ(nullptr, port);
    LineState closed = {};
    ASSERT_TRUE(getLineState(pair.first(), &closed));
    // The whole state is compared, so close must bring back the rate, the stop bits and both
    // XON/XOFF flags together.
    EXPECT_EQ(FOUND_STATE, closed);
}

TEST_F(SerialOnPty, CloseBringsBackTheSettingsFoundAlsoAfterARateChange)
{
    SerialConfig cfg = config(pair.first());
    ASSERT_EQ(0, serialOpen(&port, &cfg));
    // The rate is changed through the open record, and the port then shows 19200.
    EXPECT_EQ(0, serialSetBaudRate(port, 19200));
    LineState changed = {};
    ASSERT_TRUE(getLineState(pair.first(), &changed));
    EXPECT_EQ(19200u, changed.baudRate);

    // 14400 is not among the accepted rates (see the BaudRate test), so the refusal leaves the
    // port at 19200.
    EXPECT_EQ(RESULT_SERIAL_INVALID, serialSetBaudRate(port, 14400));
    ASSERT_TRUE(getLineState(pair.first(), &changed));
    EXPECT_EQ(19200u, changed.baudRate) << "a refused rate changes nothing";

    EXPECT_EQ(0, serialClose(&port));
    LineState closed = {};
    ASSERT_TRUE(getLineState(pair.first(), &closed));
    EXPECT_EQ(FOUND_STATE, closed);
}

TEST_F(SerialOnPty, RtsCtsFlowControlReachesThePort)
{
    // Of the handshake modes, a pty shows only hardware flow control (and parity and data bits
    // not at all: it keeps 8 bits without parity); the modes themselves are pinned above.
    struct Case {
        int32_t code;
        bool ctsFlow;
    };
    // Each case opens and closes the same record. The close sets port to null, so the next open
    // starts fresh on the restored settings.
    for (const Case c : {Case{0, false}, Case{1, true}, Case{2, false}, Case{3, false}}) {
        SCOPED_TRACE("flow control " + std::to_string(c.code));
        SerialConfig cfg = config(pair.first());
        cfg.flowControl = c.code;
        ASSERT_EQ(0, serialOpen(&port, &cfg));
        LineState open = {};
        ASSERT_TRUE(getLineState(pair.first(), &open));
        EXPECT_EQ(c.ctsFlow, open.ctsFlow);
        EXPECT_FALSE(open.outX);
        EXPECT_FALSE(open.inX);
        EXPECT_EQ(0, serialClose(&port));
    }
}

TEST_F(SerialOnPty, RefusedSettingsCloseThePortWithItsSettingsPutBack)
{
    for (const Refused& r : REFUSED) {
        SCOPED_TRACE(r.what);
        SerialConfig cfg = r.cfg;
        cfg.port = pair.first();
        testing::internal::CaptureStderr();
        // The open reports RESULT_SYSTEM_CALL_FAILED to its caller, while its diagnostic carries
        // the layer's own code, -22.
        EXPECT_EQ(RESULT_SYSTEM_CALL_FAILED, serialOpen(&port, &cfg));
        EXPECT_EQ("Erro [-22] configurando " + std::string(pair.first()) + "\n",
                  testing::internal::GetCapturedStderr());
        EXPECT_EQ(nullptr, port);
        LineState after = {};
        ASSERT_TRUE(getLineState(pair.first(), &after));
        // The port was already opened and its settings read before the refusal, so the close that
        // follows must put FOUND_STATE back.
        EXPECT_EQ(FOUND_STATE, after);
    }
}

TEST_F(SerialOnPty, OneByteReadOnASilentLineGivesZeroAfterTheTimeOut)
{
    // rxTimeout is 300 ms, while txTimeout keeps its 100 ms.
    SerialConfig cfg = config(pair.first(), 300);
    ASSERT_EQ(0, serialOpen(&port, &cfg));
    char byte = 'x';
    auto start = Clock::now();
    EXPECT_EQ(0, serialRead(port, &byte, 1));
    long took = elapsedMs(start);
    // rxTimeout + 100 ms = 400 ms.
    EXPECT_GE(took, 350);
    // The upper bound is loose for a loaded machine. It only catches a read that hangs.
    EXPECT_LE(took, 3000);
    // A read that times out writes nothing into the buffer.
    EXPECT_EQ('x', byte);
}

TEST_F(SerialOnPty, EveryByteValueWrittenAtOneEndIsReadAtTheOther)
{
    SerialConfig cfgA = config(pair.first());
    SerialConfig cfgB = config(pair.second());
    ASSERT_EQ(0, serialOpen(&port, &cfgA));
    ASSERT_EQ(0, serialOpen(&other, &cfgB));
    std::string sent;
    // All 256 values are sent, including NUL and the XON/XOFF characters. Both pass because open
    // turns software flow and null stripping off (fOutX, fInX and fNull are 0 in the flow-control
    // test).
    for (int value = 0; value < 256; ++value) {
        sent.push_back(static_cast<char>(value));
    }
    EXPECT_EQ(256, serialWrite(port, sent.data(), 256));
    EXPECT_EQ(sent, readAvailable(other, 256));
    // And back the other way.
    EXPECT_EQ(3, serialWrite(other, "abc", 3));
    EXPECT_EQ("abc", readAvailable(port, 3));
}

TEST_F(SerialOnPty, WriteOfZeroBytesGivesZero)
{
    SerialConfig cfg = config(pair.first());
    ASSERT_EQ(0, serialOpen(&port, &cfg));
    // A zero-length write succeeds with 0, but a null buffer with a non-zero length fails, for
    // writes and reads alike.
    EXPECT_EQ(0, serialWrite(port, "", 0));
    EXPECT_EQ(RESULT_SYSTEM_CALL_FAILED, serialWrite(port, nullptr, 1));
    EXPECT_EQ(RESULT_SYSTEM_CALL_FAILED, serialRead(port, nullptr, 1));
}

TEST_F(SerialOnPty, WriteTheLineTakesOnlyPartlyGivesTheBytesWrittenAfterThreeEmptyCalls)
{
    // With no per-byte transmit time, each write call waits at most 100 ms; nobody reads the
    // other end, so the line fills up and then takes nothing.
    SerialConfig cfg = config(pair.first(), 100, 0);
    // The other end is open but never read before the write ends. Its 200 ms rxTimeout sets how
    // long the last read below waits.
    SerialConfig cfgB = config(pair.second(), 200);
    ASSERT_EQ(0, serialOpen(&port, &cfg));
    ASSERT_EQ(0, serialOpen(&other, &cfgB));
    // 4 MiB, more than the pair can hold when nobody reads, so the write must stop short.
    std::vector<char> block(4 * 1024 * 1024, 'z');
    auto start = Clock::now();
    int32_t written = serialWrite(port, block.data(), static_cast<int32_t>(block.size()));
    long took = elapsedMs(start);
    ASSERT_GT(written, 0);
    ASSERT_LT(written, static_cast<int32_t>(block.size()));
    // Three empty calls of 100 ms each follow the last one that wrote.
    EXPECT_GE(took, 280);
    EXPECT_LE(took, 20000);

    // readAvailable stops when a read times out, so a size equal to written shows that the count
    // matches the bytes delivered.
    EXPECT_EQ(static_cast<size_t>(written), readAvailable(other, written).size())
        << "the count is what reached the other end";
    char byte = 0;
    // The read waits the other end's 200 ms and gives 0.
    EXPECT_EQ(0, serialRead(other, &byte, 1)) << "and nothing more came";
}

TEST_F(SerialOnPty, ModemLinesAndLineSwitchesOfAPtyFailWithTheirDiagnostics)
{
    SerialConfig cfg = config(pair.first());
    ASSERT_EQ(0, serialOpen(&port, &cfg));
    uint8_t lines = 0xA5;
    testing::internal::CaptureStderr();
    // A pty has no modem lines, so reading them fails with this diagnostic.
    EXPECT_EQ(RESULT_SYSTEM_CALL_FAILED, serialGetModemStatus(port, &lines));
    std::string text = testing::internal::GetCapturedStderr();
    EXPECT_EQ(0u, text.find("GetCommModemStatus error: ")) << text;
    EXPECT_EQ(0xA5, lines) << "the caller's byte is not touched";

    testing::internal::CaptureStderr();
    // Switching RTS or DTR fails with RESULT_SERIAL_CONFIG, not the modem status's
    // RESULT_SYSTEM_CALL_FAILED.
    EXPECT_EQ(RESULT_SERIAL_CONFIG, setRTS(port, 1));
    text = testing::internal::GetCapturedStderr();
    EXPECT_EQ(0u, text.find("setRTS():")) << text;

    testing::internal::CaptureStderr();
    EXPECT_EQ(RESULT_SERIAL_CONFIG, setDTR(port, 0));
    text = testing::internal::GetCapturedStderr();
    EXPECT_EQ(0u, text.find("setDTR():")) << text;
}

TEST_F(SerialOnPty, PurgeDropsReceivedBytesOnlyWhenAsked)
{
    SerialConfig cfgA = config(pair.first());
    SerialConfig cfgB = config(pair.second());
    ASSERT_EQ(0, serialOpen(&port, &cfgA));
    ASSERT_EQ(0, serialOpen(&other, &cfgB));
    ASSERT_EQ(4, serialWrite(other, "keep", 4));
    // Waiting until the four bytes are in the port's queue makes sure the purge acts on them and
    // not on an empty queue while the relay still holds them.
    ASSERT_TRUE(awaitReceived(pair.first(), 4));
    // With the first flag 0 the received bytes stay, and all four are read back.
    EXPECT_EQ(0, serialPurge(port, 0, 1));
    EXPECT_EQ("keep", readAvailable(port, 4));

    ASSERT_EQ(4, serialWrite(other, "drop", 4));
    ASSERT_TRUE(awaitReceived(pair.first(), 4));
    // With the first flag set, the four bytes received are dropped, so the read below times out
    // with 0.
    EXPECT_EQ(0, serialPurge(port, 1, 0));
    char byte = 0;
    EXPECT_EQ(0, serialRead(port, &byte, 1));
}

TEST_F(SerialOnPty, CloseOfAHungUpPortKeepsItButTheFinalReleaseLetsItGo)
{
    SerialConfig cfg = config(pair.first());
    ASSERT_EQ(0, serialOpen(&port, &cfg));
    pair.stop();  // the line hangs up: its settings can no longer be set
    SerialPort* held = port;
    // The close cannot put the settings back on a hung-up line, so it fails and keeps the record
    // for a later attempt.
    EXPECT_EQ(RESULT_SYSTEM_CALL_FAILED, serialClose(&port));
    EXPECT_EQ(held, port) << "a failed close keeps the record";
    // The release still reports the failure, but it lets the record go and nulls the pointer.
    EXPECT_EQ(RESULT_SYSTEM_CALL_FAILED, serialRelease(&port));
    EXPECT_EQ(nullptr, port);
}

}  // namespace
