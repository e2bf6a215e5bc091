// Result codes of every operation of the library and the names of the command numbers. The codes
// and the command numbers themselves are those of the public header, which applications include
// too; errorName and commandName give their texts for the log.
#pragma once

#include "VarkoTrelmo.h"

// The name of a result code, "NULL" for a value that has none. The text is static.
const char* errorName(ResultCode code);

// The name of a command number, "NOT_DEFINED" above 12. The text is static.
const char* commandName(unsigned command);
