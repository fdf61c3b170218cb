#include "AssetCache.h"
#include "PluginProcessor.h"

// Placeholder until the asset cache is built.
juce::File AssetCache::getAssetFolder()
{
    return TonvaleProcessor::getPropertiesOptions().getDefaultFile().getParentDirectory();
}

juce::File AssetCache::getThumbnailCachePath (const juce::File&, const juce::String&)   { return {}; }
juce::File AssetCache::getClipCachePath (const juce::File&, const juce::String&)        { return {}; }
