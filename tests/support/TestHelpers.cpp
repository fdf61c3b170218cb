/*
 * Keeps a test run apart from the user's own session: home folders are redirected through the
 * process environment, and credentials live in a string in memory. TemporaryHome's constructor
 * records both variables before changing them, and its destructor puts them back from those
 * records. The free functions keep no state of their own.
 */
#include "TestHelpers.h"

#include <cstdlib>

namespace tonvale::test
{
    TemporaryHome::TemporaryHome()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("tonvale-home-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()), {}, false))
    {
        // Until here the folder is only an unused name; its random part keeps test programs that
        // run at once apart.
        folder.createDirectory();

        previousHome = currentValueOf ("HOME");
        previousConfigHome = currentValueOf ("XDG_CONFIG_HOME");

        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        // JUCE finds the configuration folder (and XDG's list of user folders) through HOME;
        // whatever looks at XDG_CONFIG_HOME instead must not see a real user's one either.
        ::setenv ("XDG_CONFIG_HOME", getConfigFolder().getFullPathName().toRawUTF8(), 1);
    }

    TemporaryHome::~TemporaryHome()
    {
        // The variables go back first, so neither still names the folder while it is deleted.
        restore ("HOME", previousHome);
        restore ("XDG_CONFIG_HOME", previousConfigHome);

        folder.deleteRecursively();
    }

    std::optional<juce::String> TemporaryHome::currentValueOf (const char* name)
    {
        // Null means the variable is not set, which stays distinct from set but empty, so that
        // restore() can unset it again.
        if (const auto* value = std::getenv (name))
            return juce::String::fromUTF8 (value);

        return std::nullopt;
    }

    void TemporaryHome::restore (const char* name, const std::optional<juce::String>& value)
    {
        if (value.has_value())
            ::setenv (name, value->toRawUTF8(), 1);
        else
            ::unsetenv (name);
    }

    juce::File getArtefactFolder()
    {
        auto folder = juce::File (TONVALE_TEST_BINARY_DIR).getChildFile ("artefacts");
        folder.createDirectory();
        return folder;
    }

    std::string contentsOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        // The length is passed along, so zero bytes inside the file do not end the string early.
        return { static_cast<const char*> (block.getData()), block.getSize() };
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
                // An empty string stands for no token, so saving an empty one reads back as
                // notFound.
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
        CredentialStore::getInstance().setBackend (std::make_unique<MemoryCredentialBackend>());
    }
}

namespace tonvale::test
{
    int standInPort()
    {
        // JUCE gives 0 for an address that names no port, and the fallback then applies; one with
        // :9000 gives 9000.
        const auto port = juce::URL (TONVALE_API_FRONT).getPort();
        return port > 0 ? port : 18473;
    }
}
