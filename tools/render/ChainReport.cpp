/*
 * Turns the chain into three forms: a text table, a JSON tree and a single line of names. Each
 * function takes one snapshot, so what it reads of the tier, lock and slots belongs together. The
 * two full reports read mix, amount and bypass from the parameters, outside that snapshot. Type 0
 * is an empty slot in all three.
 */
#include "ChainReport.h"

#include "Json.h"
#include "SettingsText.h"

namespace pmrender
{

namespace
{
    juce::String onOff (bool on) { return on ? "on" : "off"; }

}

juce::String describeChain (PelmoraProcessor& p)
{
    const auto chain = p.chain.snapshot();
    juce::String s;
    s << "Pull tier: " << pm::tierLabel (chain.tier)
      << "   mix " << juce::String (p.parameters.mix.get(), 1) << "%"
      << "   bypass " << onOff (pm::isOn (p.parameters.bypass))
      << "   machine lock " << onOff (chain.globalLock) << "\n";

    for (int i = 0; i < PelmoraProcessor::numSlots; ++i)
    {
        const auto& slot = chain.slots[(size_t) i];
        const int type = slot.content.type;
        const auto& entry = pm::info (type);
        const auto& settings = slot.content.settings;

        s << "  Slot " << (i + 1) << ": ";
        // The blanks fill the 16 columns of a name and the 5 of a tier, so p0 starts at the same
        // column in each row. Padding never cuts, so a longer name would push its row to the
        // right.
        if (type == 0)
            s << juce::String ("(empty)").paddedRight (' ', 16) << "     ";
        else
            s << juce::String (entry.name).paddedRight (' ', 16) << juce::String (pm::tierLabel (entry.rarity)).paddedRight (' ', 5);

        s << "p0 " << juce::String (settings[0], 4)
          << "  p1 " << juce::String (settings[1], 4)
          << "  p2 " << juce::String (settings[2], 4)
          << "  amount " << juce::String (p.parameters.slots[(size_t) i].amount.get(), 1) << "%"
          << "  bypass " << onOff (pm::isOn (p.parameters.slots[(size_t) i].bypass))
          << "  lock " << onOff (slot.locked) << "\n";

        // A type with no described settings gets no second line.
        const auto described = describeSettings (type, settings.data());
        if (! described.empty())
        {
            juce::StringArray parts;
            for (const auto& setting : described)
                parts.add (setting.name + " " + setting.text);
            s << "          " << parts.joinIntoString (", ") << "\n";
        }
    }
    return s;
}

juce::var chainJson (PelmoraProcessor& p)
{
    // For 50 the text passed along is "50.0%", beside the unrounded number and its unit.
    auto percent = [] (double value) { return measured (value, "%", juce::String (value, 1) + "%"); };
    const auto chain = p.chain.snapshot();
    // Reference counted: the var made from this pointer at the end takes ownership, as happens
    // with the slot objects below.
    auto* root = new juce::DynamicObject();
    root->setProperty ("tier", pm::tierLabel (chain.tier));
    root->setProperty ("mix", percent (p.parameters.mix.get()));
    root->setProperty ("bypass", pm::isOn (p.parameters.bypass));
    root->setProperty ("machineLock", chain.globalLock);

    juce::Array<juce::var> slots;
    for (int i = 0; i < PelmoraProcessor::numSlots; ++i)
    {
        const auto& slot = chain.slots[(size_t) i];
        const int type = slot.content.type;
        const auto& settings = slot.content.settings;

        auto* s = new juce::DynamicObject();
        s->setProperty ("slot", i + 1);
        s->setProperty ("type", type);
        // An empty var comes out as null in JSON, so the key is present for an empty slot too and
        // a script can test its value.
        s->setProperty ("effect", type == 0 ? juce::var() : juce::var (pm::info (type).name));
        s->setProperty ("tier", type == 0 ? juce::var() : juce::var (pm::tierLabel (pm::info (type).rarity)));
        s->setProperty ("p", juce::Array<juce::var> { asWritten (settings[0]), asWritten (settings[1]), asWritten (settings[2]) });

        auto* named = new juce::DynamicObject();
        // Keyed by name, so names must differ within a slot; a repeated one would replace the
        // earlier setting.
        for (const auto& setting : describeSettings (type, settings.data()))
            named->setProperty (setting.name, setting.json);
        s->setProperty ("settings", juce::var (named));

        s->setProperty ("amount", percent (p.parameters.slots[(size_t) i].amount.get()));
        s->setProperty ("bypass", pm::isOn (p.parameters.slots[(size_t) i].bypass));
        s->setProperty ("locked", slot.locked);
        slots.add (juce::var (s));
    }
    root->setProperty ("slots", slots);
    return juce::var (root);
}

// An empty slot keeps its place as a dash, so the position in the list still gives the slot
// number.
juce::String chainSummary (PelmoraProcessor& p)
{
    const auto chain = p.chain.snapshot();
    juce::StringArray names;
    for (const auto& slot : chain.slots)
        names.add (slot.content.type == 0 ? juce::String ("-") : juce::String (pm::info (slot.content.type).name));
    return juce::String (pm::tierLabel (chain.tier)) + ": " + names.joinIntoString (", ");
}

} // namespace pmrender
