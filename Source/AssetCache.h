#pragma once

#include <juce_core/juce_core.h>

class TonvaleProcessor;

/**
    Where the artists' pictures and preview clips are cached: the artist asset folder, which is
    the folder of the processor's settings file.

    The cache paths come from the catalogue's own address texts, unrepaired, so that every
    reader finds a file where the asset thread stored it. A path that would lead out of its
    folder, or name the settings file or the files that are written beside it while it is
    saved, is no path at all: these return an empty File for it.
*/
namespace AssetCache
{
    /** The artist asset folder, worked out from the processor's settings options. */
    juce::File getAssetFolder();

    /** The same folder, for code that holds the processor: the folder of its settings file. */
    juce::File getAssetFolder (TonvaleProcessor& processor);

    /** Where the picture named by an artist's "imageThumbnail" is kept, or an empty File. */
    juce::File getThumbnailCachePath (const juce::File& assetFolder, const juce::String& imageThumbnail);

    /** Where the clip named by an artist's "audioPreviewUrl" is kept, or an empty File. */
    juce::File getClipCachePath (const juce::File& assetFolder, const juce::String& audioPreviewUrl);
}
