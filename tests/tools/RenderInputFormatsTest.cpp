/*
 * Feeds the render tool audio files, streams, presets and paths that are unusual or broken, and
 * checks its exit code, its messages and the files it leaves behind. For the sample layouts,
 * sineOfBits makes integers, sampleBytes packs them, and wav or aiff wraps them in a header whose
 * counts can be made to disagree with the data. The same integers then give the expected output,
 * so the input and the check share one source. The remaining tests lay out a folder first and then
 * run the tool on it, since a batch takes whatever it finds there.
 */
#include "tests/tools/RenderToolFixture.h"

#include <sys/stat.h>

namespace
{
using pmtest::runShell;
using pmtest::runTool;

// Even, so a chunk of 1-byte or 3-byte samples also has an even length and needs no pad byte. The
// message expected for empty-data.wav quotes 1200 bytes, which is 600 frames of 2 bytes, so the
// two must change together.
constexpr int frames = 600;

/** Integer samples of `bits`, a quiet sine, as the fixture files hold them. */
std::vector<int> sineOfBits (int bits)
{
    std::vector<int> s;
    // The largest positive value of the width: 2047 for 12 bits, 32767 for 16. Widths of 0 and 1
    // give silence, which also keeps the shift count from going negative at 0 bits.
    const double top = bits > 1 ? (double) ((1 << (bits - 1)) - 1) : 0.0;
    for (int i = 0; i < frames; ++i)
        s.push_back ((int) std::lround (0.6 * top * std::sin (0.05 * i)));
    return s;
}

/** A mono file of the sine, samples left-justified in containers of `bytes`, as WAV and AIFF
    store samples narrower than their container. */
juce::MemoryBlock sampleBytes (int bits, int bytes, bool bigEndian, bool unsignedBytes)
{
    juce::MemoryOutputStream out;
    for (const auto v : sineOfBits (bits))
    {
        // The shift moves the sample to the top of its container: 12 bits in 2 bytes shift by 4,
        // so 1228 is stored as 19648. Going through an unsigned type keeps the two's complement
        // bits of negative samples.
        auto word = (juce::uint32) v << (8 * bytes - bits);
        if (unsignedBytes)
            word = (word + 128) & 0xff;
        // Writes the lowest byte first for WAV and the highest first for AIFF; with 3 bytes the
        // big-endian shifts are 16, 8 and 0.
        for (int b = 0; b < bytes; ++b)
            out.writeByte ((char) (word >> (8 * (bigEndian ? bytes - 1 - b : b))));
    }
    return out.getMemoryBlock();
}

// Passing dataSize changes only the length the data chunk declares. The samples are still written
// in full and the RIFF length still counts them, which is how a header that contradicts its file
// is made.
juce::MemoryBlock wav (int tag, int bits, int bytes, std::optional<juce::uint32> dataSize = {})
{
    const auto data = sampleBytes (bits, bytes, false, bytes == 1);
    juce::MemoryOutputStream out;
    // 36 is what follows the RIFF length besides the samples: 4 for WAVE, 8 + 16 for the format
    // chunk and 8 for the data chunk's header.
    out.write ("RIFF", 4); out.writeInt (36 + (int) data.getSize()); out.write ("WAVEfmt ", 8); out.writeInt (16);
    out.writeShort ((short) tag); out.writeShort (1); out.writeInt (44100); out.writeInt (44100 * bytes); out.writeShort ((short) bytes); out.writeShort ((short) bits);
    out.write ("data", 4); out.writeInt ((int) dataSize.value_or ((juce::uint32) data.getSize()));
    out << data;
    return out.getMemoryBlock();
}

// Like wav, but frameCount overrides the number of frames declared in the COMM chunk while the
// samples written stay the same.
juce::MemoryBlock aiff (int bits, std::optional<juce::uint32> frameCount = {})
{
    // Rounds up to whole bytes, so 12 bits take 2. Zero bits would take none, so at least one byte
    // is kept and the file still has sample data after its header.
    const int bytes = juce::jmax (1, (bits + 7) / 8);
    const auto data = sampleBytes (bits, bytes, true, false);
    juce::MemoryOutputStream out;
    // The sum is 4 for the form type, 26 for COMM (an 8-byte header and 18 bytes of fields) and 16
    // for SSND's header, offset and block size, then the samples.
    out.write ("FORM", 4); out.writeIntBigEndian (4 + 26 + 16 + (int) data.getSize()); out.write ("AIFF", 4);
    out.write ("COMM", 4); out.writeIntBigEndian (18);
    // The cast keeps the bit pattern, so 0x80000005 reaches the file as an unsigned count that a
    // signed 32-bit reader would see as negative.
    out.writeShortBigEndian (1); out.writeIntBigEndian ((int) frameCount.value_or (frames)); out.writeShortBigEndian ((short) bits);
    const juce::uint8 rate44100[10] = { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
    out.write (rate44100, sizeof rate44100);
    // The SSND length includes the two 4-byte fields after it. Both are zero, so the first sample
    // follows directly.
    out.write ("SSND", 4); out.writeIntBigEndian (8 + (int) data.getSize()); out.writeIntBigEndian (0); out.writeIntBigEndian (0);
    out << data;
    return out.getMemoryBlock();
}

struct RenderInputFormats : pmtest::RenderToolFixture
{
    // Reads headerless 32-bit floats in the machine's byte order, as sox writes them for -t f32. A
    // file that cannot be loaded gives an empty vector, which the caller's size check catches
    // before it indexes.
    std::vector<float> floatsOf (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        std::vector<float> values (bytes.getSize() / sizeof (float));
        std::memcpy (values.data(), bytes.getData(), values.size() * sizeof (float));
        return values;
    }
};

// Writes each file, renders it dry and then takes one of two paths: a refused file must give exit
// code 2, its message and no output, while a readable one must match the source integers exactly,
// and sox too where soxReads is set.
TEST_F (RenderInputFormats, EachSampleLayoutIsReadAsAReferenceDecoderReadsItOrRefused)
{
    // A dry float render is the input itself, so its samples are what the tool decoded.
    struct Case { const char* name; juce::MemoryBlock bytes; int bits, bytes_; bool soxReads; const char* refusal; };
    // A null refusal means the file has to render. Only then is bits used, to rebuild the expected
    // samples, so the refused rows leave it at 0.
    const Case cases[] = {
        { "pcm16.wav", wav (1, 16, 2), 16, 2, true, nullptr },
        { "pcm12.wav", wav (1, 12, 2), 12, 2, false, nullptr },
        { "pcm20.wav", wav (1, 20, 3), 20, 3, false, nullptr },
        { "pcm12.aiff", aiff (12), 12, 2, true, nullptr },
        { "pcm16.aiff", aiff (16), 16, 2, true, nullptr },
        { "counted-past-2-31.aiff", aiff (16, 0x80000005u), 16, 2, true, nullptr },
        { "zero-bits.aiff", aiff (0), 0, 0, false, "declares samples of 0 bits" },
        { "one-bit.aiff", aiff (1), 0, 0, false, "holds 1-bit samples" },
        { "seven-bits.aiff", aiff (7), 0, 0, false, "holds 7-bit samples" },
        { "float16.wav", wav (3, 16, 2), 0, 0, false, "floating point, 16 bits wide" },
        { "empty-data.wav", wav (1, 16, 2, 0u), 0, 0, false, "its data chunk says it holds no audio, yet 1200 bytes that are not a chunk follow it" },
    };
    for (const auto& c : cases)
    {
        const auto in = dir.getChildFile (c.name);
        in.replaceWithData (c.bytes.getData(), c.bytes.getSize());
        const auto out = dir.getChildFile ("out.wav");
        // All rows share out.wav, so the result of an earlier row would make a refused file look
        // as if it had been rendered.
        out.deleteFile();
        // Each option keeps the comparison exact: --dry leaves the samples unprocessed, --float
        // avoids rounding to an integer format and --tail 0 keeps the length at 600 frames.
        const auto r = runTool ({ in.getFullPathName(), "-q", "--dry", "--float", "--tail", "0", "-o", out.getFullPathName() });
        if (c.refusal != nullptr)
        {
            EXPECT_EQ (r.exitCode, 2) << c.name << "\n" << r.output;
            EXPECT_TRUE (r.output.contains (c.refusal)) << c.name << "\n" << r.output;
            EXPECT_FALSE (out.exists()) << c.name;
            continue;
        }
        ASSERT_EQ (r.exitCode, 0) << c.name << "\n" << r.output;
        auto reader = read (out.getFullPathName());
        ASSERT_NE (reader, nullptr) << c.name;
        // Also holds for counted-past-2-31.aiff: the length must come from the samples present and
        // not from the declared count.
        ASSERT_EQ (reader->lengthInSamples, frames) << c.name;
        juce::AudioBuffer<float> got (1, frames);
        reader->read (&got, 0, frames, 0, true, false);

        // The container's integer over its full scale: what libsndfile and sox make of it.
        const auto expected = sineOfBits (c.bits);
        // Dividing by 2^(bits - 1) equals dividing the left-justified value by the container's
        // full scale: 1228 / 2048 and 19648 / 32768 are both 0.599609375. Values of up to 20 bits
        // fit a float without rounding, so the test can ask for equality and needs no tolerance.
        const double scale = std::ldexp (1.0, c.bits - 1);
        for (int i = 0; i < frames; ++i)
            ASSERT_EQ (got.getSample (0, i), (float) (expected[(size_t) i] / scale)) << c.name << " sample " << i;

        if (c.soxReads)
        {
            // A second opinion that does not rest on this file's own arithmetic. It needs sox on
            // the machine; without it the command fails, and so does the test.
            const auto sox = runShell ("sox '" + in.getFullPathName() + "' -t f32 sox.f32", dir);
            ASSERT_EQ (sox.exitCode, 0) << sox.output;
            const auto reference = floatsOf (dir.getChildFile ("sox.f32"));
            ASSERT_EQ ((int) reference.size(), frames) << c.name;
            for (int i = 0; i < frames; ++i)
                ASSERT_EQ (got.getSample (0, i), reference[(size_t) i]) << c.name << " sample " << i << " against sox";
        }
    }
}

TEST_F (RenderInputFormats, ABatchOutOfFileDescriptorsReportsTheFilesItCouldNotOpen)
{
#if PELMORA_SANITIZED
    // The sanitizers' own checks open descriptors of their own (UBSan's type check probes memory
    // through a pipe) and report errors of their own when none is left.
    GTEST_SKIP() << "a sanitized build needs descriptors of its own";
#endif
    writeAudio ("in.wav", 2, 44100.0, 3000);
    for (int i = 0; i < 24; ++i)
        dir.getChildFile ("in.wav").copyFileTo (dir.getChildFile ("f" + juce::String (i).paddedLeft ('0', 2) + ".wav"));
    // The limit is set inside the shell, so it binds the tool that replaces it and leaves the test
    // process alone. Up to 16 workers then compete for 24 descriptors. The pattern f*.wav keeps
    // in.wav out of the batch.
    const auto r = runShell ("ulimit -n 24 && exec \"$R\" -j 16 --tail 0 -O out f*.wav", dir);

    // Which files fail depends on timing, so none is named in advance. Each must be either listed
    // as ok with a complete output or listed as FAILED with no output at all.
    int ok = 0, failed = 0;
    for (int i = 0; i < 24; ++i)
    {
        const auto name = "f" + juce::String (i).paddedLeft ('0', 2);
        const auto out = dir.getChildFile ("out/" + name + "-pelmora.wav");
        if (r.output.contains ("ok     " + name + ".wav"))
        {
            ++ok;
            auto reader = read (out.getFullPathName());
            ASSERT_NE (reader, nullptr) << name;
            EXPECT_EQ (reader->lengthInSamples, 3000) << name << " was listed as rendered\n" << r.output;
        }
        else
        {
            ++failed;
            EXPECT_TRUE (r.output.contains ("FAILED " + name + ".wav: ")) << name << "\n" << r.output;
            EXPECT_FALSE (out.exists()) << name;
        }
    }
    // Without at least one failure the checks above would pass and prove nothing about running out
    // of descriptors.
    EXPECT_GT (failed, 0) << "the limit left enough descriptors; the test shows nothing\n" << r.output;
    EXPECT_TRUE (r.output.contains ("Too many open files")) << r.output;
    EXPECT_EQ (r.exitCode, 2) << r.output;
    EXPECT_TRUE (r.output.contains ("Rendered " + juce::String (ok) + " of 24 files")) << r.output;
}

TEST_F (RenderInputFormats, PipesAndFifosAreReadAsStreamsAndOneWithoutAWriterGivesUp)
{
    dir.getChildFile ("songs").createDirectory();
    writeAudio ("songs/a.wav", 1, 44100.0, 3000);
    // One FIFO lies in the folder and one beside it, so both ways of reaching an input are tried.
    // Opening a FIFO to read normally blocks until a writer comes, which is what --stream-timeout
    // has to bound.
    ASSERT_EQ (::mkfifo (path ("songs/stale.wav").toRawUTF8(), 0600), 0);
    ASSERT_EQ (::mkfifo (path ("named.wav").toRawUTF8(), 0600), 0);

    // The stale FIFO, named or found in a folder, has no writer: the batch goes on without it.
    const auto batch = runShell ("exec \"$R\" --stream-timeout 0.3 -O out songs named.wav", dir);
    EXPECT_EQ (batch.exitCode, 2) << batch.output;
    EXPECT_TRUE (batch.output.contains ("ok     songs/a.wav")) << batch.output;
    EXPECT_TRUE (batch.output.contains ("FAILED songs/stale.wav: nothing arrived from 'songs/stale.wav' for 0.3 s")) << batch.output;
    EXPECT_TRUE (batch.output.contains ("FAILED named.wav: nothing arrived")) << batch.output;

    // With a writer, a FIFO, standard input and a process substitution render as the file does.
    const auto streams = runShell ("\"$R\" -q --seed 3 songs/a.wav -o file.wav && (cat songs/a.wav > named.wav &) && \"$R\" -q --seed 3 named.wav -o fifo.wav"
                                   " && cat songs/a.wav | \"$R\" -q --seed 3 - -o stdin.wav"
                                   " && bash -c '\"$0\" --seed 3 <(cat songs/a.wav) -O subst && \"$0\" <(echo not audio) -O subst' \"$R\"", dir);
    // The code comes from the last command, which is given text instead of audio. The commands are
    // joined by &&, so that one runs only if the renders before it succeeded. The cat into
    // named.wav runs in the background because it blocks until the tool opens the other end.
    EXPECT_EQ (streams.exitCode, 2) << streams.output;
    EXPECT_TRUE (streams.output.contains ("'/dev/fd/")) << "the message names the stream as given\n" << streams.output;
    // The same seed is given to each run, so byte equality shows that the way the audio arrived
    // made no difference.
    for (const auto* name : { "fifo.wav", "stdin.wav" })
        EXPECT_TRUE (dir.getChildFile (name).hasIdenticalContentTo (dir.getChildFile ("file.wav"))) << name;
    // Exactly one output: the good substitution wrote its file and the refused one left nothing.
    EXPECT_EQ (dir.getChildFile ("subst").findChildFiles (juce::File::findFiles, false, "*-pelmora.wav").size(), 1);
}

TEST_F (RenderInputFormats, VariationsNeverOverwriteTheTakesOfAnEarlierRun)
{
    writeAudio ("x.wav", 1, 44100.0, 2000);
    const auto takes = dir.getChildFile ("takes");
    takes.createDirectory();
    // Only side files and another format are present, with no x-take02.wav. A number counts as
    // taken whatever its extension, so two variations must become 03 and 04.
    takes.getChildFile ("x-take02.brixel").replaceWithText ("an earlier take's preset");
    takes.getChildFile ("x-take02.txt").replaceWithText ("an earlier take's report");
    takes.getChildFile ("x-take01.flac").replaceWithText ("a take of another format");

    const auto r = runTool ({ path ("x.wav"), "--variations", "2", "-O", takes.getFullPathName(), "--seed", "1" });
    ASSERT_EQ (r.exitCode, 0) << r.output;
    EXPECT_TRUE (r.output.contains ("numbered from 03 on")) << r.output;
    EXPECT_EQ (takes.getChildFile ("x-take02.brixel").loadFileAsString(), "an earlier take's preset");
    EXPECT_EQ (takes.getChildFile ("x-take02.txt").loadFileAsString(), "an earlier take's report");
    EXPECT_EQ (takes.getChildFile ("x-take01.flac").loadFileAsString(), "a take of another format");
    for (const auto* name : { "x-take03.wav", "x-take03.brixel", "x-take04.wav", "x-take04.txt" })
        EXPECT_TRUE (takes.getChildFile (name).existsAsFile()) << name << "\n" << r.output;
}

TEST_F (RenderInputFormats, MessagesNameTheRealCauseAndTheFileAsGiven)
{
    writeAudio ("in.wav", 1, 44100.0, 2000);
    const juce::String utf16 = "<?xml version=\"1.0\"?><Pelmora/>";
    juce::MemoryOutputStream wide;
    // Builds little-endian UTF-16 by hand: the byte order mark FF FE, then each ASCII character
    // followed by a zero byte.
    wide.writeByte ((char) 0xff); wide.writeByte ((char) 0xfe);
    for (auto c : utf16) { wide.writeByte ((char) c); wide.writeByte (0); }
    dir.getChildFile ("wide.brixel").replaceWithData (wide.getData(), wide.getDataSize());
    // 24 is the length in bytes: the one letter outside ASCII takes two, and the terminating zero
    // is left out.
    dir.getChildFile ("accent.brixel").replaceWithData ("<Pelmora><\xc3\x96/></Pelmora>", 24);

    struct Case { const char* command; int exitCode; const char* message; };
    // Overwriting an input ends with 1 when a single output is named by -o, but with 2 when it is
    // one file's failure in a batch under -O.
    const Case cases[] = {
        // In a batch every failed file counts as a failure of the batch, as --help says.
        { "\"$R\" in.wav in-pelmora.wav -O . --seed 1", 2, "FAILED in.wav: the output would overwrite" },
        { "\"$R\" in.wav -o o.wav --preset wide.brixel", 2, "cannot read the preset 'wide.brixel': it is UTF-16" },
        { "\"$R\" in.wav -o o.wav --preset accent.brixel", 2, "cannot read the preset 'accent.brixel': an element name holds letters outside ASCII" },
        { "\"$R\" ./sub/../in.wav -o in.wav", 1, "would overwrite the input 'in.wav'" },
        { "\"$R\" nowhere/x.wav -o o.wav", 2, "cannot read 'nowhere/x.wav': no such file" },
    };
    // in-pelmora.wav is both an input and the name the batch would give the output of in.wav,
    // which sets up the first row.
    dir.getChildFile ("in.wav").copyFileTo (dir.getChildFile ("in-pelmora.wav"));
    // The folder has to exist, or ./sub/../in.wav would not resolve to in.wav and the tool would
    // have no clash to find.
    dir.getChildFile ("sub").createDirectory();
    for (const auto& c : cases)
    {
        const auto r = runShell (c.command, dir);
        EXPECT_EQ (r.exitCode, c.exitCode) << c.command << "\n" << r.output;
        EXPECT_TRUE (r.output.contains (c.message)) << c.command << "\n" << r.output;
    }
    const auto help = runTool ({ "--help" });
    EXPECT_TRUE (help.output.contains ("in a batch: when any file failed")) << help.output;
}

} // namespace
