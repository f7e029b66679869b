#pragma once

#include "RenderJob.h"

#include <vector>

namespace pmrender
{

/** The renders a command line asks for: inputs with folders expanded, one job per input (or per
    take with --variations), each with its output named. */
struct BatchPlan
{
    std::vector<RenderJob> jobs;
    bool batch = false;          // several jobs, or a folder or --variations: one line per file
    juce::StringArray notes;     // what the plan chose that the user should hear of
    juce::StringArray skipped;   // the inputs --skip-existing left out, with their outputs
    int exitCode = 0;            // when planning failed

    explicit operator bool() const noexcept { return exitCode == 0; }
};

BatchPlan planJobs (const RenderOptions& options, juce::String& error);

} // namespace pmrender
