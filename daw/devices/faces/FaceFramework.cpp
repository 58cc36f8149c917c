/*
 * Lays out a face's knob deck, words its captions and values, and passes painted texts to the
 * recorder in use. `faceDeck` splits an area into cells and `faceColumn` divides each one into
 * knob, value and caption. The slot text functions then fetch what to show, going through the
 * face's virtual functions when it asks for that; their defaults lead back to `deckCaption` and
 * `deckValue` here. Painted texts are dropped while no recorder is installed.
 */
#include "FaceFramework.h"

#include <cmath>
#include <cstring>
#include <iterator>

namespace devicegraphs
{

void FaceTextRecorder::note (const juce::String& text, juce::Rectangle<int> area)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty() || (int) items.size() >= maxItems)
        return;

    items.push_back ({ trimmed, area });
}

FaceTextRecorder*& FaceTextRecorder::current()
{
    // Returned by reference so that `FaceTextCapture` can put its own recorder here and later
    // restore the outer one. Nested captures must therefore end in reverse order.
    static FaceTextRecorder* recorder = nullptr;
    return recorder;
}

void noteFaceText (const juce::String& text, juce::Rectangle<int> area)
{
    if (auto* recorder = FaceTextRecorder::current())
        recorder->note (text, area);
}

void noteFaceTexts (const std::vector<FaceTextRecorder::Item>& items, size_t first, size_t last)
{
    // `last` is cut to the list's size, so a range reaching past the end notes what exists, and
    // one starting there notes nothing.
    if (auto* recorder = FaceTextRecorder::current())
        for (size_t i = first; i < juce::jmin (last, items.size()); ++i)
            recorder->note (items[i].text, items[i].area);
}

juce::String deckBareParam (const juce::String& key)
{
    // Only one prefix is removed. A key without any comes back unchanged, which is how
    // `deckCaption` tells a band's parameter from a plain one.
    for (const char* prefix : { "low_", "mid_", "high_", "side_" })
        if (key.startsWith (prefix))
            return key.substring ((int) std::strlen (prefix));

    return key;
}

juce::String deckCaption (const juce::String& key, const juce::String& caption)
{
    const auto bare = deckBareParam (key);

    // A band's output reads LEVEL, so "low_output_db" differs from the plain "output_db", which
    // the table below names OUTPUT.
    if (bare != key && bare == "output_db")
        return "LEVEL";

    static const std::pair<const char*, const char*> words[] = {
        { "threshold_db", "THRESHOLD" }, { "ratio", "RATIO" },       { "attack_ms", "ATTACK" },
        { "release_ms", "RELEASE" },     { "knee_db", "KNEE" },       { "makeup_db", "MAKEUP" },
        { "mix", "MIX" },                { "gain_db", "GAIN" },       { "ceiling_dbtp", "CEILING" },
        { "lookahead_ms", "LOOKAHEAD" }, { "channel_link", "LINK" },  { "target_lufs_i", "TARGET" },
        { "drive_db", "DRIVE" },         { "output_db", "OUTPUT" },   { "oversample", "OS" },
        { "freq_hz", "FREQ" },           { "q", "Q" },                { "tone", "TONE" },
        { "feedback", "FEEDBACK" },      { "clip_pct", "CLIP" },      { "softness", "SOFTNESS" },
    };

    for (const auto& [k, word] : words)
        if (bare == k)
            return word;

    // Keys outside the table keep their own caption up to the first spaced middle dot, or whole if
    // it has none. The dot is not ASCII, hence the explicit UTF-8 conversion.
    return caption.upToFirstOccurrenceOf (juce::String::fromUTF8 (" · "), false, false);
}

juce::String deckValue (const juce::String& key, const juce::String& text)
{
    // Texts without a digit are words rather than numbers and pass through untouched; parsing them
    // would show a zero.
    if (text.isEmpty() || ! text.containsAnyOf ("0123456789"))
        return text;

    const auto bare = deckBareParam (key);
    const auto trimmed = text.trim();
    auto v = trimmed.getDoubleValue();

    // Undoes a shortened thousand before the unit is chosen: "2.5k" becomes 2500, and a "_hz" key
    // then shows "2.5 kHz".
    if (trimmed.endsWithChar ('k') || trimmed.endsWithChar ('K'))
        v *= 1000.0;

    const auto oneDecimal = [] (double x) { return juce::String (x, 1); };
    const auto whole = [] (double x) { return juce::String (juce::roundToInt (x)); };

    if (bare.endsWith ("_dbtp"))
        return oneDecimal (v) + " dBTP";
    if (bare.endsWith ("_db"))
        return oneDecimal (v) + " dB";
    if (bare.endsWith ("_lufs_i"))
        return oneDecimal (v) + " LUFS";
    // Below 10 a decimal is shown only when it matters: 2.5 gives "2.5 ms", while 3.02 lies within
    // 0.05 of a whole number and gives "3 ms".
    if (bare.endsWith ("_ms"))
        return (v < 10.0 && std::abs (v - std::round (v)) > 0.05 ? oneDecimal (v) : whole (v)) + " ms";
    if (bare.endsWith ("_hz"))
        return v >= 1000.0 ? oneDecimal (v / 1000.0) + " kHz" : whole (v) + " Hz";
    if (bare.endsWith ("_s"))
        return (v < 10.0 ? oneDecimal (v) : whole (v)) + " s";
    if (bare == "ratio")
        return oneDecimal (v) + ":1";
    // These texts are read as fractions, so "0.35" becomes "35%". The "_pct" keys below already
    // count in percent and are not multiplied.
    if (bare == "mix" || bare == "channel_link" || bare == "tone" || bare == "softness")
        return whole (v * 100.0) + "%";
    if (bare.endsWith ("_pct"))
        return whole (v) + "%";
    if (bare == "oversample")
        return whole (v) + "x";

    return text;
}

juce::String deckCaptionOfKey (const KnobFace& face, const juce::String& key)
{
    const auto index = face.deckKeys.indexOf (key);

    if (index >= 0 && index < face.deckCaptions.size())
        return face.deckCaptions[index];

    return key.toUpperCase();
}

juce::String deckSlotValueText (const KnobFace& face, const FaceSlot& slot)
{
    const auto text = face.deckValueText ? face.deckValueText (slot.key) : juce::String();
    return face.ownDeckTexts ? face.deckValueFor (slot.key, text) : text;
}

juce::String deckSlotCaptionText (const KnobFace& face, const FaceSlot& slot)
{
    return face.ownDeckTexts ? face.deckCaptionFor (slot.key, slot.caption) : slot.caption;
}

FaceSlot faceColumn (const juce::String& key, const juce::String& caption, juce::Rectangle<int> cell, int maxKnob,
                     int captionHeight, int valueHeight)
{
    const int x = cell.getX(), y = cell.getY(), w = cell.getWidth(), h = cell.getHeight();

    // The knob gets what the value, the caption and the gap leave, at least 12 pixels unless
    // `maxKnob` is smaller. A cell 60 high with value 14 and caption 10 leaves 34. In a cell lower
    // than the knob, the knob is centred and overhangs top and bottom.
    int k = h - valueHeight - (captionHeight >= 1 ? captionHeight : 12) - 2;
    k = juce::jmin (juce::jmax (k, 12), maxKnob);

    const int knobRows = juce::jmin (h, k);
    const int knobWidth = juce::jmax (0, juce::jmin (w, k));

    FaceSlot slot;
    slot.key = key;
    slot.caption = caption;
    slot.knobArea = { x + (w - knobWidth) / 2, y + (knobRows - k) / 2, knobWidth, juce::jmax (0, k) };

    int rest = h - knobRows;
    const int gap = juce::jmax (0, juce::jmin (rest, 2));
    rest -= gap;

    int c = 0;

    // The caption takes at most half of what is left, so that the value keeps room. Without a
    // given height it is 8 to 12 pixels, cut below to the space that exists.
    if (captionHeight >= 1)
        c = juce::jmin (rest / 2, captionHeight);
    else
        c = rest / 2 <= 8 ? 8 : juce::jmin (rest / 2, 12);

    c = juce::jmax (0, juce::jmin (rest, c));
    rest -= c;

    const int bandTop = y + knobRows + gap;
    slot.captionArea = { x, bandTop + rest, juce::jmax (0, w), c };

    const int vh = juce::jmax (0, juce::jmin (valueHeight, rest));
    // The value cell's width follows its height in steps, but stays within the cell less 2 pixels:
    // a height of 14 asks for 56 and gets 42 in a cell 44 wide.
    int vw = valueHeight < 20 ? 56 : (valueHeight <= 22 ? 72 : 4 * valueHeight);
    vw = juce::jmax (0, juce::jmin (vw, w - 2));
    slot.valueArea = { x + (w - vw) / 2, bandTop + (rest - vh) / 2, vw, vh };
    return slot;
}

juce::Array<FaceSlot> faceDeck (const KnobFace& face, const juce::StringArray& keys, juce::Rectangle<int> area,
                                int sizeClass, int knobSize, int valueHeight, int captionHeight)
{
    juce::Array<FaceSlot> slots;

    if (keys.isEmpty() || area.getWidth() < 20 || area.getHeight() < 20)
        return slots;

    struct Sizes { int cell, knob, value, caption; };
    static constexpr Sizes table[] = { { 44, 34, 14, 10 }, { 52, 40, 16, 12 }, { 62, 44, 22, 14 } };
    const auto& row = table[juce::jlimit (0, 2, sizeClass)];

    int cellWidth = row.cell, knob = row.knob;

    // A custom knob widens its cell too: in class 0 a knob of 30 gives a cell of 42, and one of 40
    // gives 62.
    if (knobSize > 0)
    {
        knob = knobSize;
        cellWidth = knobSize <= row.knob ? knobSize + 12 : juce::jmax (row.cell, knobSize + 22);
    }

    const int vh = valueHeight > 0 ? valueHeight : row.value;
    const int ch = captionHeight > 0 ? captionHeight : row.caption;

    const int count = keys.size();
    // At least one column is kept even when the area is narrower than a cell; the block then
    // overhangs both sides equally. In class 0, five keys in a width of 140 make three columns and
    // two rows.
    const int columns = juce::jlimit (1, count, area.getWidth() / cellWidth);
    const int rows = (count + columns - 1) / columns;
    const int rowHeight = juce::jmin (area.getHeight() / rows, vh + knob + ch + 2);

    const int blockWidth = columns * cellWidth;
    const int blockLeft = area.getX() + (area.getWidth() - blockWidth) / 2;
    const int blockTop = area.getY() + (area.getHeight() - rows * rowHeight) / 2;

    for (int i = 0; i < count; ++i)
    {
        const int r = i / columns, c = i % columns;
        // A short last row is centred under the full ones: with two of three cells of 44 filled,
        // it starts 22 pixels further right.
        const int inRow = juce::jmin (columns, count - r * columns);
        const int rowLeft = blockLeft + (columns - inRow) * cellWidth / 2;
        const juce::Rectangle<int> cell (rowLeft + c * cellWidth, blockTop + r * rowHeight, cellWidth, rowHeight);
        slots.add (faceColumn (keys[i], deckCaptionOfKey (face, keys[i]), cell, knob, ch, vh));
    }

    return slots;
}

const DelayNote* delayNotes (int& count)
{
    // T marks a triplet, two thirds of the plain length, and D a dotted note, one and a half times
    // it: 1/8 is 0.5 beats, 1/8T a third and 1/8D 0.75. The table is static, so the returned
    // pointer stays valid.
    static constexpr DelayNote notes[] = {
        { "1/32", 0.125 }, { "1/16T", 1.0 / 6.0 }, { "1/16", 0.25 }, { "1/8T", 1.0 / 3.0 }, { "1/16D", 0.375 },
        { "1/8", 0.5 },    { "1/4T", 2.0 / 3.0 },  { "1/8D", 0.75 }, { "1/4", 1.0 },        { "1/2T", 4.0 / 3.0 },
        { "1/4D", 1.5 },   { "1/2", 2.0 },         { "1/2D", 3.0 },  { "1 BAR", 4.0 },
    };

    count = (int) std::size (notes);
    return notes;
}

}
