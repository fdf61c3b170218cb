#include "PluginProcessor.h"
#include "CredentialStore.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
    /** Every test starts from an empty home and an empty credential store. */
    class ProcessorSettings : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The real store where the session has one; the token store's own tests prove it is.
            CredentialStore::getInstance().setBackend (createPlatformCredentialBackend());
            // The backend can outlive a test run, so a token left there earlier has to go before
            // the test reads.
            CredentialStore::getInstance().clear();
        }

        void TearDown() override
        {
            // The clear has to come before the switch to the memory store; after it, the call
            // would reach the new backend and leave the test's token in the old one.
            CredentialStore::getInstance().clear();
            tonvale::test::useMemoryCredentialStore();
        }

        juce::File settingsFile() const   { return home.getAssetFolder().getChildFile ("Tonvale.settings"); }

        void writeLegacySettings (const juce::String& token) const
        {
            juce::PropertiesFile file (TonvaleProcessor::getPropertiesOptions());
            file.setValue ("token", token);
            file.setValue ("unrelated", "kept");
            // A fatal assertion returns from this helper only; the calling test still runs on
            // after a failed save.
            ASSERT_TRUE (file.save());
        }

        std::unique_ptr<juce::XmlElement> settingsOnDisk() const
        {
            // Null for a missing or malformed file, so callers assert on the pointer before they
            // read it.
            return juce::parseXML (settingsFile());
        }

        tonvale::test::TemporaryHome home;
    };
}

TEST_F (ProcessorSettings, OpeningAndDestroyingWriteNothing)
{
    // A home of its own, so that only what the processor does is seen.
    tonvale::test::TemporaryHome emptyHome;

    {
        TonvaleProcessor processor;
        auto* settings = processor.getPropertiesFile();

        ASSERT_NE (settings, nullptr);
        EXPECT_EQ (settings, processor.getPropertiesFile());
        EXPECT_EQ (settings->getFile(), emptyHome.getAssetFolder().getChildFile ("Tonvale.settings"));
    }

    {
        // Covers destruction when the properties file was never asked for.
        TonvaleProcessor unused;
    }

    // Directories count too, so even an empty asset folder fails the test.
    for (const auto& f : emptyHome.getHome().findChildFiles (juce::File::findFilesAndDirectories, true))
        ADD_FAILURE() << "left on disk: " << f.getFullPathName();
}

TEST_F (ProcessorSettings, FirstStartHasNoToken)
{
    TonvaleProcessor processor;

    EXPECT_TRUE (processor.getStoredToken().isEmpty());
    EXPECT_FALSE (settingsFile().exists());
}

TEST_F (ProcessorSettings, DestroyingSavesPendingChanges)
{
    {
        TonvaleProcessor processor;
        processor.getPropertiesFile()->setValue ("pending", 7);
    }

    auto xml = settingsOnDisk();
    ASSERT_NE (xml, nullptr);
    EXPECT_NE (xml->toString().indexOf ("pending"), -1);

    // In the configuration folder, not in a visible folder of the home folder.
    EXPECT_FALSE (home.getHome().getChildFile ("Tonvale").exists());
}

TEST_F (ProcessorSettings, PlainTokenMovesIntoTheCredentialStore)
{
    writeLegacySettings ("legacy-secret");

    TonvaleProcessor processor;
    EXPECT_EQ (processor.getStoredToken(), juce::String ("legacy-secret"));

    // Gone from the file on disk at once, not at the next save.
    auto xml = settingsOnDisk();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->toString().indexOf ("legacy-secret"), -1);
    // With its quotes the search matches a whole XML attribute value, so a longer key that merely
    // contains the word is not found.
    EXPECT_EQ (xml->toString().indexOf ("\"token\""), -1);
    EXPECT_NE (xml->toString().indexOf ("unrelated"), -1);

    EXPECT_EQ (CredentialStore::getInstance().load(), juce::String ("legacy-secret"));

    // A second read, and a fresh processor, find it in the store.
    EXPECT_EQ (processor.getStoredToken(), juce::String ("legacy-secret"));
    TonvaleProcessor later;
    EXPECT_EQ (later.getStoredToken(), juce::String ("legacy-secret"));
}

TEST_F (ProcessorSettings, EmptyPlainTokenIsRemovedAndTheStoreAnswers)
{
    CredentialStore::getInstance().store ("from-store");
    // An empty entry must not count as a token to move, or it would overwrite "from-store".
    writeLegacySettings ("");

    TonvaleProcessor processor;
    EXPECT_EQ (processor.getStoredToken(), juce::String ("from-store"));

    auto xml = settingsOnDisk();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->toString().indexOf ("\"token\""), -1);
}

TEST_F (ProcessorSettings, StoredTokenIsReplacedAndCleared)
{
    TonvaleProcessor processor;

    processor.setStoredToken ("first");
    EXPECT_EQ (processor.getStoredToken(), juce::String ("first"));

    processor.setStoredToken ("second");
    EXPECT_EQ (processor.getStoredToken(), juce::String ("second"));

    processor.setStoredToken ({});
    EXPECT_TRUE (processor.getStoredToken().isEmpty());

    // Clearing what is not there is no error.
    processor.setStoredToken ({});
    EXPECT_TRUE (processor.getStoredToken().isEmpty());
}

TEST_F (ProcessorSettings, TokenNeverReachesTheSettingsFile)
{
    {
        TonvaleProcessor processor;
        processor.setStoredToken ("very-secret-token");
        // An ordinary change gets the file written, so that there is something to search for the
        // token.
        processor.getPropertiesFile()->setValue ("something", 1);
    }

    auto xml = settingsOnDisk();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->toString().indexOf ("very-secret-token"), -1);
}
