#include "TestHelpers.h"

#include <cstdlib>

namespace tonvale::test
{
    TemporaryHome::TemporaryHome()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("tonvale-home-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()), {}, false))
    {
        folder.createDirectory();

        if (const auto* current = std::getenv ("HOME"))
        {
            hadHome = true;
            previousHome = current;
        }

        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        // JUCE finds the desktop through XDG's settings, which live under HOME unless told otherwise.
        ::unsetenv ("XDG_CONFIG_HOME");
    }

    TemporaryHome::~TemporaryHome()
    {
        if (hadHome)
            ::setenv ("HOME", previousHome.toRawUTF8(), 1);
        else
            ::unsetenv ("HOME");

        folder.deleteRecursively();
    }

    juce::File getArtefactFolder()
    {
        auto folder = juce::File (TONVALE_TEST_BINARY_DIR).getChildFile ("artefacts");
        folder.createDirectory();
        return folder;
    }
}
