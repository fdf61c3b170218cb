/*
 * Creates the plugin's editor through its processor and checks that it opens at 500 by 540 and
 * cannot be resized.
 */
#include "support/EditorInspector.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

TEST (EditorWindowSize, IsFixedAt500By540)
{
    tonvale::test::TemporaryHome home;
    TonvaleProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());

    EXPECT_EQ (editor->getWidth(), 500);
    EXPECT_EQ (editor->getHeight(), 540);
    EXPECT_FALSE (editor->isResizable());
}
