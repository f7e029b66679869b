/*
 * Checks that the render tool does no harm to files when things go wrong: writes that fail,
 * outputs that are really inputs, headers that lie, signals, and targets that are not plain files.
 * Most tests set up the bad situation in a scratch folder, run the tool, then look at the exit
 * code, the message, the file that was there before and any temporary files left. The tests rely
 * on POSIX calls and on Linux paths such as /proc/self/cwd.
 */
#include "tests/tools/RenderToolFixture.h"

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>

namespace
{
using pmtest::runShell;
using pmtest::runTool;

struct RenderFileSafety : pmtest::RenderToolFixture
{
    /** Overwrites bytes of a file in place. */
    void patch (const juce::File& file, const char* afterMarker, int offset, const std::vector<juce::uint8>& bytes)
    {
        // The offset counts from the first byte of the marker, so 4 after "RIFF" is the size field
        // that follows the four letters. Without a marker it counts from the start of the file.
        // The file's size never changes. A failed ASSERT leaves only this method and the calling
        // test runs on.
        juce::MemoryBlock data;
        ASSERT_TRUE (file.loadFileAsData (data));
        auto* begin = (juce::uint8*) data.getData();
        const auto size = data.getSize();
        size_t at = 0;
        if (afterMarker != nullptr)
        {
            const auto length = std::strlen (afterMarker);
            // Stops at the first match. If there is none, at + length ends beyond size and the
            // assertion below fails.
            while (at + length <= size && std::memcmp (begin + at, afterMarker, length) != 0)
                ++at;
            ASSERT_LT (at + length, size) << afterMarker;
        }
        ASSERT_LE (at + (size_t) offset + bytes.size(), size);
        std::copy (bytes.begin(), bytes.end(), begin + at + offset);
        ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
    }
};

TEST_F (RenderFileSafety, AFullDiskKeepsTheOldFileWhole)
{
    // The file-size limit makes writes fail as a full disk does (EFBIG instead of ENOSPC), at any
    // byte we choose: early, or inside the last buffer, whose flush comes when the file closes.
    writeAudio ("in.wav", 2, 44100.0, 40000);
    for (const char* extension : { "wav", "flac" })
    {
        const juce::String full = juce::String ("full.") + extension, target = juce::String ("good.") + extension;
        ASSERT_EQ (runTool ({ path ("in.wav"), "-q", "--seed", "4", "-o", path (full) }).exitCode, 0);
        // The runs below use the same seed, so they would reach this size too, and a limit under
        // it must stop them.
        const auto finalSize = dir.getChildFile (full).getSize();
        const auto original = juce::String ("the good old file ") + extension;

        for (const auto limitBytes : { (juce::int64) 20000, finalSize - 1 })
        {
            dir.getChildFile (target).replaceWithText (original);
            // A POSIX shell counts the limit in blocks of 512 bytes. The division rounds down, so
            // 20000 becomes 39 blocks or 19968 bytes, and finalSize - 1 always ends at least one
            // byte short of the whole file.
            const auto blocks = limitBytes / 512;
            // Ignoring XFSZ makes the write return an error where the signal would otherwise kill
            // the tool; an ignored signal stays ignored across exec. With exec the exit code is
            // the tool's own.
            const auto r = runShell ("trap '' XFSZ; ulimit -f " + juce::String (blocks) + "; exec \"$R\" -q --seed 4 in.wav -o " + target, dir);
            EXPECT_EQ (r.exitCode, 2) << extension << " at " << limitBytes << "\n" << r.output;
            EXPECT_TRUE (r.output.contains ("failed")) << r.output;
            EXPECT_EQ (dir.getChildFile (target).loadFileAsString(), original) << extension << " at " << limitBytes;
            EXPECT_TRUE (leftovers().isEmpty()) << leftovers().joinIntoString (" ");
        }
    }
}

TEST_F (RenderFileSafety, TheInputIsNeverOverwrittenThroughAnotherSpellingOfItsPath)
{
    writeAudio ("in.wav", 1, 22050.0, 5000);
    ASSERT_EQ (runTool ({ path ("in.wav"), "-q", "--save-preset", path ("chain") }).exitCode, 0);
    // The link "d" points at the folder that holds it, so d/in.wav and d/d/./in.wav are both
    // in.wav.
    ASSERT_TRUE (dir.createSymbolicLink (dir.getChildFile ("d"), true));
    // A hard link has no path to resolve: only the file's identity on disk shows that hard.wav and
    // in.wav are one.
    ASSERT_EQ (::link (path ("in.wav").toRawUTF8(), path ("hard.wav").toRawUTF8()), 0);
    dir.getChildFile ("a").createDirectory();
    dir.getChildFile ("b").createDirectory();
    dir.getChildFile ("in.wav").copyFileTo (dir.getChildFile ("a/x.wav"));
    dir.getChildFile ("in.wav").copyFileTo (dir.getChildFile ("b/x.wav"));
    const auto audio = dir.getChildFile ("in.wav").loadFileAsString();
    const auto preset = dir.getChildFile ("chain.brixel").loadFileAsString();

    struct Case { const char* command; const char* message; };
    // The message names the input as the user spelled it, hence 'hard.wav' when in.wav is the
    // output. A preset name is compared after its extension is added, so d/chain meets
    // chain.brixel. In the last case two different inputs share the name x.wav and would meet in
    // one output folder.
    const Case cases[] = {
        { "\"$R\" in.wav -o d/in.wav", "would overwrite the input 'in.wav'" },
        { "\"$R\" in.wav -o d/d/./in.wav", "would overwrite the input 'in.wav'" },
        { "\"$R\" in.wav -o /proc/self/cwd/in.wav", "would overwrite the input 'in.wav'" },
        { "\"$R\" hard.wav -o in.wav", "would overwrite the input 'hard.wav'" },
        { "\"$R\" in.wav -o out.wav --preset chain.brixel --save-preset d/chain", "the preset would overwrite the input 'chain.brixel'" },
        { "\"$R\" in.wav -o d/chain.brixel.wav --preset d/chain.brixel --save-preset chain.brixel", "the preset would overwrite the input 'd/chain.brixel'" },
        { "\"$R\" a/x.wav b/x.wav -O d", "would both be written to" },
    };
    for (const auto& c : cases)
    {
        const auto r = runShell (c.command, dir);
        EXPECT_EQ (r.exitCode, 1) << c.command << "\n" << r.output;
        EXPECT_TRUE (r.output.contains (c.message)) << c.command << "\n" << r.output;
    }
    EXPECT_EQ (dir.getChildFile ("in.wav").loadFileAsString(), audio);
    EXPECT_EQ (dir.getChildFile ("chain.brixel").loadFileAsString(), preset);
    // The refused preset also stops the audio of the same command from being written.
    EXPECT_FALSE (dir.getChildFile ("out.wav").exists());
}

TEST_F (RenderFileSafety, HeadersThatClaimMoreThanTheFileHoldsRenderWhatItHolds)
{
    constexpr int frames = 3000;
    const auto wav = writeAudio ("wav.wav", 1, 44100.0, frames);
    // WAV sizes are little-endian, so these bytes claim 0x7fffffff, about 2 GiB, for a file of
    // 3000 frames.
    patch (wav, "RIFF", 4, { 0xff, 0xff, 0xff, 0x7f });
    patch (wav, "data", 4, { 0xff, 0xff, 0xff, 0x7f });

    const auto aiff = writeAudio ("aiff.aiff", 1, 44100.0, frames);
    // AIFF is big-endian. The frame count comes after the chunk's name, its size and the two-byte
    // channel count: 4 + 4 + 2 = 10.
    patch (aiff, "COMM", 10, { 0x7f, 0xff, 0xff, 0xff });
    patch (aiff, "SSND", 4, { 0x7f, 0xff, 0xff, 0xff });

    // STREAMINFO's 36-bit sample count fills the low bits of bytes 21..25.
    const auto flac = writeAudio ("flac.flac", 1, 44100.0, frames);
    juce::MemoryBlock bytes;
    flac.loadFileAsData (bytes);
    // The upper four bits of byte 21 belong to the sample size and are kept. The lower four and
    // the next four bytes become ones, a claim of 2^36 - 1 samples.
    patch (flac, nullptr, 21, { (juce::uint8) ((((const juce::uint8*) bytes.getData())[21] & 0xf0) | 0x0f), 0xff, 0xff, 0xff, 0xff });

    {
        // RF64 keeps its lengths in a ds64 chunk; this one claims 2^40 bytes of samples.
        juce::MemoryOutputStream rf64;
        // The -1 fills the 32-bit size with ones, RF64's sign that the real size is in ds64. That
        // chunk holds 28 bytes: three 64-bit numbers and a 32-bit table length of 0.
        rf64.write ("RF64", 4); rf64.writeInt (-1); rf64.write ("WAVEds64", 8); rf64.writeInt (28);
        // File size, data size and sample count. A mono frame of 16 bits takes 2 bytes, so 2^40
        // bytes make 2^39 frames.
        rf64.writeInt64 (1ll << 40); rf64.writeInt64 (1ll << 40); rf64.writeInt64 (1ll << 39); rf64.writeInt (0);
        rf64.write ("fmt ", 4); rf64.writeInt (16);
        rf64.writeShort (1); rf64.writeShort (1); rf64.writeInt (44100); rf64.writeInt (88200); rf64.writeShort (2); rf64.writeShort (16);
        rf64.write ("data", 4); rf64.writeInt (-1);
        for (int i = 0; i < frames; ++i)
            rf64.writeShort ((short) (i * 7));
        dir.getChildFile ("rf64.wav").replaceWithData (rf64.getData(), rf64.getDataSize());
    }

    for (const auto* name : { "wav.wav", "rf64.wav", "aiff.aiff", "flac.flac" })
    {
        {
            // Confirms that the reader believes the false length, or the run below would prove
            // nothing. The inner scope closes the file before the tool opens it.
            auto lying = read (path (name));
            ASSERT_NE (lying, nullptr) << name;
            ASSERT_GT (lying->lengthInSamples, 100 * frames) << name << ": the patch did not take";
        }
        const auto r = runTool ({ path (name), "-q", "--tail", "0", "-o", path ("out.wav") });
        EXPECT_EQ (r.exitCode, 0) << name << "\n" << r.output;
        // The warning has to appear even under -q, while the exit code stays 0.
        EXPECT_TRUE (r.output.contains ("shorter than its header says")) << name << "\n" << r.output;
        auto out = read (path ("out.wav"));
        ASSERT_NE (out, nullptr) << name;
        EXPECT_EQ (out->lengthInSamples, frames) << name;
    }
}

TEST_F (RenderFileSafety, InterruptedRendersLeaveNoTemporaryFile)
{
    for (const int signalNumber : { SIGINT, SIGTERM })
    {
        const auto target = dir.getChildFile ("old.wav");
        target.replaceWithText ("the good old file");

        // Still running when the signal comes.
        const auto pid = startSlowRender (target);
        // A pid of 0 must not get as far as kill, which would then signal the test's whole process
        // group.
        ASSERT_NE (pid, 0);
        // A temporary file has to exist now, or finding none after the signal would show nothing
        // about the cleaning up.
        EXPECT_FALSE (leftovers().isEmpty()) << "the render never started writing";
        ::kill (pid, signalNumber);

        int status = 0;
        // Waits until the process has ended, so the checks below cannot run ahead of its cleaning
        // up.
        ASSERT_EQ (::waitpid (pid, &status, 0), pid);
        // The tool must die of the signal itself. A handler that tidied up and then called exit
        // would fail here, as its parent could not see the interruption.
        EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == signalNumber) << "status " << status;
        EXPECT_TRUE (leftovers().isEmpty()) << leftovers().joinIntoString (" ");
        EXPECT_EQ (target.loadFileAsString(), "the good old file");
    }
}

TEST_F (RenderFileSafety, OutputsThatAreNotFilesAreRefused)
{
    writeAudio ("in.wav", 1, 22050.0, 2000);
    dir.getChildFile ("folder.wav").createDirectory();
    // Opening a FIFO for writing normally blocks until someone reads it, so a tool that did not
    // look at the type first could hang here.
    ASSERT_EQ (::mkfifo (path ("fifo.wav").toRawUTF8(), 0600), 0);
    ASSERT_EQ (::mkfifo (path ("fifo.brixel").toRawUTF8(), 0600), 0);
    dir.getChildFile ("folder.png").createDirectory();
    dir.getChildFile ("file").replaceWithText ("x");

    struct Case { juce::StringArray args; const char* message; };
    const Case cases[] = {
        { { path ("in.wav"), "-o", path ("folder.wav") }, "it is a folder" },
        { { path ("in.wav"), "-o", path ("fifo.wav") }, "it is a FIFO" },
        { { path ("in.wav"), "-o", "/dev/zero" }, "it is a device" },
        { { path ("in.wav"), "-o", path ("o.wav"), "--save-preset", path ("folder.wav/../fifo") }, "it is a FIFO" },
        { { path ("in.wav"), "--snapshot", path ("folder.png") }, "it is a folder" },
        { { path ("in.wav"), "-O", path ("file") }, "is a file" },
    };
    for (const auto& c : cases)
    {
        const auto r = runTool (c.args);
        EXPECT_NE (r.exitCode, 0) << c.args.joinIntoString (" ") << "\n" << r.output;
        EXPECT_TRUE (r.output.contains (c.message)) << c.args.joinIntoString (" ") << "\n" << r.output;
    }
    EXPECT_TRUE (dir.getChildFile ("folder.wav").isDirectory());
    // A preset that cannot be written refuses the whole command, so its audio is not written
    // either.
    EXPECT_FALSE (dir.getChildFile ("o.wav").exists());
    EXPECT_TRUE (leftovers().isEmpty());
}

TEST_F (RenderFileSafety, AReplacedFileKeepsItsModeAndANewOneFollowsTheUmask)
{
    writeAudio ("in.wav", 1, 22050.0, 2000);
    dir.getChildFile ("old.wav").replaceWithText ("old");
    // 0640 differs from the 0644 that the umask gives a new file, so the two rules cannot be
    // mistaken for each other.
    ASSERT_EQ (::chmod (path ("old.wav").toRawUTF8(), 0640), 0);
    const auto r = runShell ("umask 022 && \"$R\" -q in.wav -o old.wav && \"$R\" -q in.wav -o new.wav", dir);
    ASSERT_EQ (r.exitCode, 0) << r.output;

    struct stat info {};
    ASSERT_EQ (::stat (path ("old.wav").toRawUTF8(), &info), 0);
    // The mask drops the file type bits and keeps the permissions with setuid, setgid and sticky.
    EXPECT_EQ (info.st_mode & 07777, 0640u);
    ASSERT_EQ (::stat (path ("new.wav").toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 07777, 0644u) << "0666 under the umask 022";
}

} // namespace
