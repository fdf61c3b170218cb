/*
 * Feeds JSON text to JsonToJuceReader and compares the ValueTree it fills with a one-line
 * description of the expected tree. The table of conversions goes through convert(), which pairs a
 * new reader with an empty root and hands the result to describe(). The fixtures cover a target
 * that already holds data and texts nested far too deep. Two tests set the reader's public fields
 * by hand and start it as a thread of its own. Depth is tried with texts from nestedArrays() and
 * nestedObjects() and measured by chainLength().
 */
#include "JsonToJuceReader.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    // The kind is part of the description because toString() alone cannot tell the number 1, the
    // text "1" and the value true apart: each of them prints as 1. Arrays and objects end up as
    // other.
    juce::String describeType (const juce::var& value)
    {
        if (value.isVoid())    return "void";
        if (value.isBool())    return "bool";
        if (value.isInt())     return "int";
        if (value.isInt64())   return "int64";
        if (value.isDouble())  return "double";
        if (value.isString())  return "string";
        return "other";
    }

    /** The whole tree in one line, properties and children in their stored order:
        type{name:kind=value ...}[child child ...] */
    juce::String describe (const juce::ValueTree& tree)
    {
        // An invalid tree gets its own word, so it cannot be mistaken for a valid one without
        // content, which gives its type and {}.
        if (! tree.isValid())
            return "invalid";

        juce::String text = tree.getType().toString() + "{";

        for (auto i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto name = tree.getPropertyName (i);
            const auto& value = tree.getProperty (name);
            text << (i > 0 ? " " : "") << name.toString() << ":" << describeType (value) << "=" << value.toString();
        }

        text << "}";

        // A leaf gets no square brackets, so it reads b{} and not b{}[].
        if (tree.getNumChildren() > 0)
        {
            text << "[";

            for (auto i = 0; i < tree.getNumChildren(); ++i)
                text << (i > 0 ? " " : "") << describe (tree.getChild (i));

            text << "]";
        }

        return text;
    }

    // ValueTree is a handle to shared data, so what the reader adds through its own handle shows
    // up in the local tree. A refused text comes back as root{}.
    juce::String convert (const juce::String& json)
    {
        JsonToJuceReader reader;
        juce::ValueTree tree ("root");
        reader.ReadJsonSynchronous (json, tree);
        return describe (tree);
    }

    // For 3 levels this gives [[[1]]]. The number in the innermost array becomes a property, so it
    // adds no level of children.
    juce::String nestedArrays (int levels)
    {
        return juce::String::repeatedString ("[", levels) + "1" + juce::String::repeatedString ("]", levels);
    }

    // The innermost object is written apart because it holds a number and not another object,
    // hence levels - 1 repeats. For 3 levels this gives {"a":{"a":{"b":1}}}. Below 1 level the
    // braces would not balance.
    juce::String nestedObjects (int levels)
    {
        return juce::String::repeatedString ("{\"a\":", levels - 1) + "{\"b\":1" + juce::String::repeatedString ("}", levels);
    }

    /** How many levels of children hang below the tree, following the first child. */
    int chainLength (juce::ValueTree tree)
    {
        auto length = 0;

        // The parameter is a copy of the handle, so stepping it down to the first child leaves the
        // caller's tree where it was.
        for (; tree.getNumChildren() > 0; tree = tree.getChild (0))
            ++length;

        return length;
    }

    /** Runs a function on a juce::Thread of the given stack size (0: JUCE's default) and waits. */
    class FunctionThread  : public juce::Thread
    {
    public:
        FunctionThread (std::function<void()> functionToRun, size_t stackSize)
            : juce::Thread ("reader test thread", stackSize), function (std::move (functionToRun))
        {
        }

        // False means that the thread did not start or was still running after 20 seconds. On true
        // the thread has ended, so the caller can read what the function wrote without a lock.
        bool runToCompletion()
        {
            return startThread() && waitForThreadToExit (20000);
        }

    private:
        void run() override   { function(); }

        std::function<void()> function;
    };
}

//==============================================================================
struct ConversionCase
{
    const char* what;
    // UTF-8, like the expected text; the test decodes both before it compares them.
    const char* json;
    // In the notation of describe(), starting from the root that convert() makes.
    const char* expected;
};

// Names each case in test listings by what it shows.
static void PrintTo (const ConversionCase& c, std::ostream* os)   { *os << c.what; }

class JsonConversion  : public ::testing::TestWithParam<ConversionCase> {};

TEST_P (JsonConversion, BuildsTheTreeByTheRules)
{
    const auto& c = GetParam();
    EXPECT_EQ (convert (juce::String::fromUTF8 (c.json)), juce::String::fromUTF8 (c.expected)) << c.what;
}

// Members are taken from last to first, so {"x": {"p": 1}, "y": [2]} gives y before x. Array items
// keep their order, and a scalar item is named by its index with containers counted too, so the 7
// in [{"k": 1}, 7] becomes property 1. Scalars in arrays turn into text, true as 1 and null as
// empty, while scalar members keep their type. The description is sensitive to order, so a change
// in the walking order fails here even if the content is the same.
static const ConversionCase conversionCases[] =
{
    { "scalar items become text named by position",
      R"([1, true, null, "x", 2.5, 2.0])",
      "root{0:string=1 1:string=1 2:string= 3:string=x 4:string=2.5 5:string=2.0}" },

    { "members go in from the last, objects and arrays become children named by key",
      R"({"a": 1, "b": {"c": [ {"d": "e"} ]}, "f": "g"})",
      "root{f:string=g a:int=1}[b{}[c{}[object{d:string=e}]]]" },

    { "an object member before an array member comes out second",
      R"({"x": {"p": 1}, "y": [2]})",
      "root{}[y{0:string=2} x{p:int=1}]" },

    { "empty containers still give children",
      R"({"a": [], "b": {}})",
      "root{}[b{} a{}]" },

    { "an array item that is an array",
      R"([[1, 2]])",
      "root{}[array{0:string=1 1:string=2}]" },

    { "positions count the children before a scalar item",
      R"([{"k": 1}, 7, [8], "z"])",
      "root{1:string=7 3:string=z}[object{k:int=1} array{0:string=8}]" },

    { "a top-level array of objects keeps the array's order",
      R"([{"n": 1}, {"n": 2}, {"n": 3}])",
      "root{}[object{n:int=1} object{n:int=2} object{n:int=3}]" },

    { "scalar members keep their type and null is a void value",
      R"({"i": 42, "l": 4294967296, "d": 0.5, "t": true, "f": false, "s": "x", "z": null})",
      "root{z:void= s:string=x f:bool=0 t:bool=1 d:double=0.5 l:int64=4294967296 i:int=42}" },

    { "whole numbers as text",
      R"([42, -7, 0, 2147483647, 2147483648, -9000000000, 9007199254740993])",
      "root{0:string=42 1:string=-7 2:string=0 3:string=2147483647 4:string=2147483648 5:string=-9000000000 6:string=9007199254740993}" },

    { "numbers with a fraction or an exponent as text",
      R"([2.0, 0.5, -0.25, 1e3, 1E-2, 123.456, 999999.5, 1000000.0, 1234567.5, 0.00001, 0.0001, 0.0])",
      "root{0:string=2.0 1:string=0.5 2:string=-0.25 3:string=1000.0 4:string=0.01 5:string=123.456 6:string=999999.5 "
      "7:string=1.0e6 8:string=1.2345675e6 9:string=1.0e-5 10:string=0.0001 11:string=0.0}" },

    { "true and false in an array",
      R"([true, false])",
      "root{0:string=1 1:string=0}" },

    { "string escapes are decoded",
      R"(["a\"b", "back\\slash", "a\/b", "tab\there", "line\nbreak", "\u00e9\u4e2d"])",
      "root{0:string=a\"b 1:string=back\\slash 2:string=a/b 3:string=tab\there 4:string=line\nbreak 5:string=\xc3\xa9\xe4\xb8\xad}" },

    { "text outside ASCII, in values and in keys",
      "{\"artistName\": \"Bj\xc3\xb6rk \xd0\x9a\xd0\xb8\xd0\xbd\xd0\xbe \xf0\x9f\x8e\xa4\", \"\xd0\xb6\xd0\xb0\xd0\xbd\xd1\x80\": {}}",
      "root{artistName:string=Bj\xc3\xb6rk \xd0\x9a\xd0\xb8\xd0\xbd\xd0\xbe \xf0\x9f\x8e\xa4}[\xd0\xb6\xd0\xb0\xd0\xbd\xd1\x80{}]" },

    { "a repeated key keeps its first place and its last value",
      R"({"a": 1, "b": 2, "a": 3})",
      "root{b:int=2 a:int=3}" },

    { "text after the top-level value is not read",
      R"({"n": 5} and then {"m": [[[ "unterminated)",
      "root{n:int=5}" },

    { "deep brackets after the top-level value are not read either",
      R"({"n": 5}[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[)",
      "root{n:int=5}" },

    { "brackets and quotes inside strings are text",
      R"({"bio": "[[[{{{ \"quoted [\" '[' ]]]", "s": '["single"]'})",
      "root{s:string=[\"single\"] bio:string=[[[{{{ \"quoted [\" '[' ]]]}" },

    { "minus signs before digits, with white space between as the parser allows",
      R"([-5, - 3, 1e-5, -0.5])",
      "root{0:string=-5 1:string=-3 2:string=1.0e-5 3:string=-0.5}" },

    { "a trailing comma is taken as the parser takes it",
      R"({"a": 1, "b": [2,],})",
      "root{a:int=1}[b{0:string=2}]" },

    { "white space around everything",
      " \n\t {\r\n \"a\" :\t[ 1 ,\n2 ] }  ",
      "root{}[a{0:string=1 1:string=2}]" },
};

// The tests are numbered by position in the table, so a case added in the middle shifts the
// numbers of those after it.
INSTANTIATE_TEST_SUITE_P (JsonReader, JsonConversion, ::testing::ValuesIn (conversionCases));

//==============================================================================
/** A tree that already holds something, to show that a refused text leaves it alone. */
class JsonReaderOnFilledTree  : public ::testing::Test
{
protected:
    // Runs on a new fixture for each test, which therefore begins with root{a:string=old
    // z:int=9}[models{}].
    void SetUp() override
    {
        tree.setProperty ("a", "old", nullptr);
        tree.setProperty ("z", 9, nullptr);
        tree.appendChild (juce::ValueTree ("models"), nullptr);
    }

    JsonToJuceReader reader;
    juce::ValueTree tree { "root" };
};

TEST_F (JsonReaderOnFilledTree, AppendsAfterExistingChildrenAndOverwritesSameNamedProperties)
{
    // Property a takes its new value in its old place, and z, which the text does not name, stays.
    // The models array is not merged into the child of that name but becomes a second one after
    // it.
    reader.ReadJsonSynchronous (R"({"a": "new", "models": [{"n": 1}]})", tree);
    EXPECT_EQ (describe (tree), "root{a:string=new z:int=9}[models{} models{}[object{n:int=1}]]");
}

TEST_F (JsonReaderOnFilledTree, FillsTheCallersTreeObject)
{
    reader.ReadJsonSynchronous (R"({"k": 1})", tree);
    // ValueTree's == asks whether both handles refer to the same node, not whether their contents
    // match, so a filled copy would not pass.
    EXPECT_TRUE (reader.targetTree == tree);
    EXPECT_EQ (tree.getProperty ("k"), juce::var (1));
}

TEST_F (JsonReaderOnFilledTree, TextsThatDoNotParseChangeNothing)
{
    // Taken once, before the loop. The texts share one reader and one tree, so a text that does
    // change the tree makes those after it fail as well.
    const auto before = describe (tree);

    // Besides broken syntax the list has empty containers and bare scalars at the top level, which
    // must add nothing either.
    const char* const texts[] =
    {
        "", "   ", "{}", "[]", "hello", "{", "[1,", "5", "\"text\"", "null",
        R"({"a":})", "[1 2]", "{'a': 1}", "[\"unterminated",
        "[-", "[- ", "{\"a\": -", "[-\"]\", [[[[1]]]]]", "[-x]", "[\"\\u12\"]", "{\"a\" 1}",
    };

    for (const auto* text : texts)
    {
        reader.ReadJsonSynchronous (text, tree);
        EXPECT_EQ (describe (tree), before) << text;
    }
}

TEST_F (JsonReaderOnFilledTree, RefusedTextKeepsTheLastParsedValue)
{
    JsonToJuceReader freshReader;
    juce::ValueTree other ("root");

    // The first call leaves a parsed value behind. The second points the reader at another tree
    // but does not replace that value, so afterwards the two fields belong to different calls.
    freshReader.ReadJsonSynchronous (R"({"first": 1})", other);
    freshReader.ReadJsonSynchronous ("{", tree);

    EXPECT_TRUE (freshReader.parsedJson.hasProperty ("first"));
    EXPECT_TRUE (freshReader.targetTree == tree);
}

TEST (JsonReader, InvalidTargetTreeGetsNothing)
{
    JsonToJuceReader reader;
    // A default-constructed ValueTree has no node behind it, so there is nothing that could hold
    // the properties and children this text asks for.
    juce::ValueTree invalid;
    reader.ReadJsonSynchronous (R"({"a": 1, "b": [1, {"c": 2}]})", invalid);
    EXPECT_FALSE (invalid.isValid());
}

TEST (JsonReader, OwnThreadConvertsTheLastParseUnderItsLock)
{
    juce::ValueTree first ("root");
    juce::ValueTree second ("root");
    // Declared before the reader, so it is destroyed after it; the reader is given a plain
    // pointer.
    juce::CriticalSection lock;

    JsonToJuceReader reader;
    reader.ReadJsonSynchronous (R"({"x": [1]})", first);
    // The thread takes its input from the reader's fields: the value parsed above is still in
    // parsedJson, and the target is exchanged here. Both fields are set before startThread(), so
    // the test does not race with the running thread.
    reader.targetTree = second;
    reader.treeLock = &lock;

    {
        // While the test holds the lock the thread cannot write, so the wait has to time out after
        // 100 ms with the tree still empty. Leaving the block releases the lock and lets the
        // thread finish.
        const juce::ScopedLock held (lock);
        ASSERT_TRUE (reader.startThread());
        EXPECT_FALSE (reader.waitForThreadToExit (100));
        EXPECT_EQ (second.getNumChildren(), 0);
    }

    ASSERT_TRUE (reader.waitForThreadToExit (10000));
    EXPECT_EQ (describe (second), "root{}[x{0:string=1}]");
}

//==============================================================================
TEST (JsonReaderNesting, TextAtTheLimitConverts)
{
    const auto limit = (int) JsonToJuceReader::maxNestingDepth;

    for (const auto& text : { nestedArrays (limit), nestedObjects (limit) })
    {
        JsonToJuceReader reader;
        juce::ValueTree tree ("root");
        reader.ReadJsonSynchronous (text, tree);
        // One less than the depth of the text, because the content of the outermost container goes
        // straight into root. With 3 levels, [[[1]]] gives root with an array in it and another
        // array in that, a chain of 2.
        EXPECT_EQ (chainLength (tree), limit - 1) << text;
    }
}

TEST (JsonReaderNesting, TextOneLevelBeyondTheLimitIsRefused)
{
    const auto limit = (int) JsonToJuceReader::maxNestingDepth;

    // The third text puts one array around limit nested ones, again limit + 1 levels. Its first
    // item is a string with a bracket in it, so a depth count that loses its place at the closing
    // quote would miss the real brackets after it.
    for (const auto& text : { nestedArrays (limit + 1), nestedObjects (limit + 1),
                              "[\"[\", " + nestedArrays (limit) + "]" })
    {
        JsonToJuceReader reader;
        juce::ValueTree tree ("root");
        reader.ReadJsonSynchronous (text, tree);
        // Refusal is total: the tree is not filled down to the limit first.
        EXPECT_EQ (describe (tree), "root{}") << text;
    }
}

TEST (JsonReaderNesting, BracketsInsideStringsDoNotCount)
{
    // 1000 opening brackets without a closing one. The second string starts with an escaped quote,
    // and a scan that took it for the end of the string would count the brackets behind it as
    // levels.
    const auto deepText = juce::String::repeatedString ("[{", 500);
    const auto json = "{\"bio\": \"" + deepText + "\", \"quoted\": \"\\\"" + deepText + "\"}";

    JsonToJuceReader reader;
    juce::ValueTree tree ("root");
    reader.ReadJsonSynchronous (json, tree);
    EXPECT_EQ (tree["bio"].toString(), deepText);
    EXPECT_EQ (tree["quoted"].toString(), "\"" + deepText);
}

/** Texts far deeper than any stack could take through a recursive parser. */
class JsonReaderDeepText  : public ::testing::Test
{
protected:
    static constexpr int levels = 100000;

    // Two texts never close their brackets and two are complete, so the refusal cannot rest on a
    // missing end. The last one opens two levels per repeat, 200000 in all. The texts are built
    // with the fixture, before a test body starts its clock.
    const juce::String deepTexts[4]
    {
        juce::String::repeatedString ("[", levels),
        nestedArrays (levels),
        nestedObjects (levels),
        juce::String::repeatedString ("{\"a\":[", levels),
    };

    /** Reads every deep text and says whether each was refused, leaving its tree empty. */
    bool allRefused() const
    {
        // The outcome is returned and not asserted here, so a worker thread can run this and leave
        // the asserting to the test's own thread.
        auto refused = true;

        for (const auto& text : deepTexts)
        {
            JsonToJuceReader reader;
            juce::ValueTree tree ("root");
            reader.ReadJsonSynchronous (text, tree);
            // The text has been read before the result is combined, so one failure does not keep
            // the later texts from being tried.
            refused = refused && tree.getNumChildren() == 0 && tree.getNumProperties() == 0;
        }

        return refused;
    }

    /** And one text at the limit, which must still come through whole. */
    static bool limitTextConverts()
    {
        JsonToJuceReader reader;
        juce::ValueTree tree ("root");
        // Guards against a reader that passes allRefused() simply by refusing everything.
        reader.ReadJsonSynchronous (nestedObjects (JsonToJuceReader::maxNestingDepth), tree);
        return chainLength (tree) == JsonToJuceReader::maxNestingDepth - 1;
    }
};

TEST_F (JsonReaderDeepText, IsRefusedQuicklyOnTheMessageThread)
{
    // The clock covers the four deep texts and not the text at the limit, which is read after the
    // time is checked.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE (allRefused());
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 2000.0);
    EXPECT_TRUE (limitTextConverts());
}

TEST_F (JsonReaderDeepText, IsRefusedOnAWorkerThreadOfDefaultStackSize)
{
    auto refused = false;
    auto converted = false;
    // The lambda writes to locals of this test by reference. They are read after runToCompletion()
    // has returned true, when the thread has ended.
    FunctionThread worker ([&] { refused = allRefused(); converted = limitTextConverts(); }, 0);

    ASSERT_TRUE (worker.runToCompletion());
    EXPECT_TRUE (refused);
    EXPECT_TRUE (converted);
}

TEST_F (JsonReaderDeepText, IsRefusedOnAThreadWithTheSmallestDesktopStack)
{
    // macOS gives secondary threads 512 KB unless told otherwise.
    auto refused = false;
    auto converted = false;
    // The size is passed explicitly, so the small stack is also tried on platforms with a larger
    // default.
    FunctionThread worker ([&] { refused = allRefused(); converted = limitTextConverts(); }, 512 * 1024);

    ASSERT_TRUE (worker.runToCompletion());
    EXPECT_TRUE (refused);
    EXPECT_TRUE (converted);
}

TEST (JsonReaderNesting, OwnThreadStopsAtTheLimitForAValueBuiltInCode)
{
    // A value set by hand never went through the text check; the conversion bounds itself.
    juce::var deep (1);

    // Deep enough to be far past the limit, shallow enough for var's own recursive destructor.
    for (auto i = 0; i < 5000; ++i)
    {
        // Each pass wraps the value so far in a one-item array, so 5000 passes put 5000 levels
        // around the 1.
        juce::Array<juce::var> wrapper;
        wrapper.add (deep);
        deep = wrapper;
    }

    juce::ValueTree tree ("root");
    JsonToJuceReader reader;
    reader.parsedJson = deep;
    reader.targetTree = tree;

    ASSERT_TRUE (reader.startThread());
    ASSERT_TRUE (reader.waitForThreadToExit (20000));
    // Where a text that is too deep is refused whole, this value is converted down to the limit
    // and cut off there. The chain is therefore as long as that of a text exactly at the limit.
    EXPECT_EQ (chainLength (tree), JsonToJuceReader::maxNestingDepth - 1);
}
