#include "AssetCache.h"
#include "PluginProcessor.h"

namespace
{
    /** The address's path as a relative path inside the cache, written the one way the asset
        thread and every reader agree on. */
    juce::String cleanSubPath (const juce::String& addressText)
    {
        auto path = juce::URL (addressText).getSubPath (false)
                        .replaceCharacter ('\\', '/')
                        .replace ("//", "/")
                        .replace ("C:/", "/");

        while (path.startsWithChar ('/'))
            path = path.substring (1);

        return path;
    }

    bool hasDotSegment (const juce::String& relativePath)
    {
        const auto segments = juce::StringArray::fromTokens (relativePath, "/\\", {});
        return segments.contains (".") || segments.contains ("..");
    }

    /** The child, or nothing when the path would resolve to the folder itself or outside it. */
    juce::File childStrictlyInside (const juce::File& folder, const juce::String& relativePath)
    {
        // JUCE resolves dot segments only where the text holds "./", so "a/.." would name a
        // folder "a" that is then created; a path with any of them is no cache path.
        if (relativePath.isEmpty() || hasDotSegment (relativePath))
            return {};

        const auto child = folder.getChildFile (relativePath);
        return child.isAChildOf (folder) ? child : juce::File();
    }

    /** Whether a name in the asset folder is the processor's settings file or one that its
        PropertiesFile writes beside it: it saves through a TemporaryFile named
        "<name>_temp<random hex>.<suffix>", renamed over the file. It takes no process lock, and
        JUCE keeps lock files elsewhere anyway. */
    bool isSettingsFileName (const juce::String& name)
    {
        static const auto settingsFile = TonvaleProcessor::getPropertiesOptions().getDefaultFile();
        static const juce::String settingsName = settingsFile.getFileName();
        static const juce::String temporaryPrefix = settingsFile.getFileNameWithoutExtension() + "_temp";
        static const juce::String extension = settingsFile.getFileExtension();

        // As the file system compares names: on a Mac "tonvale.SETTINGS" is the same file.
        if (juce::File::areFileNamesCaseSensitive())
            return name == settingsName || (name.startsWith (temporaryPrefix) && name.endsWith (extension));

        return name.equalsIgnoreCase (settingsName)
            || (name.startsWithIgnoreCase (temporaryPrefix) && name.endsWithIgnoreCase (extension));
    }

    /** The cache path, or nothing when it is, or lies inside a folder that would be, one of the
        settings files: a picture must never become the settings (whose "token" key the
        processor would move into the credential store), nor a folder stand in their way. */
    juce::File unlessItNamesTheSettings (const juce::File& assetFolder, const juce::File& cachePath)
    {
        for (auto f = cachePath; f.isAChildOf (assetFolder); f = f.getParentDirectory())
            if (f.getParentDirectory() == assetFolder && isSettingsFileName (f.getFileName()))
                return {};

        return cachePath;
    }
}

juce::File AssetCache::getAssetFolder()
{
    return TonvaleProcessor::getPropertiesOptions().getDefaultFile().getParentDirectory();
}

juce::File AssetCache::getAssetFolder (TonvaleProcessor& processor)
{
    return processor.getPropertiesFile()->getFile().getParentDirectory();
}

juce::File AssetCache::getThumbnailCachePath (const juce::File& assetFolder, const juce::String& imageThumbnail)
{
    return unlessItNamesTheSettings (assetFolder, childStrictlyInside (assetFolder, cleanSubPath (imageThumbnail)));
}

juce::File AssetCache::getClipCachePath (const juce::File& assetFolder, const juce::String& audioPreviewUrl)
{
    return unlessItNamesTheSettings (assetFolder, childStrictlyInside (assetFolder.getChildFile ("clips"), juce::URL (audioPreviewUrl).getFileName()));
}
