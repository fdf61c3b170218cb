#include "TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
    juce::JUCEApplicationBase* createNoApplication()    { return nullptr; }
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // JUCE installs its X error handlers only for an application, and the processor renders
    // the device input as the standalone application does only when it believes it is one.
    juce::JUCEApplicationBase::createInstance = &createNoApplication;

    // Nothing a test does may touch the real user's files.
    tonvale::test::TemporaryHome home;

    const juce::ScopedJuceInitialiser_GUI juce;
    tonvale::test::useMemoryCredentialStore();

    const auto result = RUN_ALL_TESTS();

    juce::DeletedAtShutdown::deleteAll();
    return result;
}
