#include "ui/TurningBackdrop.h"

#include "ui/BackgroundPainting.h"

#include <algorithm>
#include <cstring>

namespace pm
{

namespace
{
    // Rows per band of edge tables: a band of the tables' largest rows stays a small allocation.
    constexpr int bandRows = 128;

    constexpr juce::uint8 uncovered = 0, mixed = 255;

    /** Walks one ray's edge table over a band, keeping for each pixel which ray alone covers it
        whole, or else its value so far, blended as JUCE's solid-colour fill blends it. */
    struct RayCoverage
    {
        juce::uint8* cover;
        juce::PixelRGB* blended;
        const juce::PixelRGB* covered;   // the background under each ray: covered[0] none, covered[i] ray i alone
        juce::PixelARGB colour;
        juce::uint8 ray;
        int width, firstRow;
        juce::uint8* coverRow = nullptr;
        juce::PixelRGB* blendedRow = nullptr;

        void setEdgeTableYPos (int y) noexcept
        {
            coverRow = cover + (y - firstRow) * width;
            blendedRow = blended + (y - firstRow) * width;
        }

        template <typename Blend>
        void blendInto (int x, Blend&& blend) noexcept
        {
            auto v = coverRow[x] == mixed ? blendedRow[x] : covered[coverRow[x]];
            blend (v);
            blendedRow[x] = v;
            coverRow[x] = mixed;
        }

        void handleEdgeTablePixel (int x, int level) noexcept
        {
            blendInto (x, [&] (juce::PixelRGB& v) { v.blend (colour, (juce::uint32) level); });
        }

        void handleEdgeTablePixelFull (int x) noexcept { handleEdgeTableLineFull (x, 1); }

        void handleEdgeTableLine (int x, int count, int level) noexcept
        {
            auto c = colour;
            c.multiplyAlpha (level);
            jassert (c.getAlpha() < 0xff);   // the rays are translucent: JUCE blends the line

            // Inside a ray the level is full and leaves the colour as it is: the run blends the
            // ray's own colour, as a whole cover does.
            if (c.getNativeARGB() == colour.getNativeARGB())
                return handleEdgeTableLineFull (x, count);
            for (int k = x; k < x + count; ++k)
                blendInto (k, [&] (juce::PixelRGB& v) { v.blend (c); });
        }

        void handleEdgeTableLineFull (int x, int count) noexcept
        {
            // A run no other ray has reached yet is marked as this ray's in one go.
            const auto* row = coverRow + x;
            if (std::all_of (row, row + count, [] (auto c) { return c == uncovered; }))
            {
                std::memset (coverRow + x, ray, (size_t) count);
                return;
            }
            for (int k = x; k < x + count; ++k)
            {
                if (coverRow[k] == uncovered)
                    coverRow[k] = ray;
                else
                    blendInto (k, [&] (juce::PixelRGB& v) { v.blend (colour); });
            }
        }
    };

    /** Where each row of a picture has pixels that are not transparent black. */
    std::vector<juce::Range<int>> opaqueSpans (const juce::Image& picture)
    {
        const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readOnly);
        std::vector<juce::Range<int>> spans ((size_t) pixels.height);
        for (int y = 0; y < pixels.height; ++y)
        {
            const auto* p = reinterpret_cast<const juce::PixelARGB*> (pixels.getLinePointer (y));
            int begin = 0, end = pixels.width;
            while (begin < end && p[begin].getNativeARGB() == 0) ++begin;
            while (end > begin && p[end - 1].getNativeARGB() == 0) --end;
            spans[(size_t) y] = { begin, end };
        }
        return spans;
    }
}

void TurningBackdrop::findGlow (const juce::Image& glow)
{
    if (glowOf == glow)
        return;
    glowOf = glow;

    int top = glow.getHeight(), bottom = 0, left = glow.getWidth(), right = 0;
    const auto spans = opaqueSpans (glow);
    for (size_t y = 0; y < spans.size(); ++y)
        if (! spans[y].isEmpty())
        {
            top = std::min (top, (int) y);
            bottom = (int) y + 1;
            left = std::min (left, spans[y].getStart());
            right = std::max (right, spans[y].getEnd());
        }
    glowBox = top < bottom ? juce::Rectangle<int> (left, top, right - left, bottom - top) : juce::Rectangle<int>();
}

void TurningBackdrop::paint (juce::Image& picture, const Theme& theme, int tier, float t, float scale, const juce::Image& glow)
{
    findGlow (glow);
    const int width = glow.getWidth(), height = glow.getHeight();
    if (picture.getFormat() != juce::Image::RGB || picture.getWidth() != width || picture.getHeight() != height)
        picture = juce::Image (juce::Image::RGB, width, height, false, juce::SoftwareImageType());

    const auto layers = background::rayLayers (theme, tier, t);
    jassert (layers.size() < mixed);

    // What each ray makes of the background where it alone covers it whole.
    std::vector<juce::PixelRGB> covered (layers.size() + 2);   // one spare: pixels are read as four bytes
    covered[0].set (theme.background.getPixelARGB());
    std::vector<juce::PixelARGB> colours;
    for (size_t i = 0; i < layers.size(); ++i)
    {
        colours.push_back (layers[i].colour.getPixelARGB());
        covered[i + 1] = covered[0];
        covered[i + 1].blend (colours.back());
    }

    cover.resize ((size_t) (width * bandRows));
    blended.resize (cover.size() + 1);
    const juce::Image::BitmapData glowPixels (glow, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out (picture, juce::Image::BitmapData::writeOnly);
    const auto transform = juce::AffineTransform::scale (scale);

    for (int top = 0; top < height; top += bandRows)
    {
        const int rows = std::min (bandRows, height - top);
        std::fill (cover.begin(), cover.begin() + rows * width, uncovered);

        for (size_t i = 0; i < layers.size(); ++i)
        {
            const juce::EdgeTable table ({ 0, top, width, rows }, layers[i].wedges, transform);
            RayCoverage coverage { cover.data(), blended.data(), covered.data(), colours[i], (juce::uint8) (i + 1), width, top };
            table.iterate (coverage);
        }

        // Then the glow over all of it, as its picture is drawn: each pixel under it blended
        // with the glow's. Pixels are copied as four bytes, the fourth overwritten by the next
        // pixel (three bytes at a time cost twice as much); the last of a row takes three.
        for (int y = 0; y < rows; ++y)
        {
            auto* bytes = reinterpret_cast<juce::uint8*> (out.getLinePointer (top + y));
            const auto* c = cover.data() + y * width;
            const auto* b = blended.data() + y * width;
            const auto* light = reinterpret_cast<const juce::PixelARGB*> (glowPixels.getLinePointer (top + y));
            const bool underGlow = top + y >= glowBox.getY() && top + y < glowBox.getBottom();
            const int last = width - 1;
            const int glowStart = underGlow ? std::min (glowBox.getX(), last) : last;
            const int glowEnd = underGlow ? std::min (glowBox.getRight(), last) : last;

            const auto copy = [&] (int from, int to) {
                for (int x = from; x < to; ++x)
                    std::memcpy (bytes + 3 * x, c[x] == mixed ? &b[x] : &covered[c[x]], 4);
            };
            copy (0, glowStart);
            for (int x = glowStart; x < glowEnd; ++x)
            {
                auto v = c[x] == mixed ? b[x] : covered[c[x]];
                v.blend (light[x]);
                std::memcpy (bytes + 3 * x, &v, 3);
            }
            copy (glowEnd, last);

            auto final = c[last] == mixed ? b[last] : covered[c[last]];
            if (underGlow && last >= glowBox.getX() && last < glowBox.getRight())
                final.blend (light[last]);
            std::memcpy (bytes + 3 * last, &final, 3);
        }
    }
}

} // namespace pm
