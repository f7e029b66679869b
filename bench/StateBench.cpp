// Loading a host state block of one or ten megabytes, in the shapes that once made loading slow
// or crash: instructions inside the root, many parameter elements, many SLOTS, one long value,
// and nesting repeated up to the depth bound. Loading should take time linear in the size.
#include "engine/PelmoraProcessor.h"
#include "engine/StateDocument.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
enum Shape { instructions, parameters, slotsElements, longValue, nesting };

std::string body (Shape shape)
{
    switch (shape)
    {
        case instructions:  return "<?p?>";
        case parameters:    return "<PARAM id=\"amt0\" value=\"42\"/>";
        case slotsElements: return "<SLOTS pull=\"1\"><SLOT type=\"6\" p0=\"0.5\"/></SLOTS>";
        case longValue:     return "0123456789";
        case nesting:       break;
    }
    std::string nest;
    for (int i = 1; i < pm::maxDocumentDepth; ++i)
        nest += "<a>";
    for (int i = 1; i < pm::maxDocumentDepth; ++i)
        nest += "</a>";
    return nest;
}

/** A state envelope of about `bytes` bytes in the given shape. */
juce::MemoryBlock stateOfSize (Shape shape, size_t bytes)
{
    const auto unit = body (shape);
    std::string text = shape == longValue ? "<Pelmora a=\"" : "<Pelmora>";
    text.reserve (bytes + unit.size() + 32);
    while (text.size() < bytes)
        text += unit;
    text += shape == longValue ? "\"/>" : "</Pelmora>";

    juce::MemoryOutputStream out;
    out.writeInt ((int) pm::stateEnvelopeMagic);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

void stateLoad (benchmark::State& state)
{
    const auto shape = (Shape) state.range (0);
    const auto block = stateOfSize (shape, (size_t) state.range (1) << 20);
    PelmoraProcessor processor (1);
    for (auto _ : state)
        processor.setStateInformation (block.getData(), (int) block.getSize());

    static const char* names[] = { "instructions", "parameters", "SLOTS", "long value", "nesting" };
    state.SetLabel (names[shape]);
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) block.getSize());
}
BENCHMARK (stateLoad)->ArgsProduct ({ { instructions, parameters, slotsElements, longValue, nesting }, { 1, 10 } })
    ->ArgNames ({ "shape", "MB" })->Unit (benchmark::kMillisecond);
}
