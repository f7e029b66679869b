#include "fx/ReverseFx.h"

#include "dsp/SafeNumbers.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace pm
{

namespace
{
    /** Shorter segments would be little more than their own fades. */
    constexpr int shortestSegment = 256;

    /** Room for two beats at 60 BPM; longer segments are cut to fit. */
    constexpr double bufferSeconds = 2.0;

    constexpr double fadeSeconds = 0.005;

    /** The setting picks half a beat, one or two: the shortest below the first cut-off, the
        longest from the second. */
    constexpr float oneBeatFrom = 0.33f, twoBeatsFrom = 0.66f;
    constexpr float shortBeats = 0.5f, middleBeats = 1.0f, longBeats = 2.0f;

    /** A recording and a playing segment per channel. */
    constexpr int arrays = 4;

    int arrayLength (double sampleRate) noexcept
    {
        return clampToInt (bufferSeconds * sampleRate, 0, std::numeric_limits<int>::max() - 1) + 1;
    }
}

ReverseFx::~ReverseFx() = default;

std::size_t ReverseFx::sharedFloats (double rate, int, int) const noexcept
{
    return LineMemory::floatsFor (arrays, (std::size_t) arrayLength (rate));
}

void ReverseFx::shareMemory (float* at) noexcept
{
    memory.share (at);
}

void ReverseFx::prepare (double newSampleRate, int, int)
{
    sampleRate = newSampleRate;
    bufLen = arrayLength (sampleRate);
    memory.prepare (arrays, (std::size_t) bufLen);
    reset();
}

void ReverseFx::reset()
{
    // Which of the arrays records after the last swap does not matter: all are silent again.
    std::size_t next = 0;
    for (auto* segment : { &recBuf, &playBuf })
        for (auto& channel : *segment)
            channel = memory.line (next++);
    memory.clear();

    pos = 0;
    segLen = segmentLength();
}

void ReverseFx::setParams (const float* p)
{
    // Ordered so that a NaN setting, which lies on no side of either bound, gets the middle length.
    const float p0 = p[0];
    beats = p0 < oneBeatFrom ? shortBeats : (p0 >= twoBeatsFrom ? longBeats : middleBeats);
}

void ReverseFx::setTempo (double newBpm)
{
    bpm = usableTempo (newBpm);
}

int ReverseFx::segmentLength() const noexcept
{
    const int longest = bufLen - 1;
    return clampToInt ((double) beats * beatSeconds (bpm) * sampleRate, std::min (shortestSegment, longest), longest);
}

void ReverseFx::process (float* const* channels, int numChannels, int numSamples)
{
    if (numSamples < 1)
        return;

    const int count = std::min (numChannels, 2);
    const int fadeSamples = clampToInt (fadeSeconds * sampleRate, 0, std::numeric_limits<int>::max());
    const int fade = fadeSamples < 2 ? 1 : fadeSamples;

    for (int i = 0; i < numSamples; ++i)
    {
        float gain = 1.0f;
        if (pos < fade)
            gain = (float) pos / (float) fade;
        else if (pos > segLen - fade)
            gain = (float) (segLen - pos) / (float) fade;

        const int q = std::clamp (segLen - 1 - pos, 0, bufLen - 1);

        for (int k = 0; k < count; ++k)
        {
            recBuf[(size_t) k][(size_t) pos] = channels[k][i];
            channels[k][i] = playBuf[(size_t) k][(size_t) q] * gain;
        }

        if (++pos >= segLen)
        {
            std::swap (recBuf, playBuf);
            segLen = segmentLength();
            pos = 0;
        }
    }
}

NamedSettings ReverseFx::describe (const float* p)
{
    return { { "length", p[0] < oneBeatFrom ? shortBeats : (p[0] >= twoBeatsFrom ? longBeats : middleBeats), SettingUnit::beats } };
}

} // namespace pm
