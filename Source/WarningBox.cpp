/*
 * Packs the message into a closure and runs it at once on the message thread, or posts it there
 * from another thread, without waiting for the user.
 */
#include "WarningBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

void showWarningBox (const juce::String& title, const juce::String& text)
{
    // Captures copies, because a posted call can run after the caller's strings are gone.
    auto show = [title, text]
    {
        juce::NativeMessageBox::showAsync (juce::MessageBoxOptions()
                                               .withIconType (juce::MessageBoxIconType::WarningIcon)
                                               .withTitle (title)
                                               .withMessage (text)
                                               .withButton (TRANS ("OK")),
                                           std::function<void (int)>{});
    };

    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        show();
    else
        juce::MessageManager::callAsync (std::move (show));
}
