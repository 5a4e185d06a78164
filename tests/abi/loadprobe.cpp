// SPDX-License-Identifier: MIT
//
// loadprobe QTCORE LIBRARY EXPECTED
//
// Loads QTCORE in place of Qt Core, then tries to load LIBRARY, and succeeds
// when the loader refuses LIBRARY with an error that contains EXPECTED. It
// links neither Qt nor the library, so that the loader resolves the library's
// Qt Core by soname to the one loaded first.

#include <cstdio>
#include <cstring>
#include <dlfcn.h>

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: loadprobe QTCORE LIBRARY EXPECTED\n");
        return 2;
    }
    if (!dlopen(argv[1], RTLD_NOW | RTLD_GLOBAL)) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
        return 2;
    }
    if (dlopen(argv[2], RTLD_NOW | RTLD_LOCAL)) {
        std::printf("loaded %s\n", argv[2]);
        return 1;
    }
    const char *error = dlerror();
    std::printf("refused: %s\n", error);
    return std::strstr(error, argv[3]) ? 0 : 1;
}
