/*
 * Saves and loads the plug-in's state as preset files, through a menu and then a file dialog. Both
 * are asynchronous: each step returns at once and its callback starts the next, from the menu to
 * the chosen item to the file. The callbacks hold a SafePointer, which turns null if the editor is
 * deleted while a menu or dialog is open, and then do nothing.
 */
#include "ui/PelmoraEditor.h"

#include "engine/PresetFile.h"

namespace
{
    // Numbered from 1, because JUCE reports a dismissed menu as 0.
    enum MenuItem { saveItem = 1, loadItem = 2 };

    const juce::String menuEllipsis = juce::String::charToString ((juce::juce_wchar) 0x2026);
}

juce::PopupMenu PelmoraEditor::presetMenu()
{
    // The menu opens in a window of its own, outside this one: it does not inherit the look.
    lookAndFeel.follow (processorRef.chain.tier());
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    menu.addItem (saveItem, "Save Preset" + menuEllipsis);
    menu.addItem (loadItem, "Load Preset" + menuEllipsis);
    return menu;
}

void PelmoraEditor::showPresetMenu()
{
    juce::Component::SafePointer<PelmoraEditor> editor (this);
    presetMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&presetButton),
                                [editor] (int itemId) {
                                    if (editor != nullptr)
                                        editor->presetMenuChosen (itemId);
                                });
}

void PelmoraEditor::presetMenuChosen (int itemId)
{
    if (itemId == 0)
        return;

    const auto folder = pm::presetFolder();
    folder.createDirectory();

    juce::Component::SafePointer<PelmoraEditor> editor (this);
    if (itemId == saveItem)
    {
        // Held in a member because the chooser must outlive this method while its dialog is open.
        fileChooser = std::make_unique<juce::FileChooser> ("Save Preset", folder.getChildFile ("preset.brixel"), "*.brixel");
        fileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                      | juce::FileBrowserComponent::warnAboutOverwriting,
                                  [editor] (const juce::FileChooser& chooser) {
                                      if (editor != nullptr)
                                          editor->savePreset (chooser.getResult());
                                  });
    }
    else
    {
        fileChooser = std::make_unique<juce::FileChooser> ("Load Preset", folder, "*.brixel");
        fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                  [editor] (const juce::FileChooser& chooser) {
                                      if (editor != nullptr)
                                          editor->loadPreset (chooser.getResult());
                                  });
    }
}

void PelmoraEditor::savePreset (const juce::File& chosen)
{
    if (chosen == juce::File())
        return;

    // Without a state nothing is written. withFileExtension replaces an extension already there,
    // so "lead.txt" is saved as "lead.brixel".
    if (auto xml = processorRef.createStateXml())
        pm::writePresetFile (*xml, chosen.withFileExtension (pm::presetExtension));
}

void PelmoraEditor::loadPreset (const juce::File& chosen)
{
    // This also catches the empty file of a cancelled dialog.
    if (! chosen.existsAsFile())
        return;

    const auto preset = pm::readPresetFile (chosen);
    if (preset.outcome == pm::DocumentRead::Outcome::notXml)
        return;

    // Outcomes other than notXml may still come without a document, and the processor's state then
    // stays as it is.
    if (preset.xml != nullptr)
        processorRef.loadStateXml (*preset.xml);
    // Read back from the parameter, so that the remembered mix follows what was loaded.
    mixValue = mixParameter().getValue();
}
