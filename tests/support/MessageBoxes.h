#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace tonvale::test
{
    /** What one open message box says. On Linux JUCE's native boxes are its own AlertWindows,
        which is what lets a test read them; they need the virtual display. */
    struct MessageBoxContents
    {
        juce::String title;
        juce::String text;
        juce::MessageBoxIconType icon = juce::MessageBoxIconType::NoIcon;
        int numButtons = 0;
    };

    /** The message boxes open now, oldest first. */
    std::vector<MessageBoxContents> findOpenMessageBoxes();

    /** Pumps the message loop until at least this many boxes are open, or the time is up. */
    std::vector<MessageBoxContents> waitForMessageBoxes (size_t count = 1, int timeoutMs = 5000);

    /** Closes every open box as its OK button would, and lets the loop deliver that. */
    void dismissMessageBoxes();
}
