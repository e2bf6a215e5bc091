// VarkoTrelmo.dll as a terminal application reaches it: loaded with LoadLibrary, each of its 14
// functions found by name with GetProcAddress, unloaded with FreeLibrary. The pointers are null
// while the library is not loaded.
#pragma once

#include <string>

#include "VarkoTrelmo.h"

class SiuLibrary {
public:
    SiuLibrary() = default;
    ~SiuLibrary();  // unloads the library when it is still loaded
    SiuLibrary(const SiuLibrary&) = delete;
    SiuLibrary& operator=(const SiuLibrary&) = delete;

    // False, with error() saying why, when the file does not load or lacks one of the functions;
    // nothing stays loaded then.
    bool load(const std::string& path);
    // FreeLibrary; false when it fails.
    bool unload();
    bool loaded() const { return module_ != nullptr; }
    const std::string& error() const { return error_; }

    SIU_OpenFunction* open = nullptr;
    SIU_CloseFunction* close = nullptr;
    SIU_ResetFunction* reset = nullptr;
    SIU_GetDeviceInfoFunction* getDeviceInfo = nullptr;
    SIU_GetDeviceStatusFunction* getDeviceStatus = nullptr;
    SIU_SetIndicatorFunction* setIndicator = nullptr;
    SIU_GetSensorStatusFunction* getSensorStatus = nullptr;
    SIU_ResetSensorStatusFunction* resetSensorStatus = nullptr;
    SIU_SetPortsFunction* setPorts = nullptr;
    SIU_GetSensorMotionTimeFunction* getSensorMotionTime = nullptr;
    SIU_SetSensorMotionTimeFunction* setSensorMotionTime = nullptr;
    SIU_SetBuzzerFunction* setBuzzer = nullptr;
    SIU_ResetRemotoFunction* resetRemoto = nullptr;
    SIU_freeBufferFunction* freeBuffer = nullptr;

private:
    template <typename Function>
    bool find(const char* name, Function** function);
    void forgetFunctions();

    void* module_ = nullptr;
    std::string error_;
};
