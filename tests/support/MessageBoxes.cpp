/*
 * Reads and closes JUCE's alert windows by searching this process's list of top-level windows.
 * Nothing is remembered between calls: looking, waiting and dismissing each scan the windows
 * afresh, so a result describes only the moment it was taken.
 */
#include "MessageBoxes.h"
#include "TestHelpers.h"

namespace tonvale::test
{
    namespace
    {
        std::vector<juce::AlertWindow*> openAlertWindows()
        {
            std::vector<juce::AlertWindow*> windows;

            for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
                if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                    windows.push_back (alert);

            return windows;
        }
    }

    std::vector<MessageBoxContents> findOpenMessageBoxes()
    {
        std::vector<MessageBoxContents> boxes;

        for (auto* alert : openAlertWindows())
        {
            MessageBoxContents box;
            box.title = alert->getName();
            box.icon = alert->getAlertType();
            box.numButtons = alert->getNumButtons();

            // The window keeps its message in a child label for screen readers, after the
            // title and ". ".
            const auto readerPrefix = box.title + ". ";

            for (auto* child : alert->getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (child))
                    box.text = label->getText().startsWith (readerPrefix) ? label->getText().substring (readerPrefix.length())
                                                                          : label->getText();

            boxes.push_back (box);
        }

        return boxes;
    }

    std::vector<MessageBoxContents> waitForMessageBoxes (size_t count, int timeoutMs)
    {
        // The outcome of the wait is dropped, so after a timeout the caller receives whatever is
        // open, possibly fewer than count boxes, and has to check the size.
        waitUntil ([count] { return findOpenMessageBoxes().size() >= count; }, timeoutMs);
        return findOpenMessageBoxes();
    }

    void dismissMessageBoxes()
    {
        // Works on a list gathered beforehand, so boxes leaving the top-level list meanwhile
        // cannot shift an index and make the loop skip one.
        for (auto* alert : openAlertWindows())
            alert->exitModalState (1);

        waitUntil ([] { return openAlertWindows().empty(); }, 2000);
    }
}
