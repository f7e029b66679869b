#include "RenderOptions.h"

#include "engine/Fx.h"
#include "engine/StateText.h"

#include <cstring>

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
        for (int tier = 0; tier < pm::numTiers; ++tier)
            if (t.equalsIgnoreCase (pm::tierLabel (tier)) || t == juce::String (tier))
                return tier;
        return {};
    }

    std::optional<int> parseSlot (const juce::String& text)
    {
        juce::int64 n = 0;
        if (! parseInteger (text, 1, numChainSlots, n))
            return {};
        return (int) n - 1;
    }

    std::optional<std::array<int, numChainSlots>> parseChain (const juce::String& text, juce::String& error)
    {
        juce::StringArray names;
        names.addTokens (text, ",", {});
        if (names.size() > numChainSlots)
        {
            error = "--chain takes at most " + juce::String (numChainSlots) + " effects, not " + juce::String (names.size());
            return {};
        }
        std::array<int, numChainSlots> types {};
        for (int i = 0; i < names.size(); ++i)
        {
            const auto type = effectTypeNamed (names[i]);
            if (! type)
            {
                error = "--chain: no effect is called '" + names[i].trim() + "' (see --list-effects)";
                return {};
            }
            types[(size_t) i] = *type;
        }
        return types;
    }

    juce::String outputDefaults()
    {
        return "INPUT's name with \"-pelmora\" added, beside INPUT (or in -O DIR),\n"
               "                         or \"pelmora-demo.wav\" for the demo.";
    }
}

std::optional<int> effectTypeNamed (const juce::String& name)
{
    const auto t = name.trim();
    if (t.isEmpty() || t == "-" || t.equalsIgnoreCase ("empty"))
        return 0;
    for (int type = 1; type <= pm::numFxTypes; ++type)
        if (t.equalsIgnoreCase (pm::info (type).name))
            return type;
    return {};
}

juce::String versionText()
{
    return "pelmora-render " PELMORA_VERSION "\n";
}

juce::String usage()
{
    return R"(Usage: pelmora-render [options] [INPUT...]

Renders audio files through a freshly pulled Pelmora chain, as the plug-in would
process them in a host, and prints the chain that was used.

INPUT is a WAV, RF64, AIFF or FLAC file, mono or stereo, at any sample rate, or a
folder, whose audio files are all rendered. Several inputs are rendered in
parallel, one summary line each. Without INPUT a short built-in demo signal
(stereo, 44.1 kHz, 8 seconds) is rendered instead.

Output:
  -o, --output FILE      Where to write the result of a single input. Default: )" + outputDefaults() + R"(
                         The format follows the extension (.wav, .aif/.aiff,
                         .flac); "-" writes a WAV stream to standard output
                         (the chain report then goes to standard error). No
                         input file is ever overwritten, under any spelling of
                         its path, and folders, FIFOs and devices are refused.
  -O, --output-dir DIR   Write every result into DIR, named as above.
  -j, --jobs N           Render N files at once, 1..256 (default: one per core).
      --variations N     Render N fresh pulls of each input, 1..999, as
                         NAME-take01.wav ... with NAME-take01.brixel (the preset)
                         and NAME-take01.txt (the chain) beside each, to audition
                         takes and keep the preset of the one you like.
      --float            Write 32-bit float samples instead of 24-bit integers.
                         WAV only: AIFF and FLAC hold integer samples (up to
                         24 bits), so --float with them is refused.
      --tail S           Seconds of silence appended so that echoes and reverb
                         ring out, 0..60 (default 0).

The chain:
      --seed N           Seed the pull generator with N, so that the same N always
                         gives the same chain and the same output bytes
                         (otherwise every run pulls afresh).
      --pulls N          Pull N more times before rendering (default 0).
      --tier T           Pull (after --seed and --pulls) until a pull of tier T
                         comes up: N, R, SR or SSR, or 0 to 3.
      --preset NAME      Load a .brixel preset after pulling: NAME itself, NAME.brixel,
                         or NAME(.brixel) in ~/Documents/Pelmora Presets. Its
                         chain, settings, amounts and mix are used, and the same
                         preset always gives the same output bytes.
      --chain LIST       Set the chain by effect names, comma-separated, in any
                         letter case; an empty name or "-" leaves a slot empty:
                         --chain "Tape Delay, , Plate Reverb". The settings are
                         the pull's; see --list-effects for the names.
      --mix PCT          Global dry/wet mix, 0..100.
      --amount SLOT=PCT  Amount of slot 1..4, 0..100; may be repeated.
      --bypass SLOT      Bypass slot 1..4; may be repeated.
      --dry              Render with the whole plug-in bypassed, for comparison.
      --save-preset FILE Save the chain used as a .brixel preset.
      --list-effects     List the nineteen effects with their tiers and exit.
      --json             Print the chain as JSON instead of the text report.

Rendering:
      --block N          Host block size in samples, 1..65536 (default 512).
      --bpm T            Tempo reported to the plug-in, 1..999 (default: none,
                         which the plug-in treats as 120).
      --snapshot FILE    Paint the plug-in's window to FILE (.png) instead of
                         writing audio. INPUT, when given, is run through the
                         chain first; the analyser keeps the first 8191 samples
                         it is fed (no window drains it meanwhile), so the
                         spectrum ring shows the last 1024 of those, about
                         0.19 s into INPUT at 44.1 kHz. Without INPUT the ring
                         is at rest.

  -q, --quiet            Print nothing but errors.
  -h, --help             Show this text.
      --version          Show the version.

Exit status: 0 on success, 1 on a bad command line, 2 when a file cannot be read
or written or a preset is not a Pelmora preset (and, in a batch: when any file failed),
3 when no pull of the --tier came up.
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
        auto refuse = [&] (const juce::String& message) {
            error = message;
            return std::optional<RenderOptions>();
        };

        juce::String v;
        if (arg == "-h" || arg == "--help")
            o.help = true;
        else if (arg == "--version")
            o.version = true;
        else if (arg == "--list-effects")
            o.listEffects = true;
        else if (arg == "--json")
            o.json = true;
        else if (arg == "-q" || arg == "--quiet")
            o.quiet = true;
        else if (arg == "--float")
            o.floatOutput = true;
        else if (arg == "--dry")
            o.dry = true;
        else if (arg == "-o" || arg == "--output")
        {
            if (! value (v)) return {};
            o.outputToStdout = v == "-";
            o.output = o.outputToStdout ? juce::File() : cwd.getChildFile (v);
        }
        else if (arg == "-O" || arg == "--output-dir")
        {
            if (! value (v)) return {};
            o.outputFolder = cwd.getChildFile (v);
        }
        else if (arg == "--preset")
        {
            if (! value (v)) return {};
            o.preset = v;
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
                return refuse ("--snapshot writes a PNG picture; give it a name ending in .png, not '" + v + "'");
        }
        else if (arg == "--tier")
        {
            if (! value (v)) return {};
            o.tier = parseTier (v);
            if (! o.tier)
                return refuse ("--tier needs N, R, SR or SSR (or 0 to 3), not '" + v + "'");
        }
        else if (arg == "--chain")
        {
            if (! value (v)) return {};
            o.chain = parseChain (v, error);
            if (! o.chain)
                return {};
        }
        else if (arg == "--amount")
        {
            if (! value (v)) return {};
            const auto slot = parseSlot (v.upToFirstOccurrenceOf ("=", false, false));
            double pct = 0.0;
            if (! v.contains ("=") || ! slot || ! parseNumber (v.fromFirstOccurrenceOf ("=", false, false), 0.0, 100.0, pct))
                return refuse ("--amount needs SLOT=PCT with a slot from 1 to 4 and a percentage from 0 to 100, not '" + v + "'");
            o.amounts[(size_t) *slot] = pct;
        }
        else if (arg == "--bypass")
        {
            if (! value (v)) return {};
            const auto slot = parseSlot (v);
            if (! slot)
                return refuse ("--bypass needs a slot from 1 to 4, not '" + v + "'");
            o.bypassed[(size_t) *slot] = true;
        }
        else if (arg == "--seed" || arg == "--pulls" || arg == "--block" || arg == "-j" || arg == "--jobs" || arg == "--variations")
        {
            if (! value (v)) return {};
            struct Range { juce::int64 lo, hi; };
            const bool isSeed = arg == "--seed";
            const auto range = isSeed ? Range { std::numeric_limits<juce::int64>::min(), std::numeric_limits<juce::int64>::max() }
                             : arg == "--block" ? Range { 1, 65536 }
                             : arg == "--pulls" ? Range { 0, 100000 }
                             : arg == "--variations" ? Range { 1, 999 }
                                                     : Range { 1, 256 };
            juce::int64 n = 0;
            if (! parseInteger (v, range.lo, range.hi, n))
                return refuse (arg + " needs a whole number" + (isSeed ? juce::String() : " from " + juce::String (range.lo) + " to " + juce::String (range.hi)) + ", not '" + v + "'");
            if (isSeed) o.seed = n;
            else if (arg == "--pulls") o.pulls = (int) n;
            else if (arg == "--block") o.blockSize = (int) n;
            else if (arg == "--variations") o.variations = (int) n;
            else o.workers = (int) n;
        }
        else if (arg == "--bpm" || arg == "--tail" || arg == "--mix" || arg == "--stream-timeout")
        {
            if (! value (v)) return {};
            struct Range { double lo, hi; const char* needs; };
            const auto range = arg == "--stream-timeout" ? Range { 0.001, 3600.0, " needs seconds from 0.001 to 3600" }
                             : arg == "--bpm" ? Range { 1.0, 999.0, " needs a tempo from 1 to 999" }
                             : arg == "--tail" ? Range { 0.0, 60.0, " needs seconds from 0 to 60" }
                                               : Range { 0.0, 100.0, " needs a percentage from 0 to 100" };
            double x = 0.0;
            if (! parseNumber (v, range.lo, range.hi, x))
                return refuse (arg + range.needs + ", not '" + v + "'");
            if (arg == "--bpm") o.bpm = x;
            else if (arg == "--tail") o.tailSeconds = x;
            else if (arg == "--stream-timeout") o.streamTimeout = x;

            else o.mix = x;
        }
        else if (arg.startsWith ("-") && arg != "-")
            return refuse ("unknown option " + arg + " (see --help)");
        else
            o.inputs.add (arg);
    }

    if (o.snapshot != juce::File())
    {
        if (o.output != juce::File() || o.outputToStdout || o.savePreset != juce::File() || o.outputFolder != juce::File() || o.variations > 0)
        {
            error = "--snapshot writes only the picture; leave out -o, -O, --variations and --save-preset";
            return {};
        }
        if (o.inputs.size() > 1)
        {
            error = "--snapshot takes at most one input";
            return {};
        }
    }

    const bool named = o.output != juce::File() || o.outputToStdout;
    if (named && (o.inputs.size() > 1 || o.variations > 0 || o.outputFolder != juce::File()))
    {
        error = "-o names the output of a single render; for several inputs or --variations use -O DIR";
        return {};
    }
    if (o.savePreset != juce::File() && (o.inputs.size() > 1 || o.variations > 0))
    {
        error = "--save-preset saves the chain of a single render; --variations saves one preset per take";
        return {};
    }
    return o;
}

} // namespace pmrender
