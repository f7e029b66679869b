/*
 * Takes one job from its input to a finished output: a processor gets its chain, the audio runs
 * through it in blocks, and an OutputStage feeds the result to a file or standard output.
 * renderJob() drives the other functions: openInput() and the checks on file names come before
 * anything is written, setUpChain() settles the chain, measure() may run the whole render once
 * without writing, and runChain() does the render that counts. Both passes start from the same
 * saved state and noise seed. Failures come back as a Problem or an empty optional and end as a
 * message and exit code.
 */
#include "RenderJob.h"

#include "AudioFiles.h"
#include "ChainEdits.h"
#include "ChainReport.h"
#include "CheckedStream.h"
#include "DemoSignal.h"
#include "FileIdentity.h"
#include "Json.h"
#include "OutputStage.h"
#include "PresetProblem.h"

#include "ReplacingFile.h"
#include "WavStream.h"

#include "engine/PresetFile.h"
#include "engine/StateDocument.h"
#include "tools/common/TempoPlayHead.h"

#include <unistd.h>

namespace pmrender
{

namespace
{
    constexpr int maxTierPulls = 1000;
    constexpr double demoSeconds = 8.0, demoSampleRate = 44100.0;

    /** juce::Random's first draws barely differ between neighbouring seeds, so seeds 1, 2, 3 are
        spread over the whole range first (splitmix64's finaliser). */
    juce::int64 scrambleSeed (juce::int64 seed)
    {
        // The mixing is done on unsigned numbers, where overflow wraps; in signed ones it would be
        // undefined.
        auto z = (juce::uint64) seed + 0x9e3779b97f4a7c15ull;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return (juce::int64) (z ^ (z >> 31));
    }

    void setLayout (PelmoraProcessor& processor, int channels)
    {
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        processor.setBusesLayout (layout);
    }

    /** Why a job stopped, and the exit code that says so. */
    struct Problem
    {
        juce::String message;
        int exitCode;
    };

    /** The audio a job renders: a file's reader, or the demo signal. */
    struct InputAudio
    {
        std::optional<OpenedInput> file;
        juce::AudioBuffer<float> demo;
        double sampleRate = demoSampleRate;
        int channels = 2;
        juce::int64 length = 0;

        /** Fills the first n frames of the block from frame pos on, silence past the end. */
        void read (juce::AudioBuffer<float>& block, juce::int64 pos, int n) const
        {
            // With a length of 1000, frame 768 and n = 512, this gives 232 frames. The rest of the
            // block is not touched, so the silence past the end is there only if the caller has
            // cleared the block first.
            const int fromInput = (int) juce::jlimit<juce::int64> (0, n, length - pos);
            if (fromInput <= 0)
                return;
            if (file)
                file->reader->read (&block, 0, fromInput, pos, true, channels > 1);
            else
                for (int c = 0; c < channels; ++c)
                    block.copyFrom (c, 0, demo, c, (int) pos, fromInput);
        }

        juce::String readError() const { return file ? file->readError() : juce::String(); }
    };

    /** Opens the job's input, or makes the demo when it has none and wants audio. */
    std::optional<Problem> openInput (const RenderJob& job, bool wantsDemo, AudioFiles& files, InputAudio& in, juce::StringArray& warnings)
    {
        if (job.input == juce::File())
        {
            // A snapshot without an input keeps a length of 0: runChain() still prepares the
            // processor, but has no blocks to process unless a tail was asked for.
            if (wantsDemo)
            {
                in.demo = makeDemoSignal (in.sampleRate, demoSeconds);
                in.length = in.demo.getNumSamples();
            }
            return std::nullopt;
        }

        juce::String error;
        in.file = files.openInput (job.input, job.inputName, error);
        if (! in.file)
            return Problem { error, exitFile };
        const auto& r = *in.file->reader;
        const auto quoted = "'" + job.inputName + "'";
        if (r.numChannels < 1 || r.numChannels > 2)
            return Problem { quoted + " has " + juce::String (r.numChannels) + " channels; only mono and stereo are supported", exitFile };
        // The range is tested positively and then negated so that a NaN rate, which fails every
        // comparison, is refused as well.
        if (! (r.sampleRate >= 1000.0 && r.sampleRate <= 768000.0))
            return Problem { quoted + " has an unsupported sample rate of " + juce::String (r.sampleRate) + " Hz", exitFile };

        in.sampleRate = r.sampleRate;
        in.channels = (int) r.numChannels;
        in.length = in.file->frames;
        if (in.length < in.file->declaredFrames && ! job.inputIsStream)
            warnings.add (quoted + " is shorter than its header says: it holds " + juce::String (in.length)
                          + " frames, not " + juce::String (in.file->declaredFrames) + "; rendering " + juce::String (in.length));
        return std::nullopt;
    }

    /** Pulls, loads the preset and applies the chain options, in that order, as the help says. */
    std::optional<Problem> setUpChain (PelmoraProcessor& processor, const RenderOptions& o, const juce::File& preset)
    {
        for (int i = 0; i < o.pulls; ++i)
            processor.roll();

        if (o.tier)
        {
            // The tier is tested before each roll, so a chain that already has it after the plain
            // pulls is kept. The test after the loop tells a match on the last roll from having
            // run out of pulls.
            for (int i = 0; i < maxTierPulls && processor.chain.tier() != *o.tier; ++i)
                processor.roll();
            if (processor.chain.tier() != *o.tier)
                return Problem { "no pull of tier " + juce::String (pm::tierLabel (*o.tier)) + " came up in " + juce::String (maxTierPulls) + " pulls", exitNoTier };
        }

        if (preset != juce::File())
        {
            const auto document = pm::readPresetFile (preset);
            if (document.outcome == pm::DocumentRead::Outcome::notXml)
                return Problem { "cannot read the preset '" + shownName (preset) + "': " + presetProblem (preset), exitFile };
            if (document.outcome == pm::DocumentRead::Outcome::notPelmora)
                return Problem { "'" + shownName (preset) + "' is not a Pelmora preset", exitFile };
            processor.loadStateXml (*document.xml);
        }

        // The edits come after the preset so that they change the loaded chain instead of being
        // replaced by it.
        applyChainEdits (processor, o);
        // The noise follows the chain, so the same chain renders the same bytes however it came.
        processor.seedEffectNoise (chainNoiseSeed (processor));
        return std::nullopt;
    }

    /** Writes text through a ReplacingFile, so a good file is never lost to a failed save. */
    bool replaceWithText (const juce::File& file, const std::function<void (juce::OutputStream&)>& writeTo, juce::String& error)
    {
        ReplacingFile replacing (file);
        if (replacing.isOpen())
        {
            // The scope destroys the stream before commit(), so nothing is still being written
            // when the new file takes the old one's place.
            auto stream = replacing.createStream();
            writeTo (*stream);
        }
        if (replacing.commit())
            return true;
        error = "cannot write '" + shownName (file) + "': " + replacing.error();
        return false;
    }

    /** Why `file` may not be written by this job: it would overwrite an input, or it cannot be
        replaced by a file at all. */
    juce::String outputConflict (const juce::File& file, const juce::Array<juce::File>& inputs, const char* what)
    {
        // The list may hold empty entries, since renderJob() adds the job's input and preset even
        // when there are none; those are skipped.
        for (const auto& input : inputs)
            if (input != juce::File() && isSameFile (file, input))
                return juce::String (what) + " would overwrite the input '" + shownName (input) + "'; choose another name";
        if (const auto reason = nonFileReason (file); reason.isNotEmpty())
            return juce::String ("cannot write ") + what + " '" + shownName (file) + "': " + reason;
        return {};
    }

    // Without a pull seed the processor gets none, so two calls need not give the same chain;
    // renderJob() therefore loads the saved state into the second one it makes. The processor
    // keeps a pointer to the play head, which must outlive it.
    std::unique_ptr<PelmoraProcessor> makeProcessor (const RenderJob& job, juce::AudioPlayHead& playHead, int channels)
    {
        auto processor = std::make_unique<PelmoraProcessor> (job.pullSeed ? std::optional<juce::int64> (scrambleSeed (*job.pullSeed)) : std::nullopt);
        setLayout (*processor, channels);
        processor->setPlayHead (&playHead);
        return processor;
    }

    /** Runs the input, and the tail after it, through the processor block by block, handing
        each block on; the render has `frames` in all, or, when that is none, a tail that TailEnd
        finds, for which the whole of the plug-in's tail is rendered and kept back until its end
        is known. Returns the frames rendered, or nothing when `onBlock` failed. */
    std::optional<juce::int64> runChain (PelmoraProcessor& processor, const InputAudio& in, int blockSize, std::optional<juce::int64> frames,
                                         const ProgressCallback& progress, const std::function<bool (const juce::AudioBuffer<float>&, int)>& onBlock)
    {
        processor.prepareToPlay (in.sampleRate, blockSize);
        processor.setRateAndBufferSizeDetails (in.sampleRate, blockSize);
        juce::AudioBuffer<float> block (in.channels, blockSize);
        juce::MidiBuffer midi;
        TailEnd tailEnd (in.sampleRate);
        const auto rendered = frames.value_or (in.length + tailEnd.longest());
        // Frame 0 here is the first frame after the input. With a fixed length nothing is held
        // back, so the buffer is empty.
        juce::AudioBuffer<float> heldTail (in.channels, frames ? 0 : (int) tailEnd.longest());

        for (juce::int64 pos = 0; pos < rendered; pos += blockSize)
        {
            const int n = (int) juce::jmin<juce::int64> (blockSize, rendered - pos);
            // The last block may be shorter than the others; the final argument lets it reuse the
            // memory it has.
            block.setSize (in.channels, n, false, false, true);
            // The block still holds the previous output, and in.read() leaves frames past the
            // input's end alone, so without this old output would be fed back in as tail.
            block.clear();
            in.read (block, pos, n);
            processor.processBlock (block, midi);

            // Blocks wholly of the input go on at once; the automatic tail waits for its end.
            const int now = frames ? n : (int) juce::jlimit<juce::int64> (0, n, in.length - pos);
            if (! frames)
                tailEnd.follow (block, n, pos);
            // With an input of 1000 frames and blocks of 512, the second block starts at 512 and
            // has now = 488: its other 24 frames go to heldTail at 512 + 488 - 1000 = 0. The third
            // block starts at 1024 with now = 0 and continues at 24.
            if (now < n)
                for (int c = 0; c < in.channels; ++c)
                    heldTail.copyFrom (c, (int) (pos + now - in.length), block, c, now, n - now);
            if (now > 0 && ! onBlock (block, now))
                return std::nullopt;
            // The fraction is of the frames processed, so with an automatic tail it counts the
            // longest tail, even the part that is dropped afterwards.
            if (progress)
                progress ((double) (pos + n) / (double) rendered);
        }
        if (frames)
            return rendered;

        // The end of the tail is known only now. What lies before it is handed on in pieces no
        // longer than blockSize, so onBlock sees the same upper limit as in the loop above.
        const auto kept = (int) (tailEnd.end (in.length) - in.length);
        for (int done = 0; done < kept; done += blockSize)
        {
            // This buffer refers to heldTail's memory from frame `done` on and copies nothing.
            const juce::AudioBuffer<float> part (heldTail.getArrayOfWritePointers(), in.channels, done, juce::jmin (blockSize, kept - done));
            if (! onBlock (part, part.getNumSamples()))
                return std::nullopt;
        }
        return in.length + kept;
    }

    /** The frames a render with a fixed tail has, or nothing for a tail that ends by itself. */
    std::optional<juce::int64> fixedFrames (const InputAudio& in, std::optional<double> tail)
    {
        // The tail is cut to whole frames: 0.5 s at 44100 Hz gives 22050. A tail of 0 is a fixed
        // length too, that of the input, and differs from having no value.
        return tail ? std::optional<juce::int64> (in.length + (juce::int64) (*tail * in.sampleRate)) : std::nullopt;
    }

    /** What a first pass finds: the length, and the loudness of the output and of the dry input. */
    struct Measured
    {
        // The first count is taken at the chain, at the input's rate; the second after the
        // OutputStage, where another output rate changes it. One second at 44100 Hz sent out at
        // 48000 Hz is 44100 frames in the first and about 48000 in the second.
        juce::int64 frames = 0, outputFrames = 0;
        std::optional<double> outputLufs, inputLufs;
    };

    Measured measure (PelmoraProcessor& processor, const InputAudio& in, int blockSize, std::optional<double> tail, const OutputStage::Settings& stage, bool loudness)
    {
        Measured m;
        LoudnessMeter output (in.channels, in.sampleRate), input (in.channels, in.sampleRate);
        // This stage has the settings of the real one but a sink that only counts, so a header can
        // state the length that the second pass will write. finish() must run before m is
        // returned, so that frames handed on at the very end are counted.
        OutputStage counting (stage, [&m] (const juce::AudioBuffer<float>&, int n) { m.outputFrames += n; return true; });
        m.frames = runChain (processor, in, blockSize, fixedFrames (in, tail), {}, [&] (const juce::AudioBuffer<float>& b, int n) {
            if (loudness)
                output.add (b, n);
            return counting.push (b, n);
        }).value_or (0);
        counting.finish();
        if (loudness)
        {
            // The processor works in place and has overwritten the blocks it was given, so the dry
            // input is read a second time. Its meter stops at the input's end, while the output's
            // meter has also heard the tail.
            juce::AudioBuffer<float> dry (in.channels, blockSize);
            for (juce::int64 pos = 0; pos < in.length; pos += blockSize)
            {
                const int n = (int) juce::jmin<juce::int64> (blockSize, in.length - pos);
                dry.clear();
                in.read (dry, pos, n);
                input.add (dry, n);
            }
            m.outputLufs = output.lufs();
            m.inputLufs = input.lufs();
        }
        return m;
    }

    /** A symlink to a file is kept, and its target replaced, as an editor would. */
    juce::File throughLink (const juce::File& file)
    {
        // A link whose target is missing or is not a file is returned as it stands.
        return file.isSymbolicLink() && file.getLinkedTarget().existsAsFile() ? file.getLinkedTarget() : file;
    }
}

std::optional<juce::File> findPreset (const juce::String& name)
{
    // For the name "warm" this tries "warm" and then "warm" with the preset extension in the
    // working directory, then both in the preset folder; the first that exists wins.
    // getChildFile() returns an absolute path as it is, so such a name works too.
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    for (const auto& folder : { cwd, pm::presetFolder() })
        for (const auto& candidate : { folder.getChildFile (name), folder.getChildFile (name + pm::presetExtension) })
            if (candidate.existsAsFile())
                return candidate;
    return std::nullopt;
}

RenderOutcome renderJob (const RenderOptions& o, const RenderJob& job, const ProgressCallback& progress, const AfterRender& afterRender)
{
    RenderOutcome outcome;
    // Returns a copy of the outcome so far, so the warnings and the chain's description gathered
    // before the failure still reach the caller.
    auto fail = [&outcome] (const Problem& problem) {
        outcome.error = problem.message;
        outcome.exitCode = problem.exitCode;
        return outcome;
    };
    // An empty output means standard output only when audio is written; with an afterRender it
    // means no audio at all.
    const bool writesAudio = ! afterRender;
    const bool toStdout = writesAudio && job.output == juce::File();
    const auto output = throughLink (job.output);

    if (job.problem.isNotEmpty())
        return fail ({ job.problem, exitFile });

    // Declared before `in` and `format`, so it outlives the reader and the format pointer that are
    // obtained from it.
    AudioFiles files;
    InputAudio in;
    if (const auto problem = openInput (job, writesAudio, files, in, outcome.warnings))
        return fail (*problem);
    const double sampleRate = in.sampleRate;
    const int channels = in.channels;

    // Every file this job writes is compared with this list: the batch's other inputs, its own
    // input and its preset.
    auto inputs = job.protectedFiles;
    inputs.addArray ({ job.input, job.preset });
    juce::AudioFormat* format = nullptr;
    // For /dev/null no format is looked up and no writer made, so any name check is passed over;
    // the chain still runs in full and the frames are dropped.
    const bool discards = writesAudio && ! toStdout && isSameFile (output, juce::File ("/dev/null"));
    if (writesAudio && ! toStdout && ! discards)
    {
        if (const auto conflict = outputConflict (output, inputs, "the output"); conflict.isNotEmpty())
            return fail ({ conflict, exitUsage });
        format = files.formatForOutput (output);
        if (format == nullptr)
            return fail ({ "cannot tell the output format from '" + shownName (output) + "'; use .wav, .aif, .aiff or .flac", exitUsage });
    }
    const int bits = o.bits;
    if (writesAudio && format != nullptr)
        if (const auto problem = files.bitsProblem (*format, bits); problem.isNotEmpty())
            return fail ({ problem, exitUsage });

    // The extension is set before the link is followed, so the checks below look at the file that
    // will really be replaced.
    const auto presetTarget = job.savePreset == juce::File() ? juce::File() : throughLink (job.savePreset.withFileExtension (pm::presetExtension));
    for (const auto& [file, what] : { std::pair { presetTarget, "the preset" }, std::pair { job.chainReport, "the chain report" } })
    {
        if (file == juce::File())
            continue;
        if (const auto conflict = outputConflict (file, inputs, what); conflict.isNotEmpty())
            return fail ({ conflict, exitUsage });
        if (! toStdout && writesAudio && isSameFile (file, output))
            return fail ({ juce::String (what) + " and the audio would be the same file '" + shownName (output) + "'", exitUsage });
    }

    pmtools::TempoPlayHead playHead (o.bpm);
    auto processor = makeProcessor (job, playHead, channels);
    if (const auto problem = setUpChain (*processor, o, job.preset))
        return fail (*problem);
    // Taken after all edits and before any audio has run, this state serves both as the saved
    // preset and as the starting point of a second pass.
    const auto state = processor->createStateXml();

    outcome.chain = chainJson (*processor);
    outcome.report = o.json ? toJson (outcome.chain) + "\n" : describeChain (*processor);
    outcome.summary = chainSummary (*processor);
    outcome.noiseSeed = chainNoiseSeed (*processor);

    juce::String error;
    // The preset and the report are written before the render, so they stay in place if the audio
    // fails later.
    if (presetTarget != juce::File())
    {
        // A missing state leaves `error` empty, which is why the message has a second form.
        if (state == nullptr || ! replaceWithText (presetTarget, [&] (juce::OutputStream& s) { state->writeTo (s, {}); }, error))
            return fail ({ error.isEmpty() ? "cannot write the preset '" + shownName (presetTarget) + "'" : error, exitFile });
    }
    if (job.chainReport != juce::File() && ! replaceWithText (job.chainReport, [&] (juce::OutputStream& s) { s << outcome.report; }, error))
        return fail ({ error, exitFile });

    // A snapshot without an explicit tail gets one of 0. In other renders no value means that
    // runChain() looks for the end of the tail itself.
    const auto tail = afterRender && ! o.tailSeconds ? std::optional<double> (0.0) : o.tailSeconds;
    OutputStage::Settings stage { sampleRate, channels, o.outputRate, 1.0f, bits, outcome.noiseSeed };

    // A length the stream's header must state in advance, or a loudness to match, takes a first
    // pass that measures; the second, from the same state, gives the same samples.
    const bool loudness = o.matchInputLoudness || o.loudnessTarget;
    std::optional<Measured> measuredRun;
    // Standard output with a fixed tail and the input's own rate needs no first pass: the length
    // is the input's plus the tail, known from the start.
    if (writesAudio && (loudness || (toStdout && (! tail || o.outputRate))))
    {
        measuredRun = measure (*processor, in, o.blockSize, tail, stage, loudness);
        // The first processor has already had the audio through its effects and cannot start
        // afresh. The new one gets the state and then the noise seed, in the order setUpChain()
        // uses.
        processor = makeProcessor (job, playHead, channels);
        if (state != nullptr)
            processor->loadStateXml (*state);
        processor->seedEffectNoise (outcome.noiseSeed);
        if (loudness)
        {
            // An explicit target wins over the input's own loudness.
            const auto target = o.loudnessTarget ? o.loudnessTarget : measuredRun->inputLufs;
            if (! target || ! measuredRun->outputLufs)
                outcome.warnings.add ("'" + job.inputName + "' is too short or too quiet to have a loudness; its level is left as it is");
            else
            {
                // A target of -14 against a measured -20 gives +6 dB, a factor of about 2. The
                // floor of -1000 dB keeps a very large cut from being turned into silence, which
                // the default floor of -100 dB would do.
                outcome.gainDb = *target - *measuredRun->outputLufs;
                stage.gain = (float) juce::Decibels::decibelsToGain (*outcome.gainDb, -1000.0);
            }
        }
    }
    // After a first pass the second runs to the measured length, so even an automatic tail is
    // fixed now and its blocks go on without being held back.
    const auto total = measuredRun ? std::optional<juce::int64> (measuredRun->frames) : fixedFrames (in, tail);

    // The audio goes to a temporary file beside the target and replaces it only when whole.
    std::optional<ReplacingFile> replacing;
    // Destruction runs in reverse order, so on an early return the writer and wavStream go before
    // the stream they use, and the stream before the status it reports to.
    WriteStatus stdoutStatus;
    std::unique_ptr<juce::OutputStream> stream;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    std::optional<WavStream> wavStream;

    if (toStdout)
    {
        stream = std::make_unique<CheckedStream> (STDOUT_FILENO, stdoutStatus, CheckedStream::Ending::leaveOpen);
        // When there was no first pass, the tail is fixed and the rate unchanged, so `total` has a
        // value and equals the frames written.
        wavStream.emplace (*stream, stage.outputRate.value_or (sampleRate), channels, bits, measuredRun ? std::optional<juce::int64> (measuredRun->outputFrames) : total);
    }
    else if (format != nullptr)
    {
        replacing.emplace (output);
        if (! replacing->isOpen())
            return fail ({ "cannot write '" + shownName (output) + "': " + replacing->error(), exitFile });
        // A 32-bit file is written by WavStream instead of a JUCE writer. It starts without a
        // stated length, and finish() completes it below.
        if (bits == 32)
        {
            stream = replacing->createStream();
            wavStream.emplace (*stream, stage.outputRate.value_or (sampleRate), channels, bits, std::nullopt);
        }
        else
        {
            writer = files.createWriter (*format, replacing->createStream(), stage.outputRate.value_or (sampleRate), channels, bits, error);
            if (writer == nullptr)
                return fail ({ error, exitUsage });
        }
    }

    juce::int64 outputFrames = 0;
    OutputStage outputStage (stage, [&] (const juce::AudioBuffer<float>& b, int n) {
        outputFrames += n;
        // At most one of the two exists. With neither, the frames are dropped and count as
        // written, since false would end the render as a failed write.
        return writer != nullptr ? writer->writeFromAudioSampleBuffer (b, 0, n) : wavStream ? wavStream->write (b, n) : true;
    });
    if (outputStage.error().isNotEmpty())
        return fail ({ outputStage.error(), exitUsage });

    // Both lambdas look at the state when they are called, so they report the error that has
    // occurred by then.
    auto failedWrite = [&] { return "writing '" + (toStdout ? juce::String ("standard output") : shownName (output)) + "' failed"; };
    auto writeFailure = [&] { return Problem { failedWrite() + ": " + (replacing ? replacing->error() : stdoutStatus.error), exitFile }; };

    const auto frames = runChain (*processor, in, o.blockSize, total, progress, [&] (const juce::AudioBuffer<float>& b, int n) {
        return ! writesAudio || outputStage.push (b, n);
    });
    if (! frames || ! outputStage.finish())
        return fail (writeFailure());

    // InputAudio::read() reports nothing itself, so read errors show up here, after the run but
    // before the commit: a file already at the output's place is not replaced by a damaged render.
    if (const auto readError = in.readError(); readError.isNotEmpty())
        return fail ({ "reading '" + job.inputName + "' failed: " + readError, exitFile });

    // Times are worked out from the chain's frames at the input's rate, before any change of rate.
    // An input of 44100 frames at 44100 Hz rendered to 66150 lasts 1.5 s, of which 0.5 s is tail.
    outcome.seconds = (double) *frames / sampleRate;
    outcome.tailSeconds = (double) juce::jmax<juce::int64> (0, *frames - in.length) / sampleRate;
    outcome.channels = channels;
    outcome.sampleRate = outputStage.outputRate();
    outcome.bits = bits;
    outcome.peak = outputStage.peak();

    if (afterRender)
    {
        if (! afterRender (*processor, error))
            return fail ({ error, exitFile });
        return outcome;
    }

    // The header is rewritten and the last bytes flushed, synced and closed here; any failure
    // among them keeps the old file.
    writer.reset();
    // Standard output is left out because its header already stated the length at the start.
    if (wavStream && ! toStdout && ! wavStream->finish())
        return fail (writeFailure());
    // wavStream refers to the stream and so goes first. The stream has to be gone before the
    // commit and before the status is looked at, since its last writes can still fail.
    wavStream.reset();
    stream.reset();
    if (replacing && ! replacing->commit())
        return fail ({ failedWrite() + ": " + replacing->error() + "; '" + shownName (output) + "' is unchanged", exitFile });
    if (stdoutStatus.failed())
        return fail ({ failedWrite() + ": " + stdoutStatus.error, exitFile });
    return outcome;
}

} // namespace pmrender
