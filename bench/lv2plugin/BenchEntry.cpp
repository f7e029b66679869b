// Entry point of the benchmark build of the plug-in. It differs from the shipped one in one way:
// PELMORA_BENCH_TYPE=N (0..19) in the environment replaces the random first chain with type N
// alone in slot 0 at full amount and settings of 0.5, so that a plain LV2 host, which has no way
// to pick a chain, can measure one effect type at a time. N = 0 measures the empty chain.

#include "engine/PelmoraProcessor.h"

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
        if (*end != '\0' || type < 0 || type > 19)
            return std::nullopt;
        return (int) type;
    }

    void setPlain (PelmoraProcessor& processor, const char* id, float plainValue)
    {
        if (auto* param = processor.apvts.getParameter (id))
            param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
    }

    void applyBenchType (PelmoraProcessor& processor, int type)
    {
        for (int i = 0; i < PelmoraProcessor::numSlots; ++i)
        {
            processor.slots[(size_t) i].publish (i == 0 ? type : 0, 0.5f, 0.5f, 0.5f);
            setPlain (processor, ("byp" + std::to_string (i)).c_str(), 0.0f);
        }
        setPlain (processor, "amt0", 100.0f);
        setPlain (processor, "mix", 100.0f);
        setPlain (processor, "bypass", 0.0f);
    }
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new PelmoraProcessor();
    if (const auto type = benchType())
        applyBenchType (*processor, *type);
    return processor;
}
