/*
 * Checks the logo resource on disk and the logo the editor builds from it. The first test reads
 * the SVG file and pins its exact byte size and its form: one line of printable ASCII. It then
 * parses the file and requires a single even-odd path made of straight absolute segments, with one
 * decimal in every number. The second test walks the editor's logo component tree and requires
 * exactly one DrawablePath. It counts that path's subpaths, closes and curves, which must match
 * the file's 18 M and 18 Z commands.
 */
#include "EditorHarness.h"

namespace
{
juce::File logoFile()
{
    // __FILE__ sits in tests/editor, so three parents up is the source root, and the test needs
    // the source tree present at run time.
    return juce::File (__FILE__).getParentDirectory().getParentDirectory().getParentDirectory().getChildFile (
        "resources/zvk-logo.svg");
}

TEST (EditorLogo, ResourceIsOneLineOfSvgWithOnePath)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE (logoFile().loadFileAsData (bytes));
    // Any edit to the resource changes its size and fails here.
    EXPECT_EQ (bytes.getSize(), 29589u);

    const auto text = bytes.toString();
    EXPECT_TRUE (text.startsWith ("<svg "));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    const auto* first = static_cast<const unsigned char*> (bytes.getData());
    // Every byte must be in 32..126, which rejects tabs, other control bytes and all non-ASCII
    // bytes.
    EXPECT_TRUE (
        std::all_of (first, first + bytes.getSize(), [] (unsigned char c) { return c >= 32 && c < 127; }));

    const auto svg = juce::parseXML (text);
    ASSERT_NE (svg, nullptr);
    EXPECT_EQ (svg->getTagName(), "svg");
    EXPECT_EQ (svg->getStringAttribute ("xmlns"), "http://www.w3.org/2000/svg");
    EXPECT_EQ (svg->getStringAttribute ("viewBox"), "0 0 1635 797");
    EXPECT_EQ (svg->getStringAttribute ("role"), "img");
    // Without width and height, the viewBox alone gives the mark's size.
    EXPECT_FALSE (svg->hasAttribute ("width"));
    EXPECT_FALSE (svg->hasAttribute ("height"));
    ASSERT_EQ (svg->getNumChildElements(), 1);

    const auto* path = svg->getChildElement (0);
    EXPECT_EQ (path->getTagName(), "path");
    EXPECT_EQ (path->getStringAttribute ("fill"), "#f4f1ea");
    EXPECT_EQ (path->getStringAttribute ("fill-rule"), "evenodd");

    // Straight segments in absolute coordinates, each number with one decimal.
    const auto data = path->getStringAttribute ("d");
    // Only M, L and Z with unsigned numbers may appear, so there are no relative or curve commands
    // and no negative coordinates.
    EXPECT_TRUE (data.containsOnly ("MLZ0123456789. "));
    EXPECT_EQ (data.retainCharacters ("M").length(), 18);
    EXPECT_EQ (data.retainCharacters ("Z").length(), 18);

    // The command letters become spaces, and the string is split on spaces; runs of spaces leave
    // empty tokens, which the next line drops.
    auto numbers = juce::StringArray::fromTokens (data.replaceCharacters ("MLZ", "   "), " ", "");
    numbers.removeEmptyStrings();
    EXPECT_GT (numbers.size(), 0);

    // Exactly one character must follow the first dot: "12.5" passes, while "12" and "12.50" fail.
    for (const auto& number : numbers)
        ASSERT_EQ (number.fromFirstOccurrenceOf (".", false, false).length(), 1) << number;
}

TEST (EditorLogo, EditorHoldsTheMarkAsOneEvenOddPath)
{
    qv::test::EditorHarness harness;
    ASSERT_NE (harness.editor.logo, nullptr);

    std::vector<const juce::DrawablePath*> paths;
    // The lambda is held in a std::function so that it can call itself for each child.
    std::function<void (const juce::Component&)> collect = [&] (const juce::Component& c)
    {
        if (auto* p = dynamic_cast<const juce::DrawablePath*> (&c))
            paths.push_back (p);

        for (auto* child : c.getChildren())
            collect (*child);
    };
    collect (*harness.editor.logo);

    ASSERT_EQ (paths.size(), 1u);
    const auto& path = paths.front()->getPath();
    // Even-odd winding matches the file's fill-rule, so holes in the mark stay open.
    EXPECT_FALSE (path.isUsingNonZeroWinding());
    EXPECT_EQ (paths.front()->getFill().colour, juce::Colour (0xfff4f1ea));

    int subPaths = 0, closed = 0, curves = 0;

    for (juce::Path::Iterator i (path); i.next();)
    {
        subPaths += i.elementType == juce::Path::Iterator::startNewSubPath ? 1 : 0;
        closed += i.elementType == juce::Path::Iterator::closePath ? 1 : 0;
        // The bool adds as 0 or 1.
        curves += i.elementType == juce::Path::Iterator::quadraticTo ||
                  i.elementType == juce::Path::Iterator::cubicTo;
    }

    EXPECT_EQ (subPaths, 18);
    EXPECT_EQ (closed, 18);
    EXPECT_EQ (curves, 0);
    // The parsed path must stay inside the viewBox.
    EXPECT_TRUE (juce::Rectangle<float> (0.0f, 0.0f, 1635.0f, 797.0f).contains (path.getBounds()));
}
} // namespace
