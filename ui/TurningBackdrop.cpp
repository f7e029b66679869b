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

    // Bytes the pictures of the ray colours under the glow may take: the SSR tier's seven at
    // the display scale 1.
    constexpr size_t litPicturesBudget = 6 * 1024 * 1024;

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

void TurningBackdrop::prepare (const Theme& theme, int tier, const juce::Image& glow)
{
    if (glowOf == glow)
        return;
    glowOf = glow;

    // The glow's box, and what each ray colour over the background looks like under it.
    const auto spans = opaqueSpans (glow);
    int top = (int) spans.size(), bottom = 0, left = glow.getWidth(), right = 0;
    for (size_t y = 0; y < spans.size(); ++y)
        if (! spans[y].isEmpty())
        {
            top = std::min (top, (int) y);
            bottom = (int) y + 1;
            left = std::min (left, spans[y].getStart());
            right = std::max (right, spans[y].getEnd());
        }
    glowBox = top < bottom ? juce::Rectangle<int> (left, top, right - left, bottom - top) : juce::Rectangle<int>();

    palette.clear();
    palette.emplace_back().set (theme.background.getPixelARGB());
    for (const auto& layer : background::rayLayers (theme, tier, 0.0f))
    {
        auto lit = palette.front();
        lit.blend (layer.colour.getPixelARGB());
        if (std::none_of (palette.begin(), palette.end(), [&] (auto p) { return p.getNativeARGB() == lit.getNativeARGB(); }))
            palette.push_back (lit);
    }

    // Large displays leave them out: there the pictures would cost more memory than they save
    // time, and each pixel under the glow is blended instead.
    litPictures.clear();
    if ((size_t) glowBox.getWidth() * (size_t) glowBox.getHeight() * sizeof (juce::PixelRGB) * palette.size() > litPicturesBudget)
        return;

    const juce::Image::BitmapData light (glow, juce::Image::BitmapData::readOnly);
    for (const auto& value : palette)
    {
        // One spare pixel a row: pixels are read as four bytes.
        juce::Image lit (juce::Image::RGB, std::max (1, glowBox.getWidth() + 1), std::max (1, glowBox.getHeight()), false, juce::SoftwareImageType());
        const juce::Image::BitmapData pixels (lit, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < glowBox.getHeight(); ++y)
        {
            auto* row = reinterpret_cast<juce::PixelRGB*> (pixels.getLinePointer (y));
            const auto* glowRow = reinterpret_cast<const juce::PixelARGB*> (light.getLinePointer (glowBox.getY() + y)) + glowBox.getX();
            for (int x = 0; x <= glowBox.getWidth(); ++x)
            {
                row[x] = value;
                if (x < glowBox.getWidth())
                    row[x].blend (glowRow[x]);
            }
        }
        litPictures.push_back (lit);
    }
}

void TurningBackdrop::paint (juce::Image& picture, const Theme& theme, int tier, float t, float scale, const juce::Image& glow)
{
    prepare (theme, tier, glow);
    const int width = glow.getWidth(), height = glow.getHeight();
    if (picture.getFormat() != juce::Image::RGB || picture.getWidth() != width || picture.getHeight() != height)
        picture = juce::Image (juce::Image::RGB, width, height, false, juce::SoftwareImageType());

    const auto layers = background::rayLayers (theme, tier, t);
    jassert (layers.size() < mixed);

    // What each ray makes of the background where it alone covers it whole, and which of the
    // glow's pictures shows that under the glow.
    std::vector<juce::PixelRGB> covered (layers.size() + 2);   // one spare: pixels are read as four bytes
    std::vector<size_t> litPictureOf (layers.size() + 1, 0);
    covered[0] = palette.front();
    std::vector<juce::PixelARGB> colours;
    for (size_t i = 0; i < layers.size(); ++i)
    {
        colours.push_back (layers[i].colour.getPixelARGB());
        covered[i + 1] = covered[0];
        covered[i + 1].blend (colours.back());
        litPictureOf[i + 1] = (size_t) (std::find_if (palette.begin(), palette.end(), [&] (auto p) { return p.getNativeARGB() == covered[i + 1].getNativeARGB(); })
                                     - palette.begin());
    }

    cover.resize ((size_t) (width * bandRows));
    blended.resize (cover.size() + 1);
    const juce::Image::BitmapData glowPixels (glow, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out (picture, juce::Image::BitmapData::writeOnly);
    std::vector<std::unique_ptr<juce::Image::BitmapData>> lit;
    for (auto& p : litPictures)
        lit.push_back (std::make_unique<juce::Image::BitmapData> (p, juce::Image::BitmapData::readOnly));
    std::vector<const juce::uint8*> litRows (lit.size());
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

        // Then the glow over all of it, as its picture is drawn: a pixel one ray alone covers,
        // or none, is taken from the picture of that ray's colour under the glow; the others
        // are blended with the glow's pixel. Each pixel is copied as four bytes, the fourth
        // overwritten by the next: three bytes at a time cost twice as much.
        for (int y = 0; y < rows; ++y)
        {
            auto* bytes = reinterpret_cast<juce::uint8*> (out.getLinePointer (top + y));
            const auto* c = cover.data() + y * width;
            const auto* b = blended.data() + y * width;
            const auto* light = reinterpret_cast<const juce::PixelARGB*> (glowPixels.getLinePointer (top + y));
            const bool underGlow = top + y >= glowBox.getY() && top + y < glowBox.getBottom();
            const int glowStart = underGlow ? glowBox.getX() : width, glowEnd = underGlow ? glowBox.getRight() : width;
            for (size_t p = 0; p < lit.size() && underGlow; ++p)
                litRows[p] = lit[p]->getLinePointer (top + y - glowBox.getY());

            // Pixels are copied as four bytes, the fourth overwritten by the next pixel (three
            // bytes at a time cost twice as much); the last pixel of the row takes three.
            const int last = width - 1;
            const auto copyPlain = [&] (int from, int to) {
                for (int x = from; x < to; ++x)
                    std::memcpy (bytes + 3 * x, c[x] == mixed ? &b[x] : &covered[c[x]], 4);
            };
            const auto copyLit = [&] (int from, int to) {
                for (int x = from; x < to; ++x)
                {
                    if (c[x] == mixed)
                    {
                        auto v = b[x];
                        v.blend (light[x]);
                        std::memcpy (bytes + 3 * x, &v, 3);
                    }
                    else if (lit.empty())
                    {
                        auto v = covered[c[x]];
                        v.blend (light[x]);
                        std::memcpy (bytes + 3 * x, &v, 3);
                    }
                    else
                    {
                        std::memcpy (bytes + 3 * x, litRows[litPictureOf[c[x]]] + 3 * (x - glowStart), 4);
                    }
                }
            };
            copyPlain (0, std::min (glowStart, last));
            copyLit (std::min (glowStart, last), std::min (glowEnd, last));
            copyPlain (std::min (glowEnd, last), last);

            juce::PixelRGB final = c[last] == mixed ? b[last] : covered[c[last]];
            if (last >= glowStart && last < glowEnd)
            {
                if (c[last] == mixed || lit.empty())
                    final.blend (light[last]);
                else
                    std::memcpy (&final, litRows[litPictureOf[c[last]]] + 3 * (last - glowStart), 3);
            }
            std::memcpy (bytes + 3 * last, &final, 3);
        }
    }
}

} // namespace pm
