// Checks of the fuzz targets that model what the code under test promises: a
// check that fails aborts, naming its line and condition.
#pragma once

#include <cstdio>
#include <cstdlib>

#define Check(condition)                                                                                     \
    do                                                                                                       \
    {                                                                                                        \
        if (!(condition))                                                                                    \
        {                                                                                                    \
            std::fprintf(stderr, "check failed at line %d: %s\n", __LINE__, #condition);                     \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)
