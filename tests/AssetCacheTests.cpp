#include "AssetCache.h"
#include "PluginProcessor.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
    // The expectations are built from this with getChildFile, which composes a path without
    // touching the disk.
    const juce::File assetFolder ("/home/singer/Tonvale");
}

TEST (AssetCachePaths, ThumbnailsKeepTheirAddressPathCleaned)
{
    struct Case
    {
        const char* address;
        const char* expected;   // relative to the asset folder; empty when there is no path
    };

    const Case cases[] = {
        { "https://cdn.example.com/img/nova.png", "img/nova.png" },
        { "https://cdn.example.com/img/Nova Lane.png", "img/Nova Lane.png" },
        { "https://cdn.example.com/img/nova.png?size=200&v=3", "img/nova.png" },
        { "https://cdn.example.com/img/.hidden/..nova.png", "img/.hidden/..nova.png" },
        { "https://cdn.example.com/img\\sub\\nova.png", "img/sub/nova.png" },
        { "https://cdn.example.com/img//nova.png", "img/nova.png" },
        { "https://cdn.example.com/a///b.png", "a/b.png" },
        { "https://cdn.example.com//C:/pictures/nova.png", "pictures/nova.png" },
        // A dot segment anywhere makes no path, even one that stays inside the folder.
        { "https://cdn.example.com/img/../nova.png", "" },
        { "https://cdn.example.com/img/./nova.png", "" },
        { "https://cdn.example.com/a/..", "" },
        { "https://cdn.example.com/a/.", "" },
        { "https://cdn.example.com/a\\..\\b.png", "" },
        { "https://cdn.example.com/../../etc/passwd", "" },
        { "https://cdn.example.com/img/../../../outside.png", "" },
        { "https://cdn.example.com/~/x.png", "" },
        { "https://cdn.example.com/", "" },
        { "https://cdn.example.com", "" },
        { "", "" },
    };

    for (const auto& c : cases)
    {
        const auto path = AssetCache::getThumbnailCachePath (assetFolder, juce::String::fromUTF8 (c.address));
        const auto expected = juce::String (c.expected).isEmpty() ? juce::File() : assetFolder.getChildFile (c.expected);

        EXPECT_EQ (path, expected) << c.address;
    }
}

TEST (AssetCachePaths, ClipsLandInTheirOwnFolderUnderTheirLastComponent)
{
    struct Case
    {
        const char* address;
        const char* expected;   // relative to the clips folder; empty when there is no path
    };

    const Case cases[] = {
        { "https://cdn.example.com/clips/nova.mp3", "nova.mp3" },
        { "https://cdn.example.com/a/b/Nova Lane preview.wav", "Nova Lane preview.wav" },
        { "https://cdn.example.com/clips/nova.mp3?token=abc", "nova.mp3" },
        { "https://cdn.example.com/clips/My%20Song.wav", "My%20Song.wav" },
        { "https://cdn.example.com/clips/..", "" },
        { "https://cdn.example.com/clips/.", "" },
        { "https://cdn.example.com/clips/", "" },
        { "", "" },
    };

    const auto clips = assetFolder.getChildFile ("clips");

    for (const auto& c : cases)
    {
        const auto path = AssetCache::getClipCachePath (assetFolder, juce::String::fromUTF8 (c.address));
        const auto expected = juce::String (c.expected).isEmpty() ? juce::File() : clips.getChildFile (c.expected);

        EXPECT_EQ (path, expected) << c.address;
    }
}

TEST (AssetCachePaths, NoPathNamesTheSettingsFileOrWhatItsSavingWritesBesideIt)
{
    struct Case
    {
        const char* address;
        bool isThumbnail;
        const char* expected;   // relative to the asset folder; empty when there is no path
    };

    const Case cases[] = {
        { "https://cdn.example.com/Tonvale.settings", true, "" },
        { "https://cdn.example.com/Tonvale.settings?v=2", true, "" },
        { "https://cdn.example.com//Tonvale.settings", true, "" },
        { "https://cdn.example.com/C:/Tonvale.settings", true, "" },
        { "https://cdn.example.com/\\Tonvale.settings", true, "" },
        // The temporary file that a save writes and renames over the settings.
        { "https://cdn.example.com/Tonvale_temp3f2a91c0.settings", true, "" },
        { "https://cdn.example.com/Tonvale_temp3f2a91c0_2.settings", true, "" },
        // A folder there would keep the settings from being saved.
        { "https://cdn.example.com/Tonvale.settings/nova.png", true, "" },
        { "https://cdn.example.com/Tonvale_temp1a.settings/nova.png", true, "" },
        // The same file where the file system ignores case (a Mac), another one elsewhere.
        { "https://cdn.example.com/tonvale.SETTINGS", true, juce::File::areFileNamesCaseSensitive() ? "tonvale.SETTINGS" : "" },
        // Names alike, but not the settings file's, nor in its folder.
        { "https://cdn.example.com/Tonvale.settings.jpg", true, "Tonvale.settings.jpg" },
        { "https://cdn.example.com/Tonvale.settings~", true, "Tonvale.settings~" },
        { "https://cdn.example.com/MyTonvale.settings", true, "MyTonvale.settings" },
        { "https://cdn.example.com/Tonvale_temp.png", true, "Tonvale_temp.png" },
        { "https://cdn.example.com/img/Tonvale.settings", true, "img/Tonvale.settings" },
        { "https://cdn.example.com/img/Tonvale_temp3f2a91c0.settings", true, "img/Tonvale_temp3f2a91c0.settings" },
        { "https://cdn.example.com/media/Tonvale.settings", false, "clips/Tonvale.settings" },
        { "https://cdn.example.com/media/Tonvale_temp3f2a91c0.settings", false, "clips/Tonvale_temp3f2a91c0.settings" },
    };

    // The file itself, so that the table fails if its name ever changes.
    ASSERT_EQ (TonvaleProcessor::getPropertiesOptions().getDefaultFile().getFileName(), "Tonvale.settings");

    for (const auto& c : cases)
    {
        const auto text = juce::String::fromUTF8 (c.address);
        const auto path = c.isThumbnail ? AssetCache::getThumbnailCachePath (assetFolder, text)
                                        : AssetCache::getClipCachePath (assetFolder, text);
        const auto expected = juce::String (c.expected).isEmpty() ? juce::File() : assetFolder.getChildFile (c.expected);

        EXPECT_EQ (path, expected) << c.address;
    }
}

TEST (AssetCachePaths, AssetFolderIsTheFolderOfTheProcessorSettings)
{
    tonvale::test::TemporaryHome home;

    TonvaleProcessor processor;

    // The asset thread works it out without the processor, the picker and its rows with it.
    EXPECT_EQ (AssetCache::getAssetFolder(), home.getAssetFolder());
    EXPECT_EQ (AssetCache::getAssetFolder (processor), home.getAssetFolder());
}

#if JUCE_LINUX
TEST (AssetCachePaths, AssetFolderFollowsTheConfigurationFolderThatXdgNames)
{
    tonvale::test::TemporaryHome home;

    struct Case
    {
        const char* configHome;     // nullptr: not set
        juce::File expected;
    };

    const auto elsewhere = home.getHome().getChildFile ("elsewhere config");

    const Case cases[] = {
        { elsewhere.getFullPathName().toRawUTF8(), elsewhere.getChildFile ("Tonvale") },
        { "relative/config", home.getHome().getChildFile (".config/Tonvale") },
        // JUCE takes a leading "~" as absolute; XDG takes only a leading "/".
        { "~/x", home.getHome().getChildFile (".config/Tonvale") },
        { "", home.getHome().getChildFile (".config/Tonvale") },
        { nullptr, home.getHome().getChildFile (".config/Tonvale") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.configHome == nullptr ? "not set" : c.configHome);

        if (c.configHome == nullptr)
            ::unsetenv ("XDG_CONFIG_HOME");
        else
            ::setenv ("XDG_CONFIG_HOME", c.configHome, 1);

        TonvaleProcessor processor;
        EXPECT_EQ (AssetCache::getAssetFolder(), c.expected);
        EXPECT_EQ (AssetCache::getAssetFolder (processor), c.expected);
    }
}
#endif
