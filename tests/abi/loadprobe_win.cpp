// SPDX-License-Identifier: MIT
//
// loadprobe QTCORE LIBRARY EXPECTED
//
// loadprobe.cpp for the Windows loader: once QTCORE is loaded, the library's
// imports from a DLL of the same name resolve to it, whatever the search
// path holds. Succeeds when the loader refuses LIBRARY with a system message
// that contains EXPECTED.

#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: loadprobe QTCORE LIBRARY EXPECTED\n");
        return 2;
    }
    if (!LoadLibraryA(argv[1])) {
        std::fprintf(stderr, "cannot load %s: error %lu\n", argv[1], GetLastError());
        return 2;
    }
    if (LoadLibraryA(argv[2])) {
        std::printf("loaded %s\n", argv[2]);
        return 1;
    }
    const DWORD error = GetLastError();
    char message[512] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                   message, sizeof message, nullptr);
    std::printf("refused: error %lu: %s\n", error, message);
    return std::strstr(message, argv[3]) ? 0 : 1;
}
