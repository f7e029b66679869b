#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace pmtools
{

/** A play head that reports a fixed tempo, or none, and optionally a running transport. Header
    only, so that programs linking another build of JUCE can use it too. */
class TempoPlayHead final : public juce::AudioPlayHead
{
public:
    explicit TempoPlayHead (std::optional<double> tempo = std::nullopt, bool reportsPlaying = false)
        : bpm (tempo), playing (reportsPlaying) {}

    void setTempo (std::optional<double> tempo) noexcept { bpm = tempo; }

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (bpm)
            info.setBpm (*bpm);
        if (playing)
            info.setIsPlaying (true);
        return info;
    }

private:
    std::optional<double> bpm;
    bool playing;
};

} // namespace pmtools
