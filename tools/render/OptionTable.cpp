/*
 * Turns the text given for a command-line option into fields of RenderOptions. makeTable pairs the
 * names, help and completion of an option with an apply function, which reads the value text,
 * checks it where it has to be checked, and stores the result. An empty string returned from apply
 * means success and other text is the message for the user, so the parsers here return
 * std::nullopt and leave the wording to their callers. When two uses write the same field, the
 * later call wins. optionTable builds the table on first use and then hands out that same one.
 */
#include "OptionTable.h"

#include "Suggest.h"

#include "fx/Catalogue.h"

#include <cerrno>
#include <cstdlib>

namespace pmrender
{

namespace
{
    // The refusal messages and help texts spell these limits out as 60 and 3600, so a change here
    // has to be made in those strings too.
    constexpr double maxTailSeconds = 60.0, maxStreamTimeout = 3600.0;

    /** A decimal number and nothing else: digits with an optional sign, point and exponent, so
        that "1-2", "0x10", "inf" or "nan" are refused rather than read by their first digits. */
    std::optional<double> number (const juce::String& text, double lo, double hi)
    {
        // Spaces around the number are dropped here, while a space inside it stops the scan below
        // and so refuses the text.
        const auto t = text.trim().toStdString();
        size_t i = 0;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        // Digits on both sides of the point go into one count, so ".5" and "5." pass, while "",
        // "-" and "." end with a count of 0 and are refused.
        size_t digits = 0;
        while (i < t.size() && std::isdigit ((unsigned char) t[i])) { ++i; ++digits; }
        if (i < t.size() && t[i] == '.')
            for (++i; i < t.size() && std::isdigit ((unsigned char) t[i]); ++i) ++digits;
        if (digits == 0)
            return std::nullopt;
        // An exponent mark must be followed by at least one digit: "1e3" and "1e-3" pass, "1e" and
        // "1e+" do not.
        if (i < t.size() && (t[i] == 'e' || t[i] == 'E'))
        {
            ++i;
            if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
            size_t exponentDigits = 0;
            while (i < t.size() && std::isdigit ((unsigned char) t[i])) { ++i; ++exponentDigits; }
            if (exponentDigits == 0)
                return std::nullopt;
        }
        // The scan has to reach the end of the text. In "1-2" it stops at index 1 of 3, and in
        // "0x10" at the x, so both are refused here.
        if (i != t.size())
            return std::nullopt;
        // strtod reports a range error through errno but does not clear it on success, so a value
        // left by an earlier call would refuse a good number.
        errno = 0;
        const double x = std::strtod (t.c_str(), nullptr);
        // The scan above checks only the form. "1e999" has a valid form but overflows, which shows
        // as ERANGE. Both bounds are inclusive.
        if (errno == ERANGE || ! std::isfinite (x) || x < lo || x > hi)
            return std::nullopt;
        return x;
    }

    // Reads a base 10 integer with an optional sign, both bounds included. Unlike number it lets
    // the library find the end of the digits and then checks that this is the end of the text, so
    // "12x", "1.5" and "1e3" are refused.
    std::optional<juce::int64> wholeNumber (const juce::String& text, juce::int64 lo, juce::int64 hi)
    {
        const auto t = text.trim().toStdString();
        // Twenty characters are enough for the longest 64-bit value, "-9223372036854775808", which
        // is a sign and 19 digits. Longer text is refused even if it is only padded with leading
        // zeros.
        if (t.empty() || t.size() > 20)
            return std::nullopt;
        errno = 0;
        char* end = nullptr;
        const long long n = std::strtoll (t.c_str(), &end, 10);
        // On overflow strtoll returns the nearest limit and sets ERANGE, so "9223372036854775808"
        // is refused here rather than taken as the largest value. For text without digits, end
        // stays at the start and differs from the end of the text.
        if (errno == ERANGE || end != t.c_str() + t.size() || ! (std::isdigit ((unsigned char) t.back())) || t.find_first_of (" \t") != std::string::npos)
            return std::nullopt;
        if (n < lo || n > hi)
            return std::nullopt;
        return (juce::int64) n;
    }

    // Builds the common wording, for example "--bits needs 16, 24 or 32, not '8'". The option is
    // passed without its dashes and the value is quoted as the user typed it.
    juce::String refusal (const char* option, const juce::String& needs, const juce::String& value)
    {
        return juce::String ("--") + option + " needs " + needs + ", not '" + value + "'";
    }

    // Users count slots from 1 and the arrays in RenderOptions count from 0, so "1" gives 0 and
    // the highest slot gives numChainSlots - 1. The result can therefore index those arrays
    // directly.
    std::optional<int> slotNumbered (const juce::String& text)
    {
        if (const auto n = wholeNumber (text, 1, numChainSlots))
            return (int) *n - 1;
        return std::nullopt;
    }

    // Resolves the names into a local array and stores it only once all of them are known, so a
    // refused list leaves the options as they were.
    juce::String applyChain (RenderOptions& o, const juce::String& text)
    {
        juce::StringArray names;
        names.addTokens (text, ",", {});
        // This check must come before the loop, which uses the position of a name as an index into
        // an array of numChainSlots entries.
        if (names.size() > numChainSlots)
            return "--chain takes at most " + juce::String (numChainSlots) + " effects, not " + juce::String (names.size());
        // Slots start at 0, which is below the first effect type, 1. A list shorter than the chain
        // leaves its last slots at 0: "Tape Delay, , Plate Reverb" makes three tokens, so the
        // fourth slot keeps that value.
        std::array<int, numChainSlots> types {};
        for (int i = 0; i < names.size(); ++i)
        {
            const auto type = effectTypeNamed (names[i]);
            if (! type)
                return "--chain: no effect is called '" + names[i].trim() + "'" + didYouMean (names[i], effectNames()) + " (see --list-effects)";
            types[(size_t) i] = *type;
        }
        o.chain = types;
        return {};
    }

    // Accepts the label of a tier in any letter case, or its index as plain digits. The index is
    // compared as text, so "2" matches but "02" and "+2" do not.
    juce::String applyTier (RenderOptions& o, const juce::String& text)
    {
        const auto t = text.trim();
        for (int tier = 0; tier < pm::numTiers; ++tier)
            if (t.equalsIgnoreCase (pm::tierLabel (tier)) || t == juce::String (tier))
            {
                o.tier = tier;
                return {};
            }
        return refusal ("tier", "N, R, SR or SSR (or 0 to 3)", text);
    }

    // Splits at the first slash. "1/2/3" leaves "2/3" as the count, which is not a whole number,
    // so it is refused.
    juce::String applyShard (RenderOptions& o, const juce::String& text)
    {
        const auto index = wholeNumber (text.upToFirstOccurrenceOf ("/", false, false), 0, 1000000);
        const auto count = wholeNumber (text.fromFirstOccurrenceOf ("/", false, false), 1, 1000000);
        // The order matters: both values are known to be present before they are dereferenced for
        // the comparison. "2/3" passes, while "3/3" is refused because shards count from 0.
        if (! text.contains ("/") || ! index || ! count || *index >= *count)
            return refusal ("shard", "K/N with whole numbers 0 <= K < N", text);
        // Both casts to int keep the value, since neither number can exceed 1000000.
        o.shard = RenderOptions::Shard { (int) *index, (int) *count };
        return {};
    }

    // The target is either the input's loudness or a fixed number, never both. Each branch clears
    // the other's field, so that with "--loudness input --loudness -14" only the -14 remains in
    // force.
    juce::String applyLoudness (RenderOptions& o, const juce::String& text)
    {
        if (text.trim().equalsIgnoreCase ("input"))
        {
            o.matchInputLoudness = true;
            o.loudnessTarget.reset();
            return {};
        }
        const auto lufs = number (text, -70.0, 0.0);
        if (! lufs)
            return refusal ("loudness", "'input' or a loudness in LUFS from -70 to 0", text);
        o.loudnessTarget = *lufs;
        o.matchInputLoudness = false;
        return {};
    }

    /** An option whose value is a whole number in a range, stored by `set`. */
    template <typename Set>
    std::function<juce::String (RenderOptions&, const juce::String&)> whole (const char* option, juce::int64 lo, juce::int64 hi, Set set)
    {
        // Captures by copy, because the function outlives this call inside the table. For the
        // option name only the pointer is copied, so callers must pass a string literal or other
        // text that lasts as long as the table.
        return [=] (RenderOptions& o, const juce::String& v) {
            if (const auto n = wholeNumber (v, lo, hi))
            {
                set (o, *n);
                // Spelled as juce::String() because the lambda's return type is deduced, and both
                // returns must have the same type.
                return juce::String();
            }
            return refusal (option, "a whole number from " + juce::String (lo) + " to " + juce::String (hi), v);
        };
    }

    // The counterpart of whole for decimal values. The caller words the requirement itself, so
    // that it can name the unit, and has to keep that wording in step with lo and hi.
    template <typename Set>
    std::function<juce::String (RenderOptions&, const juce::String&)> decimal (const char* option, double lo, double hi, const char* needs, Set set)
    {
        return [=] (RenderOptions& o, const juce::String& v) {
            if (const auto x = number (v, lo, hi))
            {
                set (o, *x);
                return juce::String();
            }
            return refusal (option, needs, v);
        };
    }

    // Makes the apply function of a plain switch. It ignores the value and can only set the member
    // to true, so giving the flag twice changes nothing and no later use of it turns it off.
    std::function<juce::String (RenderOptions&, const juce::String&)> flag (bool RenderOptions::* member)
    {
        return [=] (RenderOptions& o, const juce::String&) { o.*member = true; return juce::String(); };
    }

    // A relative path is resolved when the option is read, so a later change of working directory
    // does not move it. An absolute path is kept as it is.
    juce::File inCurrentFolder (const juce::String& v) { return juce::File::getCurrentWorkingDirectory().getChildFile (v); }

    std::vector<OptionSpec> makeTable()
    {
        // These section names must match the strings in optionSections letter for letter, as
        // nothing else ties the two lists together.
        constexpr const char* output = "Output";
        constexpr const char* input = "Batches and streams";
        constexpr const char* chain = "The chain";
        constexpr const char* rendering = "Rendering";
        constexpr const char* information = "Information";

        // Each row fills OptionSpec by position, in the order its fields are declared. A new field
        // anywhere but the end would shift the values in every row. A nullptr in third place marks
        // an option that takes no value.
        return {
            { 'o', "output", "FILE", output,
              "Where to write the result of a single input. Default: INPUT's name with \"-pelmora\" added, beside INPUT (or in -O DIR), "
              "or \"pelmora-demo.wav\" for the demo. The format follows the extension (.wav, .aif/.aiff, .flac); \"-\" writes a WAV stream "
              "to standard output (never to a terminal; the report then goes to standard error), and /dev/null renders without keeping "
              "the audio. No input file is ever overwritten, under any spelling of its path, and folders, FIFOs and other devices are refused.",
              Completes::outputFile, "", false,
              [] (RenderOptions& o, const juce::String& v) {
                  // Both fields are written on every use, so a later file name cancels an earlier
                  // "-" and the other way round. For "-" the file is left empty.
                  o.outputToStdout = v == "-";
                  o.output = o.outputToStdout ? juce::File() : inCurrentFolder (v);
                  return juce::String();
              } },
            { 'O', "output-dir", "DIR", output, "Write every result into DIR, named as above; the subfolders of a folder INPUT are kept below DIR.",
              Completes::folder, "", false,
              [] (RenderOptions& o, const juce::String& v) { o.outputFolder = inCurrentFolder (v); return juce::String(); } },
            { 0, "skip-existing", nullptr, output,
              "Leave out the inputs whose output already exists, so that a long batch that was stopped carries on where it was.",
              Completes::nothing, "", false, flag (&RenderOptions::skipExisting) },
            { 0, "bits", "B", output,
              "Samples of 16 bits (with TPDF dither of two least significant bits peak to peak, drawn from the chain's seed, so the "
              "same command gives the same bytes), 24 bits (the default), or 32-bit floats (WAV only).",
              Completes::words, "16 24 32", false,
              [] (RenderOptions& o, const juce::String& v) {
                  const auto t = v.trim();
                  // Compares text rather than numbers, so "024" and "+16" are refused and
                  // getIntValue below can only meet one of the three accepted spellings.
                  if (t != "16" && t != "24" && t != "32")
                      return refusal ("bits", "16, 24 or 32", v);
                  o.bits = t.getIntValue();
                  return juce::String();
              } },
            { 0, "float", nullptr, output, "The same as --bits 32: 32-bit float samples, WAV only.", Completes::nothing, "", false,
              [] (RenderOptions& o, const juce::String&) { o.bits = 32; return juce::String(); } },
            { 0, "rate", "HZ", output,
              "Convert the result to HZ, 8000 to 768000, with libsoxr's very high quality resampler (the chain runs at the input's rate). "
              "Default: the input's rate.",
              Completes::words, "44100 48000 88200 96000", false,
              decimal ("rate", 8000.0, 768000.0, "a sample rate from 8000 to 768000 Hz", [] (RenderOptions& o, double x) { o.outputRate = x; }) },
            { 0, "loudness", "TARGET", output,
              "Scale the result to an integrated loudness (EBU R128): \"input\" matches the dry input's, a number is a target in LUFS "
              "from -70 to 0. A pulled chain can change the level by up to 9 dB. The gain is applied after the chain and before "
              "--rate; peaks beyond full scale clip in 16 and 24-bit output, and the report gives the gain and the peak.",
              Completes::words, "input -14 -16 -23", false, applyLoudness },
            { 0, "tail", "S", output,
              "Seconds rendered after the input ends, so that echoes and reverb ring out. \"auto\" (the default) ends the output "
              "once it has stayed below -90 dBFS for good: 100 ms after its last louder sample, and never past the plug-in's tail "
              "of 4 s (which is rendered whole to find it, as an echo may follow a quiet stretch). A number from 0 to 60 fixes it.",
              Completes::words, "auto 0 1 2 4", false,
              [] (RenderOptions& o, const juce::String& v) {
                  if (v.trim().equalsIgnoreCase ("auto"))
                  {
                      // An empty tailSeconds stands for the automatic tail. Resetting it lets
                      // "auto" cancel a number given earlier on the command line.
                      o.tailSeconds.reset();
                      return juce::String();
                  }
                  const auto x = number (v, 0.0, maxTailSeconds);
                  if (! x)
                      return refusal ("tail", "'auto' or seconds from 0 to 60", v);
                  o.tailSeconds = *x;
                  return juce::String();
              } },

            { 'j', "jobs", "N", input, "Render N files at once, 1 to 256. Default: one per CPU this process may run on.",
              Completes::nothing, "", false, whole ("jobs", 1, 256, [] (RenderOptions& o, juce::int64 n) { o.workers = (int) n; }) },
            { 0, "variations", "N", input,
              "Render N fresh pulls of each input, 1 to 999, as NAME-take01.wav ... with NAME-take01.brixel (the preset) and "
              "NAME-take01.txt (the chain) beside each, to audition takes and keep the preset of the one you like. Takes already in "
              "the folder are kept: the new ones are numbered after them.",
              Completes::nothing, "", false, whole ("variations", 1, 999, [] (RenderOptions& o, juce::int64 n) { o.variations = (int) n; }) },
            { 0, "shard", "K/N", input,
              "Render only the files k of the batch with k mod N = K, for 0 <= K < N, counting from 0 in the order the batch takes "
              "them: the INPUTs as given, each folder's files in the byte order of their paths below it, each file's takes in turn. "
              "That order is the same on every machine, so N machines that run the same command with K = 0 ... N-1 render each "
              "file once and write the bytes one machine would.",
              Completes::nothing, "", false, applyShard },
            { 0, "stream-timeout", "S", input,
              "How long a pipe, FIFO or standard input (\"-\") may stay silent before it counts as failed, 0.001 to 3600 seconds "
              "(default 10).",
              Completes::nothing, "", false,
              decimal ("stream-timeout", 0.001, maxStreamTimeout, "seconds from 0.001 to 3600", [] (RenderOptions& o, double x) { o.streamTimeout = x; }) },

            { 0, "seed", "N", chain,
              "Seed the pull generator with N, so that the same N always gives the same chain and the same output bytes "
              "(otherwise every run pulls afresh).",
              Completes::nothing, "", false,
              [] (RenderOptions& o, const juce::String& v) {
                  // The bounds are those of the type itself, so negative seeds are accepted and
                  // only text that is no integer or does not fit 64 bits is refused.
                  const auto n = wholeNumber (v, std::numeric_limits<juce::int64>::min(), std::numeric_limits<juce::int64>::max());
                  if (! n)
                      return refusal ("seed", "a whole number", v);
                  o.seed = *n;
                  return juce::String();
              } },
            { 0, "pulls", "N", chain, "Pull N more times before rendering, 0 to 100000 (default 0).", Completes::nothing, "", false,
              whole ("pulls", 0, 100000, [] (RenderOptions& o, juce::int64 n) { o.pulls = (int) n; }) },
            { 0, "tier", "T", chain, "Pull (after --seed and --pulls) until a pull of tier T comes up: N, R, SR or SSR, or 0 to 3.",
              Completes::words, "N R SR SSR", false, applyTier },
            { 0, "preset", "NAME", chain,
              "Load a .brixel preset after pulling: NAME itself, NAME.brixel, or NAME(.brixel) in ~/Documents/Pelmora Presets. Its "
              "chain, settings, amounts and mix are used, and the same preset always gives the same output bytes.",
              Completes::preset, "", false,
              [] (RenderOptions& o, const juce::String& v) { o.preset = v; return juce::String(); } },
            { 0, "chain", "LIST", chain,
              "Set the chain by effect names, comma-separated, in any letter case; an empty name or \"-\" leaves a slot empty: "
              "--chain \"Tape Delay, , Plate Reverb\". The settings are the pull's; see --list-effects for the names.",
              Completes::effects, "", false, applyChain },
            { 0, "mix", "PCT", chain, "Global dry/wet mix, 0 to 100.", Completes::nothing, "", false,
              decimal ("mix", 0.0, 100.0, "a percentage from 0 to 100", [] (RenderOptions& o, double x) { o.mix = x; }) },
            { 0, "amount", "SLOT=PCT", chain, "Amount of slot 1 to 4, 0 to 100; may be repeated.", Completes::nothing, "", true,
              [] (RenderOptions& o, const juce::String& v) {
                  // "2=50" gives slot index 1 and 50 percent. Without an equals sign the first
                  // part is the whole text and the second is empty, so number refuses it.
                  const auto slot = slotNumbered (v.upToFirstOccurrenceOf ("=", false, false));
                  const auto pct = number (v.fromFirstOccurrenceOf ("=", false, false), 0.0, 100.0);
                  if (! v.contains ("=") || ! slot || ! pct)
                      return "--amount needs SLOT=PCT with a slot from 1 to 4 and a percentage from 0 to 100, not '" + v + "'";
                  // Writes one slot only, so repeated options add up across slots, and a second
                  // amount for the same slot replaces the first.
                  o.amounts[(size_t) *slot] = *pct;
                  return juce::String();
              } },
            { 0, "bypass", "SLOT", chain, "Bypass slot 1 to 4; may be repeated.", Completes::words, "1 2 3 4", true,
              [] (RenderOptions& o, const juce::String& v) {
                  const auto slot = slotNumbered (v);
                  if (! slot)
                      return refusal ("bypass", "a slot from 1 to 4", v);
                  o.bypassed[(size_t) *slot] = true;
                  return juce::String();
              } },
            { 0, "dry", nullptr, chain, "Render with the whole plug-in bypassed, for comparison.", Completes::nothing, "", false, flag (&RenderOptions::dry) },
            { 0, "save-preset", "FILE", chain, "Save the chain used as a .brixel preset.", Completes::presetFile, "", false,
              [] (RenderOptions& o, const juce::String& v) { o.savePreset = inCurrentFolder (v); return juce::String(); } },

            { 0, "block", "N", rendering, "Host block size in samples, 1 to 65536 (default 512).", Completes::nothing, "", false,
              whole ("block", 1, 65536, [] (RenderOptions& o, juce::int64 n) { o.blockSize = (int) n; }) },
            { 0, "bpm", "T", rendering, "Tempo reported to the plug-in, 1 to 999 (default: none, which the plug-in treats as 120).",
              Completes::nothing, "", false,
              decimal ("bpm", 1.0, 999.0, "a tempo from 1 to 999", [] (RenderOptions& o, double x) { o.bpm = x; }) },
            { 0, "snapshot", "FILE", rendering,
              "Paint the plug-in's window to FILE (.png) instead of writing audio. INPUT, when given, is run through the chain first; "
              "the analyser keeps the first 8191 samples it is fed (no window drains it meanwhile), so the spectrum ring shows the "
              "last 1024 of those, about 0.19 s into INPUT at 44.1 kHz. Without INPUT the ring is at rest.",
              Completes::picture, "", false,
              [] (RenderOptions& o, const juce::String& v) {
                  // The path is stored before its extension is tested, so a refused name still
                  // stays in the options. The test ignores letter case, and ".PNG" passes.
                  o.snapshot = inCurrentFolder (v);
                  if (! o.snapshot.hasFileExtension ("png"))
                      return "--snapshot writes a PNG picture; give it a name ending in .png, not '" + v + "'";
                  return juce::String();
              } },

            { 0, "show-chain", nullptr, information,
              "Print the chain that the chain options give (a seed, a tier, a preset, --chain ...) and exit, reading and writing no "
              "audio; as JSON with --json.",
              Completes::nothing, "", false, flag (&RenderOptions::showChain) },
            { 0, "list-effects", nullptr, information, "List the nineteen effects with their tiers and exit.", Completes::nothing, "", false,
              flag (&RenderOptions::listEffects) },
            { 0, "list-presets", nullptr, information, "List the presets in ~/Documents/Pelmora Presets, by the names --preset takes, and exit.",
              Completes::nothing, "", false, flag (&RenderOptions::listPresets) },
            { 0, "json", nullptr, information,
              "Standard output holds JSON alone: one object for a single render (or --show-chain), one object per line (JSON Lines) "
              "in a batch, with the input, output, seconds, rate, channels, bits, seed, tier and chain; amounts and settings as "
              "numbers with their unit beside them and the text the report shows; --list-effects, --list-presets and --version "
              "print JSON too. Everything else goes to standard error, and -o - is refused.",
              Completes::nothing, "", false, flag (&RenderOptions::json) },
            { 'v', "verbose", nullptr, information, "Say more: the files a batch leaves out and why, the tail and gain chosen; may be repeated.",
              Completes::nothing, "", true,
              [] (RenderOptions& o, const juce::String&) { o.verbosity = juce::jmax (2, o.verbosity + 1); return juce::String(); } },
            { 'q', "quiet", nullptr, information, "Print nothing but errors (and, with --json, the JSON).", Completes::nothing, "", false,
              [] (RenderOptions& o, const juce::String&) { o.verbosity = 0; return juce::String(); } },
            { 'h', "help", nullptr, information, "Show this text and exit.", Completes::nothing, "", false, flag (&RenderOptions::help) },
            { 0, "version", nullptr, information, "Show the version and exit.", Completes::nothing, "", false, flag (&RenderOptions::version) },
            { 0, "bash-completion", nullptr, information, "Print the bash completion script and exit.", Completes::nothing, "", false,
              flag (&RenderOptions::bashCompletion) },
        };
    }
}

// The reference stays valid until the program ends, so callers may keep pointers to entries. C++
// makes the initialisation of the local static happen once even if several threads call this
// first.
const std::vector<OptionSpec>& optionTable()
{
    static const auto table = makeTable();
    return table;
}

const juce::StringArray& optionSections()
{
    // Repeats the section constants of makeTable in the order the help shows them. A new section
    // has to be added in both places.
    static const juce::StringArray sections { "Output", "Batches and streams", "The chain", "Rendering", "Information" };
    return sections;
}

// Builds a new list on each call, in the order of the type numbers. applyChain uses it to suggest
// a name close to a mistyped one.
juce::StringArray effectNames()
{
    juce::StringArray names;
    // Types run from 1 to numFxTypes inclusive. Since 0 is skipped, the name at index i belongs to
    // type i + 1.
    for (int type = 1; type <= pm::numFxTypes; ++type)
        names.add (pm::info (type).name);
    return names;
}

} // namespace pmrender
