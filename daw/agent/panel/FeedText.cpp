/*
 * Lays out text with light Markdown marks as positioned words and paints them, with an optional
 * word-by-word reveal. Layout::build goes through the lines, gives each paragraph a kind (1 list
 * item, 2 heading, 3 code, otherwise plain), lets parseInline split it into runs of one style and
 * wraps these into words. Layout::paint works from the stored words and paragraphs and makes the
 * glyphs on its first call after a build. Both choose fonts through slotOf, so a word is drawn in
 * the font it was measured in.
 */
#include "daw/agent/panel/FeedText.h"

#include "daw/look/PelPalette.h"

#include <cmath>
#include <optional>

namespace feed_text_detail
{
    using Chars = std::vector<juce::juce_wchar>;

    // Spreads the text into an array so that the parser can look ahead by index. Reaching a
    // character by index in a juce::String means walking from its start.
    Chars codePoints (const juce::String& text)
    {
        Chars chars;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
            chars.push_back (p.getAndAdvance());

        return chars;
    }

    bool holdsBacktick (const Chars& chars, size_t from)
    {
        for (size_t i = from; i < chars.size(); ++i)
            if (chars[i] == '`')
                return true;

        return false;
    }

    bool holdsPair (const Chars& chars, size_t from)
    {
        // Adding to the index instead of subtracting from the size keeps an empty array from
        // wrapping around to a huge unsigned bound.
        for (size_t i = from; i + 1 < chars.size(); ++i)
            if (chars[i] == '*' && chars[i + 1] == '*')
                return true;

        return false;
    }

    float widthOf (const juce::Font& font, const juce::String& text)
    {
        return font.getStringWidthFloat (text);
    }

    /** A numbered item's marker ("12."), or empty when the line is not one. */
    juce::String numberMarker (const juce::String& d)
    {
        if (d.length() < 3)
            return {};

        int digits = 0;

        while (digits < d.length() && juce::CharacterFunctions::isDigit (d[digits]))
            ++digits;

        // The digits must be followed by a dot and a blank: "12. Mix" gives the marker "12.",
        // while "3.5 dB" stays plain text because a 5 follows the dot.
        if (digits == 0 || digits + 1 >= d.length() || d[digits] != '.' || d[digits + 1] != ' ')
            return {};

        return d.substring (0, digits + 1);
    }

    // Counts the leading hashes, or gives 0 when no blank follows them: "## Mix" gives 2, "#1"
    // gives 0.
    int headingHashes (const juce::String& d)
    {
        int n = 0;

        while (n < d.length() && d[n] == '#')
            ++n;

        return n > 0 && n < d.length() && d[n] == ' ' ? n : 0;
    }
}

namespace feedtext
{
    juce::Font bodyFont()  { return juce::Font (13.5f, juce::Font::plain); }
    juce::Font boldFont()  { return juce::Font (13.5f, juce::Font::bold); }
    juce::Font headFont()  { return juce::Font (14.0f, juce::Font::bold); }
    juce::Font codeFont()  { return juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::plain); }

    namespace
    {
        enum class FontSlot { body, bold, head, code };

        // Code wins over the paragraph kind, and a heading ignores the bold style because its font
        // is bold already.
        FontSlot slotOf (int paraKind, juce::uint8 style)
        {
            if (paraKind == 3 || (style & codeStyle) != 0)
                return FontSlot::code;

            if (paraKind == 2)
                return FontSlot::head;

            return (style & boldStyle) != 0 ? FontSlot::bold : FontSlot::body;
        }
    }

    juce::Font wordFont (int paraKind, juce::uint8 style)
    {
        switch (slotOf (paraKind, style))
        {
            case FontSlot::code: return codeFont();
            case FontSlot::head: return headFont();
            case FontSlot::bold: return boldFont();
            case FontSlot::body: break;
        }

        return bodyFont();
    }

    namespace
    {
        /** The four fonts of a layout, made once per build or paint: a new font finds its
            typeface again on first use, which costs more than measuring a word. */
        struct LayoutFonts
        {
            // Indexed by FontSlot, so the size must grow with that enum.
            std::optional<juce::Font> made[4];

            // The returned reference points into this object and is valid as long as it lives.
            const juce::Font& of (int paraKind, juce::uint8 style)
            {
                const auto slot = slotOf (paraKind, style);
                auto& font = made[(size_t) slot];

                if (! font.has_value())
                    font = wordFont (paraKind, style);

                return *font;
            }
        };
    }

    // Splits a line at its style marks and drops the marks: "a **b** c" gives "a ", a bold "b" and
    // " c". An opening mark without a partner later in the line stays as text. The two styles
    // toggle independently, so a run can be both bold and code.
    std::vector<Run> parseInline (const juce::String& line)
    {
        using namespace feed_text_detail;
        const auto chars = codePoints (line);
        std::vector<Run> runs;
        size_t runStart = 0;
        bool bold = false, code = false;

        // A run is the characters between two markers, taken as one piece.
        const auto close = [&] (size_t end)
        {
            // Two marks in a row, or a mark at the start of the line, enclose nothing and yield no
            // run.
            if (end > runStart)
                runs.push_back ({ juce::String (juce::CharPointer_UTF32 (chars.data() + runStart),
                                                juce::CharPointer_UTF32 (chars.data() + end)),
                                  (juce::uint8) ((bold ? boldStyle : 0) | (code ? codeStyle : 0)) });
        };

        for (size_t i = 0; i < chars.size(); ++i)
        {
            const auto c = chars[i];

            // A closing mark needs no look ahead; an opening one counts if another backtick
            // follows.
            if (c == '`' && (code || holdsBacktick (chars, i + 1)))
            {
                close (i);
                code = ! code;
                runStart = i + 1;
                continue;
            }

            if (c == '*' && i + 1 < chars.size() && chars[i + 1] == '*' && (bold || holdsPair (chars, i + 2)))
            {
                close (i);
                bold = ! bold;
                // Steps over the second star, so that it can't count again as the start of another
                // pair.
                ++i;
                runStart = i + 1;
                continue;
            }
        }

        close (chars.size());
        return runs;
    }

    // Finds by halving how many leading characters fit, taking the width to grow with the length.
    // A text that isn't empty gives at least 1, even when that character is too wide, so the loops
    // in build move forward with each piece.
    int fitChars (const juce::Font& font, const juce::String& text, float maxWidth)
    {
        const int length = text.length();

        if (length <= 1 || font.getStringWidthFloat (text) <= maxWidth)
            return length;

        int low = 1, high = length;

        while (low < high)
        {
            // Rounds up: with low 1 and high 2 the middle must be 2. Rounding down would give 1,
            // and `low = mid` would then loop for ever.
            const int mid = (low + high + 1) / 2;

            if (font.getStringWidthFloat (text.substring (0, mid)) <= maxWidth)
                low = mid;
            else
                high = mid - 1;
        }

        return juce::jmax (1, low);
    }

    void Layout::build (const juce::String& newText, int newWidth, int indent)
    {
        using namespace feed_text_detail;

        if (newWidth == width && newText == text)
            return;

        // The same text at another width: its pieces keep their widths.
        std::vector<float> known;

        if (newText == text)
            known.swap (pieceWidths);

        pieceWidths.clear();
        size_t nextKnown = 0;
        // Hands out the known widths by call order, so the calls must come in the same sequence in
        // each build of a text. Widths of cut pieces depend on the layout width; they use widthOf
        // directly, as one of them here would shift the widths after it.
        const auto measure = [&] (const juce::Font& font, const juce::String& piece)
        {
            const float w = nextKnown < known.size() ? known[nextKnown] : widthOf (font, piece);
            ++nextKnown;
            pieceWidths.push_back (w);
            return w;
        };

        words.clear();
        paras.clear();
        // Emptying the glyphs and their index tells paint to make them again.
        glyphs.clear();
        glyphStart.clear();
        width = newWidth;
        text = newText;

        LayoutFonts fonts;
        const float ind = (float) indent;
        // Leaves 4 pixels free on the right and never goes below 60, so a very narrow panel still
        // has room for some text: a width of 65 gives 61, a width of 64 gives 60.
        const float maxX = newWidth < 65 ? 60.0f : (float) newWidth - 4.0f;
        float y = 0;
        // Starts true so that blank lines or a heading at the top add no space.
        bool inFence = false, afterGap = true;

        for (const auto& line : juce::StringArray::fromLines (newText))
        {
            const auto t = line.trim();

            // A fence line shows no text, and whatever follows its backticks is dropped. If the
            // closing fence is still to come, the rest of the text counts as code.
            if (t.startsWith ("```"))
            {
                inFence = ! inFence;
                afterGap = true;
                continue;
            }

            if (t.isEmpty() && ! inFence)
            {
                // Several blank lines in a row make a single gap. Inside a fence they don't get
                // here and keep their own line.
                if (! afterGap)
                    y += 7;

                afterGap = true;
                continue;
            }

            Para para;
            juce::String body;
            float x0 = ind;
            const auto d = line.trimStart();

            if (inFence)
            {
                para.kind = 3;
                // Takes the untrimmed line, since the indentation belongs to the code.
                body = line;
                x0 = ind + 9;
            }
            else if (const int hashes = headingHashes (d); hashes > 0)
            {
                para.kind = 2;
                body = d.substring (hashes).trimStart();

                if (! afterGap)
                    y += 6;
            }
            else if (d.startsWith ("- ") || d.startsWith ("* "))
            {
                para.kind = 1;
                para.marker = juce::String::fromUTF8 ("\xc2\xb7");
                body = d.substring (2);
                x0 = ind + 13;
            }
            else if (const auto marker = numberMarker (d); marker.isNotEmpty())
            {
                para.kind = 1;
                para.marker = marker;
                // Skips the marker and its blank: for "12. Mix" the body starts at index 4.
                body = d.substring (marker.length() + 1);
                x0 = ind + 19;
            }
            else
            {
                body = line;
            }

            const float paraY = y;
            const float v = para.kind == 3 ? 16.0f : (para.kind == 2 ? 20.0f : 19.0f);
            const int paraIndex = (int) paras.size();
            para.firstWord = (int) words.size();
            float end = paraY;

            if (para.kind == 3)
            {
                const auto& font = fonts.of (3, codeStyle);
                auto rest = body;
                float x = x0, lineTop = paraY;
                int pieces = 0;

                // Runs at least once, so a blank line of code gets an empty piece and with it a
                // line's height.
                do
                {
                    int n = rest.isEmpty() ? 0 : fitChars (font, rest, maxX - x);

                    if (n < rest.length())
                    {
                        const int blank = rest.substring (0, n).lastIndexOfChar (' ');

                        // Breaks after the last blank that fits and keeps that blank on the upper
                        // piece: if 7 characters of "ab cd ef" fit, the pieces are "ab cd " and
                        // "ef". A blank at index 0 is ignored, as it would leave a piece of one
                        // blank.
                        if (blank >= 1)
                            n = blank + 1;
                    }

                    const auto piece = rest.substring (0, n);
                    words.push_back ({ piece, x, lineTop, widthOf (font, piece), v, codeStyle, paraIndex });
                    rest = rest.substring (n);
                    ++pieces;
                    // Continued lines sit 14 pixels further in, which sets them apart from new
                    // lines of code.
                    x = x0 + 14;
                    lineTop += v;
                }
                while (rest.isNotEmpty());

                end = paraY + v * (float) pieces;
            }
            else
            {
                float x = x0, lineTop = paraY;
                bool placed = false;

                for (const auto& run : parseInline (body))
                {
                    const auto& font = fonts.of (para.kind, run.flags);
                    const float blankWidth = measure (font, " ");

                    for (auto piece : juce::StringArray::fromTokens (run.text, " ", ""))
                    {
                        // Repeated blanks give empty pieces; skipping them folds the blanks into
                        // one space.
                        if (piece.isEmpty())
                            continue;

                        float pw = measure (font, piece);

                        // Without `placed`, a first word that is too wide would move down and
                        // leave an empty line above it.
                        if (x + pw > maxX && placed)
                        {
                            x = x0;
                            lineTop += v;
                        }

                        // Cuts a word that is wider than the rest of its line. By now it stands at
                        // the line start, so there is no better place to wrap. A single character
                        // is placed even if it is too wide, which ends the loop.
                        while (piece.length() > 1 && pw > maxX - x)
                        {
                            const int n = fitChars (font, piece, maxX - x);
                            const auto head = piece.substring (0, n);
                            words.push_back ({ head, x, lineTop, widthOf (font, head), v, run.flags, paraIndex });
                            piece = piece.substring (n);
                            pw = widthOf (font, piece);
                            x = x0;
                            lineTop += v;
                        }

                        words.push_back ({ piece, x, lineTop, pw, v, run.flags, paraIndex });
                        x = x + pw + blankWidth;
                        placed = true;
                    }
                }

                // A paragraph without words, such as a lone "- ", still takes up one line.
                end = lineTop + v;
            }

            para.wordCount = (int) words.size() - para.firstWord;
            para.x = ind;
            para.y = paraY;
            para.w = juce::jmax (1.0f, (float) newWidth - ind);
            para.h = end - paraY;
            paras.push_back (para);
            y = end;
            afterGap = false;
        }

        height = (int) std::ceil (juce::jmax (y, 0.0f));
    }

    void Layout::paint (juce::Graphics& g, juce::Point<float> origin, juce::Colour colour, double elapsedMs, double msPerWord,
                        double fadeMs) const
    {
        // Word j starts to appear after j times msPerWord and is full after fadeMs more. With 40
        // and 200, at 140 ms word 1 stands at 0.5, word 3 at 0.1 and word 4 is hidden. A negative
        // elapsed time shows the whole text at once.
        const auto opacityOf = [&] (size_t j)
        {
            if (elapsedMs < 0)
                return 1.0f;

            return (float) juce::jlimit (0.0, 1.0, (elapsedMs - msPerWord * (double) j) / juce::jmax (fadeMs, 1.0));
        };

        // Code backgrounds are painted before the words, which would otherwise be covered. They
        // have their full height from the start of the reveal.
        for (const auto& para : paras)
            if (para.kind == 3 && para.wordCount > 0)
            {
                g.setColour (PelPalette::lcd.withMultipliedAlpha (0.55f));
                g.fillRect (origin.x + para.x + 2, origin.y + para.y, juce::jmax (para.w - 2, 0.0f), para.h);
            }

        // The index holds one start per word plus an end mark, so another size means that build
        // has run since. Even a layout without words gets its single end mark.
        if (glyphStart.size() != words.size() + 1)
        {
            // Each word sits centred on its line, as a centred-left text box would place it.
            glyphs.clear();
            glyphStart.clear();
            LayoutFonts fonts;

            for (const auto& word : words)
            {
                glyphStart.push_back (glyphs.getNumGlyphs());
                const auto& font = fonts.of (paras[(size_t) word.para].kind, word.style);
                glyphs.addLineOfText (font, word.text, word.x,
                                      word.y + (word.lineHeight - font.getHeight()) * 0.5f + font.getAscent());
            }

            // Closes the range of the last word, so the drawing loop can read `j + 1` for each
            // word.
            glyphStart.push_back (glyphs.getNumGlyphs());
        }

        const auto clip = g.getClipBounds().toFloat();
        // The glyphs are kept in layout coordinates; moving them here lets them be reused when the
        // text scrolls.
        const auto shift = juce::AffineTransform::translation (origin);

        for (size_t j = 0; j < words.size(); ++j)
        {
            const float opacity = opacityOf (j);

            // Later words start later, so after the first hidden word the rest are hidden too.
            if (opacity <= 0)
                break;

            const auto& word = words[j];
            const float top = origin.y + word.y;

            if (top > clip.getBottom() || top + word.lineHeight < clip.getY())
                continue;

            const int kind = paras[(size_t) word.para].kind;
            auto c = colour;

            if ((word.style & codeStyle) != 0 || kind == 3)
                c = PelPalette::lcdText;
            else if (kind == 2)
                c = PelPalette::text;

            g.setColour (c.withMultipliedAlpha (opacity));

            for (int k = glyphStart[j]; k < glyphStart[j + 1]; ++k)
                glyphs.getGlyph (k).draw (g, shift);
        }

        for (const auto& para : paras)
        {
            // A marker shows up with its first word. The count is tested before the index is used,
            // because an empty item at the end has a firstWord just past the last word.
            if (para.marker.isEmpty() || para.wordCount == 0 || opacityOf ((size_t) para.firstWord) <= 0)
                continue;

            const auto& first = words[(size_t) para.firstWord];
            g.setColour (PelPalette::textFaint);
            g.setFont (bodyFont());
            // The box ends 3 pixels before the first word and the marker is set to its right, so
            // the dots of "9." and "10." line up.
            g.drawText (para.marker,
                        juce::Rectangle<float> (origin.x + para.x, origin.y + first.y, juce::jmax (0.0f, first.x - 3 - para.x),
                                                first.lineHeight),
                        juce::Justification::centredRight, false);
        }
    }
}
