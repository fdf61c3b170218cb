/*
 * Checks that the editor's token field paints and announces a mask in place of the token, yet
 * keeps the real text for the code that uses it. The first tests work on a bare TokenField and
 * compare its snapshot, pixel by pixel, with plain labels set up the same way. The
 * TokenFieldWindow tests open a whole editor window and follow an edit from showEditor() to
 * hideEditor() and the onTextChange callback.
 */
#include "EditorTestFixture.h"
#include "support/EditorHost.h"

#include "Palette.h"

namespace
{
    using TokenField = TonvaleProcessorEditor::TokenField;

    // Its 44 characters exceed the 24 dots expected as its mask, so the tests also cover a mask
    // that does not give the length away.
    const juce::String secretToken { "tv_live_0123456789abcdefghijklmnopqrstuvwxyz" };

    // Takes both TokenField and juce::Label, so that size, colours and text agree and a differing
    // pixel can only come from how the two paint.
    template <typename LabelType>
    void configureLikeTheEditor (LabelType& label, const juce::String& text)
    {
        label.setSize (250, 30);
        label.setColour (juce::Label::outlineColourId, lightText);
        label.setColour (juce::Label::textColourId, lightText);
        label.setText (text, juce::dontSendNotification);
    }

    bool sameImages (const juce::Image& a, const juce::Image& b)
    {
        // Has to come first, because the loops take their limits from a alone.
        if (a.getBounds() != b.getBounds())
            return false;

        for (auto y = 0; y < a.getHeight(); ++y)
            for (auto x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }
}

TEST (TokenField, MaskHidesEveryCharacterButThePrompt)
{
    struct Case
    {
        juce::String text;
        juce::String expected;
    };

    const juce::String dot = juce::String::charToString (0x2022);

    // Only the exact text "token" stays readable: a capital T gives five dots, and a trailing
    // space gives six.
    const Case cases[] {
        { "token",     "token" },
        { "",          "" },
        { "abc",       juce::String::repeatedString (dot, 3) },
        { "Token",     juce::String::repeatedString (dot, 5) },
        { "token ",    juce::String::repeatedString (dot, 6) },
        { secretToken, juce::String::repeatedString (dot, 24) },
    };

    for (const auto& c : cases)
    {
        const auto masked = TokenField::getMaskedText (c.text);
        EXPECT_EQ (masked, c.expected) << c.text;

        // The prompt is its own mask, so its letters are expected there; in the other cases not
        // one character of the text may survive.
        if (c.text != "token")
            EXPECT_FALSE (masked.containsAnyOf (c.text.removeCharacters (dot))) << c.text;
    }
}

TEST (TokenField, TokenIsPaintedAsItsMaskWouldBeByAPlainLabel)
{
    TokenField field;
    configureLikeTheEditor (field, secretToken);

    juce::Label plainWithMask;
    configureLikeTheEditor (plainWithMask, TokenField::getMaskedText (secretToken));

    juce::Label plainWithToken;
    configureLikeTheEditor (plainWithToken, secretToken);

    const auto painted = tonvale::test::snapshotOf (field);
    EXPECT_TRUE (sameImages (painted, tonvale::test::snapshotOf (plainWithMask)));
    // Guards the comparison above: if the snapshots came out blank, that one would pass and this
    // one would fail.
    EXPECT_FALSE (sameImages (painted, tonvale::test::snapshotOf (plainWithToken)));

    // The field keeps the real text for the editor to use.
    EXPECT_EQ (field.getText(), secretToken);
}

TEST (TokenFieldAccessibilityWindow, ScreenReadersAreToldTheMaskAndNotTheToken)
{
    TokenField field;
    configureLikeTheEditor (field, secretToken);

    // JUCE describes only components that are on the screen.
    field.setVisible (true);
    field.addToDesktop (0);

    auto* handler = field.getAccessibilityHandler();
    ASSERT_NE (handler, nullptr);

    EXPECT_EQ (handler->getTitle(), TokenField::getMaskedText (secretToken));
    // A value or text interface could hand a screen reader the text itself, past the masked title.
    EXPECT_EQ (handler->getValueInterface(), nullptr);
    EXPECT_EQ (handler->getTextInterface(), nullptr);
}

TEST (TokenField, PromptIsPaintedAsItStands)
{
    TokenField field;
    configureLikeTheEditor (field, "token");

    juce::Label plain;
    configureLikeTheEditor (plain, "token");

    EXPECT_TRUE (sameImages (tonvale::test::snapshotOf (field), tonvale::test::snapshotOf (plain)));
}

//==============================================================================
// Editing takes the keyboard focus, which only a field on the screen can have.
class TokenFieldWindow  : public ::testing::Test
{
protected:
    using Inspector = TonvaleEditorInspector;

    // The token is cleared before the window is built, so the editor starts with the prompt in its
    // field.
    void SetUp() override
    {
        processor.setStoredToken ({});
        window = std::make_unique<tonvale::test::EditorWindow> (processor);
    }

    void TearDown() override
    {
        // An editor has to be gone before its processor. The member order gives the same result,
        // with window declared last and so destroyed first.
        window.reset();
    }

    TokenField& field()    { return Inspector::tokenLabel (window->getEditor()); }

    // Declared before the processor, so that the temporary home is in place when the processor is
    // built and still there when it is destroyed.
    tonvale::test::TemporaryHome home;
    TonvaleProcessor processor;
    std::unique_ptr<tonvale::test::EditorWindow> window;
};

TEST_F (TokenFieldWindow, EditingShowsPasswordCharacters)
{
    ASSERT_TRUE (field().isShowing());
    field().setText (secretToken, juce::dontSendNotification);

    field().showEditor();
    auto* editor = field().getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);

    // Zero is JUCE's value for no password character.
    EXPECT_NE (editor->getPasswordCharacter(), 0);
    // Editing starts from the real token; if it started from the mask, a commit would deliver
    // dots.
    EXPECT_EQ (editor->getText(), secretToken);

    // Passing true discards the editor's contents, so the field must hold what it had before.
    field().hideEditor (true);
    EXPECT_EQ (field().getText(), secretToken);
}

TEST_F (TokenFieldWindow, OnlyACommittedChangeDeliversTheRealText)
{
    ASSERT_TRUE (field().onTextChange != nullptr);

    // Stands in for the editor's handler, which would try the token against the service.
    int changes = 0;
    juce::String textSeen;
    field().onTextChange = [&]
    {
        ++changes;
        textSeen = field().getText();
    };

    // Ending an edit without a change delivers nothing, and neither does Escape.
    field().showEditor();
    field().hideEditor (false);
    EXPECT_EQ (changes, 0);

    field().showEditor();
    // Passing false sends no change message from the inline editor, so what is delivered depends
    // on how hideEditor() ends the edit.
    field().getCurrentTextEditor()->setText ("something else", false);
    field().hideEditor (true);
    EXPECT_EQ (changes, 0);
    EXPECT_EQ (field().getText(), "token");

    // The one pass that both changes the text and commits it.
    field().showEditor();
    field().getCurrentTextEditor()->setText (secretToken, false);
    field().hideEditor (false);
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (textSeen, secretToken);
}
