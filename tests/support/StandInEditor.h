#pragma once

#include "EditorAccess.h"
#include "StandInService.h"
#include "TestHelpers.h"

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace tonvale::test
{
    /** One artist of the catalogue as the JSON reader would have made it: properties only. */
    juce::ValueTree makeArtist (std::initializer_list<std::pair<const char*, juce::var>> properties);

    /**
        An editor built off screen on a processor of its own, under a temporary home, with the
        stand-in listening at the test build's service addresses. The editor's state before the
        step under test is set directly, as the earlier steps of the road would have left it.
    */
    class StandInEditor
    {
    public:
        StandInEditor();
        ~StandInEditor();

        TonvaleProcessorEditor& getEditor()                   { return *editor; }
        StandInService& getService()                          { return service; }
        const TemporaryHome& getHome() const                  { return home; }

        /** Token, catalogue and, for an index of 0 or more, the artist chosen in the picker. */
        void signIn (const juce::String& token, const std::vector<juce::ValueTree>& artists, int selectedIndex);

        /** Puts the file into the drop region as an accepted file, without the region's checks. */
        void setInputFile (const juce::File& file);

        /** The state that a successful upload leaves: a job being polled, the overlay on. */
        void startPolling (int jobId, const juce::String& inferHash);

        /** The stand-in's address for a path, such as "media/out.wav". */
        juce::String addressOf (const juce::String& path) const;

        juce::File getOutputFolder() const;

        /** What lies in the output folder now, by name. */
        juce::StringArray outputFileNames() const;

        /** Closes the editor now, as closing its window would. */
        void destroyEditor();

    private:
        TemporaryHome home;
        StandInService service { standInPort() };
        std::unique_ptr<TonvaleProcessor> processor;
        std::unique_ptr<TonvaleProcessorEditor> editor;

        JUCE_DECLARE_NON_COPYABLE (StandInEditor)
    };
}
