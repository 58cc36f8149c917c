// The start screen of an empty feed: the known tracks with their count, the observation
// cards typed out word by word, and the row of starter prompts along the bottom.
#include "daw/agent/panel/EngineerPanel.h"

#include "daw/agent/panel/FeedClock.h"
#include "daw/agent/panel/FeedDraw.h"
#include "daw/look/PelPalette.h"

using namespace feeddraw;

// Built once and handed out by reference. The position in this list is also the index in
// starterZones and hoverStarter, so the order here decides which prompt a click sends.
const juce::StringArray& EngineerPanel::FeedView::starterPrompts()
{
    static const juce::StringArray prompts { "balance the mix", "vocals sit better", "punchier drums" };
    return prompts;
}

// With 3 of 8 tracks drawn this gives "+5 · 8 tracks"; when all fit the "+" part is dropped, so a
// single track reads "· 1 track".
juce::String EngineerPanel::FeedView::trackCountText (int drawn, int known)
{
    juce::String s;

    if (drawn < known)
        s << "+" << (known - drawn) << " ";

    return s + juce::String::fromUTF8 ("\xc2\xb7 ") + juce::String (known) + (known == 1 ? " track" : " tracks");
}

// The cards count as unchanged when their number and their texts match in order. Setting the same
// cards again then returns early, so typing that is under way does not start over.
void EngineerPanel::setObservations (const juce::Array<Obs>& cards)
{
    auto& shown = feed.observations;
    bool same = shown.size() == cards.size();

    for (int i = 0; same && i < cards.size(); ++i)
        same = shown.getReference (i).text == cards.getReference (i).text;

    if (same)
        return;

    shown = cards;
    // Both paintConsole and animating() count from this stamp: it sets when each word is due and
    // how long frames are still needed.
    feed.observationsShownAt = feedclock::now();

    if (feedIsEmpty())
    {
        feed.repaint();
        startAnimation();
    }
}

void EngineerPanel::FeedView::paintConsole (juce::Graphics& g)
{
    const auto now = feedclock::now();
    const auto local = getLocalBounds();
    auto area = juce::Rectangle<int> (local.getX() + 2, local.getY() + 8, juce::jmax (0, local.getWidth() - 4),
                                      juce::jmax (0, local.getHeight() - 8));
    // Filled again by every paint, so the mouse code tests what was last drawn.
    starterZones.clearQuick();
    observationZones.clearQuick();

    const auto takeTop = [&area] (int amount) { area.removeFromTop (juce::jmin (amount, area.getHeight())); };

    if (const auto& known = panel.knownTracks; ! known.isEmpty())
    {
        const int r = juce::jmin (18, area.getHeight());
        const auto nameFont = juce::Font (12.5f, juce::Font::bold);
        g.setFont (nameFont);
        int x = area.getX(), drawn = 0;

        for (const auto& t : known)
        {
            const int m = textWidth (nameFont, t.name);

            // Keeps 70 px free on the right for the count. The first name that does not fit ends
            // the row, so the drawn names are always the first ones and known minus drawn is the
            // number left out.
            if (x + m > area.getRight() - 70)
                break;

            g.setColour (t.colour.getAlpha() == 0 ? PelPalette::textDim : t.colour);
            drawLeft (g, t.name, { x, area.getY(), m, r });
            x += m + 10;
            ++drawn;
        }

        g.setFont (juce::Font (11.5f));
        g.setColour (PelPalette::textFaint);
        drawLeft (g, trackCountText (drawn, known.size()), { x, area.getY(), juce::jmax (0, area.getRight() - x), r });
        takeTop (r);
        takeTop (10);
    }

    if (! observations.isEmpty())
    {
        takeTop (6);
        const auto font = proseFont();
        g.setFont (font);
        const int lineH = 19;
        const int space = textWidth (font, " ");
        const int maxLine = area.getWidth() - 2;
        // When the next word is due. It runs on through all cards: after a card of 5 words the
        // next one starts 5 × 55 + 350 = 625 ms later.
        auto due = observationsShownAt;

        for (const auto& o : observations)
        {
            int cx = 0, cy = 0;
            juce::Rectangle<int> zone;
            juce::StringArray textWords, actionWords;
            textWords.addTokens (o.text, " ", "");
            textWords.removeEmptyStrings();
            actionWords.addTokens (o.action, " ", "");
            actionWords.removeEmptyStrings();

            // Text and action words flow as one sequence, so the action continues on the line
            // where the text ends.
            for (int k = 0; k < textWords.size() + actionWords.size(); ++k)
            {
                const bool isAction = k >= textWords.size();
                const auto& word = isAction ? actionWords[k - textWords.size()] : textWords[k];
                const int ww = textWidth (font, word);

                // A word wider than the whole line stays at the start of its line; without the cx
                // test it would leave an empty line above it.
                if (cx > 0 && cx + ww > maxLine)
                {
                    cx = 0;
                    cy += lineH;
                }

                float alpha = 1.0f;
                bool visible = true;

                if (observationsShownAt != 0)
                {
                    // The difference is read as signed, so the comparison survives the wrap of the
                    // 32-bit clock. A word that was due 130 ms ago is drawn at half strength.
                    visible = (juce::int32) (now - due) >= 0;
                    alpha = visible ? juce::jlimit (0.0f, 1.0f, (float) (juce::int32) (now - due) / 260.0f) : 0.0f;
                }

                const juce::Rectangle<int> box (area.getX() + cx, area.getY() + cy, ww + 1, lineH);

                if (visible)
                {
                    g.setColour ((isAction ? PelPalette::accent : PelPalette::text).withMultipliedAlpha (alpha));
                    drawLeft (g, word, box);

                    if (isAction)
                    {
                        g.setColour (PelPalette::accent.withMultipliedAlpha (alpha * 0.5f));
                        g.fillRect (box.getX(), box.getY() + 16, ww, 1);
                    }
                }

                // Collected even for words not yet visible, so the action can be clicked while the
                // card is still being typed. An action wrapped over two lines gets one zone around
                // both parts.
                if (isAction)
                {
                    const auto grown = box.withTrimmedRight (1).expanded (3, 2);
                    zone = zone.isEmpty() ? grown : zone.getUnion (grown);
                }

                due += 55;
                cx += ww + space;
            }

            // Added for a card without an action too, as an empty rectangle: the zone's index has
            // to stay the card's index, which runObservation receives.
            observationZones.add (zone);
            takeTop (cy + lineH + 9);
            due += 350;
        }
    }

    const int q = juce::jmin (26, local.getHeight());
    const int e = juce::jmax (0, q - 8);
    // The row is pinned to the bottom edge, whatever the cards above take. At a height of 100 it
    // starts at 74 and its text is 18 px high.
    const int rowTop = local.getBottom() - q;
    const auto small = juce::Font (11.5f);
    g.setFont (small);
    g.setColour (PelPalette::textFaint);
    drawLeft (g, "try", { local.getX() + 2, rowTop, 22, e });

    const auto& prompts = starterPrompts();
    const int limit = local.getWidth() < 4 ? local.getX() + 2 : local.getRight() - 2;
    int px = local.getX() + 28;

    for (int i = 0; i < prompts.size(); ++i)
    {
        const int a = textWidth (small, prompts[i]);

        if (px + a > limit)
            break;

        g.setColour (i == hoverStarter ? PelPalette::lcdText : PelPalette::accent.withAlpha (0.85f));
        drawLeft (g, prompts[i], { px, rowTop, a, e });
        // Zones are added in prompt order and the loop stops at the first prompt that does not
        // fit, so zone i belongs to prompt i.
        starterZones.add (juce::Rectangle<int> (px - 2, rowTop, a + 4, e));

        if (i + 1 < prompts.size())
        {
            g.setColour (PelPalette::textFaint);
            drawDot (g, { px + a + 2, rowTop, 8, e });
        }

        px += a + 10;
    }
}
