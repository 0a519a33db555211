#pragma once

#include <cstdlib>

// A property of the code under test that does not hold: libFuzzer reports the input that broke it.
inline void check(bool condition)
{
    if (!condition)
        std::abort();
}
