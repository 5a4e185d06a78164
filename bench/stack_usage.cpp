// SPDX-License-Identifier: MIT
// Measures the stack that converting values as deep as Qt's parser reads
// takes: each conversion runs on a thread whose stack is painted with a
// pattern beforehand, and the deepest byte overwritten tells how much was
// used. Prints one line per case; not a test, since the numbers depend on the
// compiler, the build type and the Qt build.
//
//   stack_usage            the cases at 1024 levels
//   stack_usage LEVELS     the same at another depth
#include "deepvalues.h"

#include <tolvane.h>

#include <pthread.h>
#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

constexpr std::size_t regionSize = 64u * 1024 * 1024;
constexpr unsigned char paint = 0xA5;

// Bytes of the thread's stack that `work` overwrote, counted from the top,
// where glibc also keeps the thread's descriptor and static TLS.
std::size_t stackUsedBy(const std::function<void()> &work)
{
    void *region
            = mmap(nullptr, regionSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) {
        std::perror("mmap");
        std::exit(2);
    }
    std::memset(region, paint, regionSize);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstack(&attributes, region, regionSize);
    pthread_t thread;
    const auto run = [](void *argument) -> void * {
        (*static_cast<const std::function<void()> *>(argument))();
        return nullptr;
    };
    if (pthread_create(&thread, &attributes, run, const_cast<std::function<void()> *>(&work))
        != 0) {
        std::perror("pthread_create");
        std::exit(2);
    }
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    const auto *bytes = static_cast<const unsigned char *>(region);
    std::size_t untouched = 0;
    while (untouched < regionSize && bytes[untouched] == paint)
        ++untouched;
    munmap(region, regionSize);
    return regionSize - untouched;
}

} // namespace

int main(int argc, char **argv)
{
    const int levels = argc > 1 ? std::atoi(argv[1]) : TolvanePrivate::maximumNesting;
    const std::size_t baseline = stackUsedBy([] {});
    std::printf("thread set-up and descriptor: %zu bytes (subtracted below)\n", baseline);
    std::printf("%-42s %12s %12s\n", "case", "call KiB", "with result");

    const auto print = [&](const char *name, std::size_t call, std::size_t all) {
        std::printf("%-42s %12.1f %12.1f\n", name, double(call - baseline) / 1024,
                    double(all - baseline) / 1024);
    };

    // Serialize: the value is built outside; "with result" also destroys the text.
    const auto serializeCase = [&](const char *name, const QVariant &value) {
        bool ok = true;
        const std::size_t call = stackUsedBy([&] {
            QString text;
            ok = Tolvane::serialize(value, text) && ok;
        });
        if (!ok)
            std::printf("%s: serialize refused\n", name);
        print(name, call, call);
    };
    // Parse: "with result" also writes the value back and destroys it on the
    // same thread, which is what a caller does with it.
    const auto parseCase = [&](const char *name, const QString &text) {
        bool ok = true;
        QVariant kept; // destroyed here, outside the measured thread
        const std::size_t call = stackUsedBy([&] { ok = Tolvane::parse(text, kept) && ok; });
        const std::size_t all = stackUsedBy([&] {
            QVariant value;
            QString back;
            ok = Tolvane::parse(text, value) && Tolvane::serialize(value, back) && ok;
        });
        if (!ok)
            std::printf("%s: parse refused\n", name);
        print(name, call, all);
    };

    for (const DeepValues::Named &named : DeepValues::atLevels(levels)) {
        if (named.value)
            serializeCase(named.name.c_str(), named.value());
        else
            parseCase(named.name.c_str(), named.text());
    }
    return 0;
}
