#include "PluginEditor.h"
#include "Palette.h"
#include "ServiceRequest.h"

void TonvaleProcessorEditor::getModels()
{
    const auto answer = ServiceRequest::send (juce::URL (TN_API_FRONT + "api/db/models"),
                                              juce::URL::ParameterHandling::inAddress,
                                              5000,
                                              token,
                                              "online_models");

    // Without any answer the catalogue and the window stay as they were; only the token goes,
    // so that the stored one is tried again at the next start.
    if (! answer.received)
    {
        token = {};
        return;
    }

    // Refilled in place: the artist picker holds this same tree.
    models.removeAllChildren (nullptr);
    models.copyPropertiesAndChildrenFrom (answer.tree, nullptr);

    const auto artists = models.getChildWithName ("models");

    if (artists.isValid())
    {
        processorRef.setStoredToken (token);

        {
            const juce::ScopedLock lock (artistDownloader.listLock);
            artistDownloader.artistList = artists;
        }

        // While a pass is under way this does nothing, and that pass goes on with the new list.
        artistDownloader.startThread (juce::Thread::Priority::normal);
    }
    else
    {
        token = {};
    }

    refreshUI();
}
