#pragma once

#include "AudioData.h"
#include "PluginRunner.h"

#include <memory>
#include <string>
#include <vector>

namespace lv2host
{

/** Plug-ins in series in one process, as a host's insert chain runs them: each block goes
    through the first, its outputs are copied into the second's inputs, and so on; the last
    one's outputs are copied into the output file. */
class ChainRunner
{
public:
    void add (std::unique_ptr<PluginRunner> stage) { stages.push_back (std::move (stage)); }

    /** How each plug-in was wired, in order, for the report. */
    std::string layout() const;

    /** Runs the chain over in (whose length is a whole number of blocks of blockSize) into out
        and returns the seconds spent in the block loop. */
    double process (const AudioData& in, AudioData& out, int blockSize);

private:
    std::vector<std::unique_ptr<PluginRunner>> stages;
};

} // namespace lv2host
