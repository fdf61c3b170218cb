#pragma once

#include "PluginEditor.h"

namespace tonvale::test
{
    /** An editor shown as the application shows it: the content of a real window on the
        display, built on a processor that the test owns. */
    class EditorWindow
    {
    public:
        explicit EditorWindow (TonvaleProcessor& processor);
        ~EditorWindow();

        TonvaleProcessorEditor& getEditor()       { return *editor; }
        juce::DocumentWindow& getWindow()         { return window; }

        /** Screen position of a point in one of the editor's children. */
        juce::Point<int> screenPositionOf (juce::Component& child, juce::Point<int> local = {}) const;

    private:
        juce::DocumentWindow window { "Tonvale", juce::Colours::black, juce::DocumentWindow::closeButton, false };
        TonvaleProcessorEditor* editor = nullptr;
    };

    /** The component painted as it would be on screen, children included. */
    juce::Image snapshotOf (juce::Component& component);

    /** Writes the image as a PNG into the artefacts folder, for a person to look at. */
    juce::File saveArtefact (const juce::Image& image, const juce::String& fileName);
}
