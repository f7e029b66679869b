#pragma once

#include "fx/Catalogue.h"
#include "ui/Theme.h"

#include <vector>

namespace pm::background
{

/** The tiers whose rays turn and whose sparkles twinkle: their background changes with time, so
    no picture of it can be kept. */
constexpr bool moves (int tier) noexcept { return tier >= tierSR; }

/** The rays of a tier above N, turned by the time t in seconds where they turn: each a set of
    wedges filled in one colour, in the order they are painted. */
struct RayLayer
{
    juce::Path wedges;
    juce::Colour colour;
};
std::vector<RayLayer> rayLayers (const Theme& theme, int tier, float t);

/** The rays, the centre glow and, for SSR, the sparkles at time t. */
void paintRays (juce::Graphics& g, const Theme& theme, int tier, float t);
void paintGlow (juce::Graphics& g, const Theme& theme, int tier);
void paintSparkles (juce::Graphics& g, float t);

/** The title, the separator under it and the label over the card column. */
void paintHeader (juce::Graphics& g, const Theme& theme);

/** The square the centre glow of the tier fills, in window pixels. */
juce::Rectangle<float> glowBounds (int tier) noexcept;

} // namespace pm::background
