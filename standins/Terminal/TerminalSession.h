// One run of the terminal stand-in on an open service of VarkoTrelmo.dll: each step calls one or
// two of the library's functions and prints the call, its result and what it handed back, naming
// the elements by the names of their INI sections.
#pragma once

#include <cstdint>

#include "device/ElementNames.h"
#include "standins/Terminal/SiuLibrary.h"

class TerminalSession {
public:
    explicit TerminalSession(SiuLibrary& siu) : siu_(siu) {}

    bool open(const char* service);
    // The version text and the masks of the configured elements, kept for the steps below.
    void showDeviceInfo();
    // The state of every configured element.
    void showSensorStatus();
    // Blinks the first configured indicator (or says that none is known) and switches the buzzer
    // on.
    void setOutputs();
    void showMotionTime();
    void close(const char* service);

    // Whether a call failed so far.
    bool failed() const { return failed_; }

private:
    static const int INDICATOR_MASK = ELEMENT_GROUP_COUNT;  // the indicators follow the groups

    // Prints the call and its result; false when it failed.
    bool report(const char* call, ResultCode result);
    bool configured(int mask, int index) const { return (low_[mask] >> index & 1u) != 0; }

    SiuLibrary& siu_;
    int32_t handle_ = -1;
    uint32_t low_[ELEMENT_GROUP_COUNT + 1] = {};
    uint32_t high_[ELEMENT_GROUP_COUNT + 1] = {};
    bool failed_ = false;
};
