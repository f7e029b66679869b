// pelmora-validate: loads the built VST3 and LV2 plug-ins through JUCE's plug-in hosting, as a
// DAW would, and checks them.

#include "CheckList.h"
#include "PluginAllocations.h"
#include "X11Host.h"

#include <iostream>
#include <optional>
#include <vector>

namespace
{
    // Takes the check names from allChecks(), so the help text follows that list without an edit
    // here. It only prints; main() picks the exit status after the call.
    void printUsage()
    {
        juce::StringArray names;
        for (const auto* check : pmvalidate::allChecks())
            names.add (check->name);
        std::cout << "Usage: pelmora-validate [--shuffle SEEDS] [--vst3 PATH/Pelmora.vst3] [--lv2 PATH/Pelmora.lv2]\n\n"
                     "Hosts each given plug-in bundle with JUCE's own VST3 or LV2 hosting and checks it: "
                  << names.joinIntoString ("; ") << ".\n"
                     "--shuffle runs all checks once for each seed in SEEDS (N, or FIRST-LAST), each time in an\n"
                     "order shuffled by that seed; the bundles after it are checked so.\n"
                     "Prints one line per verdict; exits with 1 if any check fails, 2 if a bundle cannot be loaded.\n";
    }

    /** The seeds of --shuffle: "N" or "FIRST-LAST"; empty when the text is neither. */
    std::vector<int> parseSeeds (const juce::String& text)
    {
        // Without a dash, first is the whole text and last is empty. The split is at the first
        // dash, so 1-2-3 leaves 2-3 as last and is rejected, as are -5 and 3-, which have an empty
        // side.
        const auto first = text.upToFirstOccurrenceOf ("-", false, false), last = text.fromFirstOccurrenceOf ("-", false, false);
        // At most eight digits, so getIntValue() and the ++seed below stay within the range of
        // int.
        const auto isNumber = [] (const juce::String& t) { return t.isNotEmpty() && t.containsOnly ("0123456789") && t.length() < 9; };
        if (! isNumber (first) || (text.contains ("-") && ! isNumber (last)))
            return {};
        std::vector<int> seeds;
        // Both ends are included: 3-5 gives 3, 4 and 5, and a plain 7 gives 7 alone. A descending
        // range such as 5-3 gives an empty list, which main() treats like malformed text.
        for (int seed = first.getIntValue(); seed <= (text.contains ("-") ? last.getIntValue() : first.getIntValue()); ++seed)
            seeds.push_back (seed);
        return seeds;
    }

    /** The plug-in URIs an LV2 bundle's manifest declares. */
    juce::StringArray lv2PluginUris (const juce::File& bundle)
    {
        juce::StringArray uris;
        // A folder without a readable manifest gives empty text and so no URIs; otherCopyOf()
        // relies on that when it tries every subfolder.
        const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString();
        for (int at = manifest.indexOf ("a lv2:Plugin"); at >= 0; at = manifest.indexOf (at + 1, "a lv2:Plugin"))
        {
            // Turtle puts the subject before its type, so the URI is in the last pair of angle
            // brackets ahead of the match. With urn:x bracketed at the start of the text, open is
            // 0, close is 6, and substring (1, 6) gives urn:x.
            const auto before = manifest.substring (0, at);
            const int open = before.lastIndexOfChar ('<'), close = before.lastIndexOfChar ('>');
            if (open >= 0 && close > open)
                uris.add (before.substring (open + 1, close));
        }
        return uris;
    }

    /** JUCE's LV2 host always reads its default folders (~/.lv2 first) besides the given one.
        When another bundle there declares the same plug-in, lilv serves instances and the
        editor from either copy, so the test would check another build, and a process that
        loads two copies of one plug-in for one instance crashes when it unloads them. */
    juce::String otherCopyOf (juce::AudioPluginFormat& format, const juce::File& bundle)
    {
        const auto uris = lv2PluginUris (bundle);
        const auto defaults = format.getDefaultLocationsToSearch();
        for (int i = 0; i < defaults.getNumPaths(); ++i)
            for (const auto& entry : juce::RangedDirectoryIterator (defaults[i], false, "*", juce::File::findDirectories))
            {
                // Links are resolved on both sides, so the bundle itself, or a link to it in a
                // default folder, does not count as another copy.
                const auto other = entry.getFile();
                if (other.getLinkedTarget() == bundle.getLinkedTarget())
                    continue;
                for (const auto& uri : lv2PluginUris (other))
                    if (uris.contains (uri))
                        return other.getFullPathName();
            }
        return {};
    }

    std::optional<juce::PluginDescription> describe (juce::AudioPluginFormat& format, const juce::File& bundle, bool isLv2, juce::String& error)
    {
        if (isLv2)
            if (const auto other = otherCopyOf (format, bundle); other.isNotEmpty())
            {
                error = "another bundle declares the same plug-in, and JUCE's LV2 host would load it instead of or beside "
                        + bundle.getFullPathName() + ": " + other + " (run with a HOME of its own)";
                return std::nullopt;
            }

        // The two formats identify plug-ins differently: the LV2 search returns plug-in URIs,
        // while a VST3 bundle's path is its own identifier.
        juce::StringArray identifiers;
        if (isLv2)
            // JUCE's LV2 host ignores LV2_PATH; it searches the folders it is given.
            identifiers = format.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, true);
        else
            identifiers.add (bundle.getFullPathName());

        for (const auto& id : identifiers)
        {
            // The LV2 search covers the whole parent folder, so neighbouring bundles can turn up
            // here and the name picks out the wanted plug-in. The return copies the description,
            // because found deletes its entries when it goes out of scope.
            juce::OwnedArray<juce::PluginDescription> found;
            format.findAllTypesForFile (found, id);
            for (auto* d : found)
                if (d->name == "Pelmora")
                    return *d;
        }
        error = "no Pelmora plug-in found in " + bundle.getFullPathName();
        return std::nullopt;
    }

    // Returns 0 when no check fails, 1 when at least one does, and 2 when the bundle or a usable
    // description is missing. main() keeps the highest value, so their order carries meaning.
    int validate (juce::AudioPluginFormat& format, const juce::File& bundle, bool isLv2, std::optional<int> orderSeed)
    {
        juce::String error;
        if (! bundle.exists())
        {
            std::cout << "[FAIL] " << format.getName() << ": " << bundle.getFullPathName() << " does not exist\n";
            return 2;
        }
        const auto description = describe (format, bundle, isLv2, error);
        if (! description)
        {
            std::cout << "[FAIL] " << format.getName() << ": " << error << "\n";
            return 2;
        }

        // The seed becomes part of the label on each verdict, as in "VST3, order 7", so a failure
        // in a shuffled run shows which seed repeats it.
        pmvalidate::Report report (format.getName() + (orderSeed ? ", order " + juce::String (*orderSeed) : juce::String()));
        // Captures locals by reference, so it must not be called after this function returns. A
        // null instance is reported and still returned, so callers have to test for it. The
        // allocation filter is set up again for each instance, since a library that was unloaded
        // may come back at another address.
        const pmvalidate::Factory create = [&] {
            juce::String message;
            auto instance = format.createInstanceFromDescription (*description, 48000.0, 512, message);
            if (instance == nullptr)
                report.fail ("instantiation", message);
            else if (! pmvalidate::countAllocationsOf ("Pelmora.so", message))
                report.fail ("allocation counting", message);
            return instance;
        };
        pmvalidate::runAllChecks (create, report, isLv2, orderSeed);
        std::cout << format.getName() << (orderSeed ? " in order " + juce::String (*orderSeed) : juce::String()) << ": " << (report.failures() == 0 ? "all checks passed" : juce::String (report.failures()) + " checks failed") << "\n";
        return report.failures() == 0 ? 0 : 1;
    }
}

int main (int argc, char* argv[])
{
    std::cout << std::unitbuf;   // every verdict is out before anything else can go wrong
    // Comes before the JUCE initialiser, because XInitThreads() has to run ahead of other Xlib
    // calls.
    pmvalidate::prepareXlibForHosting();
    // Declared before the formats and therefore destroyed after them, so JUCE stays initialised
    // while they exist.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;

    int result = 0, validated = 0;
    // Starts with one empty seed, so without --shuffle each bundle gets a single run with no seed.
    std::vector<std::optional<int>> orders { std::nullopt };
    // Arguments take effect from left to right: "--vst3 A --shuffle 1-3 --lv2 B" runs A once
    // without a seed and B three times, with seeds 1, 2 and 3.
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if ((arg == "--vst3" || arg == "--lv2") && i + 1 < argc)
        {
            const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
            // The worst outcome wins: a bundle that cannot be loaded (2) outranks failed checks
            // (1), and a later success does not lower the result.
            for (const auto& order : orders)
                result = juce::jmax (result, validate (arg == "--lv2" ? (juce::AudioPluginFormat&) lv2 : (juce::AudioPluginFormat&) vst3,
                                                       bundle, arg == "--lv2", order));
            ++validated;
        }
        else if (arg == "--shuffle" && i + 1 < argc && ! parseSeeds (argv[i + 1]).empty())
        {
            // A second --shuffle replaces the earlier seeds rather than adding to them.
            orders.clear();
            for (int seed : parseSeeds (argv[++i]))
                orders.push_back (seed);
        }
        else
        {
            // Also reached when an option lacks its value or the seeds do not parse. The program
            // stops at once, and the verdicts of bundles already checked no longer affect the exit
            // status.
            printUsage();
            return arg == "--help" || arg == "-h" ? 0 : 1;
        }
    }

    if (validated == 0)
    {
        printUsage();
        return 1;
    }
    return result;
}
