// A log library for the fuzz targets, linked in and registered as C:\Varko\VarkoAPI\Log.dll:
// every line a Logger hands it must be made of NUL-terminated texts, and every dump's bytes must
// be readable for its whole length, which AddressSanitizer checks as the library reads them.
#pragma once

// Registers the library and loads it through the library's own loader; false when that fails.
bool loadCheckingLog();

// The text lines and dumps received since the start.
long checkedLogCalls();
