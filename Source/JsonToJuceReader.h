#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

//==============================================================================
/**
    Turns the service's JSON answers into a juce::ValueTree that callers read by name.

    An object's members go in from the last to the first: a member holding an object or an
    array becomes a child tree named after its key, any other member a property that keeps its
    type. An array's items go in from the first: objects become children of type "object",
    arrays children of type "array", anything else a text property named by its position.

    Text that does not parse, or that nests deeper than maxNestingDepth, leaves the tree exactly
    as it was.

    Threads: ReadJsonSynchronous() converts on the calling thread (the message thread, for every
    caller in the system) and takes no lock; the tree it fills must not be used elsewhere
    meanwhile. The reader's own thread is never started by the system: a caller that sets
    parsedJson and targetTree may start it, and run() then converts under treeLock, if set.
*/
class JsonToJuceReader  : public juce::Thread,
                          public juce::ChangeBroadcaster
{
public:
    JsonToJuceReader();

    /** Waits for a conversion that a started thread is still running. */
    ~JsonToJuceReader() override;

    /** Adds the content of jsonText to tree in place. The tree's existing children stay and
        same-named properties are overwritten. */
    void ReadJsonSynchronous (juce::String jsonText, juce::ValueTree& tree);

    /** Converts an object (or an array, whose items then go into tree itself) into tree.
        depth is the nesting level, 0 for the top-level value. */
    void ReadObject (juce::var value, juce::ValueTree& tree, unsigned short depth);

    /** Converts the items of an array into tree. */
    void ReadArray (juce::var value, juce::ValueTree& tree, unsigned short depth);

    void run() override;

    /** The deepest nesting of objects and arrays that is read: the service's answers nest three
        or four levels. JUCE's parser and the conversion both recurse once per level, and the
        bound keeps an answer from running any thread out of stack, a secondary thread on macOS
        (512 KB) included: a read at the limit takes under 50 KB even in a sanitised debug
        build, under 15 KB in a release build. */
    static constexpr unsigned short maxNestingDepth = 64;

    /** Held by run() while it converts, when set. */
    juce::CriticalSection* treeLock = nullptr;

    /** The tree being filled; shares its object with the caller's tree. */
    juce::ValueTree targetTree;

    /** What the parser made of the last text that parsed. */
    juce::var parsedJson;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JsonToJuceReader)
};
