// Any answer of the service goes through ReadJsonSynchronous: it must never crash, never let
// a parsed value nest past the bound, and must build exactly one child per nested object or
// array and one property per scalar.
#include "JsonToJuceReader.h"
#include "ReceivedText.h"

#include <cstdint>
#include <vector>

namespace
{
    /** The nesting depth of a parsed value, counted without recursing (1 for {} or []). */
    int depthOf (const juce::var& root)
    {
        std::vector<std::pair<juce::var, int>> pending { { root, 1 } };
        auto deepest = 0;

        while (! pending.empty())
        {
            const auto [value, depth] = pending.back();
            pending.pop_back();

            if (auto* items = value.getArray())
            {
                deepest = juce::jmax (deepest, depth);

                for (const auto& item : *items)
                    pending.push_back ({ item, depth + 1 });
            }
            else if (auto* object = value.getDynamicObject())
            {
                deepest = juce::jmax (deepest, depth);

                for (const auto& member : object->getProperties())
                    pending.push_back ({ member.value, depth + 1 });
            }
        }

        return deepest;
    }

    struct Counts
    {
        int containers = 0, scalars = 0;
    };

    // Recursion is safe here: the value has been checked against the bound first.
    void countValue (const juce::var& value, Counts& counts)
    {
        auto countMember = [&counts] (const juce::var& member)
        {
            if (member.isArray() || member.isObject())
            {
                ++counts.containers;
                countValue (member, counts);
            }
            else
            {
                ++counts.scalars;
            }
        };

        if (auto* items = value.getArray())
            for (const auto& item : *items)
                countMember (item);
        else if (auto* object = value.getDynamicObject())
            for (const auto& member : object->getProperties())
                countMember (member.value);
    }

    void countTree (const juce::ValueTree& tree, Counts& counts)
    {
        counts.scalars += tree.getNumProperties();

        for (const auto& child : tree)
        {
            ++counts.containers;
            countTree (child, counts);
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto text = receivedText (data, size);

    JsonToJuceReader reader;
    juce::ValueTree tree ("root");
    reader.ReadJsonSynchronous (text, tree);

    if (depthOf (reader.parsedJson) > JsonToJuceReader::maxNestingDepth)
        __builtin_trap();

    Counts expected, built;
    countValue (reader.parsedJson, expected);
    countTree (tree, built);

    if (expected.containers != built.containers || expected.scalars != built.scalars)
        __builtin_trap();

    return 0;
}
