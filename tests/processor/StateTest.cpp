/*
 * Tests how the processor saves and restores its state as a block of bytes: the magic "VC2!", a
 * four-byte little-endian text length, the UTF-8 XML text, then one zero byte. Each test builds a
 * fresh Processor, sometimes moves every parameter off its default with changeAll, then restores a
 * block and compares raw values read through rawValues. Damaged or ill-formed blocks must leave
 * every value as it stood. Well-formed blocks set only the parameters they name.
 */
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

using namespace qv;
using qv::test::setRawParameter;
using qv::test::stateBlock;

namespace
{
// The exact text a fresh instance writes: the parameters sorted by id, each at its default value.
const char* const freshText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Quillscope>"
                              "<PARAM id=\"qvMode\" value=\"0.0\"/>"
                              "<PARAM id=\"qvPeakHold\" value=\"1.0\"/>"
                              "<PARAM id=\"qvRange\" value=\"1.0\"/>"
                              "<PARAM id=\"qvResolution\" value=\"2.0\"/>"
                              "<PARAM id=\"qvSlope\" value=\"2.0\"/>"
                              "<PARAM id=\"qvSmoothing\" value=\"2.0\"/>"
                              "<PARAM id=\"qvSpeed\" value=\"1.0\"/>"
                              "</Quillscope>";

// rawValues reads in this order, and changeAll pairs its values with these ids by index.
const char* const ids[] = { "qvMode",  "qvResolution", "qvSmoothing", "qvSlope",
                            "qvSpeed", "qvRange",      "qvPeakHold" };

std::vector<float> rawValues (Processor& p)
{
    std::vector<float> values;

    for (auto* id : ids)
        values.push_back (p.apvts.getRawParameterValue (id)->load());

    return values;
}

void restore (Processor& p, const juce::MemoryBlock& data)
{
    p.setStateInformation (data.getData(), (int) data.getSize());
}

/** A processor whose parameters all stand away from their defaults. */
void changeAll (Processor& p)
{
    // Each value differs from its default in freshText; for example qvMode goes 0 to 2 and
    // qvPeakHold 1 to 0. So any restore that takes effect shows up in rawValues.
    const float values[] = { 2.0f, 4.0f, 0.0f, 3.0f, 3.0f, 2.0f, 0.0f };

    for (size_t i = 0; i < std::size (ids); ++i)
        setRawParameter (p.apvts, ids[i], values[i]);
}
} // namespace

TEST (State, AFreshInstanceWritesTheExactBlock)
{
    Processor p;
    juce::MemoryBlock data;
    // The block starts non-empty, so the exact size check below also shows that the old bytes are
    // replaced rather than appended to.
    data.fillWith (0xee);
    data.setSize (3);
    p.getStateInformation (data);

    const auto text = juce::String (freshText);
    // This is a count of bytes, not characters. It is the same here only because freshText is all
    // ASCII.
    const auto L = (size_t) text.getNumBytesAsUTF8();
    // 4 bytes of magic, 4 of length, L of text and 1 terminating zero.
    ASSERT_EQ (data.getSize(), L + 9);

    const auto* bytes = static_cast<const std::uint8_t*> (data.getData());
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    // Byte 7 is widened before its 24-bit shift, so that a high byte cannot land in the int sign
    // bit.
    EXPECT_EQ (bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | ((std::uint32_t) bytes[7] << 24),
               (std::uint32_t) L);
    EXPECT_EQ (std::string ((const char*) bytes + 8, L), std::string (freshText));
    EXPECT_EQ (bytes[8 + L], 0);
}

TEST (State, RoundTripRestoresEveryParameter)
{
    Processor source;
    changeAll (source);
    juce::MemoryBlock saved;
    source.getStateInformation (saved);

    Processor target;
    restore (target, saved);
    EXPECT_EQ (rawValues (target), rawValues (source));
    // The restored resolution (raw 4) must also reach the derived settings, not only the parameter
    // tree.
    EXPECT_EQ (target.getSettings().fftOrder, 15);
}

TEST (State, DamagedBlocksChangeNothing)
{
    // Only qvMode holds "0.0" in freshText, so this sets the mode to 2 and leaves the rest at
    // default.
    const auto good = stateBlock (juce::String (freshText).replace ("value=\"0.0\"", "value=\"2.0\""));

    auto wrongMagic = good;
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    auto cutShort = good;
    // Dropping 40 bytes cuts into the closing tags, so the text is no longer well-formed.
    cutShort.setSize (cutShort.getSize() - 40);
    auto shortByOne = good;
    // Magic and length remain, but no text and no terminating zero.
    shortByOne.setSize (8);

    struct Case
    {
        const char* name;
        juce::MemoryBlock data;
    };
    const Case cases[] = {
        { "empty", {} },
        { "8 bytes", shortByOne },
        { "wrong magic", wrongMagic },
        { "length 0", stateBlock ("<Quillscope><PARAM id=\"qvMode\" value=\"2.0\"/></Quillscope>", 0u) },
        { "top bit set",
          stateBlock ("<Quillscope><PARAM id=\"qvMode\" value=\"2.0\"/></Quillscope>", 0x80000010u) },
        { "cut-short text", cutShort },
        { "other root", stateBlock ("<Analyser><PARAM id=\"qvMode\" value=\"2.0\"/></Analyser>") },
        { "not xml", stateBlock ("qvMode=2") },
        // Well-formed, but read naively it recurses deep enough to overflow the stack.
        { "nested 100000 deep",
          stateBlock ("<Quillscope><PARAM id=\"qvMode\" value=\"2.0\"/>" +
                      juce::String::repeatedString ("<a>", 100000) +
                      juce::String::repeatedString ("</a>", 100000) + "</Quillscope>") },
    };

    // Each case starts from changed values, so a restore that wrongly took effect would move at
    // least qvMode.
    for (const auto& c : cases)
    {
        Processor p;
        changeAll (p);
        const auto before = rawValues (p);
        restore (p, c.data);
        EXPECT_EQ (rawValues (p), before) << c.name;
    }
}

TEST (State, RestoreRulesOfTheTree)
{
    struct Case
    {
        const char* name;
        juce::String text;
        float mode, range; // raw values after restoring over changeAll's state
    };
    // After changeAll, mode and range both stand at 2. An expected 2 therefore means the restore
    // left that parameter alone.
    const Case cases[] = {
        { "root in capitals", "<QUILLSCOPE><PARAM id=\"qvMode\" value=\"1.0\"/></QUILLSCOPE>", 1.0f, 2.0f },
        { "missing value gives the default", "<Quillscope><PARAM id=\"qvMode\"/></Quillscope>", 0.0f, 2.0f },
        { "the later duplicate wins",
          "<Quillscope><PARAM id=\"qvMode\" value=\"1.0\"/><PARAM id=\"qvMode\" value=\"0.0\"/></Quillscope>",
          0.0f, 2.0f },
        { "id letter case counts", "<Quillscope><PARAM id=\"qvmode\" value=\"1.0\"/></Quillscope>", 2.0f,
          2.0f },
        { "root without children keeps everything", "<Quillscope/>", 2.0f, 2.0f },
        { "unnamed parameters keep their values",
          "<Quillscope><PARAM id=\"qvRange\" value=\"0.0\"/></Quillscope>", 2.0f, 0.0f },
        { "a thousand unknown elements are passed over",
          "<Quillscope><PARAM id=\"qvMode\" value=\"1.0\"/>" + juce::String::repeatedString ("<x/>", 1000) +
              "</Quillscope>",
          1.0f, 2.0f },
    };

    for (const auto& c : cases)
    {
        Processor p;
        changeAll (p);
        restore (p, stateBlock (c.text));
        EXPECT_EQ (p.apvts.getRawParameterValue ("qvMode")->load(), c.mode) << c.name;
        EXPECT_EQ (p.apvts.getRawParameterValue ("qvRange")->load(), c.range) << c.name;
    }
}

TEST (State, TextIsReadOnlyWhereItIsUtf8InTheStrictSense)
{
    // The bytes stand in an attribute of an element that no state of ours holds, before
    // an element that sets the mode: the mode changes only where the text is read.
    const struct
    {
        const char* name;
        const char* bytes;
        bool read;
    } cases[] {
        { "two-byte form", "\xc3\xa9", true },
        { "three-byte form", "\xe2\x82\xac", true },
        { "four-byte form", "\xf0\x9d\x84\x9e", true },
        { "overlong two-byte form", "\xc1\xb2", false },
        { "overlong three-byte form", "\xe0\x80\xae", false },
        { "surrogate", "\xed\xa0\x80", false },
        { "above U+10FFFF", "\xf4\x90\x80\x80", false },
        { "continuation byte alone", "\x80", false },
        { "form cut short", "\xe2\x82", false },
    };

    for (const auto& c : cases)
    {
        juce::MemoryOutputStream text;
        text << "<Quillscope><x a=\"";
        text.write (c.bytes, std::strlen (c.bytes));
        text << "\"/><PARAM id=\"qvMode\" value=\"1.0\"/></Quillscope>";

        Processor p;
        restore (p, stateBlock (text.getMemoryBlock()));
        // A refused block leaves the mode at its fresh default of 0; an accepted one sets it to 1.
        EXPECT_EQ (p.apvts.getRawParameterValue ("qvMode")->load(), c.read ? 1.0f : 0.0f) << c.name;
    }
}

TEST (State, TrailingBytesAreIgnored)
{
    auto data = stateBlock ("<Quillscope><PARAM id=\"qvMode\" value=\"1.0\"/></Quillscope>");
    // The length field still ends the text before the appended bytes, so they are never parsed.
    data.setSize (data.getSize() - 1); // no terminating zero: the bytes behind the text follow at once
    data.append ("\xff\xfe garbage<<<", 14);
    Processor p;
    restore (p, data);
    EXPECT_EQ (p.apvts.getRawParameterValue ("qvMode")->load(), 1.0f);
}

TEST (State, ALengthBeyondTheBlockReadsTheTextToTheBlockEnd)
{
    Processor p;
    // The length claims far more than the block holds. The text is still read up to the block's
    // end and accepted.
    restore (p, stateBlock ("<Quillscope><PARAM id=\"qvMode\" value=\"1.0\"/></Quillscope>", 100000u));
    EXPECT_EQ (p.apvts.getRawParameterValue ("qvMode")->load(), 1.0f);
}

TEST (State, ATagInCapitalsIsKeptAndTheUsualTagStillAccepted)
{
    Processor p;
    restore (p, stateBlock ("<QUILLSCOPE><PARAM id=\"qvMode\" value=\"1.0\"/></QUILLSCOPE>"));
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    // Offset 8 skips magic and length; the 9 dropped bytes are those 8 plus the terminating zero.
    const auto text = juce::String::fromUTF8 ((const char*) saved.getData() + 8, (int) saved.getSize() - 9);
    EXPECT_TRUE (text.contains ("<QUILLSCOPE>")) << text;

    // Keeping the capitalised tag for saving does not stop the usual root from being accepted
    // later.
    restore (p, stateBlock ("<Quillscope><PARAM id=\"qvMode\" value=\"2.0\"/></Quillscope>"));
    EXPECT_EQ (p.apvts.getRawParameterValue ("qvMode")->load(), 2.0f);
}

TEST (State, ARootWithoutChildrenKeepsEveryValueAndTheNextSaveHoldsThem)
{
    Processor p;
    changeAll (p);
    const auto changed = rawValues (p);
    // A root without children names no parameter, so every changed value must survive.
    restore (p, stateBlock ("<Quillscope/>"));
    EXPECT_EQ (rawValues (p), changed);

    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    Processor other;
    // Restoring into a fresh instance proves the save held the changed values rather than the
    // defaults.
    restore (other, saved);
    EXPECT_EQ (rawValues (other), changed) << "saving right after a partial restore loses nothing";
}
