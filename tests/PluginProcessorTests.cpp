/*
 * Checks the processor as a host sees it, without opening its editor: audio, MIDI, bus layouts,
 * identity, programs, saved state and the factory function. Each test builds a new processor, so
 * nothing carries over from one to the next. No file is played here, so the output is expected to
 * be pure silence whatever comes in.
 */
#include "PluginProcessor.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

// Declared by hand because the factory test calls it directly; the definition is found at link
// time.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
    using Set = juce::AudioChannelSet;

    void fillWithNoise (juce::AudioBuffer<float>& buffer)
    {
        // The fixed seed gives the same noise in each run. nextFloat lies in 0 to 1, so 0.75
        // becomes 0.5 and 0 becomes -1.
        juce::Random random (42);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
    }

    bool isSilent (const juce::AudioBuffer<float>& buffer)
    {
        // Compared with exactly zero, so even a very faint remainder of the input counts as sound.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            if (buffer.getMagnitude (ch, 0, buffer.getNumSamples()) != 0.0f)
                return false;

        return true;
    }
}

//==============================================================================
TEST (ProcessorOutput, LiveInputNeverReachesTheOutput)
{
    // Declared before the processor so that it is destroyed after it; the other tests keep this
    // order too.
    tonvale::test::TemporaryHome home;
    TonvaleProcessor processor;
    processor.setRateAndBufferSizeDetails (44100.0, 512);

    // The processor was told 512, so 2048 also covers a host that sends larger blocks than
    // announced.
    for (const auto numSamples : { 1, 64, 512, 2048 })
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        juce::MidiBuffer midi;
        fillWithNoise (buffer);

        processor.processBlock (buffer, midi);

        EXPECT_TRUE (isSilent (buffer)) << numSamples << " samples";
    }
}

TEST (ProcessorOutput, MidiPassesUntouched)
{
    tonvale::test::TemporaryHome home;
    TonvaleProcessor processor;
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 3);

    processor.processBlock (buffer, midi);

    ASSERT_EQ (midi.getNumEvents(), 1);
    EXPECT_EQ ((*midi.begin()).samplePosition, 3);
}

TEST (ProcessorBuses, StartsWithStereoInAndOut)
{
    tonvale::test::TemporaryHome home;
    TonvaleProcessor processor;

    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), juce::String ("Input"));
    EXPECT_EQ (processor.getBus (false, 0)->getName(), juce::String ("Output"));
}

TEST (ProcessorBuses, AcceptsOnlyMatchingMonoOrStereo)
{
    struct Case
    {
        const char* description;
        Set input, output;
        bool accepted;
    };

    // Matching is not enough on its own: 5.1 on both sides is refused, and so is a disabled bus on
    // either side.
    const Case cases[] = {
        { "stereo in, stereo out", Set::stereo(), Set::stereo(), true },
        { "mono in, mono out", Set::mono(), Set::mono(), true },
        { "mono in, stereo out", Set::mono(), Set::stereo(), false },
        { "stereo in, mono out", Set::stereo(), Set::mono(), false },
        { "5.1 in, 5.1 out", Set::create5point1(), Set::create5point1(), false },
        { "no input, stereo out", Set::disabled(), Set::stereo(), false },
        { "stereo in, no output", Set::stereo(), Set::disabled(), false },
    };

    tonvale::test::TemporaryHome home;
    TonvaleProcessor processor;

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);

        // This only asks about the layout and does not apply it, so one processor can serve all
        // the rows.
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted) << c.description;
    }
}

TEST (ProcessorIdentity, DescribesAPlainEffectWithoutMidiOrTail)
{
    tonvale::test::TemporaryHome home;
    TonvaleProcessor processor;

    EXPECT_EQ (processor.getName(), juce::String ("Tonvale"));
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_TRUE (processor.getParameters().isEmpty());
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
}

TEST (ProcessorPrograms, OfferOneUnnamedProgramThatNothingChanges)
{
    tonvale::test::TemporaryHome home;
    TonvaleProcessor processor;

    // Index 3 lies outside the single program, and the current one must still be 0 afterwards.
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "x");

    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    for (const auto index : { -1, 0, 1, 7 })
        EXPECT_TRUE (processor.getProgramName (index).isEmpty()) << index;
}

TEST (ProcessorState, IsEmptyAndIgnoresWhateverIsLoaded)
{
    tonvale::test::TemporaryHome home;
    TonvaleProcessor processor;

    // Starts with content, so the test would notice bytes being appended or cleared as well as
    // replaced.
    juce::MemoryBlock block ("abc", 3);
    processor.getStateInformation (block);
    EXPECT_EQ (block, juce::MemoryBlock ("abc", 3));

    juce::MemoryBlock programBlock ("xyz", 3);
    processor.getCurrentProgramStateInformation (programBlock);
    EXPECT_EQ (programBlock, juce::MemoryBlock ("xyz", 3));

    const char garbage[] = { 1, 2, 3, 4, 5 };
    // Arbitrary bytes and an empty null block must both be accepted without a crash. The empty
    // result below shows that none of it is handed back as state.
    processor.setStateInformation (garbage, (int) sizeof (garbage));
    processor.setStateInformation (nullptr, 0);
    processor.setCurrentProgramStateInformation (garbage, (int) sizeof (garbage));

    juce::MemoryBlock after;
    processor.getStateInformation (after);
    EXPECT_EQ (after.getSize(), (size_t) 0);
}

TEST (ProcessorFactory, CreatesATonvaleProcessor)
{
    tonvale::test::TemporaryHome home;
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());

    // The cast gives null for any other processor type, and the unique_ptr deletes the instance
    // the factory returned.
    ASSERT_NE (dynamic_cast<TonvaleProcessor*> (processor.get()), nullptr);
}
