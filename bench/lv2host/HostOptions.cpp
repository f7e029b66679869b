/*
 * Turns the command line into HostOptions in a single pass. Options are stored as they come, while
 * other arguments are collected with the --set values that precede them; only after the loop is it
 * clear which one is last and so the input file. An empty result with an empty error means that
 * help was asked for, and any other empty result comes with a message.
 */
#include "HostOptions.h"

#include <cmath>
#include <cstdlib>

namespace lv2host
{

namespace
{
    // The whole text must be used up, so "12x" fails. The range is checked on the long, before
    // narrowing; a number too big for long is clamped by strtol to its limit and fails the
    // callers' ranges.
    bool parseInt (const std::string& text, int lo, int hi, int& out)
    {
        char* end = nullptr;
        const long v = std::strtol (text.c_str(), &end, 10);
        if (text.empty() || *end != '\0' || v < lo || v > hi)
            return false;
        out = (int) v;
        return true;
    }

    // strtof also accepts "nan" and "inf" and turns "1e99" into infinity; the finite check rejects
    // all three. out is written even when the result is false.
    bool parseFloat (const std::string& text, float& out)
    {
        char* end = nullptr;
        out = std::strtof (text.c_str(), &end);
        return ! text.empty() && *end == '\0' && std::isfinite (out);
    }
}

std::string usage()
{
    return R"(Usage: pelmora-lv2host [options] URI [URI...] INPUT

Runs the LV2 plug-in URI over the whole audio file INPUT in fixed blocks at 48 kHz and prints
the time spent in the processing loop and the cost per frame. Several URIs run in series in
this one process, each block through the first, then the second and so on, and the time is the
whole chain's. The file is read into memory before, and written after, the timed loop.

Options:
  --bundle DIR        Load the LV2 bundle in DIR too (LV2_PATH is searched as usual).
  --set SYMBOL=VALUE  Set a control input port (repeatable) of the next URI on the command line,
                      or of the last where none follows; others stay at their defaults.
  --block N           Block size in frames, 1..8192 (default 512).
  --runs N            Time the loop N times over the file and report the fastest (default 1).
  -o, --output FILE   Write the processed audio (32-bit float WAV) of the last run.
  -h, --help          Show this text.

Output: one line "plugin=URI[,URI...] ... frames=F seconds=S ns_per_frame=X" with the fastest
run.
)";
}

std::optional<HostOptions> parseOptions (int argc, char** argv, std::string& error)
{
    HostOptions o;
    // Each positional argument with the settings given before it and after the one before.
    std::vector<PluginChoice> positional;
    // Settings no positional argument has claimed yet; the next one takes them.
    std::vector<std::pair<std::string, float>> pending;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // Moves i on, so that the loop does not see the value as an argument of its own. The next
        // argument is taken whatever it looks like: "-o -h" names a file "-h".
        const auto value = [&] (std::string& out) {
            if (i + 1 >= argc)
            {
                error = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };

        std::string v;
        if (arg == "--bundle")
        {
            if (! value (v))
                return std::nullopt;
            o.bundles.push_back (v);
        }
        else if (arg == "--set")
        {
            if (! value (v))
                return std::nullopt;
            // Splits at the first '=', so "gain=0.5" gives "gain" and 0.5, while "a=b=1" fails
            // because "b=1" is no number.
            const auto eq = v.find ('=');
            float f = 0.0f;
            if (eq == std::string::npos || eq == 0 || ! parseFloat (v.substr (eq + 1), f))
            {
                error = "--set needs SYMBOL=VALUE with a finite number, not '" + v + "'";
                return std::nullopt;
            }
            pending.emplace_back (v.substr (0, eq), f);
        }
        else if (arg == "--block" || arg == "--runs")
        {
            int n = 0;
            const int hi = arg == "--block" ? 8192 : 1000;
            if (! value (v) || ! parseInt (v, 1, hi, n))
            {
                // A missing value has already set its own message, which is kept. This relies on
                // the caller passing in an empty error.
                if (error.empty())
                    error = arg + " needs a whole number from 1 to " + std::to_string (hi);
                return std::nullopt;
            }
            (arg == "--block" ? o.blockSize : o.runs) = n;
        }
        else if (arg == "-o" || arg == "--output")
        {
            if (! value (o.outputFile))
                return std::nullopt;
        }
        else if (arg == "-h" || arg == "--help")
        {
            error.clear();
            return std::nullopt;
        }
        else if (! arg.empty() && arg[0] == '-')
        {
            // Anything starting with a dash ends up here, so an input file with such a name has to
            // be given with a path, as in "./-x.wav".
            error = "unknown option " + arg;
            return std::nullopt;
        }
        else
        {
            positional.push_back ({ arg, std::move (pending) });
            // A moved-from vector has no guaranteed content, so it is emptied before it collects
            // the next settings.
            pending.clear();
        }
    }

    if (positional.size() < 2)
    {
        error = "expected a plug-in URI and an input file";
        return std::nullopt;
    }
    // The input file is the last argument; settings given after the last URI are that URI's.
    auto& last = positional[positional.size() - 2].settings;
    // With "--set a=1 U1 --set b=2 U2 --set c=3 in.wav --set d=4", U1 has a and U2 has b; c was
    // stored with in.wav and d is still pending, and both are added to U2 in that order. This must
    // happen before pop_back discards the input's entry.
    for (auto* extra : { &positional.back().settings, &pending })
        last.insert (last.end(), extra->begin(), extra->end());
    o.inputFile = positional.back().uri;
    positional.pop_back();
    o.chain = std::move (positional);
    return o;
}

} // namespace lv2host
