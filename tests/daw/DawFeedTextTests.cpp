// The feed's text layout: inline spans, paragraph kinds, gaps, cut words, fitChars and the
// word-by-word reveal.
#include "daw/agent/panel/FeedText.h"
#include "daw/look/PelPalette.h"

#include <gtest/gtest.h>

namespace
{
    // The default width of 400 leaves the short texts of these tests unwrapped, so a test that is
    // about wrapping passes its own width.
    feedtext::Layout laid (const juce::String& text, int width = 400, int indent = 0)
    {
        feedtext::Layout layout;
        layout.build (text, width, indent);
        return layout;
    }
}

TEST (DawFeedText, InlineSpansOpenOnlyWhenClosed)
{
    struct Case { const char* line; const char* runs; };
    // Flag 1 stands for a double-star pair, 2 for a backtick pair and 3 for both at once. The
    // first case splits into "a" with 1, " and " with 0 and "b" with 2. A mark without its partner
    // stays in the text as ordinary characters, and a single star is no mark at all.
    const Case cases[] = {
        { "**a** and `b`", "a/1| and /0|b/2" },
        { "an `open tick", "an `open tick/0" },
        { "a **pair only", "a **pair only/0" },
        { "`**x**`", "x/3" },
        { "*one*", "*one*/0" },
    };

    for (const auto& c : cases)
    {
        juce::StringArray runs;

        for (const auto& r : feedtext::parseInline (c.line))
            runs.add (r.text + "/" + juce::String ((int) r.flags));

        EXPECT_EQ (runs.joinIntoString ("|"), c.line[0] == 0 ? "" : c.runs) << c.line;
    }
}

TEST (DawFeedText, ParagraphKindsMarkersAndGaps)
{
    // Kind 0 is plain text, 1 a list item, 2 a heading and, further down, 3 a code line. A marker
    // counts only when a space follows it: "#word" stays plain, and "12.5 kg" is two plain words,
    // while "12. kg" is an item whose marker is "12.". The marker is not counted among the words.
    struct Case { const char* text; int kind; const char* marker; int words; };
    const Case cases[] = {
        { "#word", 0, "", 1 },
        { "## word", 2, "", 1 },
        { "12.5 kg", 0, "", 2 },
        { "12. kg", 1, "12.", 1 },
        { "- a", 1, "\xc2\xb7", 1 },
        { "* a", 1, "\xc2\xb7", 1 },
        { "plain words here", 0, "", 3 },
    };

    for (const auto& c : cases)
    {
        const auto l = laid (c.text);
        // Stops the test here, since the lines below index the first paragraph.
        ASSERT_EQ (l.paras.size(), 1u) << c.text;
        EXPECT_EQ (l.paras[0].kind, c.kind) << c.text;
        EXPECT_EQ (l.paras[0].marker, juce::String::fromUTF8 (c.marker)) << c.text;
        EXPECT_EQ (l.paras[0].wordCount, c.words) << c.text;
    }

    EXPECT_EQ (laid ("## word").words[0].text, "word");
    EXPECT_EQ (laid ("## word").height, laid ("# word").height) << "drawn like a one-hash heading";
    // Item text starts 13 to the right of a bullet and 19 to the right of a number; the indent of
    // 16 is added on top, which gives 35 in the next line.
    EXPECT_EQ (laid ("- a").words[0].x, 13.0f);
    EXPECT_EQ (laid ("3. a", 400, 16).words[0].x, 16.0f + 19.0f);

    // An unclosed fence makes every following line code.
    const auto fenced = laid ("before\n```\ncode one\n\nlast");
    // The fence line makes no paragraph of its own, so the four are "before", "code one", the
    // blank line and "last".
    ASSERT_EQ (fenced.paras.size(), 4u);
    EXPECT_EQ (fenced.paras[1].kind, 3);
    EXPECT_EQ (fenced.paras[2].kind, 3) << "a blank line inside the fence is a code line";
    EXPECT_EQ (fenced.paras[3].kind, 3);
    EXPECT_EQ (fenced.words[1].x, 9.0f);

    EXPECT_EQ (laid ("\n  \n\n").height, 0);
    EXPECT_TRUE (laid ("").paras.empty());
    EXPECT_EQ (laid ("# head").paras[0].y, 0.0f) << "a heading first has no space above";
    EXPECT_EQ (laid ("para\n\n# head").paras[1].y, 19.0f + 7.0f);
    // A heading right below a paragraph gets 6 above it. After a blank line the gap is 7, as the
    // line before shows, and not the sum of 13.
    EXPECT_EQ (laid ("para\n# head").paras[1].y, 19.0f + 6.0f);
    EXPECT_EQ (laid ("a\n\n\n\nb").paras[1].y, 19.0f + 7.0f) << "blank lines in a row add 7 once";
    EXPECT_EQ (laid ("# head").height, 20);
    EXPECT_EQ (laid ("```\nx\n```").height, 16);
}

TEST (DawFeedText, LongWordsAreCutAndFitCharsFollowsTheFont)
{
    const int width = 120;
    const auto word = juce::String::repeatedString ("m", 60);
    const auto l = laid (word, width);
    ASSERT_GT (l.words.size(), 1u) << "cut into pieces";

    juce::String joined;

    for (size_t i = 0; i < l.words.size(); ++i)
    {
        joined << l.words[i].text;
        EXPECT_EQ (l.words[i].y, 19.0f * (float) i) << "one piece a line";
        // Four units stay free at the right edge, so a piece may end at 116; the 0.01 allows for
        // float rounding.
        EXPECT_LE (l.words[i].x + l.words[i].w, (float) width - 4.0f + 0.01f);
    }

    EXPECT_EQ (joined, word);
    EXPECT_EQ (l.height, 19 * (int) l.words.size());

    const auto font = feedtext::bodyFont();
    EXPECT_EQ (feedtext::fitChars (font, "", 10), 0);
    EXPECT_EQ (feedtext::fitChars (font, "W", 0.5f), 1);
    EXPECT_EQ (feedtext::fitChars (font, "short", 1000), 5);
    EXPECT_EQ (feedtext::fitChars (font, "WWWW", 0.5f), 1) << "at least one";

    const juce::String text ("the quick brown fox jumps");
    // The limit lies just past a known prefix. The two checks below then pin the answer from both
    // sides: n characters fit and one more does not.
    const float limit = font.getStringWidthFloat ("the quick b") + 0.1f;
    const int n = feedtext::fitChars (font, text, limit);
    EXPECT_LE (font.getStringWidthFloat (text.substring (0, n)), limit);
    EXPECT_GT (font.getStringWidthFloat (text.substring (0, n + 1)), limit);

    // The same text and width build nothing again.
    auto cached = laid ("some text", 200);
    // The words are emptied by hand to show whether build ran: they stay empty for the same
    // arguments and come back once the width is 201.
    cached.words.clear();
    cached.build ("some text", 200, 0);
    EXPECT_TRUE (cached.words.empty());
    cached.build ("some text", 201, 0);
    EXPECT_FALSE (cached.words.empty());
}

TEST (DawFeedText, RevealDrawsOnlyTheWordsWhoseTimeCame)
{
    const auto l = laid ("- first second third", 300, 0);
    ASSERT_EQ (l.words.size(), 3u);
    const auto background = juce::Colours::black;

    juce::Image image (juce::Image::ARGB, 300, 40, true);
    {
        // The Graphics gets a scope of its own, so drawing has ended before the pixels are read.
        juce::Graphics g (image);
        g.fillAll (background);
        // At time 30 the first word is partly faded in, while the second, due one step of 55
        // later, has not begun.
        l.paint (g, { 0, 0 }, juce::Colours::white, 30.0, 55.0, 260.0);
    }

    const auto boxHasInk = [&image, background] (const feedtext::Word& w)
    {
        for (int y = (int) w.y; y < (int) (w.y + w.lineHeight); ++y)
            for (int x = (int) w.x; x < (int) (w.x + w.w); ++x)
                if (image.getPixelAt (x, y) != background)
                    return true;

        return false;
    };

    EXPECT_TRUE (boxHasInk (l.words[0])) << "the first word fades in";
    EXPECT_FALSE (boxHasInk (l.words[1])) << "the second word's box keeps the background";
    // This box is made by hand and covers the strip left of the first word, 13 - 3 = 10 wide,
    // where the bullet is drawn.
    EXPECT_TRUE (boxHasInk ({ "", 0, l.words[0].y, l.words[0].x - 3, l.words[0].lineHeight })) << "the marker shows";

    // The whole layout, as the feed shows a reply, for a look.
    const auto reply = laid ("## Mix notes\nThe **vocal** sits `2 dB` lower now.\n\n- bass tightened\n- drums opened\n1. check it\n```\nlimiter -1.0 dBTP\n```", 360);
    // The 8 extra rows are a margin of 4 above, from the paint origin, and 4 below.
    juce::Image shot (juce::Image::ARGB, 360, reply.height + 8, true);
    {
        juce::Graphics g (shot);
        g.fillAll (PelPalette::panel);
        reply.paint (g, { 0, 4 }, PelPalette::text, -1, 55, 260);
    }

    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("DawFeedText-reply.png");
    // A JUCE FileOutputStream appends to an existing file, so a picture from an earlier run has to
    // go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, out));
}
