#include "engine/PelmoraProcessor.h"

#include "engine/SafeNumbers.h"
#include "engine/StateDocument.h"
#include "engine/StateText.h"

#include <algorithm>
#include <cmath>

namespace
{
    const juce::Identifier slotsId ("SLOTS"), slotId ("SLOT"), pullId ("pull"), glockId ("glock"),
                           typeId ("type"), lockedId ("locked"), paramId ("PARAM"), valueId ("value");
    const juce::Identifier settingIds[3] = { "p0", "p1", "p2" };

    juce::String text (const juce::ValueTree& tree, const juce::Identifier& id)
    {
        return tree.getProperty (id).toString();
    }

    /** JUCE reads a parameter's stored text with arithmetic that overflows on huge exponents and
        converts it to float unchecked, so each value is read here and stored back as a number it
        can take: a non-finite one is dropped (the parameter takes its default), a finite one is
        limited to a range far wider than any parameter's. */
    void sanitiseParameterValues (juce::ValueTree& tree)
    {
        for (auto child : tree)
        {
            if (! child.hasType (paramId) || ! child.hasProperty (valueId))
                continue;

            const double v = pm::leadingDouble (text (child, valueId));
            if (! std::isfinite (v))
                child.removeProperty (valueId, nullptr);
            else
                child.setProperty (valueId, juce::jlimit (-1.0e9, 1.0e9, v), nullptr);
        }
    }
}

std::unique_ptr<juce::XmlElement> PelmoraProcessor::createStateXml()
{
    auto state = apvts.copyState();

    juce::ValueTree slotsTree (slotsId);
    slotsTree.setProperty (pullId, pull.load(), nullptr);
    slotsTree.setProperty (glockId, glock.load(), nullptr);

    for (auto& slot : slots)
    {
        juce::ValueTree slotTree (slotId);
        slotTree.setProperty (typeId, slot.type.load(), nullptr);
        for (size_t k = 0; k < 3; ++k)
            slotTree.setProperty (settingIds[k], (double) slot.params[k].load(), nullptr);
        slotTree.setProperty (lockedId, slot.locked.load(), nullptr);
        slotsTree.appendChild (slotTree, nullptr);
    }

    if (! state.isValid())
        return {};

    state.appendChild (slotsTree, nullptr);
    return state.createXml();
}

void PelmoraProcessor::loadStateXml (const juce::XmlElement& xml)
{
    auto tree = juce::ValueTree::fromXml (xml);
    if (! tree.isValid() || tree.getType() != apvts.state.getType())
        return;

    const auto slotsTree = tree.getChildWithName (slotsId);
    if (slotsTree.isValid())
        tree.removeChild (slotsTree, nullptr);

    sanitiseParameterValues (tree);
    apvts.replaceState (tree);

    if (slotsTree.isValid())
        loadSlots (slotsTree);

    stateLoads.fetch_add (1);
}

void PelmoraProcessor::loadSlots (const juce::ValueTree& slotsTree)
{
    pull.store (std::clamp (pm::leadingInt (text (slotsTree, pullId)), 0, 3));
    glock.store (pm::textToBool (text (slotsTree, glockId)));

    for (int i = 0; i < std::min (numSlots, slotsTree.getNumChildren()); ++i)
    {
        const auto slotTree = slotsTree.getChild (i);
        auto& slot = slots[(size_t) i];

        slot.locked.store (pm::textToBool (text (slotTree, lockedId)));

        float s[3];
        for (size_t k = 0; k < 3; ++k)
            s[k] = pm::toFloat (slotTree.hasProperty (settingIds[k]) ? pm::leadingDouble (text (slotTree, settingIds[k])) : 0.5);

        const int type = std::clamp (pm::leadingInt (text (slotTree, typeId)), 0, pm::numFxTypes);
        slot.publishFresh (type, s[0], s[1], s[2]);
    }
}

void PelmoraProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = createStateXml())
        copyXmlToBinary (*xml, destData);
}

void PelmoraProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // JUCE's XML envelope: magic number, text length, text. Read here rather than with
    // getXmlFromBinary, which hands damaged text to the parser unchecked.
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != pm::stateEnvelopeMagic)
        return;

    const auto storedLength = (juce::int32) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (storedLength <= 0)
        return;

    const auto length = (size_t) juce::jmin (sizeInBytes - 8, (int) storedLength);
    if (auto xml = pm::parseXmlBytes (juce::addBytesToPointer (data, 8), length))
        loadStateXml (*xml);
}
