// The steps of the terminal stand-in's run.
#include "standins/Terminal/TerminalSession.h"

#include <cstdio>
#include <cstring>

#include "common/ResultCodes.h"

namespace {

// Printed per group, indexed by the same group number as sensorGroups and the low_ masks.
const char* const GROUP_LABELS[ELEMENT_GROUP_COUNT] = {
    "door", "lock", "sensor", "position", "auxiliary", "cassette", "vendor"};

const int INDICATOR_BLINKING = 2;
const int BUZZER_ON = 1;
const size_t CALL_TEXT_SIZE = 160;

// What the state codes of the sensor-status call say.
struct StateText {
    int32_t code;
    const char* text;
};
// Looked up by code, first match winning; a code not listed, such as the 0 that an unwritten slot
// keeps, reads "unknown".
const StateText STATE_TEXTS[] = {
    {1, "not read"}, {5, "set"},   {4, "clear"}, {7, "set"}, {6, "clear"},
    {8, "set"},      {9, "clear"}, {3, "set"},   {2, "clear"},
};

const char* stateText(int32_t code)
{
    for (const StateText& state : STATE_TEXTS) {
        if (state.code == code) {
            return state.text;
        }
    }
    return "unknown";
}

}  // namespace

bool TerminalSession::report(const char* call, ResultCode result)
{
    // Pads the call text to 62 columns so the results line up; failed_ stays set once any call
    // fails, which main turns into exit status 1.
    std::printf("%-62s -> %d %s\n", call, result, errorName(result));
    failed_ = failed_ || result != SUCCESS;
    return result == SUCCESS;
}

bool TerminalSession::open(const char* service)
{
    char call[CALL_TEXT_SIZE];
    std::snprintf(call, sizeof(call), "SIU_Open(\"%s\")", service);
    bool opened = report(call, siu_.open(service, &handle_));
    // Printed whether or not the open succeeded; after a failure it may still show the initial -1.
    std::printf("  handle %d\n", handle_);
    return opened;
}

void TerminalSession::close(const char* service)
{
    char call[CALL_TEXT_SIZE];
    std::snprintf(call, sizeof(call), "SIU_Close(\"%s\")", service);
    // Passes the handle's address, and the value printed after it shows what the library left
    // there.
    report(call, siu_.close(service, &handle_));
    std::printf("  handle %d\n", handle_);
}

void TerminalSession::showDeviceInfo()
{
    char* version = nullptr;
    uint32_t* low = low_;
    uint32_t* high = high_;
    // Fills low_ and high_ for each group and, after them, the indicator pair at INDICATOR_MASK;
    // configured reads only low_, so the later steps see configured elements only after this call
    // succeeded.
    ResultCode result = siu_.getDeviceInfo(
        handle_, &version, &low[0], &high[0], &low[1], &high[1], &low[2], &high[2], &low[3],
        &high[3], &low[4], &high[4], &low[5], &high[5], &low[6], &high[6], &low[INDICATOR_MASK],
        &high[INDICATOR_MASK]);
    if (!report("SIU_GetDeviceInfo", result)) {
        return;
    }
    std::printf("  version \"%s\"\n  configured elements:\n", version);
    for (int group = 0; group < ELEMENT_GROUP_COUNT; ++group) {
        for (int index = 0; index < sensorGroups[group].count; ++index) {
            // Tests bit index of the group's low mask: with low_[2] == 0x5, sensor elements 0 and
            // 2 are listed.
            if (configured(group, index)) {
                std::printf("    %-10s %2d %s\n", GROUP_LABELS[group], index,
                            sensorGroups[group].names[index]);
            }
        }
    }
    for (int index = 0; index < INDICATOR_COUNT; ++index) {
        if (configured(INDICATOR_MASK, index)) {
            std::printf("    %-10s %2d %s\n", "indicator", index, indicatorNames[index]);
        }
    }
    // Runs only on success, after the version text is printed; its own result counts toward
    // failed().
    report("SIU_freeBuffer(version)", siu_.freeBuffer(&version));
}

void TerminalSession::showSensorStatus()
{
    int32_t states[ELEMENT_GROUP_COUNT][SENSOR_ARRAY_SIZE];
    // Zeroed so that slots the library leaves untouched read as "unknown" rather than as stack
    // garbage.
    std::memset(states, 0, sizeof(states));
    ResultCode result = siu_.getSensorStatus(handle_, states[0], states[1], states[2], states[3],
                                             states[4], states[5], states[6]);
    if (!report("SIU_GetSensorStatus", result)) {
        return;
    }
    for (int group = 0; group < ELEMENT_GROUP_COUNT; ++group) {
        for (int index = 0; index < sensorGroups[group].count; ++index) {
            if (configured(group, index)) {
                int32_t state = states[group][index];
                std::printf("    %-40s %d %s\n", sensorGroups[group].names[index], state,
                            stateText(state));
            }
        }
    }
}

void TerminalSession::setOutputs()
{
    int indicator = 0;
    // Picks the lowest set bit of the indicator mask: with a mask of 0x6 the indicator is 1.
    while (indicator < INDICATOR_COUNT && !configured(INDICATOR_MASK, indicator)) {
        ++indicator;
    }
    if (indicator < INDICATOR_COUNT) {
        char call[CALL_TEXT_SIZE];
        std::snprintf(call, sizeof(call), "SIU_SetIndicator(%s, blinking)",
                      indicatorNames[indicator]);
        report(call, siu_.setIndicator(handle_, indicator, INDICATOR_BLINKING));
    } else {
        // The indicator masks come from SIU_GetDeviceInfo: without them no indicator is known.
        std::printf("SIU_SetIndicator skipped: no configured indicator is known (SIU_GetDeviceInfo"
                    " failed or named none)\n");
    }
    // The buzzer call runs whether or not an indicator was found.
    report("SIU_SetBuzzer(on)", siu_.setBuzzer(handle_, BUZZER_ON));
}

void TerminalSession::showMotionTime()
{
    uint32_t time = 0;
    // The time is printed only when the call succeeded.
    if (report("SIU_GetSensorMotionTime", siu_.getSensorMotionTime(handle_, &time))) {
        std::printf("  motion time %u\n", static_cast<unsigned>(time));
    }
}
