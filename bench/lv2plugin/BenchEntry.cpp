// Entry point of the benchmark build of the plug-in. It differs from the shipped one in one way:
// PELMORA_BENCH_TYPE=N (0 up to the last effect type) in the environment replaces the random first chain with type N
// alone in slot 0 at full amount and settings of 0.5, so that a plain LV2 host, which has no way
// to pick a chain, can measure one effect type at a time. N = 0 measures the empty chain.
// PELMORA_BENCH_SETTINGS=P0,P1,P2 gives other settings (each 0..1), to time an effect at its
// dearest ones.

#include "engine/PelmoraProcessor.h"

#include <array>
#include <cstdlib>
#include <optional>
#include <string>

namespace
{
    std::optional<int> benchType()
    {
        const char* text = std::getenv ("PELMORA_BENCH_TYPE");
        if (text == nullptr || *text == '\0')
            return std::nullopt;
        char* end = nullptr;
        const long type = std::strtol (text, &end, 10);
        if (*end != '\0' || type < 0 || type > pm::numFxTypes)
            return std::nullopt;
        return (int) type;
    }

    std::array<float, 3> benchSettings()
    {
        std::array<float, 3> p { 0.5f, 0.5f, 0.5f };
        const char* text = std::getenv ("PELMORA_BENCH_SETTINGS");
        if (text == nullptr)
            return p;
        juce::StringArray values;
        values.addTokens (text, ",", {});
        if (values.size() == 3)
            for (int i = 0; i < 3; ++i)
                p[(size_t) i] = juce::jlimit (0.0f, 1.0f, values[i].getFloatValue());
        return p;
    }

    void setPlain (juce::RangedAudioParameter& param, float plainValue)
    {
        param.setValueNotifyingHost (param.convertTo0to1 (plainValue));
    }

    void applyBenchType (PelmoraProcessor& processor, int type)
    {
        const auto p = benchSettings();
        for (int i = 0; i < PelmoraProcessor::numSlots; ++i)
        {
            processor.slots[(size_t) i].publish (i == 0 ? type : 0, p[0], p[1], p[2]);
            setPlain (processor.parameters.slots[(size_t) i].bypass, 0.0f);
        }
        setPlain (processor.parameters.slots[0].amount, 100.0f);
        setPlain (processor.parameters.mix, 100.0f);
        setPlain (processor.parameters.bypass, 0.0f);
    }
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new PelmoraProcessor();
    if (const auto type = benchType())
        applyBenchType (*processor, *type);
    return processor;
}
