#include "WarningBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

void showWarningBox (const juce::String& title, const juce::String& text)
{
    auto show = [title, text]
    {
        juce::NativeMessageBox::showAsync (juce::MessageBoxOptions()
                                               .withIconType (juce::MessageBoxIconType::WarningIcon)
                                               .withTitle (title)
                                               .withMessage (text)
                                               .withButton (TRANS ("OK")),
                                           std::function<void (int)>{});
    };

    // Asked for from a worker thread at shutdown, getInstance() would make a new message
    // manager on that thread; with none left, there is nobody to show the box to.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager == nullptr)
        return;

    if (messageManager->isThisTheMessageThread())
        show();
    else
        juce::MessageManager::callAsync (std::move (show));
}
