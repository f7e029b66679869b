/*
 * Turns the command line into RenderOptions and prints the help, both from optionTable(), so an
 * option added there is parsed and described alike. decodeArguments() checks the encoding;
 * parseOptions() then joins options to their values, sets aside what follows "--", and lets CLI11
 * call each option's apply function on the result. Leftover arguments and options that do not go
 * together are looked at last, when everything has been read. Each step that fails leaves its
 * message in `error` and returns no value.
 */
#include "RenderOptions.h"

#include "OptionTable.h"
#include "Suggest.h"

#include "engine/StateText.h"
#include "fx/Catalogue.h"

#include <CLI/CLI.hpp>

#include <cstring>

namespace pmrender
{

namespace
{
    constexpr int helpWidth = 80, helpIndent = 25;

    // Column counts what is already on the line, starting where the caller's text ended. A word
    // moves to a new line when it and the space before it would pass 80: at column 75 a word of
    // four letters still fits, one of five does not. A word too long for a line is not split.
    juce::String wrapped (const juce::String& text, int indent, int firstColumn)
    {
        juce::StringArray words;
        // The quote character keeps a quoted phrase together as one word, so it is never broken
        // across lines.
        words.addTokens (text, " ", "\"");
        juce::String out;
        int column = firstColumn;
        for (const auto& word : words)
        {
            if (word.isEmpty())
                continue;
            if (column > indent && column + 1 + word.length() > helpWidth)
            {
                out << "\n" << juce::String::repeatedString (" ", indent);
                column = indent;
            }
            else if (column > indent || (column == indent && out.isNotEmpty() && ! out.endsWithChar (' ')))
            {
                out << " ";
                ++column;
            }
            out << word;
            column += word.length();
        }
        return out;
    }

    // Four spaces stand in for "-x, ", so the long names line up whether or not there is a short
    // one.
    juce::String names (const OptionSpec& spec)
    {
        juce::String s = spec.shortName != 0 ? juce::String ("-") + spec.shortName + ", " : juce::String ("    ");
        s << spec.spelled();
        if (spec.value != nullptr)
            s << " " << spec.value;
        return s;
    }

    /** GNU tools give an option that needs a value the next argument whatever it holds; CLI11
        takes one that starts with '-' for an option, so those pairs are joined first. */
    std::vector<std::string> joinedValues (const juce::StringArray& args)
    {
        std::vector<std::string> out;
        for (int i = 0; i < args.size(); ++i)
        {
            const auto& arg = args[i];
            // The separator and all after it are copied untouched; parseOptions() looks for it
            // there.
            if (arg == "--")
            {
                for (; i < args.size(); ++i)
                    out.push_back (args[i].toStdString());
                break;
            }
            const OptionSpec* taking = nullptr;
            for (const auto& spec : optionTable())
                if (spec.value != nullptr && (arg == spec.spelled() || (spec.shortName != 0 && arg == juce::String ("-") + spec.shortName)))
                    taking = &spec;
            // "--tail -1" becomes "--tail=-1", and a short name is replaced by the long one. Forms
            // such as --tail=2 or -j4 match no name exactly and pass unchanged, as does an option
            // at the very end, for which CLI11 then reports the missing value.
            if (taking != nullptr && i + 1 < args.size())
                out.push_back ((taking->spelled() + "=" + args[++i]).toStdString());
            else
                out.push_back (arg.toStdString());
        }
        return out;
    }

    juce::StringArray longNames()
    {
        juce::StringArray all;
        for (const auto& spec : optionTable())
            all.add (spec.spelled());
        return all;
    }

    juce::String unknownOption (const juce::String& arg)
    {
        // The value is cut off first, so "--tial=2" is compared with the known names as "--tial".
        const auto name = arg.upToFirstOccurrenceOf ("=", false, false);
        return "unknown option " + name + didYouMean (name, longNames()) + " (see --help)";
    }

    /** A switch given a value ("--quiet=yes"): GNU tools refuse it, and CLI11 would read the value
        as a count and throw on anything that is not one. */
    juce::String valueOnSwitch (const std::vector<std::string>& argv)
    {
        for (const auto& a : argv)
        {
            const auto arg = juce::String::fromUTF8 (a.c_str());
            if (! arg.startsWith ("--") || ! arg.containsChar ('='))
                continue;
            const auto name = arg.upToFirstOccurrenceOf ("=", false, false);
            for (const auto& spec : optionTable())
                if (spec.value == nullptr && spec.spelled() == name)
                    return "option " + name + " takes no value";
        }
        return {};
    }

    /** Options that make sense only together or apart. */
    juce::String conflicts (const RenderOptions& o)
    {
        // Writing to standard output counts as naming an output, just like a file. The first
        // conflict found is the one reported.
        const bool named = o.output != juce::File() || o.outputToStdout;
        if (o.snapshot != juce::File())
        {
            if (named || o.savePreset != juce::File() || o.outputFolder != juce::File() || o.variations > 0)
                return "--snapshot writes only the picture; leave out -o, -O, --variations and --save-preset";
            if (o.inputs.size() > 1)
                return "--snapshot takes at most one input";
        }
        if (named && (o.inputs.size() > 1 || o.variations > 0 || o.outputFolder != juce::File()))
            return "-o names the output of a single render; for several inputs or --variations use -O DIR";
        if (o.savePreset != juce::File() && (o.inputs.size() > 1 || o.variations > 0))
            return "--save-preset saves the chain of a single render; --variations saves one preset per take";
        if (o.json && o.outputToStdout)
            return "--json puts JSON alone on standard output, and -o - the audio; write the audio to a file";
        if (o.showChain && (named || o.outputFolder != juce::File() || o.variations > 0 || o.snapshot != juce::File() || ! o.inputs.isEmpty()))
            return "--show-chain prints the chain without rendering; leave out INPUT, -o, -O, --variations and --snapshot";
        return {};
    }
}

std::optional<int> effectTypeNamed (const juce::String& name)
{
    // Zero, the empty slot, is a real answer, so a caller must tell it from no value, which means
    // an unknown name. Effect types count from 1.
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
    juce::String s = R"(Usage: pelmora-render [options] [INPUT...]

Renders audio files through a freshly pulled Pelmora chain, as the plug-in would
process them in a host, and prints the chain that was used.

INPUT is a WAV, RF64, AIFF or FLAC file (8 to 32-bit integers, 32 or 64-bit
floats, AIFF-C's codecs), mono or stereo, at any sample rate; "-" or a pipe is
read as a stream; a folder is searched through its subfolders for audio files
with those extensions in any letter case, leaving out what this command writes.
Several inputs are rendered in parallel, one summary line each. Without INPUT a
short built-in demo signal (stereo, 44.1 kHz, 8 seconds) is rendered instead.
)";
    for (const auto& section : optionSections())
    {
        s << "\n" << section << ":\n";
        for (const auto& spec : optionTable())
        {
            if (section != spec.section)
                continue;
            auto line = "  " + names (spec);
            // At least two spaces must remain between the names and the help: a line of 23
            // characters still fits before column 25, while one of 24 puts its help on the next
            // line.
            if (line.length() + 2 > helpIndent)
                line << "\n" << juce::String::repeatedString (" ", helpIndent);
            else
                line = line.paddedRight (' ', helpIndent);
            s << line << wrapped (spec.help, helpIndent, helpIndent) << "\n";
        }
    }
    s << R"(
Options take their values as GNU tools do: --tail 2, --tail=2, -j4, bundled
flags (-qv), and "--" before inputs that start with '-'. A number must be a
number and nothing else.

Exit status: 0 on success, 1 on a bad command line, 2 when a file cannot be read
or written or a preset is not a Pelmora preset (and, in a batch: when any file failed),
3 when no pull of the --tier came up.
)";
    return s;
}

std::optional<juce::StringArray> decodeArguments (int count, const char* const* arguments, juce::String& error)
{
    juce::StringArray args;
    for (int i = 0; i < count; ++i)
    {
        const auto length = (int) std::strlen (arguments[i]);
        // The check comes before the conversion because fromUTF8() expects valid input, and a name
        // altered on the way would no longer lead to its file. One bad argument refuses the whole
        // command line.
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
    CLI::App app;
    // Called without a name, this removes CLI11's own help option and leaves help to the table.
    // With extras allowed, unknown options end up in remaining(), where they get a message with a
    // suggestion.
    app.set_help_flag();
    app.allow_extras();
    std::vector<std::string> inputs;

    for (const auto& spec : optionTable())
    {
        const auto name = (spec.shortName != 0 ? std::string ("-") + spec.shortName + "," : std::string()) + spec.spelled().toStdString();
        // A refusal is thrown as a ValidationError, which is a ParseError, so it leaves
        // app.parse() through the handler below and its text becomes the message.
        auto apply = [&o, &spec] (const juce::String& value) {
            if (const auto refused = spec.apply (o, value); refused.isNotEmpty())
                throw CLI::ValidationError (refused.toStdString());
        };
        // A switch given several times is applied as often: -vv calls its function twice, with an
        // empty value.
        if (spec.value == nullptr)
            app.add_flag_function (name, [apply] (std::int64_t count) { for (std::int64_t i = 0; i < count; ++i) apply ({}); });
        else
            app.add_option (name, [apply] (const CLI::results_t& values) {
                   // An option that is not repeatable passes only its last value, so "--tail 1
                   // --tail 2" applies 2; a repeatable one passes them all in order.
                   for (const auto& v : values)
                       apply (juce::String::fromUTF8 (v.c_str()));
                   return true;
               })
               ->expected (1)
               ->multi_option_policy (spec.repeatable ? CLI::MultiOptionPolicy::TakeAll : CLI::MultiOptionPolicy::TakeLast);
    }
    app.add_option ("INPUT", inputs);

    // What follows "--" is INPUT, whatever it looks like; CLI11 with extras allowed would keep it apart.
    auto argv = joinedValues (args);
    const auto separator = std::find (argv.begin(), argv.end(), "--");
    // Copied before the erase, which invalidates these iterators. Without a separator both the
    // copy and the erased range are empty.
    const std::vector<std::string> afterSeparator (separator == argv.end() ? argv.end() : separator + 1, argv.end());
    argv.erase (separator, argv.end());
    // Tested after the erase, so that an input named "--quiet=yes" behind the separator is not
    // taken for a switch.
    error = valueOnSwitch (argv);
    if (error.isNotEmpty())
        return std::nullopt;
    std::reverse (argv.begin(), argv.end());   // CLI11 takes the arguments from the back
    try
    {
        app.parse (argv);
    }
    catch (const CLI::ArgumentMismatch& e)
    {
        // ArgumentMismatch is itself a ParseError, so its handler has to stand first. The text
        // before the colon names the option, which gives "--tail needs a value".
        error = juce::String (e.what()).upToFirstOccurrenceOf (":", false, false) + " needs a value";
        return std::nullopt;
    }
    catch (const CLI::ParseError& e)
    {
        error = juce::String::fromUTF8 (e.what());
        return std::nullopt;
    }
    catch (const std::exception& e)   // a conversion inside the parser; never a crash
    {
        error = "could not read the command line (" + juce::String::fromUTF8 (e.what()) + ")";
        return std::nullopt;
    }

    // Only the first leftover is reported. A lone "-" means a streamed input and so is not called
    // an unknown option.
    for (const auto& extra : app.remaining())
    {
        const auto arg = juce::String::fromUTF8 (extra.c_str());
        error = arg.startsWith ("-") && arg != "-" ? unknownOption (arg) : "unexpected argument '" + arg + "'";
        return std::nullopt;
    }
    // What followed the separator came last on the command line, so adding it at the end keeps the
    // inputs in the order they were given.
    inputs.insert (inputs.end(), afterSeparator.begin(), afterSeparator.end());
    for (const auto& input : inputs)
        o.inputs.add (juce::String::fromUTF8 (input.c_str()));

    // This needs o.inputs filled, since several of the rules depend on how many inputs there are.
    error = conflicts (o);
    if (error.isNotEmpty())
        return std::nullopt;
    return o;
}

} // namespace pmrender
