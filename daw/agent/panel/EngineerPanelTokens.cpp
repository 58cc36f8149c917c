// The composer's context tokens: added once per kind and target, re-resolved against the
// project, carried along when a track is renamed; "@" mentions of known tracks with their
// completion popup; the automatic selection token; and the chip row above the message box.
#include "daw/agent/panel/EngineerPanel.h"

#include "daw/look/PelPalette.h"

#include <algorithm>
#include <cmath>

namespace engineer_tokens_detail
{
    const juce::Colour tokenReferenceTeal { 0xff53dac2 };

    juce::Font tokenChipFont()                      { return juce::Font (10.5f, juce::Font::bold); }

    // Rounded up so that a fraction of a pixel does not cut off the last letter.
    int tokenTextWidth (const juce::String& text)   { return (int) std::ceil (tokenChipFont().getStringWidthFloat (text)); }

    juce::String tokenReferenceCaption (const juce::String& name)
    {
        return juce::String ("ref ") + juce::String::fromUTF8 ("\xc2\xb7 ") + name;
    }

    juce::String tokenTrackHint (const juce::String& name)   { return "also work on the track \"" + name + "\""; }

    /** Minutes and two-digit seconds (75.4 gives 1:15). */
    juce::String tokenClockText (double t)
    {
        const auto whole = (juce::int64) std::floor (juce::jmax (0.0, t));
        return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
    }

    bool tokenWordChar (juce::juce_wchar c)      { return juce::CharacterFunctions::isLetterOrDigit (c); }

    /** The chip painter: a dark box with a light (or accent) outline and the text. */
    void paintTokenChip (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& text, juce::Colour colour,
                    juce::Colour textColour, bool accentOutline)
    {
        // Chips that are not in use have empty bounds, so callers may pass them without a check.
        if (r.isEmpty())
            return;

        const auto f = r.toFloat();
        g.setColour (juce::Colours::black.withAlpha (0.14f));
        g.fillRoundedRectangle (f, 2.0f);
        g.setColour (accentOutline ? PelPalette::accent.withAlpha (0.45f) : juce::Colours::white.withAlpha (0.1f));
        // Half a pixel inwards puts the one-pixel outline inside the box instead of across its
        // edge.
        g.drawRoundedRectangle (f.reduced (0.5f), 2.0f, 1.0f);
        // A transparent colour stands for "none given" and falls back to textColour.
        g.setColour (colour.isTransparent() ? textColour : colour);
        g.drawText (text, r.getX() + 7, r.getY(), juce::jmax (0, r.getWidth() - 14), r.getHeight(),
                    juce::Justification::centredLeft, true);
    }
}

using namespace engineer_tokens_detail;

void EngineerPanel::addToken (const juce::String& kind, const juce::String& target, const juce::String& label,
                              juce::Colour colour, const juce::String& hint)
{
    // Kind and target together identify a token. A repeated add keeps the first label and colour,
    // which lets scanMentions run over the same text again without making duplicates.
    for (const auto& token : tokens)
        if (token.kind == kind && token.target == target)
            return;

    tokens.add ({ kind, target, label, hint, colour });
    resized();
    repaint();
}

void EngineerPanel::refreshTokens()
{
    if (resolveToken == nullptr || tokens.isEmpty())
        return;

    bool changed = false;

    // Backwards, so that removing a token does not skip the next one.
    for (int i = tokens.size(); --i >= 0;)
    {
        auto& token = tokens.getReference (i);

        // Selections and pictures are not looked up in the project and stay until they are
        // removed.
        if (token.kind != "track" && token.kind != "device")
            continue;

        const auto answer = resolveToken (token.kind, token.target);

        if (! answer.ok)
        {
            // The message is built before the removal because token refers into the array.
            statusLine ("the attached " + token.kind + " " + token.label + juce::String::fromUTF8 (" is gone \xe2\x80\x94 token removed"));
            tokens.remove (i);
            changed = true;
        }
        else if (answer.label.isNotEmpty() && (answer.label != token.label || answer.hint != token.hint || answer.colour != token.colour))
        {
            // Reached only when the resolver gave a label and something differs; an empty label
            // keeps the old text.
            token.label = answer.label;
            token.hint = answer.hint;
            token.colour = answer.colour;
            changed = true;
        }
    }

    if (changed)
    {
        resized();
        repaint();
    }
}

// Carries tokens over to a track's new name. Targets are changed before refreshTokens looks them
// up, otherwise the old name would be reported as gone. Labels and hints are renewed by that
// lookup, not here.
void EngineerPanel::retargetTokens (const juce::String& oldName, const juce::String& newName)
{
    bool changed = false;

    for (auto& token : tokens)
    {
        if (token.kind == "track" && token.target == oldName)
        {
            token.target = newName;
            changed = true;
        }
        else if (token.kind == "device" && token.target.startsWith (oldName + ":"))
        {
            // A device target starts with its track's name and a colon. Renaming "Bass" to "Low"
            // turns "Bass:EQ" into "Low:EQ", while "Bass 2:EQ" does not match because of the
            // colon. The substring keeps the colon and what follows.
            token.target = newName + token.target.substring (oldName.length());
            changed = true;
        }
    }

    if (changed)
        refreshTokens();
}

void EngineerPanel::removeToken (int index)
{
    if (! juce::isPositiveAndBelow (index, tokens.size()))
        return;

    const auto& token = tokens.getReference (index);

    // Closing the automatic token is remembered together with its range, or the next
    // setSelectionMirror call would bring it straight back.
    if (token.target == "sel:auto")
    {
        // The range is read back from the hint: "… time range <start>-<end> s …".
        selectionDismissed = true;
        // This depends on the exact wording of the hint written in setSelectionMirror: "time range
        // 12.3-18.0 s" gives 12.3 and 18.0. The two must be changed together.
        const auto range = token.hint.fromFirstOccurrenceOf ("time range ", false, false).upToFirstOccurrenceOf (" s", false, false);
        dismissedStart = range.upToFirstOccurrenceOf ("-", false, false).getDoubleValue();
        dismissedEnd = range.fromFirstOccurrenceOf ("-", false, false).getDoubleValue();
    }

    tokens.remove (index);
}

void EngineerPanel::setTracks (const juce::Array<KnownTrack>& known)
{
    if (known.size() == knownTracks.size())
    {
        // Names and colours are compared position by position, so a new order of the same tracks
        // also counts as a change.
        bool same = true;

        for (int i = 0; i < known.size() && same; ++i)
            same = known.getReference (i).name == knownTracks.getReference (i).name
                   && known.getReference (i).colour == knownTracks.getReference (i).colour;

        if (same)
            return;
    }

    knownTracks = known;

    if (feedIsEmpty())
        feed.repaint();
}

// ---- the automatic selection token

void EngineerPanel::setSelectionMirror (bool has, double start, double end, const juce::String& node, juce::Colour colour)
{
    // Stored before the early returns, so the mirror is current even when the token does not
    // change.
    selectionMirror = { has, start, end, node, colour };

    if (has)
    {
        // The dismissed range was read from a hint with one decimal. A start of 12.34 comes back
        // as 12.3, and the tolerance of 0.05 s still sees the same range.
        if (selectionDismissed && std::abs (start - dismissedStart) < 0.05 && std::abs (end - dismissedEnd) < 0.05)
            return;

        // A different range lifts the dismissal. Clearing the selection does not, so selecting the
        // same range again stays without a token.
        selectionDismissed = false;
    }

    if (! has && tokens.isEmpty())
        return;

    int autoIndex = -1;
    bool attached = false;

    for (int i = 0; i < tokens.size(); ++i)
    {
        const auto& target = tokens.getReference (i).target;
        // Tells the automatic token "sel:auto" from a selection attached as "sel". The attached
        // one takes precedence: while it exists, the automatic one is removed below.
        autoIndex = target == "sel:auto" ? i : autoIndex;
        attached = attached || (tokens.getReference (i).kind == "selection" && target == "sel");
    }

    if (has && ! attached)
    {
        const auto dash = juce::String::fromUTF8 ("\xe2\x80\x93");
        auto label = juce::String::fromUTF8 ("\xe2\xa7\x89 ") + tokenClockText (start) + dash + tokenClockText (end);
        // Uses a plain hyphen, unlike the label's dash, because removeToken splits the range at
        // it.
        auto hint = "restrict the edit to the time range " + juce::String (start, 1) + "-" + juce::String (end, 1) + " s";

        if (node.isNotEmpty())
        {
            label << juce::String::fromUTF8 (" \xc2\xb7 ") << node;
            hint << " on the track \"" << node << "\"";
        }

        if (autoIndex < 0)
            tokens.add ({ "selection", "sel:auto", label, hint, colour });
        else if (tokens.getReference (autoIndex).label == label)
            return;
        else
            tokens.set (autoIndex, { "selection", "sel:auto", label, hint, colour });
    }
    else
    {
        // Reached when the selection is gone or one is attached already; without an automatic
        // token there is nothing to take away.
        if (autoIndex < 0)
            return;

        tokens.remove (autoIndex);
    }

    resized();
    repaint();
}

// ---- mentions

void EngineerPanel::scanMentions()
{
    // Only adds tokens: deleting a mention from the text leaves its token in place.
    const auto text = editor.getText();

    if (! text.containsChar ('@'))
        return;

    // Longest names first, so that "@Bass 2" is not also read as "@Bass".
    juce::Array<KnownTrack> ordered (knownTracks);
    std::stable_sort (ordered.begin(), ordered.end(),
                      [] (const KnownTrack& a, const KnownTrack& b) { return a.name.length() > b.name.length(); });

    // Text ranges already taken by a name. In "@Bass 2" the longer name claims 0 to 7, so "@Bass"
    // at 0 to 5 overlaps and is turned down.
    std::vector<juce::Range<int>> claimed;

    for (const auto& track : ordered)
    {
        if (track.name.isEmpty())
            continue;

        const auto needle = "@" + track.name;

        for (int from = 0;;)
        {
            const int at = text.indexOfIgnoreCase (from, needle);

            if (at < 0)
                break;

            const juce::Range<int> range (at, at + needle.length());
            bool overlaps = false;

            for (const auto& c : claimed)
                overlaps = overlaps || c.intersects (range);

            // The name must also end there: "@Bass" does not match inside "@Bassline". The search
            // then goes on one character later.
            if (overlaps || (range.getEnd() < text.length() && tokenWordChar (text[range.getEnd()])))
            {
                from = at + 1;
                continue;
            }

            claimed.push_back (range);
            addToken ("track", track.name, track.name, track.colour, tokenTrackHint (track.name));
            break;
        }
    }
}

void EngineerPanel::updateMentionPopup()
{
    const auto text = editor.getText();
    // Only the text up to the caret counts, so the completion follows the mention being typed and
    // not one further on.
    const auto before = text.substring (0, editor.getCaretPosition());
    const int at = before.lastIndexOfChar ('@');
    juce::StringArray names;
    juce::Array<juce::Colour> colours;

    // A letter or digit right before the "@" means it sits inside a word, as in a mail address,
    // and is no mention.
    if (at >= 0 && ! knownTracks.isEmpty() && ! (at > 0 && tokenWordChar (before[at - 1])))
    {
        const auto query = before.substring (at + 1);

        // A space ends the query. "@ba" offers "Bass" and "Bass 2", at most five names in track
        // order; a name typed in full is not offered again. A bare "@" offers the first five.
        if (! query.containsChar (' ') && query.length() <= 24)
            for (const auto& t : knownTracks)
                if (names.size() < 5 && t.name.startsWithIgnoreCase (query) && ! t.name.equalsIgnoreCase (query))
                {
                    names.add (t.name);
                    colours.add (t.colour);
                }
    }

    if (names.isEmpty())
    {
        mentionPopup.setVisible (false);
        return;
    }

    // acceptMention replaces the text from here, so this is set each time the popup is shown.
    mentionStart = at;
    mentionPopup.names = names;
    mentionPopup.colours = colours;
    const int n = names.size();
    // Sits above the message box with 20 pixels a name: three names start 64 pixels above it at a
    // height of 62, leaving a gap of 2.
    mentionPopup.setBounds (editorArea.getX(), editorArea.getY() - 20 * n - 4, juce::jmax (120, editorArea.getWidth() / 2), 20 * n + 2);
    mentionPopup.setVisible (true);
    // False leaves the keyboard focus where it is, so typing can go on.
    mentionPopup.toFront (false);
    mentionPopup.repaint();
}

void EngineerPanel::acceptMention (int index)
{
    // An index outside the list or a missing start position only closes the popup and leaves the
    // text as it was.
    if (! juce::isPositiveAndBelow (index, mentionPopup.names.size()) || mentionStart < 0)
    {
        mentionPopup.setVisible (false);
        return;
    }

    const auto name = mentionPopup.names[index];
    const auto text = editor.getText();
    const int caret = editor.getCaretPosition();
    // Everything from the "@" to the caret is replaced by the full name and a space. No change
    // message is sent, which is why scanMentions is called directly below.
    editor.setText (text.substring (0, mentionStart) + "@" + name + " " + text.substring (caret), false);
    // The 2 covers the "@" and the space: a mention at 4 with the name "Bass" puts the caret at
    // 10.
    editor.setCaretPosition (mentionStart + name.length() + 2);
    mentionPopup.setVisible (false);
    scanMentions();
    repaint();
}

// ---- the chip row

int EngineerPanel::layoutTokens (int availableWidth)
{
    // Measures the chips and returns the height of their row. The widths are stored in the order
    // context, reference, tokens, attach; placeTokens takes them one by one, so it must visit the
    // chips in the same order and under the same conditions.
    tokenWidths.clearQuick();

    if (contextTrack.isNotEmpty())
        tokenWidths.add (tokenTextWidth (contextTrack) + 16);

    if (referenceName.isNotEmpty())
        tokenWidths.add (tokenTextWidth (tokenReferenceCaption (referenceName)) + 16);

    // 14 of the 28 extra pixels are the close area. A picture needs 18 more, for its 13-pixel
    // thumbnail and the gap of 5 after it.
    for (const auto& t : tokens)
        tokenWidths.add (tokenTextWidth (t.label) + (t.kind == "picture" ? 46 : 28));

    if (onAttach)
        tokenWidths.add (tokenTextWidth ("+ attach") + 8);

    int rows = 1, running = 0;

    for (const int d : tokenWidths)
    {
        // A chip goes to a new row when it does not fit, but never when it is the first in its
        // row. At width 200, chips of 90 and 90 share a row (96 + 90 = 186), and one of 60 wraps
        // because 192 + 60 is 252.
        if (running > 0 && running + d > availableWidth)
        {
            ++rows;
            running = d + 6;
        }
        else
        {
            running += d + 6;
        }
    }

    // The height stops at two rows, 40 pixels, however many tokens there are.
    return 20 * juce::jmin (rows, 2);
}

void EngineerPanel::placeTokens()
{
    // Cleared first, so a chip that is not placed this time has empty bounds and is not painted.
    contextChip = referenceChip = attachChip = {};

    if (tokensArea.isEmpty())
        return;

    auto cursor = tokensArea.getTopLeft();
    int next = 0;
    const auto place = [&] () -> juce::Rectangle<int>
    {
        // Takes the next stored width; if the list is shorter than the chips, the chip gets width
        // 0 instead of a read past the end.
        const int w = next < tokenWidths.size() ? tokenWidths[next] : 0;
        ++next;

        // The same wrapping rule as in layoutTokens. A chip wider than the area stays at the left
        // edge and does not wrap again.
        if (tokensArea.getRight() < cursor.x + w && cursor.x != tokensArea.getX())
            cursor = { tokensArea.getX(), cursor.y + 20 };

        // Chips are 17 pixels high in rows 20 apart, which leaves 3 pixels between rows.
        const juce::Rectangle<int> r (cursor.x, cursor.y, w, 17);
        cursor.x += w + 6;
        return r;
    };

    if (contextTrack.isNotEmpty())
        contextChip = place();

    if (referenceName.isNotEmpty())
        referenceChip = place();

    for (auto& t : tokens)
    {
        const auto r = place();
        // The close area takes the right 14 pixels, or less on a narrower chip, so that chipBounds
        // cannot get a negative width.
        const int c = juce::jmin (r.getWidth(), 14);
        t.chipBounds = r.withWidth (r.getWidth() - c);
        t.closeBounds = { r.getRight() - c, r.getY(), c, 17 };
    }

    if (onAttach)
        attachChip = place();
}

void EngineerPanel::paintTokens (juce::Graphics& g)
{
    if (tokensArea.isEmpty())
        return;

    g.setFont (tokenChipFont());

    paintTokenChip (g, contextChip, contextTrack, contextColour, PelPalette::textFaint, false);

    if (! referenceChip.isEmpty())
    {
        if (referenceHover)
        {
            g.setColour (juce::Colours::white.withAlpha (0.06f));
            g.fillRect (referenceChip);
        }

        paintTokenChip (g, referenceChip, tokenReferenceCaption (referenceName), referenceHover ? tokenReferenceTeal.brighter (0.35f) : tokenReferenceTeal,
                   tokenReferenceTeal, false);
    }

    for (int i = 0; i < tokens.size(); ++i)
    {
        const auto& t = tokens.getReference (i);

        if (i == hoveredClose)
        {
            g.setColour (juce::Colours::white.withAlpha (0.06f));
            g.fillRect (t.closeBounds);
        }

        // The box is drawn around the label and the close area together, though they are stored as
        // separate bounds.
        const auto chip = t.closeBounds.isEmpty() ? t.chipBounds : t.chipBounds.getUnion (t.closeBounds);

        if (t.kind == "picture")
        {
            if (! chip.isEmpty())
            {
                g.setColour (juce::Colours::black.withAlpha (0.14f));
                g.fillRoundedRectangle (chip.toFloat(), 2.0f);
                g.setColour (PelPalette::accent.withAlpha (0.45f));
                g.drawRoundedRectangle (chip.toFloat().reduced (0.5f), 2.0f, 1.0f);
                // Centred between 2-pixel margins: a chip of 17 leaves exactly the thumbnail's 13.
                const juce::Rectangle<int> thumb (chip.getX() + 4, chip.getY() + 2 + (chip.getHeight() - 4 - 13) / 2, 13, 13);
                paintThumb (g, t.file, thumb);
                // Set again because paintThumb works on the same graphics context.
                g.setFont (tokenChipFont());
                g.setColour (PelPalette::text);
                const int x = thumb.getRight() + 5;
                // The width ends at chipBounds, so a long picture name does not run under the
                // close sign.
                g.drawText (t.label, x, chip.getY(), juce::jmax (0, t.chipBounds.getRight() - x), chip.getHeight(),
                            juce::Justification::centredLeft, true);
            }
        }
        else
        {
            // A track chip is written in its track's colour. The transparent colour passed for
            // other kinds makes paintTokenChip use the normal text colour.
            paintTokenChip (g, chip, t.label, t.kind == "track" ? t.colour : juce::Colours::transparentBlack, PelPalette::text, true);
        }

        if (! t.closeBounds.isEmpty())
        {
            g.setColour (i == hoveredClose ? PelPalette::text : PelPalette::textFaint);
            g.drawText (juce::String::fromUTF8 ("\xc3\x97"), t.closeBounds, juce::Justification::centred, false);
        }
    }

    if (! attachChip.isEmpty())
    {
        if (attachHover)
        {
            g.setColour (juce::Colours::white.withAlpha (0.06f));
            g.fillRect (attachChip);
        }

        g.setColour (attachHover ? PelPalette::text : PelPalette::textFaint);
        g.drawText ("+ attach", attachChip, juce::Justification::centredLeft, false);
    }
}
