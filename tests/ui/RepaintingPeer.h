#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

namespace pmtest
{

/**
    Shows a component the way a plug-in host's window does on Linux, without a display: the
    component sits in a window of its own size (JUCE's plug-in wrappers hold the editor in one),
    and the window's peer is played here. It collects the areas asked to be repainted and, when
    told to, paints the window clipped to them into a scratch image at the display's scale, the
    origin at the areas' top-left corner, then copies those areas into what the screen shows.
    The first call paints the whole window, as a window that has just opened does.

    JUCE repaints where a child moves only for a window on the desktop; without one, the moves
    of the component's children are repainted here as JUCE would.
*/
class RepaintingPeer
{
public:
    RepaintingPeer (juce::Component& c, float displayScale)
        : content (c), scale (displayScale),
          screen (juce::Image::ARGB, juce::roundToInt ((float) c.getWidth() * displayScale),
                  juce::roundToInt ((float) c.getHeight() * displayScale), true, juce::SoftwareImageType())
    {
        window.setBounds (c.getLocalBounds());
        window.addAndMakeVisible (content);
        content.setTopLeftPosition (0, 0);
        window.setVisible (true);
        window.setCachedComponentImage (recorder = new Recorder (window));
        recorder->invalidateAll();
        for (auto* child : content.getChildren())
            childBounds[child] = child->getBounds();
    }

    ~RepaintingPeer()
    {
        window.setCachedComponentImage (nullptr);
        window.removeChildComponent (&content);
    }

    /** Paints what was asked for since the last call; false when nothing was. */
    bool paintPending()
    {
        repaintMovedChildren();

        auto logical = recorder->pending;
        recorder->pending.clear();
        logical.clipTo (window.getLocalBounds());
        lastArea = logical;
        if (logical.isEmpty())
            return false;

        juce::RectangleList<int> physical;
        for (const auto& r : logical)
            physical.add (r * scale);
        physical.clipTo (screen.getBounds());
        const auto total = physical.getBounds();

        // Kept between paints and cleared only where it is painted, as the peer keeps its own.
        if (scratch.getWidth() < total.getWidth() || scratch.getHeight() < total.getHeight())
            scratch = juce::Image (juce::Image::ARGB, total.getWidth(), total.getHeight(), true, juce::SoftwareImageType());
        auto clip = physical;
        clip.offsetAll (-total.getX(), -total.getY());
        for (const auto& r : clip)
            scratch.clear (r);
        {
            juce::LowLevelGraphicsSoftwareRenderer context (scratch, -total.getPosition(), clip);
            context.addTransform (juce::AffineTransform::scale (scale));
            juce::Graphics g (context);
            window.paintEntireComponent (g, true);
        }

        // The peer's blit: the areas' pixels replace the screen's.
        const juce::Image::BitmapData from (scratch, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData to (screen, juce::Image::BitmapData::writeOnly);
        for (const auto& r : physical)
            for (int y = r.getY(); y < r.getBottom(); ++y)
                std::memcpy (to.getPixelPointer (r.getX(), y), from.getPixelPointer (r.getX() - total.getX(), y - total.getY()),
                             (size_t) (r.getWidth() * to.pixelStride));
        ++paints;
        for (const auto& r : physical)
            paintedPixels += (double) r.getWidth() * (double) r.getHeight();
        return true;
    }

    /** What the screen shows. */
    const juce::Image& shown() const noexcept { return screen; }

    /** The area the last paintPending painted, in the component's coordinates; empty if none. */
    const juce::RectangleList<int>& lastPainted() const noexcept { return lastArea; }

    int paints = 0;
    double paintedPixels = 0.0;   // display pixels, over all paints

private:
    struct Recorder final : juce::CachedComponentImage
    {
        explicit Recorder (juce::Component& c) : owner (c) {}

        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { pending.add (owner.getLocalBounds()); return true; }
        bool invalidate (const juce::Rectangle<int>& area) override { pending.add (area); return true; }
        void releaseResources() override {}

        juce::Component& owner;
        juce::RectangleList<int> pending;
    };

    void repaintMovedChildren()
    {
        for (auto* child : content.getChildren())
        {
            auto& before = childBounds[child];
            if (child->getBounds() != before && child->isVisible())
            {
                content.repaint (before);
                content.repaint (child->getBounds());
            }
            before = child->getBounds();
        }
    }

    juce::Component& content;
    const float scale;
    juce::Component window;
    juce::Image screen, scratch;
    Recorder* recorder = nullptr;   // owned by the window
    juce::RectangleList<int> lastArea;
    std::map<juce::Component*, juce::Rectangle<int>> childBounds;
};

} // namespace pmtest
