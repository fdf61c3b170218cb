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
    return childStrictlyInside (assetFolder, cleanSubPath (imageThumbnail));
}

juce::File AssetCache::getClipCachePath (const juce::File& assetFolder, const juce::String& audioPreviewUrl)
{
    return childStrictlyInside (assetFolder.getChildFile ("clips"), juce::URL (audioPreviewUrl).getFileName());
}
