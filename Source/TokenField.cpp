#include "PluginEditor.h"

namespace
{
    constexpr juce::juce_wchar maskCharacter = 0x2022;

    // Enough to fill the field's one line; more would only tell an onlooker the token's length.
    constexpr int maxMaskLength = 24;
}

TonvaleProcessorEditor::TokenField::TokenField() = default;

juce::String TonvaleProcessorEditor::TokenField::getMaskedText (const juce::String& text)
{
    // The field's own prompt is the one text it shows as it stands.
    if (text == "token")
        return text;

    return juce::String::repeatedString (juce::String::charToString (maskCharacter),
                                         juce::jmin (text.length(), maxMaskLength));
}

juce::TextEditor* TonvaleProcessorEditor::TokenField::createEditorComponent()
{
    auto* passwordEditor = Label::createEditorComponent();
    passwordEditor->setPasswordCharacter (maskCharacter);
    return passwordEditor;
}

std::unique_ptr<juce::AccessibilityHandler> TonvaleProcessorEditor::TokenField::createAccessibilityHandler()
{
    class MaskedLabelHandler final : public juce::AccessibilityHandler
    {
    public:
        explicit MaskedLabelHandler (TokenField& fieldToDescribe)
            : AccessibilityHandler (fieldToDescribe, juce::AccessibilityRole::editableText,
                                    juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press,
                                                                            [&fieldToDescribe] { fieldToDescribe.showEditor(); })),
              field (fieldToDescribe)
        {
        }

        juce::String getTitle() const override   { return getMaskedText (field.getText()); }

        juce::AccessibleState getCurrentState() const override
        {
            // While editing, the reader's focus passes on to the password editor, which
            // reads out its own mask.
            if (field.isBeingEdited())
                return {};

            return AccessibilityHandler::getCurrentState();
        }

    private:
        TokenField& field;
    };

    return std::make_unique<MaskedLabelHandler> (*this);
}

// The look and feel's label drawing, with the mask in place of the text: JUCE's drawLabel
// reads the text from the label itself, so it cannot be handed a substitute.
void TonvaleProcessorEditor::TokenField::paint (juce::Graphics& g)
{
    auto& lf = getLookAndFeel();
    const auto alpha = isEnabled() ? 1.0f : 0.5f;

    g.fillAll (findColour (backgroundColourId));

    if (! isBeingEdited())
    {
        const auto labelFont = lf.getLabelFont (*this);
        const auto textArea = lf.getLabelBorderSize (*this).subtractedFrom (getLocalBounds());

        g.setColour (findColour (textColourId).withMultipliedAlpha (alpha));
        g.setFont (labelFont);
        g.drawFittedText (getMaskedText (getText()), textArea, getJustificationType(),
                          juce::jmax (1, (int) ((float) textArea.getHeight() / labelFont.getHeight())),
                          getMinimumHorizontalScale());

        g.setColour (findColour (outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (isEnabled())
    {
        g.setColour (findColour (outlineColourId));
    }

    g.drawRect (getLocalBounds());
}
