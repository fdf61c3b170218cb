#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/**
    The look and feel that the whole application draws with.

    It is JUCE's dark V4 look with three changes: every font is set in the embedded Inter
    Regular face, a menu bar is 5 pixels high by default, and combo boxes draw no outline.
    Constructing one makes it JUCE's default look and feel. Instances are meant to be made with
    new and left to JUCE's shutdown list; deleting one earlier is also safe, since JUCE holds
    the default by weak reference.

    Threads: construction and destruction run on the message thread. getTypefaceForFont()
    only reads the typefaces, which never change once loaded, so it is safe wherever JUCE
    resolves a font.
*/
class TN_LookAndFeel : public juce::LookAndFeel_V4,
                       public juce::DeletedAtShutdown
{
public:
    TN_LookAndFeel();
    ~TN_LookAndFeel() override;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;
    int getDefaultMenuBarHeight() override;

    /** The embedded Inter faces. Every live TN_LookAndFeel shares one pair, so the font data
        are parsed once however many look-and-feel objects the frame makes. */
    struct Typefaces
    {
        const juce::Typeface::Ptr regular;
        // Loaded with the regular face but handed to no one: every font resolves to regular.
        const juce::Typeface::Ptr bold;

        Typefaces();

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Typefaces)
    };

private:
    juce::SharedResourcePointer<Typefaces> typefaces;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TN_LookAndFeel)
};
