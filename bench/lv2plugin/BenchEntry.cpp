// Entry point of the benchmark build of the plug-in. It differs from the shipped one in one way:
// the environment can replace the random first chain with a chain of its own, so that a plain
// LV2 host, which has no way to pick a chain, can measure one effect type or one chain at a time.
//   PELMORA_BENCH_TYPE=N          type N (0 up to the last effect type) alone in slot 0; N = 0
//                                 measures the empty chain.
//   PELMORA_BENCH_CHAIN=A,B,C,D   types A, B, ... in slots 0, 1, ... (one to four of them); it
//                                 wins over PELMORA_BENCH_TYPE.
//   PELMORA_BENCH_SETTINGS=P0,P1,P2 the settings (each 0..1, 0.5 each by default) of every slot,
//                                 or one such triple per slot of the chain, separated by ';', to
//                                 time an effect at its dearest settings.
// Every slot given a type runs at full amount, the others stay empty, the mix is at 100 %. A
// chain or type that does not read as the above leaves the shipped random chain, so a typo shows
// as a chain that is not the one asked for rather than as a silent part of one; settings that do
// not read as one triple, or one per slot, stay at 0.5.

#include "engine/PelmoraProcessor.h"

#include <array>
#include <cstdlib>
#include <optional>
#include <vector>

namespace
{
    using Settings = std::array<float, 3>;

    std::optional<int> parseType (const juce::String& text)
    {
        const auto trimmed = text.trim();
        char* end = nullptr;
        const long type = std::strtol (trimmed.toRawUTF8(), &end, 10);
        if (trimmed.isEmpty() || *end != '\0' || type < 0 || type > pm::numFxTypes)
            return std::nullopt;
        return (int) type;
    }

    /** The chain the environment asks for, one type per slot from slot 0; nothing where it asks
        for none or for one that cannot be. */
    std::optional<std::vector<int>> benchChain()
    {
        juce::StringArray items;
        if (const char* chain = std::getenv ("PELMORA_BENCH_CHAIN"); chain != nullptr && *chain != '\0')
            items.addTokens (chain, ",", {});
        else if (const char* type = std::getenv ("PELMORA_BENCH_TYPE"); type != nullptr && *type != '\0')
            items.add (type);
        if (items.isEmpty() || items.size() > PelmoraProcessor::numSlots)
            return std::nullopt;

        std::vector<int> types;
        for (const auto& item : items)
        {
            const auto type = parseType (item);
            if (! type)
                return std::nullopt;
            types.push_back (*type);
        }
        return types;
    }

    /** The settings of each of the chain's slots: one triple for all, or one per slot. */
    std::vector<Settings> benchSettings (size_t slots)
    {
        std::vector<Settings> settings (slots, Settings { 0.5f, 0.5f, 0.5f });
        const char* text = std::getenv ("PELMORA_BENCH_SETTINGS");
        if (text == nullptr)
            return settings;

        juce::StringArray triples;
        triples.addTokens (text, ";", {});
        if (triples.size() != 1 && (size_t) triples.size() != slots)
            return settings;
        for (size_t s = 0; s < slots; ++s)
        {
            juce::StringArray values;
            values.addTokens (triples[triples.size() == 1 ? 0 : (int) s], ",", {});
            if (values.size() == 3)
                for (int i = 0; i < 3; ++i)
                    settings[s][(size_t) i] = juce::jlimit (0.0f, 1.0f, values[i].getFloatValue());
        }
        return settings;
    }

    void setPlain (juce::RangedAudioParameter& param, float plainValue)
    {
        param.setValueNotifyingHost (param.convertTo0to1 (plainValue));
    }

    void applyBenchChain (PelmoraProcessor& processor, const std::vector<int>& types)
    {
        const auto settings = benchSettings (types.size());
        for (size_t i = 0; i < (size_t) PelmoraProcessor::numSlots; ++i)
        {
            const bool used = i < types.size();
            const auto& p = used ? settings[i] : settings[0];
            processor.slots[i].publish (used ? types[i] : 0, p[0], p[1], p[2]);
            setPlain (processor.parameters.slots[i].bypass, 0.0f);
            if (used)
                setPlain (processor.parameters.slots[i].amount, 100.0f);
        }
        setPlain (processor.parameters.mix, 100.0f);
        setPlain (processor.parameters.bypass, 0.0f);
    }
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new PelmoraProcessor();
    if (const auto chain = benchChain())
        applyBenchChain (*processor, *chain);
    return processor;
}
