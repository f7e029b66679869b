// pelmora-validate: loads the built VST3 and LV2 plug-ins through JUCE's plug-in hosting, as a
// DAW would, and checks them.

#include "CheckList.h"
#include "PluginAllocations.h"
#include "X11Host.h"

#include <iostream>

namespace
{
    void printUsage()
    {
        juce::StringArray names;
        for (const auto* check : pmvalidate::allChecks())
            names.add (check->name);
        std::cout << "Usage: pelmora-validate [--vst3 PATH/Pelmora.vst3] [--lv2 PATH/Pelmora.lv2]\n\n"
                     "Hosts each given plug-in bundle with JUCE's own VST3 or LV2 hosting and checks it: "
                  << names.joinIntoString ("; ") << ".\n"
                     "Prints one line per verdict; exits with 1 if any check fails, 2 if a bundle cannot be loaded.\n";
    }

    std::optional<juce::PluginDescription> describe (juce::AudioPluginFormat& format, const juce::File& bundle, bool isLv2, juce::String& error)
    {
        juce::StringArray identifiers;
        if (isLv2)
            // JUCE's LV2 host ignores LV2_PATH; it searches the folders it is given.
            identifiers = format.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, true);
        else
            identifiers.add (bundle.getFullPathName());

        for (const auto& id : identifiers)
        {
            juce::OwnedArray<juce::PluginDescription> found;
            format.findAllTypesForFile (found, id);
            for (auto* d : found)
                if (d->name == "Pelmora")
                    return *d;
        }
        error = "no Pelmora plug-in found in " + bundle.getFullPathName();
        return std::nullopt;
    }

    int validate (juce::AudioPluginFormat& format, const juce::File& bundle, bool isLv2)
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

        pmvalidate::Report report (format.getName());
        const pmvalidate::Factory create = [&] {
            juce::String message;
            auto instance = format.createInstanceFromDescription (*description, 48000.0, 512, message);
            if (instance == nullptr)
                report.fail ("instantiation", message);
            else if (! pmvalidate::countAllocationsOf ("Pelmora.so", message))
                report.fail ("allocation counting", message);
            return instance;
        };
        pmvalidate::runAllChecks (create, report, isLv2);
        std::cout << format.getName() << ": " << (report.failures() == 0 ? "all checks passed" : juce::String (report.failures()) + " checks failed") << "\n";
        return report.failures() == 0 ? 0 : 1;
    }
}

int main (int argc, char* argv[])
{
    std::cout << std::unitbuf;   // every verdict is out before anything else can go wrong
    pmvalidate::prepareXlibForHosting();
    juce::ScopedJuceInitialiser_GUI juce;
    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;

    int result = 0, validated = 0;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if ((arg == "--vst3" || arg == "--lv2") && i + 1 < argc)
        {
            const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
            result = juce::jmax (result, validate (arg == "--lv2" ? (juce::AudioPluginFormat&) lv2 : (juce::AudioPluginFormat&) vst3, bundle, arg == "--lv2"));
            ++validated;
        }
        else
        {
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
