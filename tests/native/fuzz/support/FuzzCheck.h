// The property checks of the fuzz targets: a property that does not hold ends the run with its
// text, so that libFuzzer keeps the input that broke it.
#pragma once

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                   \
    do {                                                                                        \
        if (!(condition)) {                                                                     \
            fprintf(stderr, "%s:%d: property does not hold: %s\n", __FILE__, __LINE__,          \
                    #condition);                                                                \
            abort();                                                                            \
        }                                                                                       \
    } while (0)
