/*
 * Isolates tests from the user's session and supplies the folder and port they share.
 * TemporaryHome changes the environment of the whole process, so homes may nest only if they end
 * in reverse order, each putting back the HOME it found. The credential store's backend is
 * likewise replaced for the whole process.
 */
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
            // Copied into a String, because the pointer from getenv may not survive the setenv
            // below.
            previousHome = current;
        }

        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        // JUCE finds the desktop through XDG's settings, which live under HOME unless told otherwise.
        ::unsetenv ("XDG_CONFIG_HOME");
    }

    TemporaryHome::~TemporaryHome()
    {
        // hadHome tells an unset HOME from an empty one, which previousHome alone could not.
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

#include "CredentialStore.h"

namespace tonvale::test
{
    namespace
    {
        class MemoryCredentialBackend final : public CredentialBackend
        {
        public:
            Outcome lookup (juce::String& token) override
            {
                if (stored.isEmpty())
                    return Outcome::notFound;

                token = stored;
                return Outcome::ok;
            }

            Outcome save (const juce::String& token) override   { stored = token; return Outcome::ok; }
            Outcome remove() override                            { stored.clear(); return Outcome::ok; }

        private:
            juce::String stored;
        };
    }

    void useMemoryCredentialStore()
    {
        // Each call installs a fresh, empty backend, so a token saved through an earlier one is no
        // longer found.
        CredentialStore::getInstance().setBackend (std::make_unique<MemoryCredentialBackend>());
    }
}

namespace tonvale::test
{
    int standInPort()
    {
        // getPort gives 0 for an address that names no port, hence the fallback.
        const auto port = juce::URL (TONVALE_API_FRONT).getPort();
        return port > 0 ? port : 18473;
    }
}
