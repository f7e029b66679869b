#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lv2host
{

/** One plug-in of the chain: its URI and the control values given for it. */
struct PluginChoice
{
    std::string uri;
    std::vector<std::pair<std::string, float>> settings; // control port symbol = value
};

struct HostOptions
{
    std::vector<PluginChoice> chain;                     // run in series, the first fed the file
    std::string inputFile;
    std::string outputFile;                              // empty: write nothing
    std::vector<std::string> bundles;                    // extra bundle folders, loaded before LV2_PATH's
    int blockSize = 512;
    int runs = 1;
    double sampleRate = 48000.0;
};

std::string usage();

/** Parses the command line; on failure returns nothing and sets error. */
std::optional<HostOptions> parseOptions (int argc, char** argv, std::string& error);

} // namespace lv2host
