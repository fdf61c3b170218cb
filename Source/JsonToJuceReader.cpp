#include "JsonToJuceReader.h"

namespace
{
    /*  JUCE's parser recurses once per level of nesting and offers no limit, so the depth is
        measured before the text goes anywhere near it, without recursing. The walk reads the
        text as the parser does (the same UTF-8 decoding, strings in either quote, backslash
        escapes) up to the end of the top-level value, so that it never counts fewer levels
        than the parser would enter; where the two could part ways it counts more, or refuses.

        Also refused: a minus sign that no digit follows. The parser then takes the next
        character as a digit whatever it is, which at the end of the text means reading past
        the terminator, and elsewhere can swallow a quote that opens a string. */
    bool mustNotBeParsed (const juce::String& text, int maxDepth)
    {
        auto p = text.getCharPointer().findEndOfWhitespace();

        if (*p != '{' && *p != '[')
            return false; // the parser settles this on its own without recursing

        auto depth = 0;
        juce::juce_wchar openQuote = 0;

        // The raw terminator, not the decoded character: an over-long encoding of zero ends
        // the text for the parser only in some places.
        while (*p.getAddress() != 0)
        {
            const auto c = p.getAndAdvance();

            if (openQuote != 0)
            {
                if (c == '\\')
                {
                    if (*p.getAddress() == 0)
                        break;

                    p.getAndAdvance();
                }
                else if (c == openQuote)
                {
                    openQuote = 0;
                }

                continue;
            }

            switch (c)
            {
                case '"':
                case '\'':
                    openQuote = c;
                    break;

                case '{':
                case '[':
                    if (++depth > maxDepth)
                        return true;

                    break;

                case '}':
                case ']':
                    if (--depth == 0)
                        return false; // what follows the top-level value is never read

                    break;

                case '-':
                {
                    p = p.findEndOfWhitespace();
                    const auto next = *p;

                    if (next < '0' || next > '9')
                        return true;

                    break;
                }

                default:
                    break;
            }
        }

        return false;
    }
}

//==============================================================================
JsonToJuceReader::JsonToJuceReader()
    : juce::Thread ("json reader thread")
{
}

JsonToJuceReader::~JsonToJuceReader()
{
    // The members that run() works on go before juce::Thread's destructor would wait for it.
    waitForThreadToExit (-1);
}

void JsonToJuceReader::ReadJsonSynchronous (juce::String jsonText, juce::ValueTree& tree)
{
    targetTree = tree;

    if (mustNotBeParsed (jsonText, maxNestingDepth))
        return;

    juce::var result;

    if (juce::JSON::parse (jsonText, result).failed())
        return;

    parsedJson = result;
    ReadObject (parsedJson, targetTree, 0);
}

void JsonToJuceReader::ReadObject (juce::var value, juce::ValueTree& tree, unsigned short depth)
{
    // The depth checks here and below only matter for a value that did not come through
    // ReadJsonSynchronous: such a value is converted down to the same depth, and no deeper.
    if (! value.isObject() || ! tree.isValid() || depth >= maxNestingDepth)
        return;

    auto* const object = value.getDynamicObject();

    if (object == nullptr)
    {
        ReadArray (value, tree, depth);
        return;
    }

    const auto childDepth = (unsigned short) (depth + 1);
    const auto& members = object->getProperties();

    // By position, not by name: a look-up by name would cost a search per member.
    for (auto i = members.size(); --i >= 0;)
    {
        const auto key = members.getName (i);
        const auto member = members.getValueAt (i);

        if (member.isArray() || member.isObject())
        {
            if (childDepth >= maxNestingDepth)
                continue;

            juce::ValueTree child (key);
            tree.appendChild (child, nullptr);

            if (member.isArray())
                ReadArray (member, child, childDepth);
            else
                ReadObject (member, child, childDepth);
        }
        else
        {
            tree.setProperty (key, member, nullptr);
        }
    }
}

void JsonToJuceReader::ReadArray (juce::var value, juce::ValueTree& tree, unsigned short depth)
{
    static const juce::Identifier arrayType ("array");
    static const juce::Identifier objectType ("object");

    const auto* const items = value.getArray();

    if (items == nullptr || items->isEmpty() || ! tree.isValid() || depth >= maxNestingDepth)
        return;

    const auto childDepth = (unsigned short) (depth + 1);

    for (auto i = 0; i < items->size(); ++i)
    {
        const auto item = items->getReference (i);

        if (item.isArray() || item.isObject())
        {
            if (childDepth >= maxNestingDepth)
                continue;

            juce::ValueTree child (item.isArray() ? arrayType : objectType);
            tree.appendChild (child, nullptr);

            if (item.isArray())
                ReadArray (item, child, childDepth);
            else
                ReadObject (item, child, childDepth);
        }
        else
        {
            tree.setProperty (juce::Identifier (juce::String (i)), item.toString(), nullptr);
        }
    }
}

void JsonToJuceReader::run()
{
    if (auto* const lock = treeLock)
    {
        const juce::ScopedLock sl (*lock);
        ReadObject (parsedJson, targetTree, 0);
    }
    else
    {
        ReadObject (parsedJson, targetTree, 0);
    }
}
