#include "ChainReport.h"

namespace pmrender
{

juce::String describeChain (PelmoraProcessor& p)
{
    auto onOff = [] (bool on) { return juce::String (on ? "on" : "off"); };

    juce::String s;
    s << "Pull tier: " << pm::tierLabel (p.pull.load())
      << "   mix " << juce::String (p.parameters.mix.get(), 1) << "%"
      << "   bypass " << onOff (pm::isOn (p.parameters.bypass))
      << "   machine lock " << onOff (p.glock.load()) << "\n";

    for (int i = 0; i < PelmoraProcessor::numSlots; ++i)
    {
        auto& slot = p.slots[(size_t) i];
        const int type = slot.type.load();
        const auto& entry = pm::info (type);

        s << "  Slot " << (i + 1) << ": ";
        if (type == 0)
            s << juce::String ("(empty)").paddedRight (' ', 16) << "     ";
        else
            s << juce::String (entry.name).paddedRight (' ', 16) << juce::String (pm::tierLabel (entry.rarity)).paddedRight (' ', 5);

        s << "p0 " << juce::String (slot.params[0].load(), 4)
          << "  p1 " << juce::String (slot.params[1].load(), 4)
          << "  p2 " << juce::String (slot.params[2].load(), 4)
          << "  amount " << juce::String (p.parameters.slots[(size_t) i].amount.get(), 1) << "%"
          << "  bypass " << onOff (pm::isOn (p.parameters.slots[(size_t) i].bypass))
          << "  lock " << onOff (slot.locked.load()) << "\n";
    }

    return s;
}

} // namespace pmrender
