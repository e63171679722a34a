/*
 * Writes WAV files and reads audio files back, checking both the stored bytes and the loaded
 * samples. Writing goes through writeWavFile() or a WavFileWriter, whose output takes the place of
 * an existing file at finish() and not before. Reading goes through loadInputAudio(), which
 * answers unreadable input with an empty two-channel buffer, or through openAudioFileReader(),
 * whose reported length must match the frames really present. Each test works in its own temporary
 * folder.
 */
#include "audiofile/WavFiles.h"

#include "support/AudioFiles.h"
#include "support/TempFolder.h"

#if JUCE_LINUX
 #include "support/ProcessRunner.h"

 #include <unistd.h>
#endif

#include <gtest/gtest.h>

namespace quorvella
{

namespace
{
    // The raw 24-bit sample values of a 24-bit WAV file's data chunk.
    std::vector<int> rawSamples (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        const auto* data = static_cast<const unsigned char*> (bytes.getData());

        // Chunks start at byte 12, after the RIFF tag, the outer size and the WAVE tag. The
        // condition makes sure a whole eight-byte chunk header is left to read.
        for (size_t pos = 12; pos + 8 <= bytes.getSize();)
        {
            const auto size = static_cast<size_t> (juce::ByteOrder::littleEndianInt (data + pos + 4));

            if (juce::String (reinterpret_cast<const char*> (data + pos), 4) == "data")
            {
                std::vector<int> samples;

                // Samples are packed three bytes each with the channels interleaved, so the result
                // holds frames times channels values, sign-extended to int.
                for (size_t i = pos + 8; i + 3 <= pos + 8 + size; i += 3)
                    samples.push_back (juce::ByteOrder::littleEndian24Bit (data + i));

                return samples;
            }

            // Chunks start at even offsets, so an odd size is followed by a pad byte that it does
            // not count: size 3 moves on by 8 + 3 + 1 = 12.
            pos += 8 + size + (size & 1);
        }

        return {};
    }
}

TEST (WavFiles, WritesA24BitFileCreatingItsFolder)
{
    test::TempFolder temp;
    // Neither of the two folders exists yet, so the writer has to create both.
    const auto file = temp / "tasks/agent-results/out.wav";
    const auto sine = test::makeSine (2, 4800, 440.0, 48000.0, 0.5f);

    ASSERT_TRUE (writeWavFile (file, sine, 48000.0));

    const auto contents = test::readAudioFile (file);
    ASSERT_TRUE (contents.readable);
    EXPECT_EQ (contents.numChannels, 2);
    EXPECT_EQ (contents.sampleRate, 48000.0);
    EXPECT_EQ (contents.bitsPerSample, 24u);
    ASSERT_EQ (contents.samples.getNumSamples(), 4800);
    // One 24-bit step is about 1.2e-7, so this tolerance allows for rounding but would catch a
    // loss to 16 bits.
    EXPECT_NEAR (contents.samples.getSample (1, 100), sine.getSample (1, 100), 1.0e-6);
}

TEST (WavFiles, SamplesAreLimitedToFullScale)
{
    test::TempFolder temp;
    juce::AudioBuffer<float> buffer (1, 4);
    buffer.setSample (0, 0, 1.5f);
    buffer.setSample (0, 1, -1.5f);
    buffer.setSample (0, 2, 0.5f);
    buffer.setSample (0, 3, 0.0f);

    ASSERT_TRUE (writeWavFile (temp / "clamp.wav", buffer, 48000.0));
    // Values beyond full scale stop at the 24-bit limits instead of wrapping round to the opposite
    // sign. 0.5 becomes half of 0x800000, which is 0x400000.
    EXPECT_EQ (rawSamples (temp / "clamp.wav"), (std::vector<int> { 0x7fffff, -0x800000, 0x400000, 0 }));
}

TEST (WavFiles, ReplacesALongerFileAndWritesEmptyOnes)
{
    test::TempFolder temp;
    const auto file = temp / "out.wav";

    ASSERT_TRUE (writeWavFile (file, test::makeSine (2, 48000, 440.0, 48000.0, 0.5f), 48000.0));
    const auto longSize = file.getSize();

    ASSERT_TRUE (writeWavFile (file, test::makeSine (2, 10, 440.0, 48000.0, 0.5f), 48000.0));
    // The long file holds 288000 bytes of samples and the short one 60, so a file overwritten from
    // its start without being shortened would fail here.
    EXPECT_LT (file.getSize(), longSize / 100);
    EXPECT_EQ (test::readAudioFile (file).samples.getNumSamples(), 10);
    EXPECT_EQ (rawSamples (file).size(), 20u);

    // No samples is still a valid file: its header can be read and keeps the channel count.
    ASSERT_TRUE (writeWavFile (file, juce::AudioBuffer<float> (2, 0), 48000.0));
    EXPECT_TRUE (rawSamples (file).empty());
    const auto empty = test::readAudioFile (file);
    EXPECT_TRUE (empty.readable);
    EXPECT_EQ (empty.numChannels, 2);
}

TEST (WavFiles, WritingFailsWhereNoFileCanBeOpened)
{
    test::TempFolder temp;
    (temp / "plain").replaceWithText ("a file, not a folder");
    const auto buffer = test::makeSine (2, 10, 440.0, 48000.0, 0.5f);

    // Here a parent in the path is a plain file, so no folder can be made of it; in the next line
    // the target itself is a folder.
    EXPECT_FALSE (writeWavFile (temp / "plain/out.wav", buffer, 48000.0));
    EXPECT_FALSE (writeWavFile (temp.path(), buffer, 48000.0));
    EXPECT_EQ (WavFileWriter::open (temp / "plain/out.wav", 2, 48000.0), nullptr);
}

TEST (WavFiles, AnUnfinishedFileNeverReplacesTheEarlierOne)
{
    test::TempFolder temp;
    const auto file = temp / "out.wav";
    const auto earlier = test::makeSine (2, 100, 440.0, 48000.0, 0.5f);
    ASSERT_TRUE (writeWavFile (file, earlier, 48000.0));
    const auto contents = [&] { juce::MemoryBlock data; file.loadFileAsData (data); return data; };
    const auto before = contents();

    {
        // The writer leaves this scope without finish(). Its destruction has to drop what was
        // written, leaving the earlier file byte for byte the same and no temporary file behind.
        auto writer = WavFileWriter::open (file, 2, 48000.0);
        ASSERT_NE (writer, nullptr);
        const auto later = test::makeSine (2, 5000, 880.0, 48000.0, 0.25f);
        EXPECT_TRUE (writer->write (later.getArrayOfReadPointers(), 5000));
        EXPECT_EQ (contents(), before) << "nothing reaches the file before finish()";
    }

    EXPECT_EQ (contents(), before);
    EXPECT_EQ (temp.path().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "no temporary file is left";
}

TEST (WavFiles, InputAudioInEveryFormat)
{
    test::TempFolder temp;
    const auto stereo = test::makeSine (2, 44100, 1000.0, 44100.0, 0.5f);
    const auto mono = test::makeSine (1, 22050, 1000.0, 44100.0, 0.5f);

    struct Case { const char* name; const juce::AudioBuffer<float>& source; };
    // The cases hold references to the two buffers above, which must therefore outlive the table.
    const Case written[] = {
        { "stereo.wav", stereo }, { "mono.wav", mono }, { "stereo.aiff", stereo },
        { "stereo.flac", stereo }, { "stereo.ogg", stereo },
    };

    for (const auto& c : written)
    {
        ASSERT_TRUE (test::writeAudioFile (temp / c.name, c.source, 44100.0)) << c.name;

        const auto loaded = loadInputAudio ((temp / c.name).getFullPathName());
        EXPECT_EQ (loaded.getNumChannels(), c.source.getNumChannels()) << c.name;
        EXPECT_EQ (loaded.getNumSamples(), c.source.getNumSamples()) << c.name;
        // Levels are compared instead of samples because Ogg Vorbis is lossy. The lengths above
        // must still match exactly, in that format too.
        EXPECT_NEAR (test::channelRmsDb (loaded, 0), test::channelRmsDb (c.source, 0), 0.5) << c.name;
    }
}

// MP3 through JUCE's own reader, with a file encoded by lame.
#if JUCE_LINUX
TEST (WavFiles, InputAudioFromMp3)
{
    test::TempFolder temp;
    ASSERT_TRUE (test::writeAudioFile (temp / "tone.wav", test::makeSine (2, 44100, 1000.0, 44100.0, 0.5f), 44100.0));

    test::LaunchOptions encode;
    encode.arguments = { "--quiet", (temp / "tone.wav").getFullPathName().toStdString(),
                         (temp / "tone.mp3").getFullPathName().toStdString() };
    const auto lame = test::runProcess ("/usr/bin/lame", encode);
    ASSERT_EQ (lame.exitCode, 0) << lame.standardError;

    const auto loaded = loadInputAudio ((temp / "tone.mp3").getFullPathName());
    EXPECT_EQ (loaded.getNumChannels(), 2);
    // MP3 is coded in whole frames and the encoder adds padding, so the result may be longer than
    // the source but not shorter. The added near-silence also lowers the level a little, hence the
    // wider tolerance below.
    EXPECT_GE (loaded.getNumSamples(), 44100);
    EXPECT_NEAR (test::channelRmsDb (loaded, 0), test::channelRmsDb (test::makeSine (1, 44100, 1000.0, 44100.0, 0.5f), 0), 1.0);
}
#endif

TEST (WavFiles, UnreadableInputGivesTwoChannelsWithoutSamples)
{
    test::TempFolder temp;
    ASSERT_TRUE (test::writeAudioFile (temp / "real.wav", test::makeSine (2, 100, 1000.0, 44100.0, 0.5f), 44100.0));
    (temp / "real.wav").copyFileTo (temp / "real.txt");
    (temp / "garbage.wav").replaceWithText ("RIFF but not really a wave file");

    // An empty path, a missing file, a folder, a valid WAV file under a .txt name, and text that
    // merely begins with RIFF. The fourth shows that good contents do not make up for the wrong
    // extension.
    const juce::String paths[] = {
        {}, (temp / "missing.wav").getFullPathName(), temp.path().getFullPathName(),
        (temp / "real.txt").getFullPathName(), (temp / "garbage.wav").getFullPathName(),
    };

    for (const auto& path : paths)
    {
        const auto loaded = loadInputAudio (path);
        EXPECT_EQ (loaded.getNumChannels(), 2) << path;
        EXPECT_EQ (loaded.getNumSamples(), 0) << path;
    }
}

TEST (WavFiles, InputIsReadOnlyAsFarAsAsked)
{
    test::TempFolder temp;
    const auto source = test::makeSine (3, 1000, 1000.0, 44100.0, 0.5f);
    ASSERT_TRUE (test::writeAudioFile (temp / "three.wav", source, 44100.0));

    // The limits are 100 samples and 2 channels, both below the 1000 samples and 3 channels the
    // file has.
    const auto loaded = loadInputAudio ((temp / "three.wav").getFullPathName(), 100, 2);
    ASSERT_EQ (loaded.getNumChannels(), 2);
    ASSERT_EQ (loaded.getNumSamples(), 100);
    EXPECT_NEAR (loaded.getSample (1, 50), source.getSample (1, 50), 1.0e-4f);
}

TEST (WavFiles, HeaderOnlyInputLoadsAsOneSilentSample)
{
    test::TempFolder temp;
    ASSERT_TRUE (writeWavFile (temp / "empty.wav", juce::AudioBuffer<float> (3, 0), 48000.0));

    const auto loaded = loadInputAudio ((temp / "empty.wav").getFullPathName());
    EXPECT_EQ (loaded.getNumChannels(), 3);
    // One silent sample tells a readable but empty file from an unreadable one, which gives none.
    // The channel count is the file's own 3, not the fallback of 2.
    ASSERT_EQ (loaded.getNumSamples(), 1);
    EXPECT_EQ (loaded.getSample (2, 0), 0.0f);
}

TEST (WavFiles, AFileCutShortIsAsLongAsWhatItHolds)
{
    test::TempFolder temp;

    for (const auto* name : { "cut.wav", "cut.aiff" })
    {
        const auto file = temp / name;
        ASSERT_TRUE (test::writeAudioFile (file, test::makeSine (2, 1000, 1000.0, 48000.0, 0.5f), 48000.0));

        // 16-bit stereo: four bytes a frame; the last 600 frames and a half are cut off.
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        // 1000 frames take 4000 bytes. Without the last 2402, 1598 are left, which is 399 whole
        // frames and two bytes over. The header still claims 1000, so the length has to come from
        // what is there.
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize() - 2402));

        const auto reader = openAudioFileReader (file);
        ASSERT_NE (reader, nullptr) << name;
        EXPECT_EQ (reader->lengthInSamples, 399) << name;
    }
}

#if JUCE_LINUX
// A WAV file over 4 GiB is RF64: its sizes are in its "ds64" chunk. Made sparse, so that it
// takes no room on the disk.
TEST (WavFiles, AnRF64FileOver4GiBIsRead)
{
    test::TempFolder temp;
    // The data comes to 4295016676 bytes, just past what 32 bits can hold, so the arithmetic has
    // to be done in 64 bits.
    constexpr juce::int64 frames = (juce::int64 { 1 } << 30) + 12345, dataBytes = frames * 4;

    juce::MemoryOutputStream header;
    header.write ("RF64", 4);
    // -1 writes four 0xff bytes, which in RF64 send the reader to the ds64 chunk for the real
    // size. The data chunk's size below does the same.
    header.writeInt (-1);
    header.write ("WAVEds64", 8);
    // Three 64-bit sizes and a 32-bit count of further table entries, here zero, make 28 bytes.
    header.writeInt (28);
    // The whole header is 80 bytes, and the outer size leaves out the first eight, hence 72.
    header.writeInt64 (dataBytes + 72);
    header.writeInt64 (dataBytes);
    header.writeInt64 (frames);
    header.writeInt (0);
    header.write ("fmt ", 4);
    header.writeInt (16);
    header.writeShort (1);
    header.writeShort (2);
    header.writeInt (48000);
    header.writeInt (48000 * 4);
    header.writeShort (4);
    header.writeShort (16);
    header.write ("data", 4);
    header.writeInt (-1);

    const auto file = temp / "long.wav";
    ASSERT_TRUE (file.replaceWithData (header.getData(), header.getDataSize()));
    // Growing the file this way adds a hole that reads as zeros. The new length must equal header
    // plus data, or the reader would find fewer frames than the header claims.
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), static_cast<off_t> (header.getDataSize() + dataBytes)), 0);

    const auto reader = openAudioFileReader (file);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, frames);
    EXPECT_EQ (reader->numChannels, 2u);
}
#endif

} // namespace quorvella
