#pragma once

#include "AudioData.h"
#include "HostFeatures.h"
#include "HostOptions.h"
#include "Worker.h"

#include <lilv/lilv.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lv2host
{

/** One or more instances of an LV2 plug-in wired to a file's channels:
    - as many main audio inputs as the file has channels: one instance, channel for channel;
    - mono in, mono out: one instance per channel;
    - mono in, several outputs: one instance fed the channels' average (worked out per block);
    - otherwise inputs take the file's channels in turn, and output channels beyond the
      plug-in's repeat its last one.
    Side-chain and CV inputs get silence, atom inputs an empty sequence on every block, control
    inputs their default or the value given. */
class PluginRunner
{
public:
    static std::unique_ptr<PluginRunner> create (LilvWorld* world, const LilvPlugin* plugin, HostFeatures& features,
                                                 const HostOptions& options, const PluginChoice& choice,
                                                 int numFileChannels, std::string& error);
    ~PluginRunner();

    /** How the plug-in was wired, for the report. */
    const std::string& layout() const { return layoutText; }

    void activate();
    void deactivate();

    /** Runs one block: channels holds a block of each of the file's channels. The instances'
        input buffers get copies, so channels may point into another runner's outputs. */
    void runBlock (const float* const* channels);

    /** The block of file channel c that the last runBlock() made. */
    const float* output (int c) const { return instances[outputSources[(size_t) c].instance].outputs[outputSources[(size_t) c].output].data(); }

private:
    struct Instance
    {
        LilvInstance* handle = nullptr;
        std::unique_ptr<Worker> worker;          // its address is the plug-in's schedule handle
        std::vector<std::vector<float>> inputs;  // one block each, main audio inputs
        std::vector<std::vector<float>> outputs; // one block each, main audio outputs
        std::vector<std::vector<float>> spare;   // side-chain/CV inputs (silence) and CV outputs
        std::vector<float> controls;             // indexed by port
        std::vector<std::vector<uint64_t>> atomIns, atomOuts;
        std::vector<int> inputChannel;           // file channel per main input; -1: the average
    };

    struct OutputSource
    {
        size_t instance, output;
    };

    PluginRunner (HostFeatures& f, int block) : features (f), blockSize (block) {}
    bool wire (LilvWorld* world, const LilvPlugin* plugin, const HostOptions& options, const PluginChoice& choice,
               int fileChannels, std::string& error);
    void resetAtoms (Instance& inst) const;

    HostFeatures& features;
    int blockSize;
    std::vector<Instance> instances;
    std::vector<OutputSource> outputSources; // one per file channel
    int fileChannels = 0;
    uint32_t sequenceType = 0, chunkType = 0;
    std::string layoutText;
};

} // namespace lv2host
