/*
 * Lays the command line's chain options over the chain a processor already has, and hashes a chain
 * into a noise seed. The edits start from one snapshot, publish the slot contents together, then
 * set mix and the chain-wide bypass. The seed reads the chain as it stands, so it must be taken
 * after the edits to reflect them.
 */
#include "ChainEdits.h"

#include <cstring>

namespace pmrender
{

namespace
{
    void setParameter (juce::RangedAudioParameter& parameter, float value)
    {
        pm::setInGesture (parameter, parameter.convertTo0to1 (value));
    }
}

void applyChainEdits (PelmoraProcessor& p, const RenderOptions& o)
{
    const auto now = p.chain.snapshot();
    pm::ChainContent edited;
    for (int i = 0; i < numChainSlots; ++i)
    {
        auto& parameters = p.parameters.slots[(size_t) i];
        // Without --chain the slot's entry stays as default-constructed.
        if (o.chain)
            edited[(size_t) i] = pm::SlotContent { (*o.chain)[(size_t) i], now.slots[(size_t) i].content.settings };
        if (const auto amount = o.amounts[(size_t) i])
            setParameter (parameters.amount, (float) *amount);
        if (o.bypassed[(size_t) i])
            setParameter (parameters.bypass, 1.0f);
    }
    p.chain.publish (edited);
    if (o.mix)
        setParameter (p.parameters.mix, (float) *o.mix);
    if (o.dry)
        setParameter (p.parameters.bypass, 1.0f);
}

juce::int64 chainNoiseSeed (PelmoraProcessor& p)
{
    // FNV-1a over the slots' types and the bit patterns of their settings.
    juce::uint64 hash = 0xcbf29ce484222325ull;
    auto add = [&hash] (juce::uint32 word) {
        // Low byte first by shifting, so the machine's byte order doesn't matter.
        for (int b = 0; b < 4; ++b)
        {
            hash ^= (word >> (8 * b)) & 0xffu;
            hash *= 0x100000001b3ull;
        }
    };
    for (const auto& slot : p.chain.snapshot().slots)
    {
        add ((juce::uint32) slot.content.type);
        for (const float value : slot.content.settings)
        {
            juce::uint32 bits;
            // Bits are hashed, not values: 0.0 and -0.0 give different seeds.
            std::memcpy (&bits, &value, sizeof bits);
            add (bits);
        }
    }
    return (juce::int64) hash;
}

} // namespace pmrender
