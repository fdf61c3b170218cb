#include "MouseDriver.h"
#include "TestHelpers.h"

namespace tonvale::test
{
    namespace
    {
        bool runXdotool (const juce::StringArray& arguments)
        {
            if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
                return false;

            juce::StringArray command { "xdotool" };
            command.addArray (arguments);

            juce::ChildProcess process;

            if (! process.start (command, 0))
                return false;

            return process.waitForProcessToFinish (5000) && process.getExitCode() == 0;
        }

        /** Makes the X server send JUCE an event of no consequence (a property change on one of
            its windows).

            JUCE reads the display's events only when its connection becomes readable, but every
            round trip that JUCE makes to the server (a repaint, a window-state query) moves the
            events waiting on the connection into Xlib's own queue, where they then sit until
            something new arrives. A real desktop never stops sending; the virtual display does.
        */
        void pokeDisplay()
        {
            if (juce::ComponentPeer::getNumPeers() == 0)
                return;

            const auto handle = (juce::pointer_sized_uint) juce::ComponentPeer::getPeer (0)->getNativeHandle();
            runXdotool ({ "set_window", "--role", "tonvale-test", juce::String ((juce::uint64) handle) });
        }

        /** Whether JUCE has handled a press that is not yet released. The mouse source's own
            button state changes only as the peer dispatches the button event; the shared
            modifier state would not do, because an open popup menu polls the X server's pointer
            into it and so sees the press or release before JUCE has delivered it. */
        bool isLeftButtonDown()
        {
            return juce::Desktop::getInstance().getMainMouseSource().isDragging();
        }

        /** The deepest component that JUCE finds under a screen position, or null outside every window. */
        juce::Component* componentAt (juce::Point<int> screenPosition)
        {
            for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
            {
                auto& top = juce::ComponentPeer::getPeer (i)->getComponent();

                if (! top.isShowing())
                    continue;

                const auto local = top.getLocalPoint (nullptr, screenPosition);

                if (top.reallyContains (local, true))
                    return top.getComponentAt (local);
            }

            return nullptr;
        }
    }

    namespace mouse
    {
        bool waitFor (const std::function<bool()>& condition, int timeoutMs)
        {
            const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

            for (;;)
            {
                if (waitUntil (condition, 20))
                    return true;

                if (juce::Time::getMillisecondCounterHiRes() > deadline)
                    return false;

                pokeDisplay();
            }
        }

        bool moveTo (juce::Point<int> screenPosition, int timeoutMs)
        {
            const auto sendMove = [] (juce::Point<int> p)
            {
                return runXdotool ({ "mousemove", "--sync", juce::String (p.x), juce::String (p.y) });
            };

            // A move to where the pointer is already sends nothing, and a window opened since
            // would never learn that the pointer lies over it.
            if (juce::Desktop::getMousePosition() == screenPosition && ! sendMove (screenPosition + juce::Point<int> (1, 0)))
                return false;

            if (! sendMove (screenPosition))
                return false;

            // JUCE has taken the move in once its mouse source tracks the component under the
            // pointer; outside every window there is nothing to wait for but the event itself.
            auto* const expected = componentAt (screenPosition);

            if (expected == nullptr)
            {
                pokeDisplay();
                pumpMessages (20);
                return true;
            }

            return waitFor ([expected]
                            {
                                return juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse() == expected;
                            },
                            timeoutMs);
        }

        bool press (int timeoutMs)
        {
            // JUCE's mouse source takes the button down as it dispatches the X event, and up
            // again at the release, so each half of a click can be waited for on its own.
            return runXdotool ({ "mousedown", "1" }) && waitFor (isLeftButtonDown, timeoutMs);
        }

        bool release (int timeoutMs)
        {
            return runXdotool ({ "mouseup", "1" }) && waitFor ([] { return ! isLeftButtonDown(); }, timeoutMs);
        }

        bool clickAt (juce::Point<int> screenPosition, int timeoutMs)
        {
            const auto moved = moveTo (screenPosition, timeoutMs);
            const auto pressed = moved && press (timeoutMs);

            // Released even after a failed press, so that no button stays held for later tests.
            const auto released = release (timeoutMs);
            return moved && pressed && released;
        }

        bool clickOn (juce::Component& component, int timeoutMs)
        {
            return clickOn (component, component.getLocalBounds().getCentre(), timeoutMs);
        }

        bool clickOn (juce::Component& component, juce::Point<int> localPosition, int timeoutMs)
        {
            return component.isShowing() && clickAt (component.localPointToGlobal (localPosition), timeoutMs);
        }

        bool moveOver (juce::Component& component, juce::Point<int> localPosition, int timeoutMs)
        {
            return component.isShowing() && moveTo (component.localPointToGlobal (localPosition), timeoutMs);
        }
    }

    namespace keyboard
    {
        bool press (const juce::String& keyName)
        {
            return runXdotool ({ "key", keyName });
        }
    }

    juce::Array<juce::Component*> findOpenMenuWindows()
    {
        // JUCE names its menu windows "menu"; with a parent component they are that
        // component's children rather than windows of their own.
        const auto isMenu = [] (juce::Component* c) { return c->getName() == "menu" && c->isVisible(); };

        juce::Array<juce::Component*> topLevel, nested;
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
        {
            auto* window = desktop.getComponent (i);

            if (isMenu (window))
                topLevel.add (window);

            for (auto* c : findChildrenOfType<juce::Component> (*window))
                if (isMenu (c))
                    nested.add (c);
        }

        topLevel.addArray (nested);
        return topLevel;
    }
}
