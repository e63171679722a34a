/*
 * Builds small WAV and AIFF files in memory, some with chunk sizes or counts that do not fit their
 * contents, and checks which of them the screening lets through. The helpers nest: chunk() writes
 * one header with its content, container() joins chunks under an outer header, and wav() and
 * aiff() fix the tags and byte order. The last test takes the same kind of bad chunk to
 * loadInputAudio() with a file on disk, where a refusal shows up as audio without samples.
 */
#include "audiofile/AudioFileScreening.h"
#include "audiofile/WavFiles.h"

#include "support/AudioFiles.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quorvella
{

namespace
{
    // A chunk: its tag, a size field (little- or big-endian) that may claim more than follows,
    // and the bytes that do follow.
    juce::MemoryBlock chunk (const char* tag, juce::uint32 claimed, const juce::MemoryBlock& content, bool bigEndian)
    {
        juce::MemoryOutputStream out;
        out.write (tag, 4);
        // The cast keeps the bit pattern, so a claim of 0xfffffff0 is written as those same four
        // bytes although writeInt takes a signed number. No pad byte is added for odd sizes; the
        // caller puts it in the content.
        bigEndian ? out.writeIntBigEndian (static_cast<int> (claimed)) : out.writeInt (static_cast<int> (claimed));
        out << content;
        return out.getMemoryBlock();
    }

    juce::MemoryBlock bytes (std::initializer_list<int> values)
    {
        juce::MemoryBlock block;

        for (auto v : values)
            block.append (&v, 1);

        return block;
    }

    juce::MemoryBlock container (const char* outer, const char* kind, std::initializer_list<juce::MemoryBlock> chunks, bool bigEndian)
    {
        juce::MemoryOutputStream body;
        body.write (kind, 4);

        for (const auto& c : chunks)
            body << c;

        // The outer size is true and counts the kind tag and the chunks, not its own eight-byte
        // header. A 24-byte fmt chunk and a 12-byte data chunk give 4 + 24 + 12 = 40. False claims
        // therefore sit in the inner chunks.
        return chunk (outer, static_cast<juce::uint32> (body.getDataSize()), body.getMemoryBlock(), bigEndian);
    }

    juce::MemoryBlock wav (std::initializer_list<juce::MemoryBlock> chunks)   { return container ("RIFF", "WAVE", chunks, false); }
    juce::MemoryBlock aiff (std::initializer_list<juce::MemoryBlock> chunks)  { return container ("FORM", "AIFF", chunks, true); }

    juce::MemoryBlock le (const char* tag, juce::uint32 claimed, juce::MemoryBlock content = {})  { return chunk (tag, claimed, content, false); }
    juce::MemoryBlock be (const char* tag, juce::uint32 claimed, juce::MemoryBlock content = {})  { return chunk (tag, claimed, content, true); }
}

TEST (AudioFileScreening, ChunkHeadersTheReadersWouldTrustTooFarAreRefused)
{
    const auto fmt = le ("fmt ", 16, juce::MemoryBlock (16, true));
    const auto data = le ("data", 4, juce::MemoryBlock (4, true));

    struct Case { const char* name; juce::MemoryBlock file; bool sound; };
    // Sample data may claim more than follows, as the streamed and cut-off rows show, but cue and
    // smpl may not. One marker fits its ten bytes exactly: two for the count, two for the id, four
    // for the position and two for an empty padded name. In the category rows the walk's stop at
    // byte 50 needs 53 bytes of text, so 53 passes and 51 does not. Files that are neither RIFF
    // nor FORM pass.
    const Case cases[] = {
        { "plain wav",                   wav ({ fmt, data }), true },
        { "list after the data",         wav ({ fmt, data, le ("LIST", 4, juce::MemoryBlock (4, true)) }), true },
        { "streamed data of 4 GiB",      wav ({ fmt, le ("data", 0xffffffff, juce::MemoryBlock (8, true)) }), true },
        { "cue chunk claiming 4 GiB",    wav ({ fmt, le ("cue ", 0xfffffff0, juce::MemoryBlock (8, true)), data }), false },
        { "smpl past the end",           wav ({ fmt, data, le ("smpl", 64, juce::MemoryBlock (8, true)) }), false },
        { "odd chunk padded",            wav ({ fmt, le ("junk", 3, bytes ({ 1, 2, 3, 0 })), data }), true },
        { "plain aiff",                  aiff ({ be ("COMM", 18, juce::MemoryBlock (18, true)), be ("SSND", 8, juce::MemoryBlock (8, true)) }), true },
        { "marker count beyond chunk",   aiff ({ be ("MARK", 10, bytes ({ 0xff, 0xff, 0, 0, 0, 0, 0, 0, 0, 0 })) }), false },
        { "one marker that fits",        aiff ({ be ("MARK", 10, bytes ({ 0, 1, 0, 1, 0, 0, 0, 0, 0, 0 })) }), true },
        { "comment count beyond chunk",  aiff ({ be ("COMT", 2, bytes ({ 0, 9 })) }), false },
        { "short category",              aiff ({ be ("cate", 2, bytes ({ 0, 0 })) }), false },
        // The reader's tag walk stops every 50 bytes and reads three bytes there.
        { "category walk inside",        aiff ({ be ("cate", 4 + 53, juce::MemoryBlock (4 + 53, true)) }), true },
        { "category walk off its end",   aiff ({ be ("cate", 4 + 51, juce::MemoryBlock (4 + 51, true)) }), false },
        { "ssnd cut off",                aiff ({ be ("SSND", 4096, juce::MemoryBlock (16, true)) }), true },
        { "not a container",             bytes ({ 'f', 'L', 'a', 'C', 0, 0, 0, 0, 0, 0, 0, 0 }), true },
    };

    for (const auto& c : cases)
    {
        // With false the stream reads the block in place without copying it, so the block has to
        // outlive the stream.
        juce::MemoryInputStream in (c.file, false);
        EXPECT_EQ (chunksLookSound (in), c.sound) << c.name;
    }

    // Endless chunks are not walked for ever.
    juce::MemoryOutputStream many;

    // Each of these chunks is well formed and empty, so the refusal can come from their number
    // alone.
    for (int i = 0; i < 70000; ++i)
        many << le ("junk", 0);

    const auto manyChunks = wav ({ many.getMemoryBlock() });
    juce::MemoryInputStream endless (manyChunks, false);
    EXPECT_FALSE (chunksLookSound (endless));
}

TEST (AudioFileScreening, InputAudioWithARefusedChunkIsUnreadable)
{
    // A real file, then the same with a cue chunk claiming 4 GiB inserted before its data.
    test::TempFolder temp;
    const auto good = temp / "good.wav";
    ASSERT_TRUE (test::writeAudioFile (good, test::makeSine (2, 480, 440.0, 48000.0, 0.5f), 48000.0));
    // The untouched file has to load first; otherwise the zero samples at the end would prove
    // nothing about the inserted chunk.
    EXPECT_EQ (loadInputAudio (good.getFullPathName()).getNumSamples(), 480);

    juce::MemoryBlock original;
    good.loadFileAsData (original);
    const auto* begin = static_cast<const char*> (original.getData());
    const auto dataAt = static_cast<size_t> (std::search (begin, begin + original.getSize(), "data", "data" + 4) - begin);
    ASSERT_LT (dataAt, original.getSize());

    juce::MemoryOutputStream bad;
    bad.write (begin, dataAt);
    bad << le ("cue ", 0xfffffff0, juce::MemoryBlock (8, true));
    bad.write (begin + dataAt, original.getSize() - dataAt);
    auto badBytes = bad.getMemoryBlock();
    // The insertion made the file longer, so the outer size at offset 4 is written again as the
    // file length less the eight header bytes. That leaves the cue chunk as the one false size.
    const auto riffSize = static_cast<juce::uint32> (badBytes.getSize() - 8);
    badBytes.copyFrom (&riffSize, 4, 4);    // little-endian, as the file is
    (temp / "bad.wav").replaceWithData (badBytes.getData(), badBytes.getSize());

    EXPECT_EQ (loadInputAudio ((temp / "bad.wav").getFullPathName()).getNumSamples(), 0);
}

} // namespace quorvella
