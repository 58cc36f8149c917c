#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The feed's own text layout for the assistant's markdown-like replies: bold and code
    spans, headings, bullet and numbered items and fenced code, laid out word by word so
    that the feed can measure a reply before painting it and reveal it one word after
    another. Message thread. */
namespace feedtext
{
    enum : juce::uint8 { boldStyle = 1, codeStyle = 2 };

    /** One piece of a line with one style. */
    struct Run
    {
        juce::String text;
        juce::uint8 flags = 0;
    };

    /** One placed piece of text; x and y are its top-left from the layout's origin. */
    struct Word
    {
        juce::String text;
        float x = 0, y = 0, w = 0, lineHeight = 0;
        juce::uint8 style = 0;
        int para = 0;
    };

    /** One laid-out paragraph: 0 plain, 1 list item, 2 heading, 3 code line. */
    struct Para
    {
        int kind = 0;
        juce::String marker;
        int firstWord = 0, wordCount = 0;
        float x = 0, y = 0, w = 0, h = 0;
    };

    struct Layout
    {
        std::vector<Word> words;
        std::vector<Para> paras;
        int height = 0;
        /** The cache key: the width and text it was built for (-1: never built). */
        int width = -1;
        juce::String text;

        /** Lays the text out for a width, shifted right by indent; nothing when the text
            and the width are those of the last build. */
        void build (const juce::String& text, int width, int indent);

        /** Draws the layout at origin. A negative elapsedMs draws all at once; otherwise
            word j fades in from msPerWord × j over fadeMs, and drawing stops at the first
            word not yet visible. Words outside the clip are not drawn. */
        void paint (juce::Graphics& g, juce::Point<float> origin, juce::Colour colour, double elapsedMs, double msPerWord,
                    double fadeMs) const;

        /** The words' glyphs, placed once on the first paint after a build (so that a frame
            of the animation only draws them); word j owns glyphs glyphStart[j] up to
            glyphStart[j + 1]. */
        mutable juce::GlyphArrangement glyphs;
        mutable std::vector<int> glyphStart;
        /** The widths of the text's blank-separated pieces, in the order the last build
            measured them: a new width of the same text lays the pieces out again without
            measuring them again. */
        std::vector<float> pieceWidths;
    };

    /** The styled runs of one line; a span opens only when it is closed later in the line. */
    std::vector<Run> parseInline (const juce::String& line);

    /** How many leading characters of text fit in maxWidth (at least 1 for a text longer
        than one character). */
    int fitChars (const juce::Font& font, const juce::String& text, float maxWidth);

    juce::Font bodyFont();
    juce::Font boldFont();
    juce::Font headFont();
    juce::Font codeFont();

    /** The font of a word of the given style in a paragraph of the given kind. */
    juce::Font wordFont (int paraKind, juce::uint8 style);
}
