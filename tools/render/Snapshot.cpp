/*
 * Paints the editor off screen at scale 1 and writes the PNG through a ReplacingFile.
 */
#include "Snapshot.h"

#include "ReplacingFile.h"

#include "ui/PelmoraEditor.h"

namespace pmrender
{

bool writeEditorSnapshot (PelmoraProcessor& processor, const juce::File& png, juce::String& error)
{
    PelmoraEditor editor (processor, [] { return 0.0; });
    editor.stopTimer();
    editor.timerCallback();

    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);

    ReplacingFile replacing (png);
    if (replacing.isOpen())
    {
        // The stream must end with this block, so that the file is flushed and closed before
        // commit().
        auto stream = replacing.createStream();
        juce::PNGImageFormat().writeImageToStream (image, *stream);
    }
    // Also false when the file never opened, so both failures report here.
    if (! replacing.commit())
    {
        error = "cannot write the picture '" + png.getFullPathName() + "': " + replacing.error();
        return false;
    }
    return true;
}

} // namespace pmrender
