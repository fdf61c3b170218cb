/*
 * Prepares catalogue trees and cached asset files for tests, and measures what the processor plays
 * and what a component paints. The cache functions write to the path that AssetCache derives from
 * an entry's address, so a lookup with the same folder and address leads to the same file. The
 * measuring functions work on results alone: output blocks for the peak, pixels for a picture's
 * size and centre.
 */
#include "ArtistFixtures.h"
#include "AssetCache.h"
#include "AudioFixtures.h"

#include <array>

namespace tonvale::test
{
    std::vector<ArtistEntry> threeArtists()
    {
        return {
            { "Ada Vale", "https://cdn.example.com/images/ada.png", "https://cdn.example.com/previews/ada.wav", "Ada sings alto." },
            { "Bo Lind", "https://cdn.example.com/images/bo.png", "https://cdn.example.com/previews/bo.wav", "Bo hums." },
            { "Cy Moor", "https://cdn.example.com/images/cy.png", "https://cdn.example.com/previews/cy.wav", "Cy croons." },
        };
    }

    // Builds the new list completely before touching the catalogue, so its listeners see one
    // removal per old child and a single addition, not one per artist. The tree is changed in
    // place, so every ValueTree that refers to the same node sees the new list. No artists gives
    // an empty "models" child.
    void refillCatalogue (juce::ValueTree& catalogue, const std::vector<ArtistEntry>& artists)
    {
        juce::ValueTree list ("models");

        for (const auto& entry : artists)
        {
            juce::ValueTree artist ("object");

            const std::pair<const char*, juce::String> properties[] {
                { "artistName", entry.artistName },
                { "imageThumbnail", entry.imageThumbnail },
                { "audioPreviewUrl", entry.audioPreviewUrl },
                { "bio", entry.bio },
            };

            for (const auto& [key, value] : properties)
                if (value.isNotEmpty())
                    artist.setProperty (key, value, nullptr);

            list.appendChild (artist, nullptr);
        }

        catalogue.removeAllChildren (nullptr);
        catalogue.appendChild (list, nullptr);
    }

    juce::ValueTree makeCatalogue (const std::vector<ArtistEntry>& artists)
    {
        juce::ValueTree catalogue ("models");
        refillCatalogue (catalogue, artists);
        return catalogue;
    }

    juce::File cachePicture (const juce::File& assetFolder, const ArtistEntry& artist,
                             int width, int height, juce::Colour colour)
    {
        const auto file = AssetCache::getThumbnailCachePath (assetFolder, artist.imageThumbnail);
        file.getParentDirectory().createDirectory();
        // An output stream opened on an existing file appends to it, so an older picture would
        // stay in front of the new one.
        file.deleteFile();

        // The false leaves the pixels uninitialised, which is fine only because clear() fills them
        // all next.
        juce::Image image (juce::Image::ARGB, width, height, false);
        image.clear (image.getBounds(), colour);

        juce::PNGImageFormat png;

        if (auto stream = file.createOutputStream())
            png.writeImageToStream (image, *stream);

        // The path comes back even when no stream could be opened, so the file's existence is the
        // sign of success.
        return file;
    }

    juce::File cacheUndecodablePicture (const juce::File& assetFolder, const ArtistEntry& artist)
    {
        const auto file = AssetCache::getThumbnailCachePath (assetFolder, artist.imageThumbnail);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<html>not a picture</html>");
        return file;
    }

    juce::File cacheClip (const juce::File& assetFolder, const ArtistEntry& artist, float amplitude)
    {
        const auto file = AssetCache::getClipCachePath (assetFolder, artist.audioPreviewUrl);
        // Two seconds of stereo at 440 Hz, always WAV data, whatever the extension of the cache
        // path.
        return writeSineFile (file, 44100.0, 2.0, 440.0f, 2, AudioFileKind::wav, amplitude);
    }

    float renderPeak (TonvaleProcessor& processor, int numSamples)
    {
        // The block size is 0 until the processor is given one, and a step of 0 would keep the
        // loop below from ending.
        const auto blockSize = juce::jmax (1, processor.getBlockSize());
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        auto peak = 0.0f;

        // Only whole blocks are rendered, so the count rounds up: 4096 samples at a block size of
        // 1000 take 5 blocks.
        for (int done = 0; done < numSamples; done += blockSize)
        {
            // processBlock() works in place; without this the last block's output would be the
            // next one's input.
            block.clear();
            processor.processBlock (block, midi);
            peak = juce::jmax (peak, block.getMagnitude (0, 0, blockSize), block.getMagnitude (1, 0, blockSize));
        }

        return peak;
    }

    RepaintRecorder& RepaintRecorder::installOn (juce::Component& component)
    {
        // The component deletes the recorder, so the returned reference is good only until the
        // component goes or gets another cached image.
        auto* recorder = new RepaintRecorder();
        component.setCachedComponentImage (recorder);
        return *recorder;
    }
}

namespace tonvale::test
{
    PaintedArea measurePaintedArea (const juce::Image& image, juce::Rectangle<int> area,
                                    juce::Colour colour, juce::Colour background)
    {
        // The channel in which the colour and the background differ most says best how much of
        // the colour a pixel holds.
        const auto channels = [] (juce::Colour c) { return std::array<int, 3> { c.getRed(), c.getGreen(), c.getBlue() }; };
        // The two colours must differ in red, green or blue, as alpha is ignored and their
        // difference is the divisor in coverage.
        const auto target = channels (colour);
        const auto ground = channels (background);

        size_t channel = 0;

        for (size_t i = 1; i < 3; ++i)
            if (std::abs (target[i] - ground[i]) > std::abs (target[channel] - ground[channel]))
                channel = i;

        // The pixel's place between background (0) and colour (1). With a background of 255 and a
        // colour of 55, a value of 155 gives -100 / -200 = 0.5; the signs cancel, so a darker
        // colour works too.
        const auto coverage = [&] (int x, int y)
        {
            const auto value = channels (image.getPixelAt (x, y))[channel];
            return juce::jlimit (0.0, 1.0, (double) (value - ground[channel]) / (double) (target[channel] - ground[channel]));
        };

        // The centre from the pixels that are mostly the colour, the size across that centre,
        // where lines drawn over the picture's edges (a border) count least.
        double total = 0.0, sumX = 0.0, sumY = 0.0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                if (coverage (x, y) >= 0.5)
                {
                    total += 1.0;
                    // Adding 0.5 takes the middle of the pixel: columns 10 to 13 average 12.0, the
                    // centre of the span from 10 to 14.
                    sumX += x + 0.5;
                    sumY += y + 0.5;
                }
            }
        }

        PaintedArea result;

        // Without a pixel that is at least half the colour there is no centre to divide for; the
        // result stays all zeros.
        if (total == 0.0)
            return result;

        result.centre = { sumX / total, sumY / total };
        // Truncation picks the pixel that holds the centre. The sums along its row and column add
        // partial pixels as fractions, so 0.25, 1, 1, 1, 0.25 measures 3.5; gaps in the shape
        // reduce the sum.
        const auto row = (int) result.centre.y;
        const auto column = (int) result.centre.x;

        for (int x = area.getX(); x < area.getRight(); ++x)
            result.width += coverage (x, row);

        for (int y = area.getY(); y < area.getBottom(); ++y)
            result.height += coverage (column, y);

        return result;
    }
}
