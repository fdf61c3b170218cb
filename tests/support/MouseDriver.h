#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tonvale::test
{
    /** The display's real pointer, moved and pressed through the X server (xdotool, which uses
        the XTEST extension), so that JUCE receives every event from its own event loop exactly
        as from a user's hand: popup menus, modal states and mouse-over tracking included.

        JUCE's main mouse source cannot press, and events posted straight into a peer disagree
        with the pointer position that JUCE reads back from the X server, which popup menus rely
        on; the real pointer has neither problem.

        Every call pumps the message loop until JUCE has taken the event in, and says whether it
        did before the time ran out. Message thread only; needs DISPLAY and xdotool.
    */
    namespace mouse
    {
        /** Pumps the message loop until the condition holds or the time is up, keeping the
            display's events flowing to JUCE meanwhile (see MouseDriver.cpp). Use it instead of
            waitUntil for anything that waits on the pointer, such as mouse-over state. */
        bool waitFor (const std::function<bool()>& condition, int timeoutMs = 10000);

        /** Moves the pointer to a screen position. */
        bool moveTo (juce::Point<int> screenPosition, int timeoutMs = 10000);

        /** Presses or releases the left button where the pointer is. */
        bool press (int timeoutMs = 10000);
        bool release (int timeoutMs = 10000);

        /** Moves, presses and releases the left button, letting the loop run in between. */
        bool clickAt (juce::Point<int> screenPosition, int timeoutMs = 10000);

        /** Clicks a showing component at a point of its own, by default its centre. */
        bool clickOn (juce::Component& component, int timeoutMs = 10000);
        bool clickOn (juce::Component& component, juce::Point<int> localPosition, int timeoutMs = 10000);

        /** Moves the pointer over a showing component, to a point of its own. */
        bool moveOver (juce::Component& component, juce::Point<int> localPosition, int timeoutMs = 10000);
    }

    namespace keyboard
    {
        /** Presses and releases a key, named as xdotool names it ("Return", "Escape"), in the
            window that has the display's focus. Nothing tells when JUCE has handled it: wait
            for what it should cause with mouse::waitFor. */
        bool press (const juce::String& keyName);
    }

    /** The open popup menu windows: the top-level ones and those that open inside a parent
        component, in that order. */
    juce::Array<juce::Component*> findOpenMenuWindows();

    /** Every component of the given type inside a component, depth first. */
    template <typename ComponentType>
    juce::Array<ComponentType*> findChildrenOfType (juce::Component& parent)
    {
        juce::Array<ComponentType*> found;

        for (auto* child : parent.getChildren())
        {
            if (auto* match = dynamic_cast<ComponentType*> (child))
                found.add (match);

            found.addArray (findChildrenOfType<ComponentType> (*child));
        }

        return found;
    }
}
