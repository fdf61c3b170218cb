#pragma once

#include <juce_core/juce_core.h>

/** Shows the system's one kind of message: an asynchronous native box with the warning icon,
    a title, one text and a single OK button. Safe to call from any thread: the box is always
    shown from the message thread, and once the message manager is gone nothing is shown. */
void showWarningBox (const juce::String& title, const juce::String& text);
