/*
 * Compares two snapshots of the window field by field and turns the differences into areas to
 * repaint. A new field in MachineState needs adding to both functions, or its changes will not
 * reach the screen.
 */
#include "ui/MachineState.h"

#include "ui/MachineGeometry.h"

namespace pm
{

bool MachineState::operator== (const MachineState& other) const noexcept
{
    return tier == other.tier && backgroundTime == other.backgroundTime && mix == other.mix && bypassed == other.bypassed
           && locked == other.locked && capsuleShake == other.capsuleShake && flash == other.flash
           && leverAngle == other.leverAngle && barLengths == other.barLengths;
}

juce::RectangleList<int> changedArea (const MachineState& before, const MachineState& after)
{
    // The whole window covers every other difference, so nothing else needs checking.
    if (before.tier != after.tier || before.backgroundTime != after.backgroundTime)
        return juce::Rectangle<int> (window::width, window::height);

    juce::RectangleList<int> area;
    // Mix and bypass colour the bars, the arc and the capsule alike.
    if (before.mix != after.mix || before.bypassed != after.bypassed)
        area.add (machine::machineArea());
    if (before.barLengths != after.barLengths)
        area.add (machine::analyserArea());
    if (before.capsuleShake != after.capsuleShake || before.flash != after.flash)
    {
        // The old place must be repainted to erase the capsule and the new one to draw it: a shake
        // from -5 to 5 moves it 10 pixels.
        area.add (machine::capsuleArea (before.capsuleShake));
        area.add (machine::capsuleArea (after.capsuleShake));
    }
    if (before.leverAngle != after.leverAngle || before.locked != after.locked)
        area.add (machine::handleArea());
    return area;
}

} // namespace pm
