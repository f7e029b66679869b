#include "engine/PelmoraProcessor.h"

#include "dsp/SafeNumbers.h"
#include "engine/StateDocument.h"
#include "engine/StateText.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
    const juce::Identifier slotsId ("SLOTS"), slotId ("SLOT"), pullId ("pull"), glockId ("glock"),
                           typeId ("type"), lockedId ("locked"), valueId ("value"),
                           parameterIdId ("id");
    const juce::Identifier settingIds[3] = { "p0", "p1", "p2" };

    juce::String text (const juce::ValueTree& tree, const juce::Identifier& id)
    {
        return tree.getProperty (id).toString();
    }
}

/** JUCE's parameter tree takes a parameter's value from the "value" of any child of the root
    whose "id" names it, whatever the child's name, and the last such child wins. It reads the
    text with arithmetic that overflows on huge exponents and converts it to float unchecked, so
    every value it will read is read here first and stored back as a number it can take: NaN is
    dropped (the parameter takes its default), anything else is limited to a range far wider
    than any parameter's, so infinities end at the range's ends as JUCE would put them. */
void PelmoraProcessor::sanitiseParameterValues (juce::ValueTree& tree)
{
    constexpr double widerThanAnyRange = 1.0e9;
    for (auto child : tree)
    {
        if (! child.hasProperty (valueId) || apvts.getParameter (text (child, parameterIdId)) == nullptr)
            continue;

        const double v = pm::leadingDouble (text (child, valueId));
        if (std::isnan (v))
            child.removeProperty (valueId, nullptr);
        else
            child.setProperty (valueId, juce::jlimit (-widerThanAnyRange, widerThanAnyRange, v), nullptr);
    }
}

/** A host keeps its own copy of every value and learns of changes only from the plug-in. JUCE's
    tree tells nobody of a restored value that a parameter already held as the plug-in reads it,
    so a host that had set a switch to 0.31 (off, as the state has it) went on reading 0.31, and
    one that had moved a float went on reading where it put it. After a load every parameter
    takes its value exactly as the plug-in reads it, a switch 0 or 1, and tells the host. */
void PelmoraProcessor::announceParameterValues()
{
    for (auto* param : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            pm::setInGesture (*ranged, ranged->convertTo0to1 (ranged->convertFrom0to1 (ranged->getValue())));
}

std::unique_ptr<juce::XmlElement> PelmoraProcessor::createStateXml()
{
    auto state = apvts.copyState();

    const auto now = chain.snapshot();
    juce::ValueTree slotsTree (slotsId);
    slotsTree.setProperty (pullId, now.tier, nullptr);
    slotsTree.setProperty (glockId, now.globalLock, nullptr);

    for (const auto& slot : now.slots)
    {
        juce::ValueTree slotTree (slotId);
        slotTree.setProperty (typeId, slot.content.type, nullptr);
        for (size_t k = 0; k < slot.content.settings.size(); ++k)
            slotTree.setProperty (settingIds[k], (double) slot.content.settings[k], nullptr);
        slotTree.setProperty (lockedId, slot.locked, nullptr);
        slotsTree.appendChild (slotTree, nullptr);
    }

    if (! state.isValid())
        return {};

    state.appendChild (slotsTree, nullptr);
    return state.createXml();
}

void PelmoraProcessor::loadStateXml (const juce::XmlElement& xml)
{
    // Compared with the name itself rather than with the parameter tree's type, which another
    // thread's load may be replacing meanwhile.
    if (! pm::isStateDocument (xml))
        return;

    // The first SLOTS is the one that loads; none stays in the tree, where the next save would
    // write a stale one ahead of the current content. The others are put back in order rather
    // than the SLOTS taken out one by one, which would take time quadratic in their number.
    auto tree = juce::ValueTree::fromXml (xml);
    juce::ValueTree slotsTree;
    std::vector<juce::ValueTree> kept;
    kept.reserve ((size_t) tree.getNumChildren());
    for (auto child : tree)
    {
        if (! child.hasType (slotsId))
            kept.push_back (child);
        else if (! slotsTree.isValid())
            slotsTree = child;
    }
    tree.removeAllChildren (nullptr);
    for (auto& child : kept)
        tree.appendChild (child, nullptr);

    sanitiseParameterValues (tree);
    apvts.replaceState (tree);
    announceParameterValues();

    if (slotsTree.isValid())
        loadSlots (slotsTree);

    stateLoads.fetch_add (1);
}

void PelmoraProcessor::loadSlots (const juce::ValueTree& slotsTree)
{
    chain.setTier (pm::clampedTier (pm::leadingInt (text (slotsTree, pullId))));
    chain.setGlobalLock (pm::textToBool (text (slotsTree, glockId)));

    for (int i = 0; i < std::min (numSlots, slotsTree.getNumChildren()); ++i)
    {
        const auto slotTree = slotsTree.getChild (i);
        pm::SlotContent content;
        for (size_t k = 0; k < content.settings.size(); ++k)
            content.settings[k] = pm::toFloat (slotTree.hasProperty (settingIds[k]) ? pm::leadingDouble (text (slotTree, settingIds[k])) : 0.5);
        content.type = std::clamp (pm::leadingInt (text (slotTree, typeId)), 0, pm::numFxTypes);
        chain.restoreSlot (i, content, pm::textToBool (text (slotTree, lockedId)));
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
    const auto document = pm::readStateDocument (juce::addBytesToPointer (data, 8), length);
    if (document.xml != nullptr)
        loadStateXml (*document.xml);
}
