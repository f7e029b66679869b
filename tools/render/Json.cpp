/*
 * Turns JUCE variants into compact JSON text and prepares numbers for it. The writer appends to a
 * single string and calls itself for array elements and object properties, testing the scalar
 * types first and writing what is left as an escaped string. The number helpers work on values
 * before they are put into a variant.
 */
#include "Json.h"

#include <charconv>

namespace pmrender
{

namespace
{
    void write (juce::String& out, const juce::var& v)
    {
        if (v.isVoid() || v.isUndefined())
            out << "null";
        else if (v.isBool())
            out << ((bool) v ? "true" : "false");
        else if (v.isInt() || v.isInt64())
            out << juce::String ((juce::int64) v);
        else if (v.isDouble())
        {
            const double d = v;
            // JSON has no notation for infinity or NaN.
            if (! std::isfinite (d))
            {
                out << "null";
                return;
            }
            char buffer[32];
            // The longest shortest form of a double has 24 characters, so the buffer suffices.
            // to_chars adds no terminator, hence the explicit length.
            const auto end = std::to_chars (buffer, buffer + sizeof buffer, d).ptr;
            out << juce::String (buffer, (size_t) (end - buffer));
        }
        else if (auto* array = v.getArray())
        {
            out << "[";
            for (int i = 0; i < array->size(); ++i)
            {
                if (i > 0)
                    out << ",";
                write (out, (*array)[i]);
            }
            out << "]";
        }
        else if (auto* object = v.getDynamicObject())
        {
            out << "{";
            bool first = true;
            for (const auto& property : object->getProperties())
            {
                if (! first)
                    out << ",";
                first = false;
                out << "\"" << juce::JSON::escapeString (property.name.toString()) << "\":";
                write (out, property.value);
            }
            out << "}";
        }
        else
            out << "\"" << juce::JSON::escapeString (v.toString()) << "\"";
    }
}

juce::String toJson (const juce::var& value)
{
    juce::String out;
    write (out, value);
    return out;
}

double tidy (double value, int places)
{
    // With 4 places 37.90000152587891 becomes 379000.015, is rounded to 379000 and divided back to
    // 37.9.
    const double scale = std::pow (10.0, places);
    return std::isfinite (value) ? std::round (value * scale) / scale : value;
}

double asWritten (float value)
{
    char buffer[32];
    // The float overload finds the shortest digits that identify the float; parsing them as a
    // double then gives the nearest double to that text.
    const auto end = std::to_chars (buffer, buffer + sizeof buffer, value).ptr;
    return std::strtod (std::string (buffer, end).c_str(), nullptr);
}

juce::var measured (double value, const juce::String& unit, const juce::String& text)
{
    // The var returned below takes a reference to this object and so keeps it alive.
    auto* object = new juce::DynamicObject();
    object->setProperty ("value", tidy (value));
    object->setProperty ("unit", unit);
    object->setProperty ("text", text);
    return juce::var (object);
}

} // namespace pmrender
