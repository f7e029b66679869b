#include "ui/PathShadow.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// Machines with AVX2 take twice the pixels per instruction in the blur's inner loop. The choice is
// made by an ifunc resolver at load time, which runs before a sanitizer's runtime is ready, so
// sanitizer builds take the plain loop.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__) && ! PELMORA_SANITIZED
 #define PM_WITH_AVX2_CLONE __attribute__ ((target_clones ("avx2", "default")))
#else
 #define PM_WITH_AVX2_CLONE
#endif

namespace pm
{

namespace
{
    /** A mask's pixels as 16-bit values with a zero border, so that every pixel, the edges
        included, is the mean of three: the sums stay exact and the loops vectorise. */
    class Plane
    {
    public:
        Plane (int w, int h) : width (w), height (h), stride (w + 2), values ((size_t) (stride * (h + 2)), 0) {}

        std::uint16_t* row (int y) noexcept { return values.data() + (size_t) (stride * (y + 1)) + 1; }

        const int width, height, stride;

    private:
        std::vector<std::uint16_t> values;
    };

    /** out[i] = (a[i] + b[i] + c[i] + 1) / 3 for i in [begin, end). The sum is at most 766, and
        up to there x / 3 is (x × 21846) >> 16 exactly: a 16-bit multiply-high, which compilers
        apply to a whole vector of pixels at once. */
    PM_WITH_AVX2_CLONE void meanOfThree (std::uint16_t* out, const std::uint16_t* a, const std::uint16_t* b, const std::uint16_t* c, int begin, int end) noexcept
    {
        for (int i = begin; i < end; ++i)
        {
            const auto sum = (std::uint32_t) (std::uint16_t) (a[i] + b[i] + c[i] + 1);
            out[i] = (std::uint16_t) ((sum * 21846u) >> 16);
        }
    }

    /** The first and one past the last index of [0, n) whose value is not 0; empty if none. */
    juce::Range<int> nonZero (const std::uint16_t* v, int n) noexcept
    {
        int begin = 0, end = n;
        while (begin < end && v[begin] == 0) ++begin;
        while (end > begin && v[end - 1] == 0) --end;
        return { begin, end };
    }

    /** A pass only changes pixels next to a non-zero one, so each pass widens the span it works
        on by one pixel on each side. */
    juce::Range<int> widened (juce::Range<int> span, int limit) noexcept
    {
        return { std::max (0, span.getStart() - 1), std::min (limit, span.getEnd() + 1) };
    }

    /** The longest run of one value within span. */
    juce::Range<int> longestRun (const std::uint16_t* v, juce::Range<int> span) noexcept
    {
        juce::Range<int> best;
        for (int i = span.getStart(); i < span.getEnd();)
        {
            int j = i + 1;
            while (j < span.getEnd() && v[j] == v[i]) ++j;
            if (j - i > best.getLength())
                best = { i, j };
            i = j;
        }
        return best;
    }

    /** The 2 × radius passes along each row. A pass only changes pixels next to a non-zero one,
        so the span worked on starts as the row's non-zero span and widens by one pixel a side
        per pass. Inside a run of one value, (3v + 1) / 3 = v: a pass keeps the run, less one
        pixel at each end, so from the second pass on the pixels inside it are already right in
        the buffer being written (they were two passes ago, or in the row itself) and are
        skipped. */
    void blurRows (Plane& plane, int passes)
    {
        Plane scratch (plane.width, plane.height);

        for (int y = 0; y < plane.height; ++y)
        {
            auto* src = plane.row (y);
            auto* dst = scratch.row (y);
            auto span = nonZero (src, plane.width);
            if (span.isEmpty())
                continue;
            auto run = longestRun (src, span);

            for (int p = 0; p < passes; ++p)
            {
                span = widened (span, plane.width);
                run = { run.getStart() + 1, std::max (run.getStart() + 1, run.getEnd() - 1) };
                if (p == 0 || run.isEmpty())
                {
                    meanOfThree (dst, src - 1, src, src + 1, span.getStart(), span.getEnd());
                }
                else
                {
                    meanOfThree (dst, src - 1, src, src + 1, span.getStart(), run.getStart());
                    meanOfThree (dst, src - 1, src, src + 1, run.getEnd(), span.getEnd());
                }
                std::swap (src, dst);
            }
            if (src != plane.row (y))
                std::copy (src + span.getStart(), src + span.getEnd(), plane.row (y) + span.getStart());
        }
    }

    /** Columns become rows, so that the column passes run on short rows that stay in cache. */
    Plane transposed (Plane& plane)
    {
        Plane result (plane.height, plane.width);
        for (int y = 0; y < plane.height; ++y)
        {
            const auto* row = plane.row (y);
            for (int x = 0; x < plane.width; ++x)
                result.row (x)[y] = row[x];
        }
        return result;
    }
}

void blurMask (juce::Image& mask, int radius)
{
    const juce::Image::BitmapData bits (mask, juce::Image::BitmapData::readWrite);
    Plane rows (bits.width, bits.height);
    for (int y = 0; y < bits.height; ++y)
        std::copy (bits.getLinePointer (y), bits.getLinePointer (y) + bits.width, rows.row (y));

    blurRows (rows, 2 * radius);
    auto columns = transposed (rows);
    blurRows (columns, 2 * radius);

    for (int y = 0; y < bits.height; ++y)
    {
        auto* line = bits.getLinePointer (y);
        for (int x = 0; x < bits.width; ++x)
            line[x] = (juce::uint8) columns.row (x)[y];
    }
}

ShadowMask makeShadowMask (const juce::DropShadow& shadow, const juce::Path& path, juce::Rectangle<int> clip)
{
    const auto area = (path.getBounds().getSmallestIntegerContainer() + shadow.offset)
                          .expanded (shadow.radius + 1)
                          .getIntersection (clip.expanded (shadow.radius + 1));
    if (area.getWidth() <= 2 || area.getHeight() <= 2)
        return {};

    ShadowMask result { juce::Image (juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true), area.getPosition() };
    {
        juce::Graphics maskGraphics (result.alpha);
        maskGraphics.setColour (juce::Colours::white);
        maskGraphics.fillPath (path, juce::AffineTransform::translation ((float) (shadow.offset.x - area.getX()),
                                                                         (float) (shadow.offset.y - area.getY())));
    }
    blurMask (result.alpha, shadow.radius);
    return result;
}

void drawShadowMask (juce::Graphics& g, juce::Colour colour, const ShadowMask& mask)
{
    if (! mask.alpha.isValid())
        return;
    g.setColour (colour);
    g.drawImageAt (mask.alpha, mask.origin.x, mask.origin.y, true);
}

void drawShadowForPath (juce::Graphics& g, const juce::DropShadow& shadow, const juce::Path& path)
{
    drawShadowMask (g, shadow.colour, makeShadowMask (shadow, path, g.getClipBounds()));
}

} // namespace pm
