#pragma once

#include "PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tonvale::test
{
    /** One artist as the catalogue names it; empty texts are left out of the artist's tree. */
    struct ArtistEntry
    {
        juce::String artistName;
        juce::String imageThumbnail;
        juce::String audioPreviewUrl;
        juce::String bio;
    };

    /** Three artists whose pictures and clips live at distinct cache paths. */
    std::vector<ArtistEntry> threeArtists();

    /** Fills a catalogue in place, as the catalogue fetch does: type "models" with a child
        "models" holding one child "object" per artist. */
    void refillCatalogue (juce::ValueTree& catalogue, const std::vector<ArtistEntry>& artists);

    juce::ValueTree makeCatalogue (const std::vector<ArtistEntry>& artists);

    /** Writes a PNG of one solid colour at the artist's thumbnail cache path, as the asset
        thread would have stored it, and returns the file. */
    juce::File cachePicture (const juce::File& assetFolder, const ArtistEntry& artist,
                             int width, int height, juce::Colour colour);

    /** Writes bytes that no image format decodes at the artist's thumbnail cache path. */
    juce::File cacheUndecodablePicture (const juce::File& assetFolder, const ArtistEntry& artist);

    /** Writes a sine clip at the artist's clip cache path and returns the file. */
    juce::File cacheClip (const juce::File& assetFolder, const ArtistEntry& artist, float amplitude);

    /** The processor's output peak over the next stretch of blocks, rendered as the audio
        thread would; the processor must have had its rate and block size set. */
    float renderPeak (TonvaleProcessor& processor, int numSamples = 4096);

    /** Stands in for a component's cached image to count the repaints that the component
        asks for; component snapshots paint past it. The component owns it once installed. */
    struct RepaintRecorder  : public juce::CachedComponentImage
    {
        static RepaintRecorder& installOn (juce::Component& component);

        void paint (juce::Graphics&) override       {}
        bool invalidateAll() override               { ++requests; return true; }
        bool invalidate (const juce::Rectangle<int>&) override { ++requests; return true; }
        void releaseResources() override            {}

        int requests = 0;
    };

    /** Counts the change messages that a broadcaster delivers. */
    struct ChangeCounter  : public juce::ChangeListener
    {
        explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (b)   { broadcaster.addChangeListener (this); }
        ~ChangeCounter() override                                                 { broadcaster.removeChangeListener (this); }

        void changeListenerCallback (juce::ChangeBroadcaster*) override          { ++count; }

        juce::ChangeBroadcaster& broadcaster;
        int count = 0;
    };
}

namespace tonvale::test
{
    /** How much of a solid colour a painted image shows inside an area, measured from each
        pixel's blend between that colour and the background, so that edges that a scaled
        picture covers only in part count in part. */
    struct PaintedArea
    {
        double width = 0.0;                 // across the centre, in pixels
        double height = 0.0;
        juce::Point<double> centre;         // in image coordinates
    };

    PaintedArea measurePaintedArea (const juce::Image& image, juce::Rectangle<int> area,
                                    juce::Colour colour, juce::Colour background);
}
