// A small in-process LV2 host for benchmarks: one plug-in or a chain of them in series, one file,
// only the block loop timed.

#include "AudioData.h"
#include "ChainRunner.h"
#include "HostFeatures.h"
#include "HostOptions.h"
#include "PluginRunner.h"

#include <lilv/lilv.h>

#include <algorithm>
#include <cstdio>
#include <limits>

#if defined(__SSE__)
 #include <xmmintrin.h>
#endif

namespace
{
    /** Flush-to-zero and denormals-are-zero, as DAWs set them on their audio threads, so that no
        plug-in pays for denormals that a real host would never let it see. */
    void disableDenormals()
    {
#if defined(__SSE__)
        // ORing in the two bits leaves the rest of the control register as it was. The register
        // belongs to the calling thread, so this must run on the thread that runs the blocks.
        _mm_setcsr (_mm_getcsr() | 0x8040);
#endif
    }

    /** Pads every channel with silence to a whole number of blocks, since the host promises a
        fixed block length. */
    void padToBlocks (lv2host::AudioData& audio, int blockSize)
    {
        const size_t block = (size_t) blockSize;
        // Rounds up in whole numbers: with blocks of 512, 1000 frames give (1000 + 511) / 512 = 2
        // blocks, so 1024, while 1024 stays 1024. blockSize must be above 0.
        const size_t frames = (audio.numFrames() + block - 1) / block * block;
        for (auto& channel : audio.channels)
            channel.resize (frames, 0.0f);
    }

    int fail (const std::string& message, int code)
    {
        std::fprintf (stderr, "pelmora-lv2host: %s\n", message.c_str());
        return code;
    }
}

// Exit codes: 0 for success or the usage text, 1 for a bad command line, 2 for an audio file that
// can't be used, 3 for a plug-in that can't be found or created.
int main (int argc, char** argv)
{
    std::string error;
    const auto options = lv2host::parseOptions (argc, argv, error);
    if (! options)
    {
        // No options and no error text means there is nothing to complain about, so the usage goes
        // to stdout and counts as success.
        if (error.empty())
        {
            std::fputs (lv2host::usage().c_str(), stdout);
            return 0;
        }
        return fail (error + "\n\n" + lv2host::usage(), 1);
    }

    lv2host::AudioData input;
    if (! lv2host::readAudio (options->inputFile, input, error))
        return fail (error, 2);
    if (input.numFrames() == 0)
        return fail ("the input file holds no audio", 2);
    // Only a note: the samples are not resampled here, and the run goes on.
    if (input.sampleRate != options->sampleRate)
        std::fprintf (stderr, "pelmora-lv2host: note: the file's rate is %g Hz; the plug-in runs at %g Hz\n",
                      input.sampleRate, options->sampleRate);
    // Taken before the padding, so that the written file can be cut back to the input's length.
    const size_t fileFrames = input.numFrames();
    padToBlocks (input, options->blockSize);

    LilvWorld* world = lilv_world_new();
    for (const auto& dir : options->bundles)
    {
        const std::string path = dir.back() == '/' ? dir : dir + "/";
        LilvNode* bundle = lilv_new_file_uri (world, nullptr, path.c_str());
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);
    }
    lilv_world_load_all (world);

    int status = 0;
    {
        // This scope ends before lilv_world_free(), so the runners and their instances go while
        // the world still exists. Within it, chain is declared after features and so destroyed
        // first, since each runner holds a reference to features.
        lv2host::HostFeatures features (options->sampleRate, options->blockSize);
        lv2host::ChainRunner chain;
        std::string uris;
        for (const auto& choice : options->chain)
        {
            LilvNode* pluginUri = lilv_new_uri (world, choice.uri.c_str());
            const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), pluginUri);
            lilv_node_free (pluginUri);
            if (plugin == nullptr)
            {
                status = fail ("no plug-in with the URI " + choice.uri, 3);
                break;
            }
            // Each runner is created for the file's channel count, whatever its own port count, so
            // one runner's outputs can feed the next.
            auto runner = lv2host::PluginRunner::create (world, plugin, features, *options, choice,
                                                         input.numChannels(), error);
            if (runner == nullptr)
            {
                status = fail (choice.uri + ": " + error, 3);
                break;
            }
            chain.add (std::move (runner));
            uris += (uris.empty() ? "" : ",") + choice.uri;
        }

        if (status == 0)
        {
            disableDenormals();
            lv2host::AudioData output;
            // The fastest run is the one reported; infinity lets the first run replace it.
            double best = std::numeric_limits<double>::infinity();
            for (int r = 0; r < options->runs; ++r)
                best = std::min (best, chain.process (input, output, options->blockSize));

            const auto frames = input.numFrames();
            // frames includes the padding, as the blocks processed do: 1000 frames in blocks of
            // 512 count as 1024, and 0.001 s then reads as 976.563 ns per frame.
            std::printf ("plugin=%s layout=\"%s\" block=%d frames=%zu seconds=%.6f ns_per_frame=%.3f\n",
                         uris.c_str(), chain.layout().c_str(), options->blockSize, frames, best,
                         best * 1e9 / (double) frames);

            if (! options->outputFile.empty())
            {
                // Drops the padding again.
                for (auto& channel : output.channels)
                    channel.resize (fileFrames);
                if (! lv2host::writeAudio (options->outputFile, output, error))
                    status = fail (error, 2);
            }
        }
    }

    lilv_world_free (world);
    return status;
}
