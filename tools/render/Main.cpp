// pelmora-render: runs audio files through pulled Pelmora chains without a host.

#include "BatchPlan.h"
#include "FileIdentity.h"
#include "Progress.h"
#include "RenderJob.h"
#include "RenderOptions.h"
#include "ReplacingFile.h"
#include "Snapshot.h"

#include "engine/Fx.h"
#include "engine/PresetFile.h"

#include <atomic>
#include <iostream>
#include <thread>

namespace
{
    using namespace pmrender;

    int fail (const juce::String& message, int code)
    {
        std::cerr << "pelmora-render: " << message << "\n";
        return code;
    }

    void printWarnings (const RenderOutcome& outcome)
    {
        for (const auto& warning : outcome.warnings)
            std::cerr << "pelmora-render: warning: " << warning << "\n";
    }

    juce::String listEffects()
    {
        juce::String s;
        for (int type = 1; type <= pm::numFxTypes; ++type)
            s << juce::String (type).paddedLeft (' ', 2) << "  " << juce::String (pm::info (type).name).paddedRight (' ', 16)
              << pm::tierLabel (pm::info (type).rarity) << "\n";
        return s;
    }

    /** One input, rendered in this thread with a progress bar; prints the chain and a last line. */
    int renderOne (const RenderOptions& o, const RenderJob& job)
    {
        Progress progress (! o.quiet);
        const auto outcome = renderJob (o, job, [&] (double f) { progress.update (f); });
        progress.finish();
        printWarnings (outcome);
        if (outcome.exitCode != 0)
            return fail (outcome.error, outcome.exitCode);

        if (! o.quiet || o.json)
        {
            // Standard output may be the audio itself; then everything else goes to standard error.
            auto& text = job.output == juce::File() ? std::cerr : std::cout;
            text << outcome.report;
            if (! o.quiet && job.savePreset != juce::File())
                text << "Preset saved to " << job.savePreset.withFileExtension (pm::presetExtension).getFullPathName() << "\n";
            if (! o.quiet)
                text << "Rendered " << juce::String (outcome.seconds, 2) << " s (" << (outcome.channels == 1 ? "mono" : "stereo") << ", "
                     << juce::String (outcome.sampleRate, 0) << " Hz) to "
                     << (job.output == juce::File() ? juce::String ("standard output") : job.output.getFullPathName()) << "\n";
        }
        return 0;
    }

    int paintSnapshot (const RenderOptions& o, const RenderJob& job)
    {
        if (job.input != juce::File() && isSameFile (o.snapshot, job.input))
            return fail ("the picture would overwrite the input '" + job.input.getFileName() + "'", exitUsage);
        if (const auto reason = nonFileReason (o.snapshot); reason.isNotEmpty())
            return fail ("cannot write the picture '" + o.snapshot.getFullPathName() + "': " + reason, exitUsage);
        const auto outcome = renderJob (o, job, {}, [&o] (PelmoraProcessor& p, juce::String& error) { return writeEditorSnapshot (p, o.snapshot, error); });
        printWarnings (outcome);
        if (outcome.exitCode != 0)
            return fail (outcome.error, outcome.exitCode);
        if (! o.quiet)
            std::cout << outcome.report << "Window painted to " << o.snapshot.getFullPathName() << "\n";
        return 0;
    }

    /** Many jobs on a pool of workers; one line per finished file and a total. A failed file
        does not stop the others. */
    int renderMany (const RenderOptions& o, const std::vector<RenderJob>& jobs)
    {
        const int workers = juce::jlimit (1, (int) jobs.size(), o.workers > 0 ? o.workers : (int) std::thread::hardware_concurrency());
        std::vector<std::atomic<double>> done (jobs.size());
        std::vector<RenderOutcome> outcomes (jobs.size());
        std::vector<std::atomic<bool>> finished (jobs.size());
        std::atomic<size_t> next { 0 };

        std::vector<std::thread> pool;
        for (int w = 0; w < workers; ++w)
            pool.emplace_back ([&] {
                for (size_t i; (i = next.fetch_add (1)) < jobs.size();)
                {
                    outcomes[i] = renderJob (o, jobs[i], [&done, i] (double f) { done[i].store (f); });
                    done[i].store (1.0);
                    finished[i].store (true);
                }
            });

        Progress progress (! o.quiet);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        std::vector<bool> reported (jobs.size(), false);
        size_t reportedCount = 0, failures = 0;
        int exitCode = 0;
        while (reportedCount < jobs.size())
        {
            for (size_t i = 0; i < jobs.size(); ++i)
            {
                if (reported[i] || ! finished[i].load())
                    continue;
                reported[i] = true;
                ++reportedCount;
                progress.clearLine();
                const auto& r = outcomes[i];
                const auto& name = jobs[i].inputName;
                printWarnings (r);
                if (r.exitCode != 0)
                {
                    ++failures;
                    // A file that fails fails the batch the same way, whatever its reason.
                    exitCode = juce::jmax (exitCode, r.exitCode == exitUsage ? exitFile : r.exitCode);
                    std::cerr << "FAILED " << name << ": " << r.error << "\n";
                }
                else if (! o.quiet)
                    std::cout << "ok     " << name << " -> " << shownName (jobs[i].output) << "  " << juce::String (r.seconds, 2) << " s  " << r.summary << "\n" << std::flush;
            }
            double sum = 0.0;
            for (auto& d : done)
                sum += d.load();
            progress.update (sum / (double) jobs.size(), juce::String (reportedCount) + "/" + juce::String (jobs.size()) + " files");
            if (reportedCount < jobs.size())
                std::this_thread::sleep_for (std::chrono::milliseconds (50));
        }
        for (auto& t : pool)
            t.join();
        progress.finish();

        const double seconds = (juce::Time::getMillisecondCounterHiRes() - start) * 0.001;
        if (! o.quiet || failures > 0)
            (failures > 0 ? std::cerr : std::cout)
                << "Rendered " << (jobs.size() - failures) << " of " << jobs.size() << " files" << (failures > 0 ? " (" + juce::String (failures) + " failed)" : juce::String())
                << " in " << Progress::clock (seconds) << " on " << workers << (workers == 1 ? " worker" : " workers") << "\n";
        return exitCode;
    }

    int run (const RenderOptions& o)
    {
        juce::String error;
        const auto plan = planJobs (o, error);
        if (! plan)
            return fail (error, plan.exitCode);

        for (const auto& note : plan.notes)
            std::cerr << "pelmora-render: " << note << "\n";
        if (plan.jobs.empty())
        {
            if (! o.quiet)
                std::cerr << "pelmora-render: nothing to render\n";
            return 0;
        }
        if (o.snapshot != juce::File())
            return paintSnapshot (o, plan.jobs.front());
        if (plan.batch)
            return renderMany (o, plan.jobs);
        return renderOne (o, plan.jobs.front());
    }
}

int main (int argc, char* argv[])
{
    pmrender::removeTemporaryFilesOnSignals();

    juce::String error;
    const auto args = pmrender::decodeArguments (argc - 1, argv + 1, error);
    if (! args)
        return fail (error, exitUsage);

    const auto options = pmrender::parseOptions (*args, error);
    if (! options)
        return fail (error, exitUsage);

    if (options->help)
    {
        std::cout << pmrender::usage();
        return 0;
    }
    if (options->version)
    {
        std::cout << pmrender::versionText();
        return 0;
    }
    if (options->listEffects)
    {
        std::cout << listEffects();
        return 0;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    return run (*options);
}
