#include "dsp/SweptAllPass.h"
#include "tests/dsp/SideBySide.h"
#include "tests/support/SixStagePhaser.h"

namespace
{
using namespace pmtest;

/** The phaser the plain way (JUCE's phaser step for step with our maths) and ours, given the
    same calls. */
struct PhaserPair
{
    static constexpr float wetShare = 0.5f;   // the plain phaser's
    pm::SixStagePhaser plain;
    pm::SweptAllPass ours { wetShare };

    void prepare (double rate, int, int channels)
    {
        plain.prepare (rate, channels);
        ours.prepare (rate, channels);
    }
    void reset()
    {
        plain.reset();
        ours.reset();
    }
    void set (Sweep s)
    {
        plain.setRate (s.rateHz);
        plain.setDepth (s.depth);
        plain.setCentreFrequency (s.centre);
        plain.setFeedback (s.feedback);
        ours.setRate (s.rateHz);
        ours.setDepth (s.depth);
        ours.setCentreFrequency (s.centre);
        ours.setFeedback (s.feedback);
    }
    void process (float* const* a, float* const* b, int channels, int at, int n)
    {
        float* theirs[2] = { a[0] + at, channels > 1 ? a[1] + at : nullptr };
        float* mine[2] = { b[0] + at, channels > 1 ? b[1] + at : nullptr };
        plain.process (theirs, channels, n);
        ours.process (mine, channels, n);
    }
};

TEST (SweptAllPass, GivesThePlainPhasersBitsWhateverTheBlocksAndChanges)
{
    const Script scripts[] = {
        // The phaser's ranges, its depth and feedback ramping, at the rates hosts run.
        { 44100.0, 2, { 0.8f, 0.7f, 774.6f, 0.45f }, { 0.05f, 0.02f, 40.0f, 0.02f } },
        { 48000.0, 2, { 1.5f, 0.9f, 1500.0f, 0.7f }, { -0.1f, -0.03f, -60.0f, -0.03f } },
        { 96000.0, 1, { 0.1f, 0.5f, 400.0f, 0.2f }, { 0.01f, 0.02f, 20.0f, 0.01f } },
        { 192000.0, 2, { 1.2f, 0.6f, 1077.9f, 0.325f }, { 0.0f, 0.01f, 0.0f, 0.02f } },
        // A slow host rate, where 0.49 of it caps the cut-offs; negative feedback.
        { 8000.0, 2, { 3.0f, 1.0f, 3000.0f, -0.9f }, { 2.0f, -0.05f, 30.0f, 0.1f } },
        // The fastest sweep at full depth, pinned to the ends of the scale.
        { 44100.0, 2, { 99.0f, 1.0f, 20.0f, 0.99f }, { -3.0f, 0.0f, 500.0f, -0.05f }, 4096, 0.5 },
        // Prepared for stereo, given mono a while; and mono throughout, in odd blocks.
        { 44100.0, 2, { 1.0f, 0.5f, 1300.0f, 0.3f }, { 0.1f, 0.01f, 25.0f, 0.02f }, 512, 1.0, true },
        { 44100.0, 1, { 0.4f, 0.8f, 600.0f, 0.6f }, { 0.0f, 0.01f, 0.0f, 0.0f }, 333 },
    };
    expectSameBits<PhaserPair> ([] { return std::make_unique<PhaserPair>(); }, scripts, std::size (scripts));
}

} // namespace
