#pragma once

#include "support/EditorAccess.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace tonvale::test
{
    /** An editor built headless on a processor of its own, under a temporary home, with no
        stored token unless a test stores one before building it. */
    class EditorFixture  : public ::testing::Test
    {
    protected:
        using Inspector = TonvaleEditorInspector;

        void SetUp() override
        {
            // The memory credential store outlives each test; start from an empty one.
            processor.setStoredToken ({});
            buildEditor();
        }

        void TearDown() override
        {
            editor.reset();
            processor.setStoredToken ({});
        }

        void buildEditor()
        {
            editor.reset();
            editor.reset (dynamic_cast<TonvaleProcessorEditor*> (processor.createEditor()));
            ASSERT_NE (editor, nullptr);
        }

        /** Signs in as the catalogue fetch does when the service accepts the token. */
        void signIn (const juce::String& newToken = "a-token")
        {
            Inspector::token (*editor) = newToken;
            editor->refreshUI();
        }

        void signOut()
        {
            Inspector::token (*editor) = {};
            editor->refreshUI();
        }

        /** Makes the file the last downloaded result, as a finished download does. */
        void setResult (const juce::File& file)
        {
            Inspector::resultFile (*editor) = file;
            editor->refreshUI();
        }

        TonvaleProcessorEditor& ed()    { return *editor; }

        TemporaryHome home;
        TonvaleProcessor processor;
        std::unique_ptr<TonvaleProcessorEditor> editor;
    };

    /** Clicks the button the way the user's click arrives (asynchronously), then runs the
        message loop until the click has been handled. */
    inline bool clickAndWait (juce::Button& button)
    {
        struct Counter  : public juce::Button::Listener
        {
            void buttonClicked (juce::Button*) override    { ++clicks; }
            int clicks = 0;
        };

        Counter counter;
        button.addListener (&counter);
        button.triggerClick();

        // Listeners hear of a click just before onClick runs, in the same message.
        const auto clicked = waitUntil ([&counter] { return counter.clicks > 0; }, 5000);
        button.removeListener (&counter);
        return clicked;
    }
}
