#pragma once

// Free of the framework: compiled into VST3 modules of the harness's own.

#include <cstddef>
#include <cstring>

namespace quorvella
{

/** Writes a NUL-terminated UTF-16 text (of 16-bit units: char16_t, or Windows's wchar_t) as UTF-8
    into a buffer of `capacity` bytes, its terminating NUL included. A character that does not fit
    whole ends the text; an unpaired surrogate becomes U+FFFD. */
template <typename Unit>
void copyAsUtf8 (const Unit* text, char* into, size_t capacity)
{
    static_assert (sizeof (Unit) == 2, "UTF-16 units");

    if (capacity == 0)
        return;

    const auto unit = [&] (size_t i) { return static_cast<char32_t> (static_cast<char16_t> (text[i])); };
    size_t used = 0;

    for (size_t i = 0; unit (i) != 0; ++i)
    {
        auto point = unit (i);

        if (point >= 0xd800 && point <= 0xdbff && unit (i + 1) >= 0xdc00 && unit (i + 1) <= 0xdfff)
        {
            point = 0x10000 + ((point - 0xd800) << 10) + (unit (i + 1) - 0xdc00);
            ++i;
        }
        else if (point >= 0xd800 && point <= 0xdfff)
        {
            point = 0xfffd;
        }

        char bytes[4];
        size_t length = 0;

        if (point < 0x80)
        {
            bytes[length++] = static_cast<char> (point);
        }
        else if (point < 0x800)
        {
            bytes[length++] = static_cast<char> (0xc0 | (point >> 6));
            bytes[length++] = static_cast<char> (0x80 | (point & 0x3f));
        }
        else if (point < 0x10000)
        {
            bytes[length++] = static_cast<char> (0xe0 | (point >> 12));
            bytes[length++] = static_cast<char> (0x80 | ((point >> 6) & 0x3f));
            bytes[length++] = static_cast<char> (0x80 | (point & 0x3f));
        }
        else
        {
            bytes[length++] = static_cast<char> (0xf0 | (point >> 18));
            bytes[length++] = static_cast<char> (0x80 | ((point >> 12) & 0x3f));
            bytes[length++] = static_cast<char> (0x80 | ((point >> 6) & 0x3f));
            bytes[length++] = static_cast<char> (0x80 | (point & 0x3f));
        }

        if (used + length >= capacity)
            break;

        std::memcpy (into + used, bytes, length);
        used += length;
    }

    into[used] = 0;
}

} // namespace quorvella
