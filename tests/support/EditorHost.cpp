/*
 * Shows a processor's editor in a real desktop window and turns components into images or PNG
 * files. The constructor creates, places and shows the window, then runs messages before a test
 * goes on.
 */
#include "EditorHost.h"
#include "TestHelpers.h"

namespace tonvale::test
{
    EditorWindow::EditorWindow (TonvaleProcessor& processor)
    {
        editor = dynamic_cast<TonvaleProcessorEditor*> (processor.createEditor());
        jassert (editor != nullptr);

        // The window now owns the editor and, by the true, resizes to fit it.
        window.setContentOwned (editor, true);
        window.setTopLeftPosition (40, 40);
        // Built without a place on the desktop, the window would never get a peer.
        window.addToDesktop (window.getDesktopWindowStyleFlags());
        window.setVisible (true);
        window.toFront (true);

        waitUntil ([this] { return window.isShowing() && window.getPeer() != nullptr; }, 5000);
        pumpMessages (50);
    }

    EditorWindow::~EditorWindow()
    {
        // Deletes the editor while the window is still whole; the processor must outlive this
        // object.
        window.clearContentComponent();
    }

    juce::Point<int> EditorWindow::screenPositionOf (juce::Component& child, juce::Point<int> local) const
    {
        return child.localPointToGlobal (local);
    }

    juce::Image snapshotOf (juce::Component& component)
    {
        // At scale 1.0 one image pixel is one component unit, so component coordinates fit
        // measurePaintedArea().
        return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    }

    juce::File saveArtefact (const juce::Image& image, const juce::String& fileName)
    {
        auto file = getArtefactFolder().getChildFile (fileName);
        file.deleteFile();

        juce::PNGImageFormat png;

        if (auto stream = file.createOutputStream())
            png.writeImageToStream (image, *stream);

        return file;
    }
}
