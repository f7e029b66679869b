/*
 * Runs the render tool as a child process and makes the scratch audio that tests feed it. runTool
 * and runShell wait for the run and hand back its exit code and text, while startSlowRender
 * returns with the render still going. writeAudio and leftovers work in one scratch folder, which
 * exists from SetUp to TearDown.
 */
#include "tests/tools/RenderToolFixture.h"

#include <spawn.h>
#include <thread>

extern char** environ;

namespace pmtest
{

ToolResult runTool (const juce::StringArray& args)
{
    juce::StringArray command { PELMORA_RENDER_PATH };
    command.addArray (args);
    juce::ChildProcess process;
    if (! process.start (command))
        return { -1, "could not start" };
    // Read before waiting: a child with more to print than the pipe holds would otherwise block
    // and never finish.
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (120000);
    return { (int) process.getExitCode(), output };
}

ToolResult runShell (const juce::String& script, const juce::File& workingFolder)
{
    juce::ChildProcess process;
    // sh takes the arguments after the script as $0 and $1, so the tool's path and the folder need
    // no quoting. Exit code 99 means the folder could not be entered.
    const auto full = "cd \"$1\" || exit 99\nR=\"$0\"\n" + script;
    if (! process.start (juce::StringArray { "/bin/sh", "-c", full, PELMORA_RENDER_PATH, workingFolder.getFullPathName() }))
        return { -1, "could not start" };
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (120000);
    return { (int) process.getExitCode(), output };
}

void RenderToolFixture::SetUp()
{
    dir = scratch.getFile();
    dir.createDirectory();
}

void RenderToolFixture::TearDown()
{
    dir.deleteRecursively();
}

juce::File RenderToolFixture::writeAudio (const juce::String& name, int channels, double rate, int samples)
{
    auto file = dir.getChildFile (name);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    // The extension must belong to a registered format. The writer owns the stream and completes
    // the file when it is destroyed on return.
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (new juce::FileOutputStream (file), rate, (unsigned) channels, 16, {}, 0));
    juce::AudioBuffer<float> b (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            b.setSample (c, i, 0.4f * std::sin (0.03f * (float) i * (float) (c + 1)));
    writer->writeFromAudioSampleBuffer (b, 0, samples);
    return file;
}

std::unique_ptr<juce::AudioFormatReader> RenderToolFixture::read (const juce::String& file) const
{
    juce::AudioFormatManager m;
    m.registerBasicFormats();
    return std::unique_ptr<juce::AudioFormatReader> (m.createReaderFor (juce::File (file)));
}

juce::StringArray RenderToolFixture::leftovers() const
{
    juce::StringArray names;
    for (const auto& f : dir.findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
        if (f.getFileName().contains (".part-"))
            names.add (f.getFileName());
    return names;
}

pid_t RenderToolFixture::startSlowRender (const juce::File& target) const
{
    const std::string tool = PELMORA_RENDER_PATH, out = target.getFullPathName().toStdString();
    std::vector<std::string> args { tool, "-q", "--tail", "60", "--block", "1", "--chain", slowChain, "-o", out };
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change before the spawn.
    for (auto& a : args)
        argv.push_back (a.data());
    argv.push_back (nullptr);
    pid_t pid = 0;
    if (posix_spawn (&pid, tool.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return 0;
    // Polls at most 400 times 25 ms, about 10 s, then returns the pid whether or not a temporary
    // file appeared.
    for (int i = 0; i < 400 && leftovers().isEmpty(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (25));
    return pid;
}

} // namespace pmtest
