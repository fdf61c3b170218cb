#include "JsonToJuceReader.h"

namespace
{
    bool isPlainAscii (char byte, char quote)
    {
        const auto b = (unsigned char) byte;
        return b != 0 && b < 0x80 && byte != quote && byte != '\\';
    }

    /** Moves p past the string that an opening quote began, reading it as the parser does. */
    void skipString (juce::CharPointer_UTF8& p, char quote)
    {
        for (;;)
        {
            // Plain ASCII, most of any answer, goes by a byte at a time. Other bytes are decoded,
            // because the parser would find a quote or a backslash in an over-long form too.
            auto* raw = p.getAddress();

            while (isPlainAscii (*raw, quote))
                ++raw;

            p = juce::CharPointer_UTF8 (raw);

            if (*raw == 0)
                return;

            const auto c = p.getAndAdvance();

            if (c == (juce::juce_wchar) quote)
                return;

            if (c == '\\')
            {
                if (*p.getAddress() == 0)
                    return;

                p.getAndAdvance();
            }
        }
    }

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

        // The raw terminator, not the decoded character: an over-long encoding of zero ends
        // the text for the parser only in some places.
        while (*p.getAddress() != 0)
        {
            switch (p.getAndAdvance())
            {
                case '"':
                    skipString (p, '"');
                    break;

                case '\'':
                    skipString (p, '\'');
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
    if (! (value.isObject() || value.isArray()) || ! tree.isValid() || depth >= maxNestingDepth)
        return;

    auto* const object = value.getDynamicObject();

    if (object == nullptr)
    {
        ReadArray (value, tree, depth);
        return;
    }

    const auto childDepth = (unsigned short) (depth + 1);
    auto& members = object->getProperties();

    // Walked in place, from the end: a look-up by name would search the members each time,
    // and copying names and values would touch every string's count once more.
    for (auto* entry = members.end(); entry != members.begin();)
    {
        --entry;
        const auto& key = entry->name;
        const auto& member = entry->value;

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
        const auto& item = items->getReference (i);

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
