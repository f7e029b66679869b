/*
 * Turns the settings an effect reports into wording for people and JSON for scripts.
 * describeSettings() takes the list from pm::describeSettings() and passes each entry through
 * text() and json(), which both switch on the entry's unit. text() rounds for display, while
 * json() hands on the unrounded value, scaled to the unit it names, together with that same text.
 * No state is kept between calls.
 */
#include "SettingsText.h"

#include "Json.h"

#include "fx/Catalogue.h"

#include <algorithm>

namespace pmrender
{

namespace
{
    /** JUCE's String (double, 0) means "as many places as it takes", not none. */
    juce::String whole (double x) { return juce::String (juce::roundToInt (x)); }
    juce::String ms (double seconds) { return whole (seconds * 1000.0) + " ms"; }
    // Two decimals below 10 Hz keep slow rates apart, and from 1000 Hz the unit becomes kHz: 0.5
    // gives "0.50 Hz", 440 gives "440 Hz" and 1500 gives "1.50 kHz". The range is chosen before
    // rounding, so 999.7 reads "1000 Hz".
    juce::String hz (double h) { return h >= 1000.0 ? juce::String (h / 1000.0, 2) + " kHz" : (h < 10.0 ? juce::String (h, 2) : whole (h)) + " Hz"; }
    // Only the plus has to be added, since a negative number prints its own sign: 3 gives "+3.0
    // dB", 0 gives "0.0 dB".
    juce::String db (double d) { return (d > 0.0 ? "+" : "") + juce::String (d, 1) + " dB"; }
    juce::String percent (double factor) { return whole (factor * 100.0) + "%"; }
    juce::String onOff (bool on) { return on ? "on" : "off"; }
    juce::String tenths (double x) { return juce::String (x, 1); }
    juce::String signedWhole (double x) { return (x > 0.0 ? "+" : "") + whole (x); }

    juce::String text (const pm::NamedSetting& s)
    {
        using pm::SettingUnit;
        // Without a default case the compiler can warn about a unit that has no wording here. A
        // unit added here needs its case in json() too, scaled to match.
        switch (s.unit)
        {
            case SettingUnit::seconds:      return ms (s.value);
            case SettingUnit::milliseconds: return tenths (s.value) + " ms";
            case SettingUnit::hertz:        return hz (s.value);
            case SettingUnit::decibels:     return db (s.value);
            case SettingUnit::share:        return percent (s.value);
            case SettingUnit::ratio:        return tenths (s.value) + ":1";
            case SettingUnit::beats:        return tenths (s.value) + " beats";
            case SettingUnit::semitones:    return signedWhole (s.value) + " semitones";
            case SettingUnit::bits:         return tenths (s.value);
            case SettingUnit::samples:      return whole (s.value) + " samples";
            case SettingUnit::times:        return tenths (s.value) + "x";
            case SettingUnit::perSecond:    return whole (s.value) + " per second";
            case SettingUnit::onOff:        return onOff (s.value != 0.0);
            case SettingUnit::wobble:       return tenths (s.value) + " ms at " + hz (s.rateHz);
            case SettingUnit::choice:       return s.label;
        }
        // Reached only for a unit without a case above; the text is then empty.
        return {};
    }

    /** The value in the unit its text shows, and that unit. */
    juce::var json (const pm::NamedSetting& s)
    {
        using pm::SettingUnit;
        const auto shown = text (s);
        // For values that have no unit: the key stays, as null, so scripts can read "unit" either
        // way. The returned var holds a counted reference to the object and so frees it.
        auto plain = [&] (const juce::var& value) {
            auto* object = new juce::DynamicObject();
            object->setProperty ("value", value);
            object->setProperty ("unit", juce::var());
            object->setProperty ("text", shown);
            return juce::var (object);
        };
        switch (s.unit)
        {
            // Scaled as ms() scales it, but not rounded: 0.2434 s gives the value 243.4 beside the
            // text "243 ms".
            case SettingUnit::seconds:      return measured (s.value * 1000.0, "ms", shown);
            case SettingUnit::milliseconds: return measured (s.value, "ms", shown);
            case SettingUnit::hertz:        return measured (s.value, "Hz", shown);
            case SettingUnit::decibels:     return measured (s.value, "dB", shown);
            case SettingUnit::share:        return measured (s.value * 100.0, "%", shown);
            case SettingUnit::ratio:        return measured (s.value, ":1", shown);
            case SettingUnit::beats:        return measured (s.value, "beats", shown);
            case SettingUnit::semitones:    return measured (s.value, "semitones", shown);
            case SettingUnit::bits:         return measured (s.value, "bits", shown);
            case SettingUnit::samples:      return measured (s.value, "samples", shown);
            case SettingUnit::times:        return measured (s.value, "x", shown);
            case SettingUnit::perSecond:    return measured (s.value, "per second", shown);
            // A real boolean, so scripts need not compare against "on" and "off".
            case SettingUnit::onOff:        return plain (s.value != 0.0);
            case SettingUnit::choice:       return plain (juce::String (s.label));
            case SettingUnit::wobble:
            {
                // The depth is the main value and the rate hangs below it as a measured value of
                // its own, whereas the text joins both, as in "3.0 ms at 0.50 Hz".
                auto depth = measured (s.value, "ms", shown);
                depth.getDynamicObject()->setProperty ("rate", measured (s.rateHz, "Hz", hz (s.rateHz)));
                return depth;
            }
        }
        return {};
    }
}

std::vector<NamedSetting> describeSettings (int type, const float* p)
{
    std::vector<NamedSetting> described;
    // The pm:: is needed: unqualified, the call would find this function and recurse.
    for (const auto& s : pm::describeSettings (type, p))
        described.push_back ({ s.name, text (s), json (s) });
    return described;
}

} // namespace pmrender
