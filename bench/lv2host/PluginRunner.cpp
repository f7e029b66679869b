/*
 * Wires a plug-in's ports to buffers the runner owns and runs it one block at a time. create()
 * calls wire(), which sorts the ports into kinds, decides how many instances the file needs, and
 * connects each port once. After that, runBlock() only refills those same buffers, so they must
 * stay where they are for the instances' whole life. Callers activate before the first block and
 * deactivate after the last, and read the results through output(). When wiring fails, the caller
 * gets null and the reason in error.
 */
#include "PluginRunner.h"

#include <lv2/atom/atom.h>
#include <lv2/resize-port/resize-port.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lv2host
{

namespace
{
    using Node = std::unique_ptr<LilvNode, decltype (&lilv_node_free)>;

    // Owns the node, so that each early return in wire() frees it.
    Node uri (LilvWorld* world, const char* text) { return Node (lilv_new_uri (world, text), &lilv_node_free); }

    // A floor for each atom buffer: a port's own minimumSize can raise it but not lower it.
    constexpr size_t defaultAtomBytes = 65536;

    // What a port is wired to. silentIn and spareOut both get a spare block; unknown gets no
    // buffer and passes only on a port marked connectionOptional.
    enum class Kind { mainIn, mainOut, silentIn, spareOut, controlIn, controlOut, atomIn, atomOut, unknown };
}

std::unique_ptr<PluginRunner> PluginRunner::create (LilvWorld* world, const LilvPlugin* plugin, HostFeatures& features,
                                                    const HostOptions& options, const PluginChoice& choice,
                                                    int numFileChannels, std::string& error)
{
    // The constructor is private, so std::make_unique could not reach it.
    std::unique_ptr<PluginRunner> runner (new PluginRunner (features, options.blockSize));
    // A failure halfway through drops the runner, and its destructor frees the instances made so
    // far.
    if (! runner->wire (world, plugin, options, choice, numFileChannels, error))
        return nullptr;
    return runner;
}

PluginRunner::~PluginRunner()
{
    // Done in the body, before the members are destroyed, so each worker and buffer that a plug-in
    // points to outlives its instance.
    for (auto& inst : instances)
        if (inst.handle != nullptr)
            lilv_instance_free (inst.handle);
}

bool PluginRunner::wire (LilvWorld* world, const LilvPlugin* plugin, const HostOptions& options,
                         const PluginChoice& choice, int numFileChannels, std::string& error)
{
    fileChannels = numFileChannels;
    const auto audioClass = uri (world, LV2_CORE__AudioPort);
    const auto controlClass = uri (world, LV2_CORE__ControlPort);
    const auto cvClass = uri (world, LV2_CORE__CVPort);
    const auto atomClass = uri (world, LV2_ATOM__AtomPort);
    const auto inputClass = uri (world, LV2_CORE__InputPort);
    const auto sideChain = uri (world, LV2_CORE_PREFIX "isSideChain");
    const auto minimumSize = uri (world, LV2_RESIZE_PORT__minimumSize);
    const auto optional = uri (world, LV2_CORE__connectionOptional);

    // Mapped once here, so that resetAtoms() writes plain integers on each block and needs no
    // lookup.
    sequenceType = features.urids().map (LV2_ATOM__Sequence);
    chunkType = features.urids().map (LV2_ATOM__Chunk);

    // Refuse early, with the feature's name, rather than let instantiation fail silently.
    LilvNodes* required = lilv_plugin_get_required_features (plugin);
    LILV_FOREACH (nodes, i, required)
    {
        const char* feature = lilv_node_as_uri (lilv_nodes_get (required, i));
        if (! features.supports (feature))
        {
            // feature points into the required nodes, so the message copies it before they are
            // freed.
            error = std::string ("the plug-in needs the host feature ") + feature;
            lilv_nodes_free (required);
            return false;
        }
    }
    lilv_nodes_free (required);

    const uint32_t numPorts = lilv_plugin_get_num_ports (plugin);
    std::vector<Kind> kinds (numPorts, Kind::unknown);
    std::vector<size_t> atomBytes (numPorts, defaultAtomBytes);
    std::vector<float> mins (numPorts), maxs (numPorts), defs (numPorts), values (numPorts, 0.0f);
    // lilv gives NaN for a value the port does not state, hence the isfinite tests below.
    lilv_plugin_get_port_ranges_float (plugin, mins.data(), maxs.data(), defs.data());

    int mainIns = 0, mainOuts = 0;
    for (uint32_t p = 0; p < numPorts; ++p)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, p);
        const bool in = lilv_port_is_a (plugin, port, inputClass.get());

        if (lilv_port_is_a (plugin, port, audioClass.get()))
        {
            // Side-chain ports are kept out of the main counts, so a mono effect with a side-chain
            // input still counts as 1 in, 1 out.
            const bool side = lilv_port_has_property (plugin, port, sideChain.get());
            kinds[p] = in ? (side ? Kind::silentIn : Kind::mainIn) : (side ? Kind::spareOut : Kind::mainOut);
        }
        else if (lilv_port_is_a (plugin, port, cvClass.get()))
            kinds[p] = in ? Kind::silentIn : Kind::spareOut;
        else if (lilv_port_is_a (plugin, port, controlClass.get()))
        {
            kinds[p] = in ? Kind::controlIn : Kind::controlOut;
            // A port without a default starts at its minimum, or 0 where it has no range either.
            values[p] = std::isfinite (defs[p]) ? defs[p] : std::isfinite (mins[p]) ? mins[p] : 0.0f;
        }
        else if (lilv_port_is_a (plugin, port, atomClass.get()))
        {
            kinds[p] = in ? Kind::atomIn : Kind::atomOut;
            if (LilvNodes* sizes = lilv_port_get_value (plugin, port, minimumSize.get()))
            {
                // A minimum of 1000 leaves the default 65536 bytes; one of 100000 raises the
                // buffer to 100000.
                if (lilv_nodes_size (sizes) > 0)
                    atomBytes[p] = std::max (atomBytes[p], (size_t) lilv_node_as_int (lilv_nodes_get_first (sizes)));
                lilv_nodes_free (sizes);
            }
        }

        if (kinds[p] == Kind::unknown && ! lilv_port_has_property (plugin, port, optional.get()))
        {
            error = "port " + std::to_string (p) + " has a type this host does not know";
            return false;
        }
        mainIns += kinds[p] == Kind::mainIn;
        mainOuts += kinds[p] == Kind::mainOut;
    }

    // The wiring below relies on both counts being at least 1: the last output's index is mainOuts
    // - 1.
    if (mainIns == 0 || mainOuts == 0)
    {
        error = "the plug-in has no audio input or no audio output";
        return false;
    }

    // Applied over the defaults in the order given, so the last value wins where a symbol occurs
    // twice. Values are not clamped to the port's range.
    for (const auto& [symbol, value] : choice.settings)
    {
        const Node sym (lilv_new_string (world, symbol.c_str()), &lilv_node_free);
        const LilvPort* port = lilv_plugin_get_port_by_symbol (plugin, sym.get());
        // numPorts stands for "not found", and the range test must come first to keep kinds[p]
        // within bounds.
        const uint32_t p = port != nullptr ? lilv_port_get_index (plugin, port) : numPorts;
        if (p >= numPorts || kinds[p] != Kind::controlIn)
        {
            error = "no control input port with the symbol " + symbol;
            return false;
        }
        values[p] = value;
    }

    // For a stereo file, a 1 in, 1 out plug-in gets two instances, a 1 in, 2 out plug-in gets one
    // instance fed the average, and a 2 in, 2 out plug-in gets one instance fed both channels. A
    // mono file needs neither special case.
    const bool perChannel = mainIns == 1 && mainOuts == 1 && fileChannels > 1;
    const int numInstances = perChannel ? fileChannels : 1;
    const bool needsAverage = ! perChannel && mainIns == 1 && fileChannels > 1;

    if (perChannel)
        layoutText = std::to_string (numInstances) + " mono instances, one per channel";
    else if (needsAverage)
        layoutText = "1 instance, 1 in " + std::to_string (mainOuts) + " out, fed the channels' average";
    else
        layoutText = "1 instance, " + std::to_string (mainIns) + " in " + std::to_string (mainOuts) + " out";

    instances.reserve ((size_t) numInstances);
    for (int n = 0; n < numInstances; ++n)
    {
        Instance inst;
        // Held by pointer, so its address survives the move into instances. It must exist before
        // instantiation, because the feature list carries that address; the plug-in's worker
        // interface can be asked for only afterwards, in attach().
        inst.worker = std::make_unique<Worker>();
        inst.handle = lilv_plugin_instantiate (plugin, options.sampleRate, features.listWith (inst.worker->feature()).data());
        if (inst.handle == nullptr)
        {
            error = "the plug-in failed to instantiate";
            return false;
        }
        inst.worker->attach (inst.handle);
        // Each instance has its own copy, so control outputs of one never overwrite another's.
        // Ports that are not controls leave their entry unused.
        inst.controls = values;
        instances.push_back (std::move (inst));
        auto& in = instances.back();

        const auto block = [this] { return std::vector<float> ((size_t) blockSize, 0.0f); };
        for (uint32_t p = 0; p < numPorts; ++p)
        {
            void* buffer = nullptr;
            switch (kinds[p])
            {
                case Kind::mainIn:
                    // inputs.size() is read before this input is added, so it is the input's own
                    // index: three inputs on a stereo file take channels 0, 1, 0.
                    in.inputChannel.push_back (perChannel ? n : needsAverage ? -1 : (int) in.inputs.size() % fileChannels);
                    in.inputs.push_back (block());
                    buffer = in.inputs.back().data();
                    break;
                case Kind::mainOut:
                    in.outputs.push_back (block());
                    buffer = in.outputs.back().data();
                    break;
                case Kind::silentIn:
                case Kind::spareOut:
                    // Zeroed here once; runBlock() does not clear or fill these again.
                    in.spare.push_back (block());
                    buffer = in.spare.back().data();
                    break;
                case Kind::controlIn:
                case Kind::controlOut:
                    // A pointer straight into controls, which must therefore not be resized after
                    // this.
                    buffer = &in.controls[p];
                    break;
                case Kind::atomIn:
                case Kind::atomOut:
                {
                    auto& list = kinds[p] == Kind::atomIn ? in.atomIns : in.atomOuts;
                    // Rounds the bytes up to whole 8-byte words: 65536 gives 8192 words, 65537
                    // gives 8193. The uint64_t elements give the alignment LV2 asks of atoms.
                    list.emplace_back ((atomBytes[p] + 7) / 8, 0);
                    buffer = list.back().data();
                    break;
                }
                case Kind::unknown:
                    break;
            }
            // For an unknown kind this passes null, which LV2 allows on connectionOptional ports.
            lilv_instance_connect_port (in.handle, p, buffer);
        }
    }

    // The connected pointers stay valid: a vector of vectors moves its inner buffers' ownership
    // as it grows, never their memory.
    for (int c = 0; c < fileChannels; ++c)
        outputSources.push_back (perChannel ? OutputSource { (size_t) c, 0 }
                                            : OutputSource { 0, (size_t) std::min (c, mainOuts - 1) });
    return true;
}

// Needed before each run(), since a plug-in overwrites the header of its output atoms, and with it
// the capacity it was told.
void PluginRunner::resetAtoms (Instance& inst) const
{
    for (auto& buffer : inst.atomIns)
    {
        auto* seq = reinterpret_cast<LV2_Atom_Sequence*> (buffer.data());
        // An empty sequence still has a body of unit and pad, 8 bytes, so its size is not 0.
        seq->atom.size = sizeof (LV2_Atom_Sequence_Body);
        seq->atom.type = sequenceType;
        seq->body.unit = 0;
        seq->body.pad = 0;
    }
    for (auto& buffer : inst.atomOuts)
    {
        auto* atom = reinterpret_cast<LV2_Atom*> (buffer.data());
        // Before run(), an output atom's size states the room after its header: a 65536-byte
        // buffer has an 8-byte header and so offers 65528. The plug-in replaces size and type with
        // those of what it writes.
        atom->size = (uint32_t) (buffer.size() * sizeof (uint64_t) - sizeof (LV2_Atom));
        atom->type = chunkType;
    }
}

void PluginRunner::activate()
{
    // LV2 allows run() only between activate and deactivate, so this comes before the first
    // runBlock().
    for (auto& inst : instances)
        lilv_instance_activate (inst.handle);
}

void PluginRunner::deactivate()
{
    for (auto& inst : instances)
        lilv_instance_deactivate (inst.handle);
}

// Runs the instances one after another on the calling thread. channels needs fileChannels
// pointers, each to blockSize frames.
void PluginRunner::runBlock (const float* const* channels)
{
    const auto block = (size_t) blockSize;
    for (auto& inst : instances)
    {
        for (size_t k = 0; k < inst.inputs.size(); ++k)
        {
            float* dest = inst.inputs[k].data();
            if (const int channel = inst.inputChannel[k]; channel >= 0)
            {
                std::memcpy (dest, channels[channel], block * sizeof (float));
                continue;
            }
            // The average is summed in place, so the previous block must be cleared first. Stereo
            // samples 0.5 and 0.1 give 0.25 + 0.05 = 0.3.
            std::fill (dest, dest + block, 0.0f);
            for (int c = 0; c < fileChannels; ++c)
                for (size_t i = 0; i < block; ++i)
                    dest[i] += channels[c][i] / (float) fileChannels;
        }
        resetAtoms (inst);
        lilv_instance_run (inst.handle, (uint32_t) block);
        // Must follow this instance's run(), which may have queued responses.
        inst.worker->endBlock();
    }
}

} // namespace lv2host
