// pelmora-render: runs audio files through pulled Pelmora chains without a host.

#include "BatchPlan.h"
#include "FileIdentity.h"
#include "Json.h"
#include "OutputStage.h"
#include "Progress.h"
#include "RenderJob.h"
#include "RenderOptions.h"
#include "ReplacingFile.h"
#include "Snapshot.h"

#include "engine/PresetFile.h"
#include "fx/Catalogue.h"

#include <atomic>
#include <iostream>
#include <sched.h>
#include <thread>
#include <unistd.h>

namespace
{
    using namespace pmrender;

    // Hands the code back so that a caller can report and leave in one return statement.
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

    // Fills the text table and the JSON array in the same loop, then returns the one asked for.
    juce::String listEffects (bool json)
    {
        juce::String s;
        juce::Array<juce::var> effects;
        // Effect types are numbered from 1, and the last one is included.
        for (int type = 1; type <= pm::numFxTypes; ++type)
        {
            s << juce::String (type).paddedLeft (' ', 2) << "  " << juce::String (pm::info (type).name).paddedRight (' ', 16)
              << pm::tierLabel (pm::info (type).rarity) << "\n";
            auto* effect = new juce::DynamicObject();
            effect->setProperty ("type", type);
            effect->setProperty ("effect", pm::info (type).name);
            effect->setProperty ("tier", pm::tierLabel (pm::info (type).rarity));
            effects.add (juce::var (effect));
        }
        return json ? toJson (effects) + "\n" : s;
    }

    juce::String listPresets (bool json)
    {
        juce::StringArray names;
        for (const auto& file : pm::presetFolder().findChildFiles (juce::File::findFiles, false, juce::String ("*") + pm::presetExtension))
            names.add (file.getFileNameWithoutExtension());
        // The order ignores case, so it does not depend on how the folder lists its files.
        names.sort (true);
        if (json)
            return toJson (juce::var (names)) + "\n";
        // An empty folder prints nothing at all rather than a blank line; in JSON it is an empty
        // array.
        return names.isEmpty() ? juce::String() : names.joinIntoString ("\n") + "\n";
    }

    /** The CPUs this process may run on (taskset, cgroups' cpusets), not all the machine has. */
    int usableCpus()
    {
        cpu_set_t set;
        CPU_ZERO (&set);
        // The call fails where the kernel's mask is larger than cpu_set_t, and the count then
        // comes from the standard library.
        if (::sched_getaffinity (0, sizeof set, &set) == 0)
            return juce::jmax (1, CPU_COUNT (&set));
        // hardware_concurrency() may return 0 when it cannot tell, so at least one CPU is assumed.
        return juce::jmax (1, (int) std::thread::hardware_concurrency());
    }

    // An empty output path stands for standard output throughout, and is written as a dash.
    juce::String outputName (const RenderJob& job)
    {
        return job.output == juce::File() ? juce::String ("-") : shownName (job.output);
    }

    /** One render as a JSON object: what went in, what came out, and the chain. */
    juce::String jsonRecord (const RenderJob& job, const RenderOutcome& r)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("version", PELMORA_VERSION);
        o->setProperty ("input", job.input == juce::File() ? juce::var() : juce::var (job.inputName));
        o->setProperty ("output", outputName (job));
        o->setProperty ("ok", r.exitCode == 0);
        // A failed render carries its error and exit code in place of the measurements, so a
        // reader of the JSON should look at 'ok' first.
        if (r.exitCode != 0)
        {
            o->setProperty ("error", r.error);
            o->setProperty ("exitCode", r.exitCode);
        }
        else
        {
            o->setProperty ("seconds", tidy (r.seconds, 6));
            o->setProperty ("tail", measured (r.tailSeconds, "s", juce::String (r.tailSeconds, 2) + " s"));
            o->setProperty ("rate", r.sampleRate);
            o->setProperty ("channels", r.channels);
            o->setProperty ("bits", r.bits);
            o->setProperty ("float", r.bits == 32);
            o->setProperty ("gain", r.gainDb ? measured (*r.gainDb, "dB", juce::String (*r.gainDb, 2) + " dB") : juce::var());
            // A silent render has a peak of 0, which would be minus infinity in decibels and so
            // null in JSON; the floor states it as -200 instead.
            const auto peakDb = juce::Decibels::gainToDecibels (r.peak, -200.0f);
            o->setProperty ("peak", measured (peakDb, "dBFS", juce::String (peakDb, 2) + " dBFS"));
        }
        o->setProperty ("seed", job.pullSeed ? juce::var (*job.pullSeed) : juce::var());
        // The tier is repeated at the top level from the chain, and is null when no chain was
        // filled in.
        o->setProperty ("tier", r.chain.isObject() ? r.chain["tier"] : juce::var());
        o->setProperty ("chain", r.chain);
        o->setProperty ("warnings", juce::var (r.warnings));
        return toJson (juce::var (o));
    }

    /** One input, rendered in this thread with a progress bar; prints the chain and a last line. */
    int renderOne (const RenderOptions& o, const RenderJob& job)
    {
        // Checked before rendering, so that no time is spent on audio that has nowhere to go.
        if (job.output == juce::File() && ::isatty (STDOUT_FILENO))
            return fail ("standard output is a terminal, and WAV data would fill it with noise; pipe it into a program or name a file with -o", exitUsage);

        Progress progress (! o.quiet());
        const auto outcome = renderJob (o, job, [&] (double f) { progress.update (f); });
        // The progress bar is ended before warnings and results are printed.
        progress.finish();
        printWarnings (outcome);
        // The record is written before the exit code is looked at, so a failed render leaves one
        // as well.
        if (o.json)
            std::cout << jsonRecord (job, outcome) << "\n" << std::flush;
        if (outcome.exitCode != 0)
            return fail (outcome.error, outcome.exitCode);

        // Standard output may be the audio itself, or JSON alone; then the rest goes to standard error.
        auto& text = job.output == juce::File() || o.json ? std::cerr : std::cout;
        if (! o.json && ! o.quiet())
            text << outcome.report;
        if (! o.quiet())
        {
            // The extension is set here so that the message names a file ending in the preset
            // extension, whatever was typed.
            if (job.savePreset != juce::File())
                text << "Preset saved to " << shownName (job.savePreset.withFileExtension (pm::presetExtension)) << "\n";
            if (o.verbosity > 1)
                text << "Seed " << (job.pullSeed ? juce::String (*job.pullSeed) : juce::String ("none")) << ", tail " << juce::String (outcome.tailSeconds, 2)
                     << " s" << (outcome.gainDb ? ", gain " + juce::String (*outcome.gainDb, 2) + " dB" : juce::String()) << "\n";
            text << "Rendered " << juce::String (outcome.seconds, 2) << " s (" << (outcome.channels == 1 ? "mono" : "stereo") << ", "
                 << juce::String (outcome.sampleRate, 0) << " Hz) to " << (job.output == juce::File() ? juce::String ("standard output") : shownName (job.output)) << "\n";
        }
        return 0;
    }

    // Prints the chain of a single job, either as the report text or as a short JSON record
    // without the measurements of a render.
    int showChain (const RenderOptions& o, const RenderJob& job)
    {
        // The callback leaves the processor alone and reports success; what is printed comes from
        // the outcome.
        const auto outcome = renderJob (o, job, {}, [] (PelmoraProcessor&, juce::String&) { return true; });
        if (outcome.exitCode != 0)
            return fail (outcome.error, outcome.exitCode);
        if (o.json)
        {
            auto* record = new juce::DynamicObject();
            record->setProperty ("version", PELMORA_VERSION);
            record->setProperty ("seed", job.pullSeed ? juce::var (*job.pullSeed) : juce::var());
            record->setProperty ("tier", outcome.chain["tier"]);
            record->setProperty ("chain", outcome.chain);
            std::cout << toJson (juce::var (record)) << "\n";
        }
        else
            std::cout << outcome.report;
        return 0;
    }

    // Paints the editor window of a job's processor to a picture file. The path is checked against
    // the input and for being replaceable before the job starts.
    int paintSnapshot (const RenderOptions& o, const RenderJob& job)
    {
        // Compared by identity, so a symlink or another spelling of the input's path is caught
        // too. A job without an input has nothing to lose.
        if (job.input != juce::File() && isSameFile (o.snapshot, job.input))
            return fail ("the picture would overwrite the input '" + job.inputName + "'", exitUsage);
        if (const auto reason = nonFileReason (o.snapshot); reason.isNotEmpty())
            return fail ("cannot write the picture '" + shownName (o.snapshot) + "': " + reason, exitUsage);
        // The picture is written inside the callback, where the processor is at hand. An error set
        // there is meant to come back through the outcome.
        const auto outcome = renderJob (o, job, {}, [&o] (PelmoraProcessor& p, juce::String& error) { return writeEditorSnapshot (p, o.snapshot, error); });
        printWarnings (outcome);
        if (outcome.exitCode != 0)
            return fail (outcome.error, outcome.exitCode);
        if (o.json)
            std::cout << jsonRecord (job, outcome) << "\n";
        else if (! o.quiet())
            std::cout << outcome.report;
        if (! o.quiet())
            (o.json ? std::cerr : std::cout) << "Window painted to " << shownName (o.snapshot) << "\n";
        return 0;
    }

    /** Many jobs on a pool of workers; one line per finished file and a total. A failed file
        does not stop the others. */
    int renderMany (const RenderOptions& o, const std::vector<RenderJob>& jobs, int skipped)
    {
        // There is no point in more workers than jobs: 3 jobs on 16 CPUs get 3 workers. The job
        // list must not be empty, as the upper limit would then fall below the lower one; run()
        // sees to that.
        const int workers = juce::jlimit (1, (int) jobs.size(), o.workers > 0 ? o.workers : usableCpus());
        // These vectors get their full size here and are never resized, because the workers hold
        // references to them and atomics cannot be moved.
        std::vector<std::atomic<double>> done (jobs.size());
        std::vector<RenderOutcome> outcomes (jobs.size());
        std::vector<std::atomic<bool>> finished (jobs.size());
        std::atomic<size_t> next { 0 };

        std::vector<std::thread> pool;
        for (int w = 0; w < workers; ++w)
            pool.emplace_back ([&] {
                // fetch_add gives each index to exactly one worker, so no two threads write the
                // same outcome and the list needs no lock. A worker ends when it draws an index
                // past the last job.
                for (size_t i; (i = next.fetch_add (1)) < jobs.size();)
                {
                    outcomes[i] = renderJob (o, jobs[i], [&done, i] (double f) { done[i].store (f); });
                    // Counts a failed job as complete as well, so the average can still reach the
                    // end.
                    done[i].store (1.0);
                    // This store must come last. The printing thread reads an outcome only after
                    // seeing its flag, so setting it earlier would let both threads touch the
                    // outcome at once.
                    finished[i].store (true);
                }
            });

        // With --json standard output holds the records alone; the lines for people go to standard error.
        auto& lines = o.json ? std::cerr : std::cout;
        Progress progress (! o.quiet());
        const auto start = juce::Time::getMillisecondCounterHiRes();
        std::vector<bool> reported (jobs.size(), false);
        size_t reportedCount = 0, failures = 0;
        int exitCode = 0;
        // Only this thread prints the results, which keeps the lines of different files from
        // mixing. Files appear as they finish, and in list order when several are found in one
        // pass.
        while (reportedCount < jobs.size())
        {
            for (size_t i = 0; i < jobs.size(); ++i)
            {
                if (reported[i] || ! finished[i].load())
                    continue;
                reported[i] = true;
                ++reportedCount;
                // The bar is cleared first so that the lines about this file start on an empty
                // line.
                progress.clearLine();
                const auto& r = outcomes[i];
                const auto& name = jobs[i].inputName;
                printWarnings (r);
                if (o.json)
                    std::cout << jsonRecord (jobs[i], r) << "\n" << std::flush;
                if (r.exitCode != 0)
                {
                    // The batch ends with the highest code among its failures. A usage error of
                    // one file is turned into a file error, since the command itself was
                    // understood.
                    ++failures;
                    // A file that fails fails the batch the same way, whatever its reason.
                    exitCode = juce::jmax (exitCode, r.exitCode == exitUsage ? exitFile : r.exitCode);
                    std::cerr << "FAILED " << name << ": " << r.error << "\n";
                }
                else if (! o.quiet())
                    lines << "ok     " << name << " -> " << outputName (jobs[i]) << "  " << juce::String (r.seconds, 2) << " s  " << r.summary << "\n" << std::flush;
            }
            // The bar shows the mean over all jobs, whatever their lengths: four jobs at 1.0, 0.5,
            // 0 and 0 give 0.375.
            double sum = 0.0;
            for (auto& d : done)
                sum += d.load();
            progress.update (sum / (double) jobs.size(), juce::String (reportedCount) + "/" + juce::String (jobs.size()) + " files");
            // The pause keeps this loop from using up a CPU, and is left out after the last file.
            if (reportedCount < jobs.size())
                std::this_thread::sleep_for (std::chrono::milliseconds (50));
        }
        // Every thread must be joined before its std::thread is destroyed, and before the vectors
        // it refers to go out of scope.
        for (auto& t : pool)
            t.join();
        progress.finish();

        const double seconds = (juce::Time::getMillisecondCounterHiRes() - start) * 0.001;
        if (! o.quiet())
            lines << "Rendered " << (jobs.size() - failures) << " of " << jobs.size() << " files"
                  << (failures > 0 ? " (" + juce::String (failures) + " failed)" : juce::String())
                  << (skipped > 0 ? ", " + juce::String (skipped) + " skipped as their output exists" : juce::String())
                  << " in " << Progress::clock (seconds) << " on " << workers << (workers == 1 ? " worker" : " workers") << "\n";
        return exitCode;
    }

    // Plans the jobs, prints the planner's notes and picks one mode. The chain and snapshot modes
    // are tested first and use only the first job of the plan; batches and single renders follow.
    int run (const RenderOptions& o)
    {
        juce::String error;
        const auto plan = planJobs (o, error);
        if (! plan)
            return fail (error, plan.exitCode);
        if (! o.quiet())
            for (const auto& note : plan.notes)
                std::cerr << "pelmora-render: " << note << "\n";
        if (o.verbosity > 1)
            for (const auto& skip : plan.skipped)
                std::cerr << "pelmora-render: skipped " << skip << "\n";

        if (o.showChain)
            return showChain (o, plan.jobs.front());
        if (o.snapshot != juce::File())
            return paintSnapshot (o, plan.jobs.front());
        if (plan.batch)
        {
            // With every file skipped there is nothing to hand to the workers, and that counts as
            // success.
            if (plan.jobs.empty())
            {
                if (! o.quiet())
                    (o.json ? std::cerr : std::cout) << "Rendered 0 of 0 files" << (plan.skipped.isEmpty() ? juce::String() : ", " + juce::String (plan.skipped.size()) + " skipped as their output exists") << "\n";
                return 0;
            }
            return renderMany (o, plan.jobs, plan.skipped.size());
        }
        // A single render whose output was skipped also ends with success, and says so unless
        // quiet.
        if (plan.jobs.empty())
        {
            if (! o.quiet())
                std::cerr << "pelmora-render: skipped " << plan.skipped.joinIntoString ("") << "\n";
            return 0;
        }
        return renderOne (o, plan.jobs.front());
    }
}

int main (int argc, char* argv[])
{
    // Both settings are made before any job exists, so they are in place before the worker threads
    // start.
    pmrender::removeTemporaryFilesOnSignals();
    pmrender::OutputStage::usePortableResampler();

    juce::String error;
    // The program's own name is left out, so the parser sees only what the user typed.
    const auto args = pmrender::decodeArguments (argc - 1, argv + 1, error);
    if (! args)
        return fail (error, exitUsage);

    const auto options = pmrender::parseOptions (*args, error);
    if (! options)
        return fail (error, exitUsage);

    // The options that only print something are answered here, in this order, and return before
    // JUCE's GUI side is started. When several are given, the first one tested wins.
    if (options->help)
    {
        std::cout << pmrender::usage();
        return 0;
    }
    if (options->version)
    {
        // The version is a string macro, so the whole JSON line is joined into one literal when
        // compiling.
        std::cout << (options->json ? "{\"version\":\"" PELMORA_VERSION "\"}\n" : pmrender::versionText());
        return 0;
    }
    if (options->bashCompletion)
    {
        std::cout << pmrender::bashCompletion();
        return 0;
    }
    if (options->listEffects)
    {
        std::cout << listEffects (options->json);
        return 0;
    }
    if (options->listPresets)
    {
        std::cout << listPresets (options->json);
        return 0;
    }

    // JUCE is shut down when this object goes out of scope, so it has to outlive run() and every
    // processor and window made in it.
    juce::ScopedJuceInitialiser_GUI juce;
    return run (*options);
}
