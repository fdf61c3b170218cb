/*
 * Builds a real processor and editor against a temporary home and a local service, then writes the
 * editor's internal state directly, so that a test can start in the middle of a session. signIn,
 * setInputFile and startPolling each fill one part of that state; they reach into the live editor
 * and so must not be called after destroyEditor.
 */
#include "StandInEditor.h"
#include "MessageBoxes.h"

namespace tonvale::test
{
    juce::ValueTree makeArtist (std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        juce::ValueTree artist ("object");

        for (const auto& [name, value] : properties)
            artist.setProperty (name, value, nullptr);

        return artist;
    }

    StandInEditor::StandInEditor()
    {
        processor = std::make_unique<TonvaleProcessor>();

        // A token left in the process-wide store would make the editor fetch at once.
        processor->setStoredToken ({});
        editor.reset (dynamic_cast<TonvaleProcessorEditor*> (processor->createEditor()));
        jassert (editor != nullptr);
    }

    StandInEditor::~StandInEditor()
    {
        // The editor refers to its processor and has to go first; boxes are dismissed last, so
        // that those still open do not carry over into the next test.
        destroyEditor();
        processor.reset();
        dismissMessageBoxes();
    }

    void StandInEditor::signIn (const juce::String& token, const std::vector<juce::ValueTree>& artists, int selectedIndex)
    {
        using Inspector = TonvaleEditorInspector;

        Inspector::token (*editor) = token;

        auto& models = Inspector::models (*editor);
        models.removeAllChildren (nullptr);

        juce::ValueTree list ("models");

        // A ValueTree can have only one parent, so copies go into the list and the caller's trees
        // stay free for another signIn.
        for (const auto& artist : artists)
            list.appendChild (artist.createCopy(), nullptr);

        models.appendChild (list, nullptr);

        Inspector::selectedIndex (Inspector::artistDropdown (*editor)) = selectedIndex;
    }

    void StandInEditor::setInputFile (const juce::File& file)
    {
        TonvaleEditorInspector::audioSelectRegion (*editor).fileToRender = file;
    }

    void StandInEditor::startPolling (int jobId, const juce::String& inferHash)
    {
        TonvaleEditorInspector::uploadId (*editor) = jobId;
        TonvaleEditorInspector::inferHash (*editor) = inferHash;
        TonvaleEditorInspector::isBusy (*editor) = true;
        editor->startTimer (100);
    }

    juce::String StandInEditor::addressOf (const juce::String& path) const
    {
        return juce::String (service.baseUrl()) + path;
    }

    juce::File StandInEditor::getOutputFolder() const
    {
        return home.getDesktop().getChildFile ("Tonvale");
    }

    juce::StringArray StandInEditor::outputFileNames() const
    {
        juce::StringArray names;

        for (const auto& file : getOutputFolder().findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (file.getFileName());

        // Directory order depends on the file system; sorting, with case ignored, gives tests a
        // stable list to compare.
        names.sort (true);
        return names;
    }

    void StandInEditor::destroyEditor()
    {
        editor.reset();
    }
}
