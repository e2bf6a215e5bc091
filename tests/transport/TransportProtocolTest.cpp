// The transport of a service: the settings it reads from VarkoTrelmo.ini and the lines it logs,
// the framing it chooses, and the opening, closing and guarded operations of its port, over the
// tests' scripted channel (and once over a real COM port backed by a pty pair).
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "comm/TransportProtocol.h"
#include "config/Config.h"
#include "log/Logger.h"
#include "support/LogRecorder.h"
#include "support/PtyPair.h"
#include "support/TestChannel.h"
#include "support/TestFiles.h"

namespace {

// The section name written into VarkoTrelmo.ini and handed to setService, so every key below is
// read from this section.
const char* const SERVICE = "SIUTEST";
const char* const LOG_NAME = "TransportTestLog";

// An ordered list rather than a map: build writes the keys in this order, and the order in which
// the transport reads them decides which settings show before a refusal.
typedef std::vector<std::pair<std::string, std::string>> Keys;

// A complete serial service section, with no PhysicalLayer.
Keys serialSection()
{
    // DeviceProtocol comes last here and is not one of the eight settings getSerialConfig logs;
    // the tests derive every variant of the section from this one with with and without.
    return {
        {"DevicePort", "COM1"},         {"DeviceBaudrate", "9600"},
        {"DeviceDataBits", "8"},        {"DeviceStopBit", "1"},
        {"DeviceRxTimeout", "100"},     {"DeviceTxTimeout", "200"},
        {"DeviceParity", "NONE"},       {"DeviceFlowControl", "NONE"},
        {"DeviceProtocol", "Varko485"},
    };
}

// Takes keys by value and returns the changed copy. A key already present keeps its place, so
// with(serialSection(), "DeviceParity", "even") leaves parity seventh; an absent one, such as
// PhysicalLayer, is appended at the end.
Keys with(Keys keys, const std::string& name, const std::string& value)
{
    for (auto& key : keys) {
        if (key.first == name) {
            key.second = value;
            return keys;
        }
    }
    keys.emplace_back(name, value);
    return keys;
}

// Removes only the first entry with that name and returns the list unchanged when there is none.
Keys without(Keys keys, const std::string& name)
{
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        if (it->first == name) {
            keys.erase(it);
            break;
        }
    }
    return keys;
}

// Exact, case-sensitive match on the key name; build uses it to let a test's own log key replace
// the default.
bool names(const Keys& keys, const std::string& name)
{
    for (const auto& key : keys) {
        if (key.first == name) {
            return true;
        }
    }
    return false;
}

// Logging on, every level.
Keys logSettings()
{
    // Appended by build to every section, unless the test's keys already name the key.
    return {{"LogGenerate", "YES"}, {"LogPath", "C:\\VarkoTestLogs"}, {"LogName", LOG_NAME}};
}

// The INF lines getSerialConfig writes for serialSection: the key name in capitals, " = ", and the
// value, in the order the keys are read.
const std::vector<std::string> EIGHT_SETTINGS = {
    "DEVICEPORT = COM1",      "DEVICEBAUDRATE = 9600", "DEVICEDATABITS = 8",
    "DEVICESTOPBIT = 1",      "DEVICERXTIMEOUT = 100", "DEVICETXTIMEOUT = 200",
    "DEVICEPARITY = NONE",    "DEVICEFLOWCONTROL = NONE",
};

class TransportTest : public testing::Test {
protected:
    // Without the recording log library no line could be checked, so each test stops here if it
    // does not load.
    void SetUp() override { ASSERT_TRUE(recorder.load()); }

    void TearDown() override
    {
        transport.reset();  // before the Config, whose texts it points to
        logger.reset();
        config.reset();
        // Removes the ini so that no section is left behind for the next test.
        removeFile(std::string(FIXED_DIRECTORY) + "VarkoTrelmo.ini");
    }

    // Writes the service's section (and the log settings, unless keys name them) and builds the
    // Config, the Logger and the transport from it; the log is recorded from here on.
    void build(const Keys& keys)
    {
        // build is called several times within one test, so the previous objects go first, in the
        // same order as in TearDown.
        transport.reset();
        logger.reset();
        config.reset();
        // The section header followed by one key=value line per key, each ended with CRLF.
        std::string text = std::string("[") + SERVICE + "]\r\n";
        Keys all = keys;
        // A test that names LogName itself keeps its value; only the log settings it does not name
        // are added.
        for (const auto& setting : logSettings()) {
            if (!names(keys, setting.first)) {
                all.push_back(setting);
            }
        }
        for (const auto& key : all) {
            text += key.first + "=" + key.second + "\r\n";
        }
        // The file lives in the fixed directory; setPathIniFile is then asked to find it.
        ASSERT_TRUE(writeTextFile(std::string(FIXED_DIRECTORY) + "VarkoTrelmo.ini", text));
        config.reset(new Config);
        ASSERT_EQ(SUCCESS, config->setService(SERVICE));
        ASSERT_EQ(SUCCESS, config->setPathIniFile());
        logger.reset(new Logger);
        ASSERT_EQ(SUCCESS, logger->initialize(config.get()));
        // Cleared after the Config and the Logger are set up and before the transport is
        // constructed, so lineCount and messages see only what the transport logs from its
        // constructor on.
        recorder.clear();
        ServiceContext context = {logger.get(), config.get()};
        transport.reset(new TransportProtocol(&context));
    }

    // Builds the transport and gives it the scripted channel for its port.
    void buildWithChannel(const Keys& keys)
    {
        build(keys);
        // The transport takes the TestChannel over: the tests see it deleted through
        // script.destroyed, by closePort or by the destructor. The channel reports every call into
        // script.
        transport->adoptChannel(new TestChannel(&script));
    }

    // The messages logged at level under function (the end of the line's context), in order.
    std::vector<std::string> messages(int level, const char* function)
    {
        // Keeps only the lines at exactly level whose context, after its first '|', equals
        // function as a whole; a context with no '|' never matches.
        std::vector<std::string> found;
        for (const LogRecord& line : recorder.textLines()) {
            size_t bar = line.context.find('|');
            if (line.level == level && bar != std::string::npos &&
                line.context.substr(bar + 1) == function) {
                found.push_back(line.message);
            }
        }
        return found;
    }

    // Counts every recorded text line at every level since the last clear.
    size_t lineCount() { return recorder.textLines().size(); }

    // The fields are destroyed in reverse order, so script outlives the transport and the channel
    // that reports into it.
    LogRecorder recorder;
    ChannelScript script;
    std::unique_ptr<Config> config;
    std::unique_ptr<Logger> logger;
    std::unique_ptr<TransportProtocol> transport;
};

// ---- Construction and the serial settings ----

TEST_F(TransportTest, FullSerialSectionGivesTheEightSettingsLoggedInOrder)
{
    // Construction reads the settings and chooses the framing but opens nothing: no port, no
    // channel, no lock.
    build(serialSection());
    EXPECT_EQ(SUCCESS, transport->constructionResult());
    EXPECT_STREQ("SERIAL", transport->physicalLayerText());
    // With no PhysicalLayer key the transport takes the default layer, which the line above shows
    // is SERIAL.
    EXPECT_EQ(transport->defaultPhysicalLayerText(), transport->physicalLayerText());
    EXPECT_TRUE(transport->framing() == &TransportProtocol::protocolVarko485);
    EXPECT_FALSE(transport->portOpen());
    EXPECT_EQ(nullptr, transport->channel());
    EXPECT_EQ(nullptr, transport->portLock());

    const SerialConfig& cfg = transport->serialConfig();
    EXPECT_STREQ("COM1", cfg.port);
    // Compared as pointers, not as text.
    const char* cached = nullptr;
    ASSERT_EQ(SUCCESS, config->getDeviceConfig(CONFIG_DEVICE_PORT, &cached));
    EXPECT_EQ(cached, cfg.port) << "the port text is the Config's own, not a copy";
    EXPECT_EQ(9600, cfg.baudRate);
    EXPECT_EQ(8, cfg.dataBits);
    EXPECT_EQ(1, cfg.stopBits);
    EXPECT_EQ(100, cfg.rxTimeout);
    EXPECT_EQ(200, cfg.txTimeout);
    EXPECT_EQ(SERIAL_PARITY_NONE, cfg.parity);
    EXPECT_EQ(SERIAL_FLOW_NONE, cfg.flowControl);

    EXPECT_EQ(EIGHT_SETTINGS, messages(LOG_INF, "getSerialConfig"));
    // Exactly eight lines at every level: a successful construction logs nothing beyond the
    // settings.
    EXPECT_EQ(EIGHT_SETTINGS.size(), lineCount()) << "and no other line";
}

TEST_F(TransportTest, ParityTextsGiveTheirCodesAndOnlyInCapitals)
{
    struct Case {
        const char* text;
        int32_t code;
    };
    // Parity codes run from 0 for NONE to 4 for SPACE; each case builds anew from an unchanged
    // section.
    for (const Case c : {Case{"NONE", 0}, Case{"ODD", 1}, Case{"EVEN", 2}, Case{"MARK", 3},
                         Case{"SPACE", 4}}) {
        build(with(serialSection(), "DeviceParity", c.text));
        EXPECT_EQ(SUCCESS, transport->constructionResult()) << c.text;
        EXPECT_EQ(c.code, transport->serialConfig().parity) << c.text;
    }

    // The same word in lower case is refused: the comparison is case-sensitive.
    build(with(serialSection(), "DeviceParity", "even"));
    EXPECT_EQ(ERR_CFG_INVALID_VALUE, transport->constructionResult());
    std::vector<std::string> settings = messages(LOG_INF, "getSerialConfig");
    // Parity is the seventh key read: it is logged and then refused, and flow control, read after
    // it, never shows.
    ASSERT_EQ(7u, settings.size());
    EXPECT_EQ("DEVICEPARITY = even", settings.back()) << "the text shows before it is refused";
    // Two error lines come out of one refusal: getSerialConfig names the key, and the constructor
    // adds its own line under TransportProtocol.
    EXPECT_EQ(std::vector<std::string>{"getSerialConfig - ERR_CFG_INVALID_VALUE in DEVICEPARITY"},
              messages(LOG_ERR, "getSerialConfig"));
    EXPECT_EQ(std::vector<std::string>{"Error in getSerialConfig"},
              messages(LOG_ERR, "TransportProtocol"));
    const SerialConfig& cfg = transport->serialConfig();
    EXPECT_STREQ("COM1", cfg.port);
    EXPECT_EQ(200, cfg.txTimeout) << "what was read before stays";
    // The refused parity is left at 0, and flow control, never read, stays 0 too.
    EXPECT_EQ(0, cfg.parity);
    EXPECT_EQ(0, cfg.flowControl);
}

TEST_F(TransportTest, FlowControlTextsGiveTheirCodes)
{
    struct Case {
        const char* text;
        int32_t code;
    };
    // Flow control codes run from 0 for NONE to 3 for XON_XOFF.
    for (const Case c : {Case{"NONE", 0}, Case{"RTS_CTS", 1}, Case{"DTR_DSR", 2},
                         Case{"XON_XOFF", 3}}) {
        build(with(serialSection(), "DeviceFlowControl", c.text));
        EXPECT_EQ(SUCCESS, transport->constructionResult()) << c.text;
        EXPECT_EQ(c.code, transport->serialConfig().flowControl) << c.text;
    }

    // Parity is set to ODD so that a value read before the refused key can be told from the
    // default 0.
    build(with(with(serialSection(), "DeviceFlowControl", "rts_cts"), "DeviceParity", "ODD"));
    EXPECT_EQ(ERR_CFG_INVALID_VALUE, transport->constructionResult());
    // Flow control is the last of the eight, so its line is the last one logged.
    EXPECT_EQ("DEVICEFLOWCONTROL = rts_cts", messages(LOG_INF, "getSerialConfig").back());
    EXPECT_EQ(
        std::vector<std::string>{"getSerialConfig - ERR_CFG_INVALID_VALUE in DEVICEFLOWCONTROL"},
        messages(LOG_ERR, "getSerialConfig"));
    EXPECT_EQ(SERIAL_PARITY_ODD, transport->serialConfig().parity)
        << "everything but the flow control";
    EXPECT_EQ(0, transport->serialConfig().flowControl);
}

TEST_F(TransportTest, KeyThatCannotBeReadStopsTheSettingsWhereItStands)
{
    // DevicePort is the first key read: nothing is logged at INF, the port stays null and every
    // later field keeps 0.
    build(without(serialSection(), "DevicePort"));
    EXPECT_EQ(ERR_CFG_NOT_DEFINED, transport->constructionResult());
    const SerialConfig& cfg = transport->serialConfig();
    EXPECT_EQ(nullptr, cfg.port);
    EXPECT_EQ(0, cfg.baudRate);
    EXPECT_EQ(0, cfg.dataBits);
    EXPECT_EQ(0, cfg.rxTimeout);
    EXPECT_EQ(0, cfg.flowControl);
    EXPECT_TRUE(messages(LOG_INF, "getSerialConfig").empty());
    EXPECT_EQ(std::vector<std::string>{"getSerialConfig - Error in catch DEVICEPORT"},
              messages(LOG_ERR, "getSerialConfig"));
    EXPECT_EQ(std::vector<std::string>{"Error in getSerialConfig"},
              messages(LOG_ERR, "TransportProtocol"));

    // DeviceStopBit is the fourth key: port, baud rate and data bits were read before it (3 INF
    // lines), and nothing after it is read.
    build(without(serialSection(), "DeviceStopBit"));
    EXPECT_EQ(ERR_CFG_NOT_DEFINED, transport->constructionResult());
    EXPECT_EQ(8, transport->serialConfig().dataBits) << "read before the missing key";
    EXPECT_EQ(0, transport->serialConfig().stopBits);
    EXPECT_EQ(0, transport->serialConfig().rxTimeout) << "not read after it";
    EXPECT_EQ(3u, messages(LOG_INF, "getSerialConfig").size());
    EXPECT_EQ(std::vector<std::string>{"getSerialConfig - Error in catch DEVICESTOPBIT"},
              messages(LOG_ERR, "getSerialConfig"));
}

// Varko485 needs both time-outs above 0; VarkoDireto takes 0 but refuses a negative value. The
// framing is therefore known before the time-outs are checked.
TEST_F(TransportTest, TimeOutsThatTheFramingCannotUseAreRefused)
{
    struct Case {
        const char* protocol;
        const char* key;
        const char* value;
        const char* refusal;  // null: accepted
    };
    const Case cases[] = {
        {"Varko485", "DeviceRxTimeout", "0", "DEVICERXTIMEOUT"},
        {"Varko485", "DeviceTxTimeout", "0", "DEVICETXTIMEOUT"},
        {"Varko485", "DeviceRxTimeout", "-1", "DEVICERXTIMEOUT"},
        {"VarkoDireto", "DeviceTxTimeout", "-100", "DEVICETXTIMEOUT"},
        {"VarkoDireto", "DeviceRxTimeout", "0", nullptr},
        {"VarkoDireto", "DeviceTxTimeout", "0", nullptr},
        {"Varko485", "DeviceRxTimeout", "1", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.protocol) + " " + c.key + "=" + c.value);
        build(with(with(serialSection(), "DeviceProtocol", c.protocol), c.key, c.value));
        std::vector<std::string> settings = messages(LOG_INF, "getSerialConfig");
        if (!c.refusal) {
            EXPECT_EQ(SUCCESS, transport->constructionResult());
            EXPECT_EQ(8u, settings.size());
            continue;
        }
        EXPECT_EQ(ERR_CFG_INVALID_VALUE, transport->constructionResult());
        ASSERT_FALSE(settings.empty());
        // The refused value is logged exactly as written, then refused under the capitalised key
        // name.
        EXPECT_EQ(std::string(c.refusal) + " = " + c.value, settings.back())
            << "the value is shown before it is refused";
        std::string refusal =
            "getSerialConfig - ERR_CFG_INVALID_VALUE in " + std::string(c.refusal);
        EXPECT_EQ(std::vector<std::string>{refusal}, messages(LOG_ERR, "getSerialConfig"));
        // A transport whose construction failed hands that same result back from openPort.
        EXPECT_EQ(ERR_CFG_INVALID_VALUE, transport->openPort());
    }
}

TEST_F(TransportTest, BaudRateThatIsNoNumberReadsAsZero)
{
    // A baud rate that is not a number is taken as 0 at construction and is not refused; the port
    // layer refuses it at open (see BaudRateThatIsNoNumberFailsInThePortLayerAtOpen).
    build(with(serialSection(), "DeviceBaudrate", "abc"));
    EXPECT_EQ(SUCCESS, transport->constructionResult());
    EXPECT_EQ(0, transport->serialConfig().baudRate);
    // Baud rate is the second key, so its line is at index 1.
    EXPECT_EQ("DEVICEBAUDRATE = 0", messages(LOG_INF, "getSerialConfig").at(1));
}

// ---- The framing ----

TEST_F(TransportTest, ProtocolNamesChooseTheirFramingWholeAndCaseSensitively)
{
    build(with(serialSection(), "DeviceProtocol", "VarkoDireto"));
    EXPECT_EQ(SUCCESS, transport->constructionResult());
    EXPECT_TRUE(transport->framing() == &TransportProtocol::protocolVarkoDireto);

    // Lower case, a trailing character, upper case and an empty name are all refused: only the
    // exact name chooses a framing.
    for (const char* name : {"varko485", "Varko4851", "VARKODIRETO", ""}) {
        SCOPED_TRACE(name);
        build(with(serialSection(), "DeviceProtocol", name));
        EXPECT_EQ(ERR_SER_INVALID_PROTOCOL, transport->constructionResult());
        EXPECT_TRUE(transport->framing() == nullptr);
        EXPECT_EQ(std::vector<std::string>{"ERR_SER_INVALID_PROTOCOL"},
                  messages(LOG_ERR, "setCallProtocol"));
        EXPECT_EQ(std::vector<std::string>{"Error in setCallProtocol"},
                  messages(LOG_ERR, "TransportProtocol"));
        // The framing is chosen before any serial key is read, so a refused protocol leaves the
        // serial settings empty.
        EXPECT_TRUE(messages(LOG_INF, "getSerialConfig").empty()) << "no serial key was read";
        EXPECT_EQ(nullptr, transport->serialConfig().port);
    }
}

TEST_F(TransportTest, WithoutDeviceProtocolNothingMoreIsReadAndEveryOpenFailsSilently)
{
    buildWithChannel(without(serialSection(), "DeviceProtocol"));
    // Without DeviceProtocol the constructor logs a single error line and stops.
    EXPECT_EQ(ERR_CFG_NOT_DEFINED, transport->constructionResult());
    EXPECT_EQ(std::vector<std::string>{"Error in DEVICEPROTOCOL"},
              messages(LOG_ERR, "TransportProtocol"));
    EXPECT_EQ(1u, lineCount()) << "no serial key was read, no framing chosen";
    EXPECT_EQ(nullptr, transport->protocolText());

    recorder.clear();
    // Opened twice to show that a repeated open stays as silent as the first: no line, and the
    // channel is never opened.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(ERR_CFG_NOT_DEFINED, transport->openPort());
    }
    EXPECT_EQ(0u, lineCount());
    EXPECT_EQ(0, script.opens);
}

// ---- Opening and closing ----

TEST_F(TransportTest, PhysicalLayerOtherThanSerialReadsNoSerialKeyAndDoesNotOpen)
{
    // Lower-case "serial" is not the serial layer. Construction still succeeds; only openPort
    // refuses the layer. The key is appended to the end of the section.
    for (const char* layer : {"USB", "serial"}) {
        SCOPED_TRACE(layer);
        build(with(serialSection(), "PhysicalLayer", layer));
        EXPECT_EQ(SUCCESS, transport->constructionResult());
        EXPECT_STREQ(layer, transport->physicalLayerText());
        // No line at all, so no serial key is read for a layer other than SERIAL.
        EXPECT_EQ(0u, lineCount()) << "no serial key was read";
        EXPECT_EQ(nullptr, transport->serialConfig().port);

        EXPECT_EQ(ERR_TRP_UNKNOWN_PHYSICALLAYER, transport->openPort());
        EXPECT_EQ(std::vector<std::string>{"Enable [PhysicalLayer=" + std::string(layer) + "]"},
                  messages(LOG_INF, "openPort"));
        EXPECT_EQ(
            std::vector<std::string>{"Unknown PhysicalLayer flag [" + std::string(layer) + "]"},
            messages(LOG_ERR, "openPort"));
        // build, not buildWithChannel, gave no channel, so this shows that openPort makes none for
        // a layer it does not know.
        EXPECT_EQ(nullptr, transport->channel()) << "no channel object";
        EXPECT_FALSE(transport->portOpen());
    }
}

TEST_F(TransportTest, OpenOpensTheChannelWithTheSettingsAndTakesALockNamedAfterThePort)
{
    buildWithChannel(with(serialSection(), "DevicePort", "COM31"));
    ASSERT_EQ(SUCCESS, transport->openPort());
    EXPECT_TRUE(transport->portOpen());
    EXPECT_EQ(1, script.opens);
    // The channel is handed the transport's own SerialConfig by address, not a copy.
    EXPECT_EQ(&transport->serialConfig(), script.openedWith);
    EXPECT_EQ("COM31", script.portAtOpen);
    EXPECT_EQ(9600, script.settingsAtOpen.baudRate);
    EXPECT_EQ(std::vector<std::string>{"Enable [PhysicalLayer=SERIAL]"},
              messages(LOG_INF, "openPort"));
    ASSERT_NE(nullptr, transport->portLock());

    // The lock is the semaphore of the port's name: held through the transport's handle, it
    // keeps out a handle made from the name.
    SemaphoreHandle byName = nullptr;
    // The test makes its own handle from the name COM31, independent of the transport's handle.
    ASSERT_EQ(SUCCESS, createSemaphore("COM31", &byName));
    ASSERT_EQ(SUCCESS, waitSemaphore(transport->portLock()));
    // While the lock is held through the transport's handle, the handle made from the name cannot
    // take it within 100 ms.
    EXPECT_EQ(ERR_SEM_TIMEOUT, waitHandleTimeout(byName, 100));
    ASSERT_EQ(SUCCESS, releaseSemaphore(transport->portLock()));
    // Once released, the name's handle gets it; the test then gives back and destroys its own
    // handle so that the name is not left held.
    EXPECT_EQ(SUCCESS, waitHandleTimeout(byName, 1000));
    releaseSemaphore(byName);
    destroySemaphore("COM31", &byName);
}

TEST_F(TransportTest, SecondOpenOfAnOpenTransportDoesNothing)
{
    buildWithChannel(serialSection());
    ASSERT_EQ(SUCCESS, transport->openPort());
    // Kept so the second open can be shown to keep the same lock rather than make another.
    SemaphoreHandle lock = transport->portLock();
    recorder.clear();
    EXPECT_EQ(SUCCESS, transport->openPort());
    EXPECT_EQ(1, script.opens);
    EXPECT_EQ(lock, transport->portLock());
    // The second open logs nothing, not even the Enable line.
    EXPECT_EQ(0u, lineCount());
}

TEST_F(TransportTest, CloseClosesAndDeletesTheChannelAndTheLock)
{
    buildWithChannel(serialSection());
    ASSERT_EQ(SUCCESS, transport->openPort());
    EXPECT_EQ(SUCCESS, transport->closePort());
    EXPECT_EQ(1, script.closes);
    EXPECT_TRUE(script.destroyed);
    EXPECT_EQ(nullptr, transport->channel());
    EXPECT_EQ(nullptr, transport->portLock());
    EXPECT_FALSE(transport->portOpen());
    // Once closed, a further close fails, as it does on a transport that was never opened.
    EXPECT_EQ(ERR_TRP_PORT_NOT_OPENED, transport->closePort());
}

TEST_F(TransportTest, CloseOfATransportThatIsNotOpenFails)
{
    buildWithChannel(serialSection());
    EXPECT_EQ(ERR_TRP_PORT_NOT_OPENED, transport->closePort());
    EXPECT_EQ(0, script.closes);
}

TEST_F(TransportTest, FailedOpenKeepsTheChannelForTheNextOpenAndTheDestructorDeletesIt)
{
    buildWithChannel(serialSection());
    // The scripted channel fails its open from here on.
    script.openResult = ERR_SER_OPEN_FAILED;
    EXPECT_EQ(ERR_SER_OPEN_FAILED, transport->openPort());
    EXPECT_EQ(std::vector<std::string>{"Open Lib ERROR..."}, messages(LOG_ERR, "openPort"));
    EXPECT_FALSE(transport->portOpen());
    EXPECT_EQ(nullptr, transport->portLock());
    EXPECT_EQ(ERR_TRP_PORT_NOT_OPENED, transport->closePort());
    // A failed open keeps the channel object: the transport neither closes nor deletes it, and no
    // lock is made.
    EXPECT_FALSE(script.destroyed) << "the channel object stays";

    script.openResult = SUCCESS;
    EXPECT_EQ(SUCCESS, transport->openPort());
    // The kept channel is opened a second time; no new one is made.
    EXPECT_EQ(2, script.opens) << "the same channel object was opened again";
    // Set to fail again for the next build's channel, whose open at the end of the test must fail.
    script.openResult = ERR_SER_OPEN_FAILED;
    ASSERT_EQ(SUCCESS, transport->closePort());

    buildWithChannel(serialSection());
    // Reset because closePort has already deleted the previous channel; it now shows the deletion
    // of the new, never-opened one.
    script.destroyed = false;
    EXPECT_EQ(ERR_SER_OPEN_FAILED, transport->openPort());
    transport.reset();
    // The destructor deletes the channel even though its open failed.
    EXPECT_TRUE(script.destroyed);
}

TEST_F(TransportTest, FailedCloseLeavesTheTransportOpenAndTheDestructorStillReleases)
{
    buildWithChannel(serialSection());
    ASSERT_EQ(SUCCESS, transport->openPort());
    script.closeResult = ERR_SER_CLOSE_FAILED;
    EXPECT_EQ(ERR_SER_CLOSE_FAILED, transport->closePort());
    // A failed close changes nothing: the port stays open with its channel and its lock.
    EXPECT_TRUE(transport->portOpen());
    EXPECT_NE(nullptr, transport->channel());
    EXPECT_NE(nullptr, transport->portLock());
    EXPECT_FALSE(script.destroyed);
    transport.reset();
    // The destructor closes once more, still against the failing result, and deletes the channel
    // anyway.
    EXPECT_EQ(2, script.closes) << "the destructor tried to close once more";
    EXPECT_TRUE(script.destroyed);
}

TEST_F(TransportTest, DestroyingAnOpenTransportClosesItsPort)
{
    buildWithChannel(serialSection());
    ASSERT_EQ(SUCCESS, transport->openPort());
    transport.reset();
    // Destroying an open transport closes its channel once and deletes it.
    EXPECT_EQ(1, script.closes);
    EXPECT_TRUE(script.destroyed);
}

TEST_F(TransportTest, PortNamedLikeTheLogIsRefusedBeforeTheChannelOpens)
{
    // The Logger refuses the name of a COM port as LogName, so the port here is named otherwise.
    buildWithChannel(with(with(serialSection(), "DevicePort", "SIULOG"), "LogName", "SIULOG"));
    ASSERT_EQ(SUCCESS, transport->constructionResult());
    // Construction accepts the name; only openPort compares the port name with LogName, and it
    // does so before the channel is opened.
    EXPECT_EQ(ERR_CFG_INVALID_VALUE, transport->openPort());
    EXPECT_EQ(std::vector<std::string>{"Port name equals LogName [SIULOG]"},
              messages(LOG_ERR, "openPort"));
    EXPECT_EQ(0, script.opens);
    EXPECT_FALSE(transport->portOpen());
}

TEST_F(TransportTest, PortLockThatCannotBeMadeLeavesThePortOpen)
{
    // A backslash is no part of a semaphore name the system accepts.
    buildWithChannel(with(serialSection(), "DevicePort", "CO\\M1"));
    // Failing to make the lock does not fail the open; the transport runs on without one.
    EXPECT_EQ(SUCCESS, transport->openPort());
    EXPECT_TRUE(transport->portOpen());
    EXPECT_EQ(nullptr, transport->portLock());
    EXPECT_EQ(2, transport->write("ab", 2)) << "the exchanges run without the lock";
    EXPECT_EQ(SUCCESS, transport->closePort());
}

TEST_F(TransportTest, BaudRateThatIsNoNumberFailsInThePortLayerAtOpen)
{
    // A real pseudo-terminal pair; the transport is built without the scripted channel, so
    // openPort makes a serial channel of its own on pair.first().
    PtyPair pair;
    ASSERT_TRUE(pair.start()) << pair.error();
    build(with(with(serialSection(), "DevicePort", pair.first()), "DeviceBaudrate", "abc"));
    ASSERT_EQ(SUCCESS, transport->constructionResult());
    // The port layer reports its failure on stderr, which is captured to check the line.
    testing::internal::CaptureStderr();
    EXPECT_EQ(ERR_SER_OPEN_FAILED, transport->openPort());
    EXPECT_EQ("Erro [-22] configurando " + std::string(pair.first()) + "\n",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ(std::vector<std::string>{"Open Lib ERROR..."}, messages(LOG_ERR, "openPort"));
    EXPECT_FALSE(transport->portOpen());
    // Like the scripted channel, the serial channel made for a failed open stays with the
    // transport.
    EXPECT_NE(nullptr, transport->channel()) << "the serial channel made for the open stays";
    EXPECT_EQ(ERR_TRP_PORT_NOT_OPENED, transport->closePort());
}

// ---- The guarded channel operations ----

TEST_F(TransportTest, GuardedOperationsOfAClosedTransportTouchNoChannel)
{
    buildWithChannel(serialSection());
    char buffer[4] = {'a', 'b', 'c', 'd'};
    // A closed transport answers a read with the serial layer's code, but a write or a flush with
    // the transport's own.
    EXPECT_EQ(ERR_SER_PORT_NOT_OPENED, transport->read(buffer, 4));
    EXPECT_EQ(ERR_TRP_PORT_NOT_OPENED, transport->write(buffer, 4));
    EXPECT_EQ(ERR_TRP_PORT_NOT_OPENED, transport->flush(0x05));
    EXPECT_EQ(0, script.readCalls);
    EXPECT_TRUE(script.writes.empty());
    EXPECT_TRUE(script.flushes.empty());
}

TEST_F(TransportTest, GuardedOperationsHandOnTheChannelsResults)
{
    buildWithChannel(serialSection());
    ASSERT_EQ(SUCCESS, transport->openPort());
    // The scripted channel's first read gives "xyz", and its first write fails.
    script.reads = {"xyz"};
    script.writeResults = {ERR_SER_WRITE_FAILED};
    char buffer[8] = {};
    EXPECT_EQ(3, transport->read(buffer, 8));
    EXPECT_EQ("xyz", std::string(buffer, 3));
    // The failed write leaves nothing in script.writes; only the later write "cd" does.
    EXPECT_EQ(ERR_SER_WRITE_FAILED, transport->write("ab", 2));
    EXPECT_EQ(2, transport->write("cd", 2));
    EXPECT_EQ(std::vector<std::string>{"cd"}, script.writes);
    EXPECT_EQ(SUCCESS, transport->flush(0x05));
    EXPECT_EQ(std::vector<uint8_t>{0x05}, script.flushes);
    // A successful flush logs nothing; the failed flush below logs one error line under flush.
    EXPECT_TRUE(messages(LOG_ERR, "flush").empty());

    script.flushResult = ERR_SER_FLUSH_FAILED;
    EXPECT_EQ(ERR_SER_FLUSH_FAILED, transport->flush(0x01));
    EXPECT_EQ(std::vector<std::string>{"Command error: [-40014]"}, messages(LOG_ERR, "flush"));
}

TEST_F(TransportTest, GuardedOperationWaitsForThePortLock)
{
    buildWithChannel(serialSection());
    ASSERT_EQ(SUCCESS, transport->openPort());
    // The test takes the port lock itself, so the writer thread must wait for it.
    ASSERT_EQ(SUCCESS, waitSemaphore(transport->portLock()));
    std::atomic<bool> written{false};
    std::thread writer([&] {
        transport->write("q", 1);
        written = true;
    });
    // 300 ms gives the blocked write time to show that it has not run.
    sleepMs(300);
    EXPECT_FALSE(written) << "the write ran while the lock was held";
    ASSERT_EQ(SUCCESS, releaseSemaphore(transport->portLock()));
    writer.join();
    EXPECT_TRUE(written);
    // After the release the write goes through once, and only then.
    EXPECT_EQ(std::vector<std::string>{"q"}, script.writes);
}

}  // namespace
