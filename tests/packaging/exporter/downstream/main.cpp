// SPDX-License-Identifier: MIT
#include <greeting.h>

#include <cstdio>

int main()
{
    // The temporary QString and its converted bytes live until printf returns.
    std::printf("%s\n", qPrintable(greeting()));
    return 0;
}
