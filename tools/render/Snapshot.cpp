#include "Snapshot.h"

#include "ui/PelmoraEditor.h"

namespace pmrender
{

bool writeEditorSnapshot (PelmoraProcessor& processor, const juce::File& png, juce::String& error)
{
    PelmoraEditor editor (processor, [] { return 0.0; });
    editor.stopTimer();
    editor.timerCallback();

    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);

    juce::TemporaryFile temp (png);
    {
        juce::FileOutputStream stream (temp.getFile());
        juce::PNGImageFormat format;
        if (! stream.openedOk() || ! format.writeImageToStream (image, stream))
        {
            error = "cannot write the picture '" + png.getFullPathName() + "'";
            return false;
        }
    }
    if (! temp.overwriteTargetFileWithTemporary())
    {
        error = "cannot move the picture into '" + png.getFullPathName() + "'";
        return false;
    }
    return true;
}

} // namespace pmrender
