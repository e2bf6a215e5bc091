// Where the stand-in Log.dll of the build is: the build folder's root, one level above the test
// programs.
#pragma once

#include <string>

#include "support/TestFiles.h"

inline std::string standInFolder()
{
    return buildDirectory();
}
