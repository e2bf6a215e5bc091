// A log library that lacks the add entry point: its logBuffer answers 7 so that the tests see
// which of the two calls reached it.
extern "C" __declspec(dllexport) int logBuffer(const char*, const char*, int, const char*,
                                               const char*, const char*, const void*, int)
{
    return 7;
}
