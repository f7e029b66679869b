#include "ui/PathShadow.h"

#include <algorithm>
#include <cstdint>
#include <vector>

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
        for 16-bit values x / 3 is (x × 43691) >> 17 exactly: a form that compilers turn into a
        16-bit multiply-high over a whole vector. */
    void meanOfThree (std::uint16_t* out, const std::uint16_t* a, const std::uint16_t* b, const std::uint16_t* c, int begin, int end) noexcept
    {
        for (int i = begin; i < end; ++i)
        {
            const auto sum = (std::uint16_t) (a[i] + b[i] + c[i] + 1);
            out[i] = (std::uint16_t) (((std::uint32_t) sum * 43691u) >> 17);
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
        on by one pixel on each side, starting from the non-zero span. */
    juce::Range<int> widened (juce::Range<int> span, int limit) noexcept
    {
        return { std::max (0, span.getStart() - 1), std::min (limit, span.getEnd() + 1) };
    }

    void blurRows (Plane& plane, Plane& scratch, int passes) noexcept
    {
        for (int y = 0; y < plane.height; ++y)
        {
            auto* src = plane.row (y);
            auto* dst = scratch.row (y);
            auto span = nonZero (src, plane.width);
            if (span.isEmpty())
                continue;

            for (int p = 0; p < passes; ++p)
            {
                span = widened (span, plane.width);
                meanOfThree (dst, src - 1, src, src + 1, span.getStart(), span.getEnd());
                std::swap (src, dst);
            }
            if (src != plane.row (y))
                std::copy (src + span.getStart(), src + span.getEnd(), plane.row (y) + span.getStart());
        }
    }

    void blurColumns (Plane& plane, Plane& scratch, int passes) noexcept
    {
        int first = 0, last = plane.height;
        while (first < last && nonZero (plane.row (first), plane.width).isEmpty()) ++first;
        while (last > first && nonZero (plane.row (last - 1), plane.width).isEmpty()) --last;
        if (first == last)
            return;

        juce::Range<int> rows { first, last };
        Plane* src = &plane;
        Plane* dst = &scratch;
        for (int p = 0; p < passes; ++p)
        {
            rows = widened (rows, plane.height);
            for (int y = rows.getStart(); y < rows.getEnd(); ++y)
                meanOfThree (dst->row (y), src->row (y - 1), src->row (y), src->row (y + 1), 0, plane.width);
            std::swap (src, dst);
        }
        if (src != &plane)
            for (int y = rows.getStart(); y < rows.getEnd(); ++y)
                std::copy (src->row (y), src->row (y) + plane.width, plane.row (y));
    }
}

void blurMask (juce::Image& mask, int radius)
{
    const juce::Image::BitmapData bits (mask, juce::Image::BitmapData::readWrite);
    const int w = bits.width, h = bits.height;
    Plane plane (w, h), scratch (w, h);

    for (int y = 0; y < h; ++y)
        std::copy (bits.getLinePointer (y), bits.getLinePointer (y) + w, plane.row (y));

    blurRows (plane, scratch, 2 * radius);
    blurColumns (plane, scratch, 2 * radius);

    for (int y = 0; y < h; ++y)
        std::transform (plane.row (y), plane.row (y) + w, bits.getLinePointer (y), [] (std::uint16_t v) { return (juce::uint8) v; });
}

void drawShadowForPath (juce::Graphics& g, const juce::DropShadow& shadow, const juce::Path& path)
{
    const auto area = (path.getBounds().getSmallestIntegerContainer() + shadow.offset)
                          .expanded (shadow.radius + 1)
                          .getIntersection (g.getClipBounds().expanded (shadow.radius + 1));
    if (area.getWidth() <= 2 || area.getHeight() <= 2)
        return;

    juce::Image mask (juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true);
    {
        juce::Graphics maskGraphics (mask);
        maskGraphics.setColour (juce::Colours::white);
        maskGraphics.fillPath (path, juce::AffineTransform::translation ((float) (shadow.offset.x - area.getX()),
                                                                         (float) (shadow.offset.y - area.getY())));
    }
    blurMask (mask, shadow.radius);

    g.setColour (shadow.colour);
    g.drawImageAt (mask, area.getX(), area.getY(), true);
}

} // namespace pm
