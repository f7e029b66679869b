#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <sys/types.h>

namespace pmtest
{

/** What a run of the render tool printed (standard output and error together) and returned. */
struct ToolResult
{
    int exitCode;
    juce::String output;
};

/** A chain whose render in one-sample blocks takes seconds: long enough to watch or interrupt. */
inline constexpr const char* slowChain = "Phaser, Hall Reverb, Tape Delay, Pitch Shifter";

/** Runs the render tool as users do: a separate program. */
ToolResult runTool (const juce::StringArray& args);

/** Runs a shell script with "$R" naming the render tool, for what the tool's own arguments cannot
    set up: the folder it runs in, its environment, limits, pipes. */
ToolResult runShell (const juce::String& script, const juce::File& workingFolder);

/** A scratch folder, removed afterwards, with small audio files made to order. */
struct RenderToolFixture : ::testing::Test
{
    juce::TemporaryFile scratch;
    juce::File dir;

    void SetUp() override;
    void TearDown() override;

    juce::String path (const juce::String& name) const { return dir.getChildFile (name).getFullPathName(); }

    /** A 16-bit file of a quiet sine per channel, in the format the name's extension says. */
    juce::File writeAudio (const juce::String& name, int channels, double rate, int samples);

    std::unique_ptr<juce::AudioFormatReader> read (const juce::String& file) const;

    /** The names in the scratch folder (and below) that look like an unfinished temporary file. */
    juce::StringArray leftovers() const;

    /** Starts a render into `target` that takes seconds (one-sample blocks, a long tail) and
        returns once it has begun writing its temporary file; 0 when it could not start. */
    pid_t startSlowRender (const juce::File& target) const;
};

} // namespace pmtest
