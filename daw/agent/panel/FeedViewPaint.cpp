// The feed's painting: every block kind with its reveal, the picture tiles, the summary of a
// folded exchange, and the click zones that hover, clicks and tooltips hit-test.
#include "daw/agent/panel/EngineerPanel.h"

#include "daw/agent/panel/FeedClock.h"
#include "daw/agent/panel/FeedDraw.h"
#include "daw/look/PelPalette.h"

#include <cmath>

namespace feed_paint_detail
{
    using Block = EngineerPanel::FeedView::Block;

    const juce::Colour liveOrange { 0xffe8913a };
    // The same 55 ms step is written out again in animating() and in paintConsole. A change here
    // has to be made there too, or frames stop before the last word is drawn.
    constexpr double revealMs = 320.0, msPerWord = 55.0, wordFadeMs = 260.0;

    juce::Font bold (float height)        { return juce::Font (height, juce::Font::bold); }
    juce::Font plain (float height)       { return juce::Font (height, juce::Font::plain); }
    juce::Font kerned (juce::Font font)   { return font.withExtraKerningFactor (0.07f); }

    const juce::String& arrow()
    {
        static const auto text = juce::String::fromUTF8 (" \xe2\x86\x92 ");
        return text;
    }

    /** The words of a verbs row that its offers show, with their codes, in row order. */
    std::vector<std::pair<juce::String, int>> verbWords (const Block& b)
    {
        // The codes are the ones mouseDown and tooltipAt switch on, and they do not follow the
        // row's order: "skip" is 5 yet stands before "retry", 4. Undo and jump also need their
        // target, so a row without one does not offer them.
        std::vector<std::pair<juce::String, int>> words;

        if (b.hasMoves && b.undoId.isNotEmpty()) words.emplace_back ("undo run", 0);
        if (b.offerCompare)                      words.emplace_back ("a/b", 1);
        if (b.hasMoves && b.jumpStem.isNotEmpty()) words.emplace_back ("jump", 2);
        if (b.offerDoIt)                         words.emplace_back ("do it", 3);
        if (b.offerSkip)                         words.emplace_back ("skip", 5);
        if (b.offerRetry)                        words.emplace_back ("retry", 4);
        if (b.offerPrint)                        words.emplace_back ("print to audio + auto mix", 7);

        return words;
    }

    void underline (juce::Graphics& g, int x, int y, int width)
    {
        g.fillRect (x, y, width, 1);
    }
}

using namespace feed_paint_detail;
using namespace feeddraw;

juce::Font EngineerPanel::FeedView::proseFont()  { return plain (13.5f); }
juce::Font EngineerPanel::FeedView::rowFont()    { return plain (13.0f); }

// Minutes are not split into hours: 125400 ms gives "2:05" and 3725000 ms gives "62:05".
juce::String EngineerPanel::FeedView::runClock (juce::uint32 runMs)
{
    const auto seconds = runMs / 1000u;
    return juce::String (seconds / 60u) + ":" + juce::String (seconds % 60u).paddedLeft ('0', 2);
}

// Splits the run's text into a label and a clock. "mixing · pass 2" after 65000 ms becomes the
// label "MIXING" and the clock "pass 2 · 1:05", followed by the spend once there is any.
EngineerPanel::FeedView::LiveText EngineerPanel::FeedView::liveText (const juce::String& runText, juce::uint32 runMs,
                                                                     double costUsd, bool estimate)
{
    LiveText t;
    t.label = (runText.isEmpty() ? juce::String ("working") : runText).toUpperCase();
    juce::String pass;

    // Searched after the change to upper case, so the text may spell "pass" in any case. The 3
    // skips the blank, the dot and the blank before it.
    if (const int at = t.label.indexOf (juce::String::fromUTF8 (" \xc2\xb7 PASS")); at >= 0)
    {
        pass = t.label.substring (at + 3).toLowerCase();
        t.label = t.label.substring (0, at);
    }

    if (pass.isNotEmpty())
        t.clock = pass + juce::String::fromUTF8 (" \xc2\xb7 ");

    t.clock += runClock (runMs);

    if (costUsd > 0.0)
        t.clock += juce::String::fromUTF8 (" \xc2\xb7 ") + spendText (costUsd, costUsd < 0.1 ? 3 : 2, estimate);

    return t;
}

// Sums up the blocks from here to the next user line. Two moves, a tool row with a foldCount of 3,
// one failed tool and a last delta to "-14" read "5 moves · 1 failed · → -14". Without moves only
// the failures are named, else "reply" if there was prose, else nothing.
juce::String EngineerPanel::FeedView::foldSummary (int index) const
{
    int moves = 0, failed = 0;
    bool replied = false;
    juce::String last;

    // An index of -1 starts the count at the first block.
    for (size_t j = (size_t) juce::jmax (0, index + 1); j < blocks.size() && blocks[j].kind != user; ++j)
    {
        const auto& b = blocks[j];

        if (b.kind == move && ! b.preview)
            ++moves;
        else if (b.kind == tool)
        {
            if (b.failed)
            {
                ++failed;
                continue;
            }

            const auto verb = b.toolVerb.toLowerCase();

            // Calls still running, calls without a result and the verbs that only look or talk
            // changed nothing in the mix, so they are not moves.
            if (b.pendingCall != 0 || b.noResult || verb == "read" || verb == "measure" || verb == "plan" || verb == "ask"
                || verb == "note")
                continue;

            // A row can stand for several calls; one whose foldCount is 0 still counts as one
            // move.
            moves += juce::jmax (1, (int) b.foldCount);
        }
        else if (b.kind == prose)
            replied = true;
        else if (b.kind == delta)
            last = b.now;
    }

    const auto f = failed > 0 ? juce::String (failed) + " failed" : juce::String();
    const auto dot = juce::String::fromUTF8 (" \xc2\xb7 ");

    if (moves <= 0)
        return f.isNotEmpty() ? f : (replied ? juce::String ("reply") : juce::String());

    auto s = juce::String (moves) + (moves == 1 ? " move" : " moves");

    if (f.isNotEmpty())
        s += dot + f;

    if (last.isNotEmpty())
        s += dot + juce::String::fromUTF8 ("\xe2\x86\x92 ") + last;

    return s;
}

// Tells whether another frame is needed. Each length has to last at least as long as the reveal it
// covers, because when this turns false the frames may stop with the text half shown.
bool EngineerPanel::FeedView::animating() const
{
    const auto now = feedclock::now();
    // Reads the difference as signed, so it also holds when the millisecond clock wraps.
    const auto before = [now] (juce::uint32 from, juce::uint32 length) { return (juce::int32) (now - (from + length)) < 0; };

    if (liveIndex >= 0)
        return true;

    if (blocks.empty() && observationsShownAt != 0)
    {
        // What the formula below gives for no cards at all: 6 × 55 + 2500.
        juce::uint32 length = 2830;

        if (! observations.isEmpty())
        {
            juce::uint32 steps = 6;

            // An estimate that needs no word splitting: one word per five characters and four more
            // for each card. A single card of 100 characters gives 6 + 20 + 4 = 30 steps, so 4150
            // ms.
            for (const auto& o : observations)
                steps += (juce::uint32) o.text.length() / 5u + 4u;

            length = steps * 55u + 2500u;
        }

        if (before (observationsShownAt, length))
            return true;
    }

    for (const auto& b : blocks)
    {
        // A revealAt of 0 marks a block that appears at once and needs no frames.
        if (b.revealAt == 0)
            continue;

        juce::uint32 d = 600;

        if (b.kind == move)
            d = 1600;
        else if (b.kind == prose)
            d = (juce::uint32) b.layout.words.size() * 55u + 220u;

        if (before (b.revealAt, d))
            return true;
    }

    return false;
}

// Drawn as a path centred on the row, so it does not depend on a font having the sign.
void EngineerPanel::FeedView::promptMark (juce::Graphics& g, juce::Rectangle<int> r, juce::Colour c)
{
    const auto m = (float) (r.getY() + r.getHeight() / 2);
    const auto x = (float) r.getX();
    juce::Path p;
    p.startNewSubPath (x + 3.0f, m - 4.0f);
    p.lineTo (x + 7.0f, m);
    p.lineTo (x + 3.0f, m + 4.0f);
    g.setColour (c);
    g.strokePath (p, juce::PathStrokeType (1.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// A name that is absolute or starts with "~" is used as it stands; another is looked up in the
// chats folder. The result is an empty File when there is no name or no folder, which callers have
// to expect.
juce::File EngineerPanel::pictureFile (const juce::String& name) const
{
    if (name.isEmpty())
        return {};

    if (name.startsWith ("~") || juce::File::isAbsolutePath (name))
        return juce::File (name);

    const auto folder = chatsFolder ? chatsFolder() : juce::File();

    if (folder == juce::File())
        return {};

    return folder.getChildFile (name);
}

// Goes through the image cache, so that a repaint need not decode the file again. A file that is
// absent or cannot be read as an image gets a thin frame with a diagonal.
void EngineerPanel::paintThumb (juce::Graphics& g, const juce::File& file, juce::Rectangle<int> r)
{
    if (r.isEmpty())
        return;

    const auto image = file.existsAsFile() ? juce::ImageCache::getFromFile (file) : juce::Image();

    if (image.isValid())
    {
        // An image is drawn at the opacity of the colour set last: the tile's faint frame
        // colour would leave the picture nearly invisible.
        juce::Graphics::ScopedSaveState saved (g);
        g.setOpacity (1.0f);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // Keeps the proportions, and an image smaller than the tile is centred at its own size,
        // not blown up.
        g.drawImageWithin (image, r.getX(), r.getY(), r.getWidth(), r.getHeight(),
                           juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
        return;
    }

    g.setColour (PelPalette::textFaint);
    g.drawRect (r, 1);
    g.drawLine ((float) r.getX(), (float) r.getY(), (float) r.getRight(), (float) r.getBottom(), 1.0f);
}

// Lays the tiles out in rows and leaves one zone per tile, which mouseDown turns into
// pressPicture.
void EngineerPanel::FeedView::paintPictures (juce::Graphics& g, const Block& b, int index, int x, int y)
{
    // A tile is 72 px with a gap of 6, and the last in a row needs no gap, hence the + 6. A width
    // of 400 from x 16 holds 390 / 78 = 5 tiles; tile 7 then sits in column 2 of row 1. A narrow
    // feed still gets one column.
    const int columns = juce::jmax (1, (laidOutWidth - x + 6) / 78);

    for (int j = 0; j < b.pictureFiles.size(); ++j)
    {
        const juce::Rectangle<int> tile (x + (j % columns) * 78, y + (j / columns) * 78, 72, 72);
        g.setColour (juce::Colours::black.withAlpha (0.14f));
        g.fillRoundedRectangle (tile.toFloat(), 2.0f);
        g.setColour (juce::Colours::white.withAlpha (0.1f));
        g.drawRoundedRectangle ((float) tile.getX() + 0.5f, (float) tile.getY() + 0.5f, 71.0f, 71.0f, 2.0f, 1.0f);

        const auto file = panel.pictureFile (b.pictureFiles[j]);

        if (file.existsAsFile())
            paintThumb (g, file, tile.reduced (3));
        else
        {
            g.setColour (PelPalette::textFaint);
            g.setFont (whyFont());
            g.drawFittedText ("picture\nmissing", tile.reduced (4), juce::Justification::centred, 2);
        }

        if (hoverBlock == index && hoverAction == 300 + j)
        {
            g.setColour (juce::Colours::white.withAlpha (0.06f));
            g.fillRect (tile);
        }

        // Added for a missing picture too, so that clicking it brings the status line of
        // pressPicture.
        zones.push_back ({ index, tile, 300 + j });
    }
}

// Walks the blocks from the top, draws those that touch the clip and collects the click zones
// along the way. An empty feed shows the console instead.
void EngineerPanel::FeedView::paint (juce::Graphics& g)
{
    if (blocks.empty())
    {
        paintConsole (g);
        return;
    }

    // Read once, so that all blocks of a frame are animated for the same moment.
    const auto now = feedclock::now();
    const auto clip = g.getClipBounds();
    zones.clear();
    int y = 6;
    bool hiding = false;

    for (size_t i = 0; i < blocks.size(); ++i)
    {
        // Only a user line can be folded; it stays visible itself and hides what follows up to the
        // next user line. scrollBlockIntoView repeats this walk.
        auto& b = blocks[i];

        if (b.kind == user)
            hiding = b.folded;
        else if (hiding)
            continue;

        const int h = blockHeight (b);

        if (y + h >= clip.getY() && clip.getY() + clip.getHeight() >= y)
            paintBlock (g, b, (int) i, { 0, y, laidOutWidth, h }, now);

        y += h;
    }
}

// Draws one block inside area and pushes its zones in the same coordinates. The heights have to
// agree with blockHeight, which gave the area; rows are cut to what is left of h, so a block that
// is too short loses its lower rows and does not run into the next one.
void EngineerPanel::FeedView::paintBlock (juce::Graphics& g, Block& b, int index, juce::Rectangle<int> area,
                                          juce::uint32 now)
{
    double t = 1.0;

    if (b.revealAt != 0)
    {
        // Signed, so a block whose reveal lies ahead gives a negative t, and it is then neither
        // drawn nor clickable. After 160 ms t is 0.5: half opacity and 1.5 px below its final
        // place.
        t = (double) (juce::int32) (now - b.revealAt) / revealMs;

        if (t <= 0.0)
            return;

        t = juce::jmin (1.0, t);
    }

    juce::Graphics::ScopedSaveState saved (g);
    const bool fading = t < 1.0;

    if (fading)
    {
        // Everything drawn from here on belongs to this layer until it is ended after the switch.
        // The cases must therefore leave by break; a return would skip the end of the layer.
        g.beginTransparencyLayer ((float) t);
        g.addTransform (juce::AffineTransform::translation (0.0f, (float) ((1.0 - t) * 3.0)));
    }

    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // The usable width, with 2 px kept free on either side. R below it is the height of a block's
    // first row, at most 20.
    const int B = juce::jmax (0, w - 4);
    const int R = h <= 0 ? 0 : juce::jmin (h, 20);
    const bool hovered = hoverBlock == index;
    const auto hoverFill = [&g] (juce::Rectangle<int> r, float alpha)
    {
        g.setColour (juce::Colours::white.withAlpha (alpha));
        g.fillRect (r);
    };

    if (b.searchHit)
    {
        g.setColour (PelPalette::accent.withAlpha (0.09f));
        g.fillRect (area);
        g.setColour (PelPalette::accent.withAlpha (0.75f));
        g.fillRect (x, y, 2, h);
    }

    switch (b.kind)
    {
        case user:
        {
            if (b.folded)
            {
                if (hovered)
                    hoverFill (area, 0.04f);

                const int m = juce::jmin (B, 16);
                promptMark (g, { x + 2, y, m, h }, PelPalette::accent.withAlpha (0.6f));
                int space = B - m;
                const auto s = foldSummary (index);

                if (s.isNotEmpty())
                {
                    const auto font = bold (10.5f);
                    // The summary takes its width first and the message gets the rest. With B at
                    // 300 and a summary box of 80, the text has 300 - 16 - 80 = 204 px.
                    const int box = juce::jmin (B - m, textWidth (font, s) + 8);
                    g.setFont (font);
                    g.setColour (PelPalette::textFaint);
                    drawRight (g, s, { x + 2 + B - box, y, box, h });
                    space -= box;
                }

                g.setFont (proseFont());
                g.setColour (PelPalette::textDim);
                drawLeft (g, b.text, { x + 2 + m, y, juce::jmax (0, space), h });
                zones.push_back ({ index, area, -2 });
                break;
            }

            // The indent of 16 leaves room for the prompt mark on the left. Building in every
            // paint is cheap, as an unchanged text and width return at once.
            b.layout.build (b.text, laidOutWidth, 16);
            const int L = b.layout.height;
            // The hover and click band: 24 px for a text up to 16 high, else the text plus 8.
            const int Z = L <= 16 ? 24 : L + 8;

            if (hovered && hoverAction == -2)
                hoverFill ({ x, y + 12, w, Z }, 0.04f);

            promptMark (g, { x + 2, y + 16, 16, 17 }, PelPalette::accent);
            b.layout.paint (g, { (float) x, (float) (y + 16) }, PelPalette::text, -1.0, msPerWord, wordFadeMs);
            // Ends above the picture tiles, so a click on a picture does not fold the exchange.
            // For a text 40 high the band stops at y + 60 and the tiles start at y + 64.
            zones.push_back ({ index, { x, y + 12, w, Z }, -2 });

            if (! b.pictureFiles.isEmpty())
                paintPictures (g, b, index, x + 16, y + L + 24);

            break;
        }

        case status:
            statusLayout (b.text, B).draw (g, juce::Rectangle<int> (x + 2, y + 4, B, juce::jmax (0, h - 4)).toFloat());
            break;

        case live:
        {
            // Clamped at 0: if the frame's time lies before liveStartMs, the unsigned clock would
            // otherwise show an enormous run time.
            const auto text = liveText (panel.runText, (juce::uint32) juce::jmax ((juce::int32) 0, (juce::int32) (now - liveStartMs)),
                                        panel.runCostUsd, panel.spendIsEstimate);
            const auto font = kerned (bold (11.0f));
            const int rowH = juce::jmax (0, h - 4);
            const int W = juce::jmin (B, textWidth (font, text.label) + 2);
            g.setFont (font);
            g.setColour (liveOrange);
            drawLeft (g, text.label, { x + 2, y + 2, W, rowH });

            // Half a second on, half a second off, taken straight from the clock, so the blink
            // needs no state of its own.
            if ((now / 500u) % 2u == 0u)
                g.fillRect (x + 2 + W + 3, y + 6, 6, 12);

            // The label and STOP take their widths first; the clock is drawn last in what remains
            // between them and is the part that gives way in a narrow panel.
            const int S = juce::jmin (B - W, textWidth (font, "STOP") + 4);
            g.setColour (liveOrange.withAlpha (hovered && hoverAction == 6 ? 1.0f : 0.85f));
            drawRight (g, "STOP", { x + 2 + B - S, y + 2, S, rowH });
            // A few pixels larger than the word on all sides, to make it easier to hit.
            zones.push_back ({ index, { x + B - S - 2, y - 1, S + 8, rowH + 6 }, 6 });

            g.setFont (plain (10.5f));
            g.setColour (liveOrange.withAlpha (0.85f));
            drawRight (g, text.clock, { x + 2 + W, y + 2, juce::jmax (0, B - W - S - 10), rowH });
            break;
        }

        case move:
        {
            if (hovered)
                hoverFill (area, 0.04f);

            // The block keeps the move as loose fields; moveVerb takes a Move, so one is put
            // together for the wording.
            Move m;
            m.type = b.moveType;
            m.dev = b.dev;
            m.stem = b.stem;
            m.track = b.track;
            m.value = b.value;
            m.preview = b.preview;
            m.verb = b.verb;

            const auto trackColour = juce::Colour (b.colour);
            struct Piece { juce::String text; juce::Font font; juce::Colour colour; bool needsRoom; };
            const Piece pieces[] = {
                { moveVerb (m), rowFont(), PelPalette::text, true },
                { b.track, bold (13.0f), trackColour.getAlpha() == 0 ? PelPalette::textDim : trackColour, false },
                { b.dev.toLowerCase(), rowFont(), PelPalette::textDim, false },
                { b.value, bold (12.5f), b.preview ? PelPalette::accent : PelPalette::lcdText, false },
            };

            int px = x + 2, space = B;

            // The pieces are placed from left to right, each taking its text's width plus 5 from
            // space. An empty piece is skipped and leaves no gap. In a narrow row the later ones
            // are cut first.
            for (size_t p = 0; p < 4; ++p)
            {
                const auto& piece = pieces[p];

                if (piece.text.isEmpty() || space <= 0 || h < 1 || (piece.needsRoom && w - 4 <= 0))
                    continue;

                // The value comes last and gets all the room that is left, so it needs no
                // measuring.
                const int box = p == 3 ? space : juce::jmin (space, textWidth (piece.font, piece.text) + 5);
                g.setFont (piece.font);
                g.setColour (piece.colour);
                drawLeft (g, piece.text, { px, y, box, R });
                px += box;
                space -= box;
            }

            if (b.showWhy)
            {
                g.setFont (whyFont());
                g.setColour (PelPalette::textFaint);
                // The reason sits below the first row, in at most two lines, and only in the
                // height the block has left.
                g.drawFittedText (b.why, { x + 22, y + R, w > 24 ? w - 24 : 0, h - R >= 2 ? h - R - 1 : 0 },
                                  juce::Justification::topLeft, 2, 1.0f);
            }

            // Covers the first row only, so a click on the reason below it does not jump.
            zones.push_back ({ index, { 0, y, laidOutWidth, 20 }, -1 });
            break;
        }

        case tool:
        {
            if (hovered)
                hoverFill ({ x + 2, y, B, R }, 0.04f);

            int room = B;
            // The first state that applies wins: a call that is still pending shows RUNNING
            // whatever its other flags say.
            const char* tag = b.pendingCall != 0 ? "RUNNING" : b.failed ? "FAILED" : b.noResult ? "NO RESULT" : nullptr;

            if (tag != nullptr)
            {
                const auto font = kerned (bold (9.5f));
                // The tag claims its space on the right before the verb and target are placed, so
                // a long target is cut and the state stays readable.
                const int box = juce::jmin (room, textWidth (font, tag) + 6);
                g.setFont (font);
                g.setColour (PelPalette::textFaint);
                drawRight (g, tag, { x + 2 + room - box, y, box, R });
                room -= box;
            }

            int px = x + 2;

            if (b.toolVerb.isNotEmpty())
            {
                const auto verb = b.toolVerb.toLowerCase();
                const int box = juce::jmin (room, textWidth (rowFont(), verb) + 6);
                g.setFont (rowFont());
                g.setColour (PelPalette::textFaint);
                drawLeft (g, verb, { px, y, box, R });
                px += box;
                room -= box;
            }

            g.setFont (bold (13.0f));
            g.setColour (b.failed ? PelPalette::textFaint
                                  : b.toolVerb.equalsIgnoreCase ("read") ? PelPalette::textDim : PelPalette::text);
            drawLeft (g, b.target, { px, y, juce::jmax (0, room), R });

            // The bottom of what has been drawn so far. The result line, the sounds and the
            // pictures each start here and move it on, so without a result the sounds follow the
            // heading directly.
            int lineBottom = y + R;
            const auto result = toolResult (b);

            if (result.isNotEmpty())
            {
                const int H = juce::jmax (0, juce::jmin (h - R, 18));
                int K = juce::jmax (0, w - 24);
                int rx = x + 22;
                const auto valueFont = bold (12.5f);

                // The old value and the arrow are drawn dim and take their widths out of K; the
                // result then gets the rest of the line.
                if (b.toolWas.isNotEmpty() && b.toolNow.isNotEmpty())
                {
                    g.setFont (valueFont);
                    g.setColour (PelPalette::textFaint);
                    const int wasBox = juce::jmin (K, textWidth (valueFont, b.toolWas));
                    drawLeft (g, b.toolWas, { rx, y + R, wasBox, H });
                    rx += wasBox;
                    K -= wasBox;
                    const int arrowBox = juce::jmin (K, textWidth (valueFont, arrow()));
                    drawLeft (g, arrow(), { rx, y + R, arrowBox, H });
                    rx += arrowBox;
                    K -= arrowBox;
                }

                g.setFont (b.toolNow.isEmpty() ? whyFont() : valueFont);
                g.setColour (b.noResult || b.failed || b.toolNow.isEmpty() ? PelPalette::textFaint : PelPalette::lcdText);
                drawLeft (g, result, { rx, y + R, K, H });
                lineBottom = y + R + H;
            }

            const int A = w - 4 > 20 ? w - 24 : 0;
            const auto wordFont = bold (12.0f);
            // Measured with "stop" whichever word is shown, so the columns stay put when a sound
            // starts or ends.
            const int M = juce::jmin (A, textWidth (wordFont, "stop") + 6);

            for (int j = 0; j < b.soundFiles.size(); ++j)
            {
                // Becomes 0 once the block's height is used up, which leaves the remaining rows
                // without any area.
                const int rowH = juce::jmax (0, juce::jmin (18, y + h - lineBottom));
                const bool playing = panel.isSoundPlaying && panel.isSoundPlaying (b.soundFiles[j]);
                const bool wordHovered = hovered && hoverAction == 200 + j;
                const juce::Rectangle<int> wordBox (x + 22 + A - M, lineBottom, M, rowH);
                g.setFont (wordFont);
                g.setColour (PelPalette::accent.withAlpha (wordHovered ? 1.0f : 0.85f));
                drawRight (g, playing ? "stop" : "play", wordBox);

                if (wordHovered)
                {
                    const int ww = juce::jmin (M, textWidth (wordFont, playing ? "stop" : "play"));
                    underline (g, wordBox.getRight() - ww, wordBox.getBottom() - 3, ww);
                }

                zones.push_back ({ index, { x + 22 + A - M - 3, lineBottom, M + 6, rowH }, 200 + j });

                const auto nameFont = bold (12.5f);
                const int left = A - M;
                // The name may take at most half of the space beside the word, so the note keeps
                // some room. With A at 300 and M at 34, left is 266 and the name ends at 133 px at
                // the latest.
                const int nameBox = juce::jmax (0, juce::jmin (left, juce::jmin (textWidth (nameFont, b.soundNames[j]) + 10, left / 2)));
                g.setFont (nameFont);
                g.setColour (PelPalette::lcdText);
                drawLeft (g, b.soundNames[j], { x + 22, lineBottom, nameBox, rowH });
                g.setFont (whyFont());
                g.setColour (PelPalette::textFaint);
                drawLeft (g, b.soundNotes[j], { x + 22 + nameBox, lineBottom, juce::jmax (0, left - nameBox), rowH });
                lineBottom += rowH;
            }

            if (! b.pictureFiles.isEmpty())
                paintPictures (g, b, index, x + 22, lineBottom + 4);

            break;
        }

        case prose:
        {
            b.layout.build (b.text, laidOutWidth, 0);
            // Streaming text is shown as it arrives. A finished reply is typed out from its
            // revealAt, and one without a reveal is drawn whole.
            const double elapsed = b.streaming || b.revealAt == 0 ? -1.0 : (double) (juce::int32) (now - b.revealAt);
            b.layout.paint (g, { (float) (x + 2), (float) (y + 4) }, PelPalette::text, elapsed, msPerWord, wordFadeMs);
            break;
        }

        case delta:
        {
            const auto font = kerned (bold (11.0f));
            g.setFont (font);
            const auto was = b.was.toUpperCase();
            int px = x + 2, space = B;
            // The old value and the arrow are given their room first, so in a narrow row the new
            // value is the one that is cut.
            const int wasBox = juce::jmin (space, textWidth (font, was) + 1);
            g.setColour (PelPalette::lcdText);
            drawLeft (g, was, { px, y, wasBox, h });
            px += wasBox;
            space -= wasBox;
            const int arrowBox = juce::jmin (space, textWidth (font, arrow()) + 1);
            g.setColour (PelPalette::textFaint);
            drawLeft (g, arrow(), { px, y, arrowBox, h });
            px += arrowBox;
            space -= arrowBox;
            g.setColour (PelPalette::lcdText);
            drawLeft (g, b.now.toUpperCase(), { px, y, juce::jmax (0, space), h });
            break;
        }

        case verbs:
        {
            const auto font = bold (12.0f);
            g.setFont (font);
            int px = x + 2, space = B;
            bool first = true;

            // Places the offered words from left to right with a dot between them. Since verbWords
            // returns only what is offered, a withdrawn offer loses its word and its zone
            // together.
            for (const auto& [word, code] : verbWords (b))
            {
                if (! first)
                {
                    const int dotBox = juce::jmin (14, space);
                    g.setColour (PelPalette::textFaint);
                    drawDot (g, { px, y, dotBox, h });
                    px += dotBox;
                    space -= dotBox;
                }

                first = false;
                const int ww = textWidth (font, word);
                const int box = juce::jmax (0, juce::jmin (space, ww + 4));
                // "a/b" stays lit for as long as it is held, even when the pointer has left the
                // word.
                const bool emphasised = (hovered && hoverAction == code) || (code == 1 && compareHeld);
                g.setColour (PelPalette::accent.withAlpha (emphasised ? 1.0f : 0.85f));
                drawLeft (g, word, { px, y, box, h });

                if (emphasised)
                    underline (g, px + 1, y + h - 4, juce::jmin (ww, box));

                // Reaches 3 px past the word at the sides and 2 px above and below the row; the
                // code is what mouseDown acts on.
                zones.push_back ({ index, { px - 3, y - 2, box + 6, h + 4 }, code });
                px += box;
                space -= box;
            }

            break;
        }

        case meta:
            g.setFont (bold (9.5f));
            g.setColour (PelPalette::textFaint.withAlpha (0.75f));
            drawLeft (g, b.text.toUpperCase(), { x + 2, y, B, h });
            break;

        case question:
        {
            b.layout.build (b.text, laidOutWidth, 0);
            b.layout.paint (g, { (float) (x + 2), (float) y }, PelPalette::lcdText, -1.0, msPerWord, wordFadeMs);
            const int L = juce::jmin (b.layout.height, h);
            // The options start up to 8 px below the question; the gap shrinks if the block is too
            // short for it.
            int ry = y + L + juce::jmin (h - L, 8);
            const auto font = bold (12.0f);
            g.setFont (font);

            for (int i = 0; i < b.options.size(); ++i)
            {
                const int rowH = juce::jmax (0, juce::jmin (20, y + h - ry));
                const int ow = textWidth (font, b.options[i]);
                const int box = juce::jmin (B, ow + 4);

                // Only an open question gets zones. Once answered, the chosen option stays bright,
                // the others fade, and there is nothing left to click.
                if (b.answered == -1)
                {
                    const bool over = hovered && hoverAction == 100 + i;
                    g.setColour (PelPalette::accent.withAlpha (over ? 1.0f : 0.85f));
                    drawLeft (g, b.options[i], { x + 2, ry, box, rowH });

                    if (over)
                        underline (g, x + 3, ry + rowH - 4, juce::jmin (ow, box));

                    zones.push_back ({ index, { x - 1, ry, box + 6, rowH }, 100 + i });
                }
                else
                {
                    g.setColour (i == b.answered ? PelPalette::lcdText : PelPalette::textFaint.withAlpha (0.6f));
                    drawLeft (g, b.options[i], { x + 2, ry, box, rowH });
                }

                ry += rowH;
            }

            break;
        }

        case plan:
        {
            g.setFont (plain (12.0f));
            int ry = y + 5;

            for (int j = 0; j < b.steps.size(); ++j)
            {
                const int rowH = juce::jmax (0, juce::jmin (18, y + h - ry));
                // A finished step is drawn as done even if it is also the current one. Steps are
                // stored from 0 and shown from 1, so step 0 reads "1" before its text.
                const bool done = b.doneSteps.contains (j);
                g.setColour (done ? PelPalette::textFaint.withAlpha (0.7f) : j == b.current ? PelPalette::accent : PelPalette::lcdText);
                drawLeft (g, juce::String (j + 1) + "  " + b.steps[j] + (done ? juce::String::fromUTF8 ("  \xe2\x80\x94 done") : juce::String()),
                          { x + 2, ry, B, rowH });
                ry += rowH;
            }

            break;
        }

        default:
            break;
    }

    // Closes the layer opened above under the same condition; only now is the block blended in at
    // its opacity.
    if (fading)
        g.endTransparencyLayer();
}
