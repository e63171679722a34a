#include "hosting/forwarding/Utf8FromUtf16.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvella
{

// Class names are cut to the plain class information's 64 bytes at a whole character.
TEST (Utf8FromUtf16, WholeCharactersFitOrEndTheText)
{
    struct Case { const char16_t* text; size_t capacity; std::string expected; };

    const Case cases[] = {
        { u"Synth", 64, "Synth" },
        { u"Синт", 64, "\xd0\xa1\xd0\xb8\xd0\xbd\xd1\x82" },
        { u"\U0001F3B9 keys", 64, "\xf0\x9f\x8e\xb9 keys" },
        { u"ab\xd83c", 64, "ab\xef\xbf\xbd" },        // an unpaired high surrogate
        { u"\xdc00z", 64, "\xef\xbf\xbdz" },          // an unpaired low surrogate
        { u"参照", 6, "\xe5\x8f\x82" },               // the second character needs 3 of the 5 bytes left
        { u"参照", 7, "\xe5\x8f\x82\xe7\x85\xa7" },
        { u"a\U0001F3B9", 5, "a" },
        { u"abc", 1, "" },
    };

    for (const auto& c : cases)
    {
        char buffer[64];
        std::fill (std::begin (buffer), std::end (buffer), 'x');
        copyAsUtf8 (c.text, buffer, c.capacity);
        EXPECT_EQ (std::string (buffer), c.expected) << c.capacity;
    }
}

} // namespace quorvella
