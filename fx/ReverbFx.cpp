#include "fx/ReverbFx.h"

#include "dsp/SafeNumbers.h"
#include "fx/SettingRange.h"

namespace pm
{

namespace
{
    struct RoomShape
    {
        SettingRange roomSize, damping;
    };

    constexpr RoomShape shapes[] = {
        { { 0.3f, 0.5f }, { 0.3f, 0.6f } },     // Room
        { { 0.6f, 0.75f }, { 0.1f, 0.3f } },    // Plate
        { { 0.85f, 0.95f }, { 0.3f, 0.6f } },   // Hall
    };

    constexpr SettingRange width { 0.7f, 1.0f };
    constexpr float wetLevel = 0.5f;

    /** The reverb documents its parameters for 0..1 only, and values beyond can make its
        feedback loops diverge or its gains overflow, so each is held there. */
    float reverbParameter (const SettingRange& range, float p) noexcept
    {
        return juce::jlimit (0.0f, 1.0f, range.map (p));
    }

    /** The levels that never change with the settings. The reverb starts from JUCE's
        defaults, which carry a dry level, and ramps its gains towards every new record over
        10 ms. Given this record before prepare() sets the sample rate, the gains jump straight to
        it there, so no dry signal fades out through the first block after preparing. */
    ReverbNetwork::Parameters fixedLevels() noexcept
    {
        ReverbNetwork::Parameters r;
        r.wetLevel = wetLevel;
        r.dryLevel = 0.0f;
        r.freezeMode = 0.0f;
        return r;
    }
}

ReverbFx::ReverbFx (int variant) : mode (variant)
{
    reverb.setParameters (fixedLevels());
}

ReverbFx::~ReverbFx() = default;

std::size_t ReverbFx::sharedFloats (double sampleRate, int, int) const noexcept
{
    return ReverbNetwork::floatsFor (sampleRate);
}

void ReverbFx::shareMemory (float* memory) noexcept
{
    reverb.shareMemory (memory);
}

void ReverbFx::prepare (double sampleRate, int, int)
{
    reverb.setSampleRate (sampleRate);
}

void ReverbFx::reset()
{
    reverb.reset();
}

void ReverbFx::setParams (const float* p)
{
    // Settings from a document may be anything; non-finite ones act as the middle setting.
    const float p0 = finiteOr (p[0], middleSetting), p1 = finiteOr (p[1], middleSetting), p2 = finiteOr (p[2], middleSetting);
    const auto& shape = shapes[mode == 0 || mode == 1 ? mode : 2];

    auto r = fixedLevels();
    r.roomSize = reverbParameter (shape.roomSize, p0);
    r.damping = reverbParameter (shape.damping, p1);
    r.width = reverbParameter (width, p2);
    reverb.setParameters (r);
}

void ReverbFx::process (float* const* channels, int numChannels, int numSamples)
{
    if (numChannels == 2)
        reverb.processStereo (channels[0], channels[1], numSamples);
    else if (numChannels == 1)
        reverb.processMono (channels[0], numSamples);
}

NamedSettings ReverbFx::describe (const float* p, int mode)
{
    const auto& shape = shapes[mode == 0 || mode == 1 ? mode : 2];
    return { { "size", shape.roomSize.mapPrecisely (p[0]), SettingUnit::share },
             { "damping", shape.damping.mapPrecisely (p[1]), SettingUnit::share },
             { "width", width.mapPrecisely (p[2]), SettingUnit::share } };
}

} // namespace pm
