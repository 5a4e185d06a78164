// SPDX-License-Identifier: MIT
// Reads fuzzer input the way libFuzzer's FuzzedDataProvider does, numbers
// from the end and bytes from the front, so that the inputs of earlier runs
// and the findings kept keep their meaning, while any compiler builds the
// targets without clang's headers.
#ifndef TOLVANE_FUZZ_FUZZINPUT_H
#define TOLVANE_FUZZ_FUZZINPUT_H

#include <QtCore/qbytearray.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <type_traits>

class FuzzInput
{
public:
    FuzzInput(const std::uint8_t *data, std::size_t size)
        : m_data(data)
        , m_size(size)
    { }

    std::size_t remaining() const { return m_size; }

    // A number within [minimum, maximum], minimum when the input is used up.
    template<typename T> T inRange(T minimum, T maximum)
    {
        static_assert(std::is_integral_v<T> && sizeof(T) <= sizeof(std::uint64_t));
        // Differences taken modulo 2^64, as Program writes them.
        const std::uint64_t range = std::uint64_t(maximum) - std::uint64_t(minimum);
        std::uint64_t result = 0;
        for (std::size_t bits = 0; bits < 8 * sizeof(T) && (range >> bits) > 0 && m_size > 0;
             bits += 8)
            result = (result << 8) | m_data[--m_size];
        if (range != std::numeric_limits<std::uint64_t>::max())
            result %= range + 1;
        return T(std::uint64_t(minimum) + result);
    }

    template<typename T> T integral()
    {
        return inRange(std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
    }

    bool boolean() { return integral<std::uint8_t>() & 1; }

    // An enum counted from 0 to its kMaxValue.
    template<typename Enum> Enum choice()
    {
        return Enum(inRange<std::uint32_t>(0, std::uint32_t(Enum::kMaxValue)));
    }

    template<typename T, std::size_t size> const T &pick(const T (&array)[size])
    {
        return array[inRange<std::size_t>(0, size - 1)];
    }

    // Up to `count` bytes, fewer when the input runs out.
    QByteArray bytes(std::size_t count)
    {
        count = std::min(count, m_size);
        const QByteArray result(reinterpret_cast<const char *>(m_data), qsizetype(count));
        m_data += count;
        m_size -= count;
        return result;
    }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
};

#endif // TOLVANE_FUZZ_FUZZINPUT_H
