#pragma once

#include "RenderOptions.h"
#include "StreamInput.h"


#include "engine/PelmoraProcessor.h"

#include <functional>

namespace pmrender
{

/** One render: an input (or the demo), where it goes and what else is saved beside it. */
struct RenderJob
{
    juce::File input;                         // none: the demo signal
    juce::String inputName;                   // the input as the user named it, for messages
    bool inputIsStream = false;               // a pipe or FIFO, kept in a file while it renders
    juce::File output;                        // none: standard output, or no audio for a snapshot
    std::optional<juce::int64> pullSeed;      // none: pull afresh
    juce::File preset;                        // a resolved --preset, or none
    juce::File savePreset;                    // none: not saved
    juce::File chainReport;                   // none: not saved
    juce::Array<juce::File> protectedFiles;   // the batch's other inputs, never to be overwritten
    std::shared_ptr<StreamInput> stream;      // keeps the bytes of a streamed input
    juce::String problem;                     // why the input cannot be read, found while planning
};

struct RenderOutcome
{
    int exitCode = 0;
    juce::String error;
    juce::StringArray warnings;
    juce::String report;                      // the chain, as text or JSON
    juce::String summary;                     // the chain on one line
    juce::var chain;                          // the chain for JSON
    juce::int64 noiseSeed = 0;
    double seconds = 0.0;                     // rendered, the tail included
    double tailSeconds = 0.0;
    int channels = 0;
    double sampleRate = 0.0;                  // of the output
    int bits = 0;
    std::optional<double> gainDb;             // applied for --loudness
    float peak = 0.0f;
};

/** What happens after the audio has run through the chain instead of writing it (--snapshot). */
using AfterRender = std::function<bool (PelmoraProcessor&, juce::String& error)>;

/** Receives the fraction of a render done, 0..1, as it goes. */
using ProgressCallback = std::function<void (double fraction)>;

/** Runs one job to the end and says how it went; never throws. */
RenderOutcome renderJob (const RenderOptions& options, const RenderJob& job, const ProgressCallback& progress, const AfterRender& afterRender = {});

/** The preset file that --preset NAME means: NAME itself, NAME.brixel, or either in the preset
    folder; nothing when none exists. */
std::optional<juce::File> findPreset (const juce::String& name);

constexpr int exitUsage = 1, exitFile = 2, exitNoTier = 3;

} // namespace pmrender
