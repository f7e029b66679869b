#include "RenderOptions.h"

#include "engine/StateText.h"

#include <cstring>

#include "engine/Fx.h"

namespace pmrender
{

namespace
{
    bool parseInteger (const juce::String& text, juce::int64 lo, juce::int64 hi, juce::int64& out)
    {
        const auto t = text.trim();
        if (t.isEmpty() || ! (t.containsOnly ("0123456789") || (t[0] == '-' && t.length() > 1 && t.substring (1).containsOnly ("0123456789"))))
            return false;
        if (t.length() > 18)
            return false;
        out = t.getLargeIntValue();
        return out >= lo && out <= hi;
    }

    bool parseNumber (const juce::String& text, double lo, double hi, double& out)
    {
        const auto t = text.trim();
        if (t.isEmpty() || ! t.containsOnly ("0123456789.-+eE"))
            return false;
        out = pm::leadingDouble (t);
        return std::isfinite (out) && out >= lo && out <= hi;
    }

    std::optional<int> parseTier (const juce::String& text)
    {
        const auto t = text.trim();
        for (int tier = 0; tier < 4; ++tier)
            if (t.equalsIgnoreCase (pm::tierLabel (tier)) || t == juce::String (tier))
                return tier;
        return {};
    }
}

juce::String usage()
{
    return R"(Usage: pelmora-render [options] [INPUT]

Renders an audio file through a freshly pulled Pelmora chain, as the plug-in would
process it in a host, and prints the chain that was used.

INPUT is a WAV, AIFF or FLAC file, mono or stereo, at any sample rate. Without INPUT
a short built-in demo signal (stereo, 44.1 kHz, 8 seconds) is rendered instead.

Options:
  -o, --output FILE      Where to write the result. Default: INPUT's name with
                         "-pelmora" added, or "pelmora-demo.wav" for the demo.
                         The format follows the extension (.wav, .aif/.aiff, .flac);
                         the input itself is never overwritten.
      --seed N           Seed the pull generator with N, so that the same N always
                         gives the same chain (otherwise every run pulls afresh).
      --pulls N          Pull N more times before rendering (default 0).
      --preset FILE      Load a .brixel preset after pulling; its chain, settings,
                         amounts and mix are used.
      --save-preset FILE Save the chain used as a .brixel preset.
      --tier T           Pull (after --seed and --pulls) until a pull of tier T
                         comes up: N, R, SR or SSR, or 0 to 3. Applied before
                         --preset.
      --snapshot FILE    Paint the plug-in's window to FILE (.png) instead of
                         writing audio. INPUT, when given, is run through the
                         chain first and its last moments show in the spectrum
                         ring; without INPUT the ring is at rest.
      --block N          Host block size in samples, 1..65536 (default 512).
      --bpm T            Tempo reported to the plug-in, 1..999 (default: none,
                         which the plug-in treats as 120).
      --tail S           Seconds of silence appended so that echoes and reverb
                         ring out, 0..60 (default 0).
      --float            Write 32-bit float samples (WAV and AIFF) instead of 24-bit.
  -q, --quiet            Print nothing but errors.
  -h, --help             Show this text.

Exit status: 0 on success, 1 on a bad command line, 2 when a file cannot be read
or written or a preset is not a Pelmora preset, 3 when no pull of the --tier
came up.
)";
}

std::optional<juce::StringArray> decodeArguments (int count, const char* const* arguments, juce::String& error)
{
    juce::StringArray args;
    for (int i = 0; i < count; ++i)
    {
        const auto length = (int) std::strlen (arguments[i]);
        if (! pm::isStrictUtf8 (arguments[i], (size_t) length))
        {
            error = "argument " + juce::String (i + 1) + " is not valid UTF-8; rename the file or pass another name";
            return std::nullopt;
        }
        args.add (juce::String::fromUTF8 (arguments[i], length));
    }
    return args;
}

std::optional<RenderOptions> parseOptions (const juce::StringArray& args, juce::String& error)
{
    RenderOptions o;
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    for (int i = 0; i < args.size(); ++i)
    {
        const auto arg = args[i];
        auto value = [&] (juce::String& out) {
            if (i + 1 >= args.size())
            {
                error = arg + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };

        juce::String v;
        if (arg == "-h" || arg == "--help")
            o.help = true;
        else if (arg == "-q" || arg == "--quiet")
            o.quiet = true;
        else if (arg == "--float")
            o.floatOutput = true;
        else if (arg == "-o" || arg == "--output")
        {
            if (! value (v)) return {};
            o.output = cwd.getChildFile (v);
        }
        else if (arg == "--preset")
        {
            if (! value (v)) return {};
            o.preset = cwd.getChildFile (v);
        }
        else if (arg == "--save-preset")
        {
            if (! value (v)) return {};
            o.savePreset = cwd.getChildFile (v);
        }
        else if (arg == "--snapshot")
        {
            if (! value (v)) return {};
            o.snapshot = cwd.getChildFile (v);
            if (! o.snapshot.hasFileExtension ("png"))
            {
                error = "--snapshot writes a PNG picture; give it a name ending in .png, not '" + v + "'";
                return {};
            }
        }
        else if (arg == "--tier")
        {
            if (! value (v)) return {};
            const auto tier = parseTier (v);
            if (! tier)
            {
                error = "--tier needs N, R, SR or SSR (or 0 to 3), not '" + v + "'";
                return {};
            }
            o.tier = tier;
        }
        else if (arg == "--seed" || arg == "--pulls" || arg == "--block")
        {
            if (! value (v)) return {};
            juce::int64 n = 0;
            const bool isSeed = arg == "--seed";
            const juce::int64 lo = isSeed ? std::numeric_limits<juce::int64>::min() : (arg == "--block" ? 1 : 0);
            const juce::int64 hi = isSeed ? std::numeric_limits<juce::int64>::max() : (arg == "--block" ? 65536 : 100000);
            if (! parseInteger (v, lo, hi, n))
            {
                error = arg + " needs a whole number" + (isSeed ? juce::String() : " from " + juce::String (lo) + " to " + juce::String (hi)) + ", not '" + v + "'";
                return {};
            }
            if (isSeed) o.seed = n;
            else if (arg == "--pulls") o.pulls = (int) n;
            else o.blockSize = (int) n;
        }
        else if (arg == "--bpm" || arg == "--tail")
        {
            if (! value (v)) return {};
            const bool isBpm = arg == "--bpm";
            double x = 0.0;
            if (! parseNumber (v, isBpm ? 1.0 : 0.0, isBpm ? 999.0 : 60.0, x))
            {
                error = arg + (isBpm ? " needs a tempo from 1 to 999" : " needs seconds from 0 to 60") + ", not '" + v + "'";
                return {};
            }
            if (isBpm) o.bpm = x;
            else o.tailSeconds = x;
        }
        else if (arg.startsWith ("-") && arg != "-")
        {
            error = "unknown option " + arg + " (see --help)";
            return {};
        }
        else if (o.input == juce::File())
            o.input = cwd.getChildFile (arg);
        else
        {
            error = "only one input file can be given (got '" + o.input.getFileName() + "' and '" + arg + "')";
            return {};
        }
    }

    if (o.snapshot != juce::File())
    {
        if (o.output != juce::File() || o.savePreset != juce::File())
        {
            error = "--snapshot writes only the picture; leave out -o and --save-preset";
            return {};
        }
        return o;
    }

    if (o.output == juce::File())
        o.output = o.input == juce::File()
                       ? cwd.getChildFile ("pelmora-demo.wav")
                       : o.input.getSiblingFile (o.input.getFileNameWithoutExtension() + "-pelmora" + o.input.getFileExtension());

    return o;
}

} // namespace pmrender
