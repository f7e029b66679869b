#include "SettingsText.h"

#include "engine/Fx.h"

#include <cmath>

namespace pmrender
{

namespace
{
    /** JUCE's String (double, 0) means "as many places as it takes", not none. */
    juce::String whole (double x) { return juce::String (juce::roundToInt (x)); }
    juce::String ms (double seconds) { return whole (seconds * 1000.0) + " ms"; }
    juce::String hz (double h) { return h >= 1000.0 ? juce::String (h / 1000.0, 2) + " kHz" : (h < 10.0 ? juce::String (h, 2) : whole (h)) + " Hz"; }
    juce::String db (double d) { return (d > 0.0 ? "+" : "") + juce::String (d, 1) + " dB"; }
    juce::String percent (double factor) { return whole (factor * 100.0) + "%"; }
    juce::String onOff (bool on) { return on ? "on" : "off"; }
    double lerp (double lo, double hi, float p) { return lo + (hi - lo) * p; }

    using pm::FxType;
}

std::vector<NamedSetting> describeSettings (int type, const float* p)
{
    switch ((FxType) type)
    {
        case FxType::eq:
        {
            const char* shape = p[0] < 0.33f ? "low shelf" : (p[0] < 0.66f ? "peak" : "high shelf");
            const double f = p[0] < 0.33f ? 80.0 * std::pow (5.0, p[1]) : (p[0] < 0.66f ? 250.0 * std::pow (20.0, p[1]) : 2500.0 * std::pow (2.0, 2.0 * p[1]));
            const double magnitude = std::min (60.0, 3.0 + 12.0 * std::abs (p[2] - 0.5));
            return { { "shape", shape }, { "frequency", hz (f) }, { "gain", db (p[2] < 0.5f ? -magnitude : magnitude) } };
        }
        case FxType::compressor:
        {
            const double threshold = -30.0 + 18.0 * p[0], ratio = std::max (1.0, 2.0 + 4.0 * p[1]);
            return { { "threshold", db (threshold) }, { "ratio", juce::String (ratio, 1) + ":1" },
                     { "attack", ms (0.002 + 0.028 * p[2]) }, { "release", ms (0.06 + 0.19 * p[2]) },
                     { "makeup", db (-0.5 * threshold * (1.0 - 1.0 / ratio)) } };
        }
        case FxType::tremolo:
            return { { "rate", hz (2.0 + 6.0 * p[0]) }, { "depth", percent (lerp (0.3, 0.9, p[1])) }, { "stereo", onOff (p[2] > 0.5f) } };
        case FxType::delay:
            return { { "time", ms (0.12 + 0.38 * p[0]) }, { "feedback", percent (0.2 + 0.35 * p[1]) }, { "ping-pong", onOff (p[2] > 0.5f) } };
        case FxType::tapeDelay:
            return { { "time", ms (0.2 + 0.35 * p[0]) }, { "feedback", percent (0.35 + 0.3 * p[1]) }, { "tone", percent (0.15 + 0.2 * p[2]) } };
        case FxType::reverseDelay:
            return { { "length", juce::String (p[0] < 0.33f ? 0.5 : (p[0] >= 0.66f ? 2.0 : 1.0), 1) + " beats" } };
        case FxType::roomReverb:
        case FxType::plateReverb:
        case FxType::hallReverb:
        {
            struct Shape { double sizeLo, sizeHi, dampLo, dampHi; };
            const Shape shape = type == (int) FxType::roomReverb ? Shape { 0.3, 0.5, 0.3, 0.6 }
                              : type == (int) FxType::plateReverb ? Shape { 0.6, 0.75, 0.1, 0.3 } : Shape { 0.85, 0.95, 0.3, 0.6 };
            return { { "size", percent (lerp (shape.sizeLo, shape.sizeHi, p[0])) }, { "damping", percent (lerp (shape.dampLo, shape.dampHi, p[1])) },
                     { "width", percent (lerp (0.7, 1.0, p[2])) } };
        }
        case FxType::chorus:
            return { { "rate", hz (0.3 + 1.7 * p[0]) }, { "depth", percent (lerp (0.2, 0.6, p[1])) },
                     { "delay", juce::String (7.0 + 8.0 * p[2], 1) + " ms" }, { "feedback", percent (0.3 * p[2]) } };
        case FxType::flanger:
            return { { "rate", hz (0.1 + 0.4 * p[0]) }, { "depth", percent (lerp (0.3, 0.7, p[1])) },
                     { "delay", juce::String (1.5 + 1.5 * p[2], 1) + " ms" }, { "feedback", percent (0.5 + 0.3 * p[2]) } };
        case FxType::phaser:
            return { { "rate", hz (0.1 + 1.4 * p[0]) }, { "depth", percent (lerp (0.5, 0.9, p[1])) },
                     { "centre", hz (400.0 * std::pow (3.75, p[2])) }, { "feedback", percent (0.2 + 0.5 * p[1]) } };
        case FxType::distortion:
            return { { "drive", db (12.0 + 18.0 * p[0]) }, { "curve", p[1] < 0.4f ? "soft" : (p[1] < 0.7f ? "hard" : "asymmetric") },
                     { "tone", hz (4000.0 * std::pow (2.25, p[2])) } };
        case FxType::bitcrusher:
            return { { "bits", juce::String (4.0 + 6.0 * p[0], 1) }, { "hold", juce::String (1 + (int) std::floor (std::max (0.0f, 9.0f * p[1]))) + " samples" } };
        case FxType::ringModulator:
            return { { "carrier", hz (40.0 * std::pow (15.0, p[0])) } };
        case FxType::pitchShifter:
        {
            static constexpr int semitones[] = { 12, -12, 7, 5, -5 };
            const int shift = semitones[juce::jlimit (0, 4, (int) (5.0f * p[0]))];
            return { { "interval", (shift > 0 ? "+" : "") + juce::String (shift) + " semitones" } };
        }
        case FxType::glitch:
            return { { "repeat chance", percent (0.3 + 0.4 * p[0]) }, { "slices", p[1] < 0.5f ? "1/16 notes" : "1/32 notes" }, { "reverse", onOff (p[2] > 0.7f) } };
        case FxType::loFi:
            return { { "high-pass", hz (150.0 + 150.0 * p[0]) }, { "low-pass", hz (2500.0 * std::exp2 (p[0])) },
                     { "wow", juce::String ((0.8 + 2.2 * p[1]), 1) + " ms at " + hz (p[1] + 0.5) },
                     { "hiss", db (20.0 * std::log10 (0.002 + 0.006 * p[2])) }, { "crackle", whole (5.0 + 20.0 * p[2]) + " per second" } };
        case FxType::eightBit:
            return { { "bits", juce::String (4.0 + 2.0 * p[0], 1) }, { "rate", hz (8000.0 * std::exp2 (p[1])) }, { "drive", juce::String (6.0 + 8.0 * p[2], 1) + "x" } };
        case FxType::none:
            break;
    }
    return {};
}

} // namespace pmrender
