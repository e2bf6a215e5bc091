// Loading VarkoTrelmo.dll and finding its functions by name.
#include "standins/Terminal/SiuLibrary.h"

#include <windows.h>

// Frees the module when one is still loaded; when none is, unload only nulls the function
// pointers.
SiuLibrary::~SiuLibrary()
{
    unload();
}

template <typename Function>
bool SiuLibrary::find(const char* name, Function** function)
{
    // The looked-up address is stored even when it is null, so a missing function leaves its
    // pointer null, and only then does error_ name it.
    FARPROC entry = GetProcAddress(static_cast<HMODULE>(module_), name);
    // Through void (*)(void), the function pointer type that converts to any other unwarned.
    *function = reinterpret_cast<Function*>(reinterpret_cast<void (*)(void)>(entry));
    if (!entry) {
        error_ = std::string("the library does not export ") + name;
    }
    return entry != nullptr;
}

bool SiuLibrary::load(const std::string& path)
{
    // A second load first releases the module and the pointers of the one before.
    unload();
    module_ = LoadLibraryA(path.c_str());
    if (!module_) {
        error_ = "cannot load " + path + " (system error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    // The && chain stops at the first name not found, so error_ names only that one and the
    // pointers after it stay null.
    bool found = find("SIU_Open", &open) && find("SIU_Close", &close) &&
                 find("SIU_Reset", &reset) && find("SIU_GetDeviceInfo", &getDeviceInfo) &&
                 find("SIU_GetDeviceStatus", &getDeviceStatus) &&
                 find("SIU_SetIndicator", &setIndicator) &&
                 find("SIU_GetSensorStatus", &getSensorStatus) &&
                 find("SIU_ResetSensorStatus", &resetSensorStatus) &&
                 find("SIU_SetPorts", &setPorts) &&
                 find("SIU_GetSensorMotionTime", &getSensorMotionTime) &&
                 find("SIU_SetSensorMotionTime", &setSensorMotionTime) &&
                 find("SIU_SetBuzzer", &setBuzzer) && find("SIU_ResetRemoto", &resetRemoto) &&
                 find("SIU_freeBuffer", &freeBuffer);
    if (!found) {
        // Keeps the message across unload, so the caller gets the missing name back with nothing
        // loaded and every pointer null.
        std::string missing = error_;
        unload();
        error_ = missing;
    }
    return found;
}

bool SiuLibrary::unload()
{
    // Pointers go null first, even when no module is loaded; then there is nothing to free and the
    // result is true.
    forgetFunctions();
    if (!module_) {
        return true;
    }
    bool freed = FreeLibrary(static_cast<HMODULE>(module_)) != 0;
    module_ = nullptr;
    return freed;
}

void SiuLibrary::forgetFunctions()
{
    open = nullptr;
    close = nullptr;
    reset = nullptr;
    getDeviceInfo = nullptr;
    getDeviceStatus = nullptr;
    setIndicator = nullptr;
    getSensorStatus = nullptr;
    resetSensorStatus = nullptr;
    setPorts = nullptr;
    getSensorMotionTime = nullptr;
    setSensorMotionTime = nullptr;
    setBuzzer = nullptr;
    resetRemoto = nullptr;
    freeBuffer = nullptr;
}
