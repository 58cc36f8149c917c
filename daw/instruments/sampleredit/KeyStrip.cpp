// The sampler editor's key strip: keys from C1 up, auditions and glissandos, the root set by
// Alt-click, the layers' bands with their draggable edges, layer drops and the key menu.
#include "SimplerEditorView.h"

#include "NoteNames.h"

#include "daw/instruments/SimplerPlugin.h"
#include "daw/look/PopupMenus.h"

#include "engine/model/AudioTrack.h"
#include "engine/io/CheckedNumbers.h"

namespace te = tracktion::engine;

namespace
{
    const juce::Colour keyStripWhite { 0xffe6e6ea };
    const juce::Colour keyStripBlack { 0xff212124 };
    const juce::Colour keyStripDarkText { 0xff17181a };
    const juce::String keyStripBrowserPrefix ("pelbrowser:file:");

    bool keyStripIsBlack (int note)
    {
        // Adding 12 before the second remainder keeps negative notes in 0 to 11, as % keeps the
        // sign in C++: -1 becomes 11, a white key.
        switch (((note % 12) + 12) % 12)
        {
            case 1: case 3: case 6: case 8: case 10: return true;
            default: return false;
        }
    }

    int keyStripInt (const juce::var& o, const char* key, int fallback)
    {
        // A missing property, or a layer that is not an object, comes back void and takes the
        // fallback. A stored 0 is not void and is kept.
        const auto v = o.getProperty (key, {});
        return v.isVoid() ? fallback : (int) v;
    }

    // Gives an empty list for a null sampler or a value that is not an array, so callers can loop
    // without checking. The array is copied out because the pointer is only good while the local
    // var lives.
    juce::Array<juce::var> keyStripLayers (te::SimplerPlugin* s)
    {
        juce::Array<juce::var> out;
        if (s != nullptr)
        {
            const auto layers = s->getLayersVar();
            if (auto* list = layers.getArray())
                out = *list;
        }
        return out;
    }

    struct KeyStripVelRange { const char* text; int lo, hi; };
    // The order of this table and of the two fade tables is tied to the menu ids: buildMenu adds
    // the index to the id and menuAction subtracts it again. A new entry also needs a wider id
    // range in menuAction.
    const KeyStripVelRange keyStripVelRanges[] { { "Full (1-127)", 1, 127 }, { "Soft (1-63)", 1, 63 }, { "Hard (64-127)", 64, 127 },
                                                 { "Low (1-42)", 1, 42 }, { "Mid (43-84)", 43, 84 }, { "High (85-127)", 85, 127 } };
    const int keyStripKeyFades[] { 0, 2, 4, 7, 12 };
    const int keyStripVelFades[] { 0, 16, 32, 64 };

    // Menu ids: 1 the root item; per layer L, 100 (L + 1) plus 1..6 a velocity range, 11..15
    // a key crossfade, 21..24 a velocity crossfade, 31 the layer's root and 41 its removal.
    constexpr int keyStripRootId = 1;
    // Starting at 100 keeps layer ids clear of the root item. Layer index 2 has base 300, so its
    // root item is 331, and menuAction gets back 331 / 100 - 1 = 2 and 331 % 100 = 31.
    int keyStripLayerBase (int layer)   { return 100 * (layer + 1); }
}

// Closing the editor with a key held gets no mouse release here, so the guide note is turned off
// now. releaseHeldKey writes to the owner, whose audition fields must still exist at this point.
SimplerEditorView::KeyStrip::~KeyStrip()
{
    if (auditionKey >= 0)
    {
        releaseHeldKey();
        repaint();
    }
}

namespace
{
    bool keyStripSliceMode (te::SimplerPlugin* s)
    {
        // Mode 2 is the slice mode. A null sampler gives false, so a true result also tells the
        // caller that the pointer may be used.
        return s != nullptr && tracktion::engine::checked::toInt (s->state.getProperty (te::SimplerPlugin::modeProp(), 0)) == 2;
    }

    int keyStripRoot (te::SimplerPlugin* s)
    {
        return s != nullptr ? tracktion::engine::checked::toInt (s->state.getProperty (te::SimplerPlugin::rootNoteProp(), 60)) : 60;
    }
}

// The strip shows 49 keys, notes 36 to 84, and grows only in slice mode to give each slice a key,
// up to 64. With 56 slices it ends at note 91; with 80 it still stops at 99.
int SimplerEditorView::KeyStrip::keyCount() const
{
    auto* s = owner.getSampler();
    if (! keyStripSliceMode (s))
        return 49;

    const int slices = s->getSlices().size();
    return slices > 49 ? juce::jmin (slices, 64) : 49;
}

int SimplerEditorView::KeyStrip::keyAt (int x) const
{
    const int n = keyCount();
    // Multiplying before dividing keeps the precision: at 490 pixels and 49 keys, x 25 gives index
    // 2, note 38. Positions beyond either end, common in a drag, stay on the first or last key,
    // and the width of at least 1 avoids a division by zero.
    const int index = (x * n) / juce::jmax (getWidth(), 1);
    return index < 0 ? 36 : 36 + juce::jmin (index, n - 1);
}

juce::Rectangle<int> SimplerEditorView::KeyStrip::bandRect (const juce::var& layer) const
{
    return bandRectFor (layer, keyCount());
}

// Takes the key count as an argument so that a loop over the layers asks the sampler for its
// slices once. An empty result means that the layer has no key on the strip.
juce::Rectangle<int> SimplerEditorView::KeyStrip::bandRectFor (const juce::var& layer, int n) const
{
    const int lo = keyStripInt (layer, "lo_note", 0), hi = keyStripInt (layer, "hi_note", 127);
    if (hi < 36 || lo >= 36 + n)
        return {};

    const float kw = (float) getWidth() / (float) n;
    const int left = juce::roundToInt (kw * (float) juce::jmax (lo - 36, 0));
    // hi_note is inclusive, hence the + 1. With keys 10 pixels wide, a layer from 48 to 59 spans
    // 120 to 240. Notes beyond the strip are cut at its ends, and the band is kept at least 2
    // pixels wide so that it can be seen.
    const int right = juce::roundToInt (kw * (float) (juce::jmin (n - 1, hi - 36) + 1));
    return { left, 0, juce::jmax (right - left, 2), 6 };
}

int SimplerEditorView::KeyStrip::hitBandEdge (juce::Point<int> p, bool& high) const
{
    // The bands are 6 pixels high; the few extra rows make the edges easier to catch.
    if (p.y < 0 || p.y > 9)
        return -1;

    const auto layers = keyStripLayers (owner.getSampler());
    const int n = keyCount();
    // Runs backwards because paint draws later layers over earlier ones, so the edge on top is the
    // one grabbed.
    for (int i = layers.size(); --i >= 0;)
    {
        const auto r = bandRectFor (layers[i], n);
        if (r.isEmpty())
            continue;
        // The high edge is tested first and wins on a band so narrow that both edges are within 5
        // pixels. On a miss the caller's flag is left untouched, so only the returned index tells
        // whether an edge was hit.
        if (std::abs (p.x - r.getRight()) <= 5) { high = true; return i; }
        if (std::abs (p.x - r.getX()) <= 5)     { high = false; return i; }
    }
    return -1;
}

juce::Colour SimplerEditorView::KeyStrip::layerColour (int index)
{
    static const juce::Colour colours[] { juce::Colour (0xffe8913a), juce::Colour (0xff53dac2), juce::Colour (0xffd07be0),
                                          juce::Colour (0xfff0d060) };
    // The colours repeat every four layers, so index 4 looks like index 0.
    return colours[((index % 4) + 4) % 4];
}

//==============================================================================
void SimplerEditorView::KeyStrip::releaseHeldKey()
{
    // Does nothing without a held key. Otherwise it silences the guide notes and passes the key to
    // the owner's countdown, which has to happen before auditionKey is cleared. Callers repaint
    // themselves.
    if (auditionKey < 0)
        return;

    if (auto* track = owner.getTrack())
        track->turnOffGuideNotes();

    owner.auditionNote = auditionKey;
    owner.auditionCountdown = 15;
    auditionKey = -1;
}

void SimplerEditorView::KeyStrip::audition (int key)
{
    // Without this a drag inside one key would strike the note again at every mouse event.
    if (key == auditionKey)
        return;

    // The key is being held again, so it is taken out of the owner's countdown for released notes.
    if (key == owner.auditionNote)
    {
        owner.auditionNote = -1;
        owner.auditionCountdown = 0;
    }
    // In a glissando the key just left goes to the countdown in place of any earlier one: sliding
    // from 60 over 62 to 64 leaves 62 there.
    if (auditionKey >= 0)
    {
        owner.auditionNote = auditionKey;
        owner.auditionCountdown = 15;
    }

    auditionKey = key;
    // Channel 1, velocity 110. The first flag stops the other guide notes, so a glissando sounds
    // one key at a time; without auto-release the note holds until releaseHeldKey.
    if (auto* track = owner.getTrack())
        track->playGuideNote (key, 1, 110, true, false, false);
    repaint();
}

// Sets the sampler's own root, for Alt-click and the first menu item alike. A single layer's root
// goes through layerCommand instead.
void SimplerEditorView::KeyStrip::setRoot (int note)
{
    owner.liveSet ("root_note", note);
    owner.commit ("root_note", note);
    repaint();
}

void SimplerEditorView::KeyStrip::layerCommand (const juce::String& verb, int index,
                                               std::initializer_list<std::pair<const char*, int>> pairs)
{
    if (! owner.onLayerEdit)
        return;

    // The var made below takes over this reference-counted object, so nothing has to delete it.
    // Dragging layer 1 to 48 to 64 sends index 1, lo_note 48 and hi_note 64; a removal sends the
    // index alone.
    auto* o = new juce::DynamicObject();
    o->setProperty ("index", index);
    for (const auto& [key, value] : pairs)
        o->setProperty (key, value);
    owner.onLayerEdit (verb, juce::var (o));
}

//==============================================================================
void SimplerEditorView::KeyStrip::mouseMove (const juce::MouseEvent& e)
{
    if (const int k = keyAt (e.x); k != hoverKey)
    {
        hoverKey = k;
        repaint();
    }
}

void SimplerEditorView::KeyStrip::mouseExit (const juce::MouseEvent&)
{
    if (hoverKey != -1)
    {
        hoverKey = -1;
        repaint();
    }
}

void SimplerEditorView::KeyStrip::mouseDown (const juce::MouseEvent& e)
{
    rootPress = false;

    // The order of the tests sets their priority: the menu first, then a band edge, then Alt, then
    // the audition. A press on an edge therefore neither plays a note nor moves the root, even
    // with Alt held.
    if (e.mods.isPopupMenu())
    {
        showMenu (keyAt (e.x));
        return;
    }

    bool high = false;
    if (const int band = hitBandEdge (e.getPosition(), high); band >= 0)
    {
        draggedBand = band;
        highEdge = high;
        const auto layer = keyStripLayers (owner.getSampler())[band];
        // Kept for mouseUp, which puts this range back before it sends the command.
        bandLoAtPress = keyStripInt (layer, "lo_note", 0);
        bandHiAtPress = keyStripInt (layer, "hi_note", 127);
        repaint();
        return;
    }

    if (e.mods.isAltDown())
    {
        rootPress = true;
        setRoot (keyAt (e.x));
        return;
    }

    audition (keyAt (e.x));
}

void SimplerEditorView::KeyStrip::mouseDrag (const juce::MouseEvent& e)
{
    if (draggedBand >= 0)
    {
        if (auto* s = owner.getSampler())
        {
            // Live: outside the undo history; the release sends the range as one command.
            auto* patch = new juce::DynamicObject();
            // Only the dragged edge is in the patch. keyAt limits it to the keys shown, so an edge
            // dragged past the strip stops at the last key.
            patch->setProperty (highEdge ? "hi_note" : "lo_note", keyAt (e.x));
            s->setLayer (draggedBand, juce::var (patch), nullptr);
            repaint();
        }
        return;
    }

    // An Alt press sets the root once, on the key pressed; moving on neither changes it nor plays.
    if (rootPress)
        return;

    const int k = keyAt (e.x);
    // mouseMove is not called while a button is down, so the hover has to be followed here too.
    if (k != hoverKey)
    {
        hoverKey = k;
        repaint();
    }
    if (k != auditionKey)
        audition (k);
}

void SimplerEditorView::KeyStrip::mouseUp (const juce::MouseEvent&)
{
    if (draggedBand < 0)
    {
        rootPress = false;
        if (auditionKey >= 0)
        {
            releaseHeldKey();
            repaint();
        }
        return;
    }

    auto* s = owner.getSampler();
    const auto layers = keyStripLayers (s);
    // The layer list may have changed during the drag, so the index is checked again before use.
    if (s != nullptr && juce::isPositiveAndBelow (draggedBand, layers.size()))
    {
        const auto layer = layers[draggedBand];
        // Read before the old range goes back, since the sampler holds the dragged result only
        // until then. Dragging a high edge from 59 to 64 reads 64, restores 59, then sends 64.
        // Without a handler the restore is skipped and the live range stays.
        const int lo = keyStripInt (layer, "lo_note", 0), hi = keyStripInt (layer, "hi_note", 127);

        // The command's own step runs from the range the drag started from.
        if (owner.onLayerEdit)
        {
            auto* back = new juce::DynamicObject();
            back->setProperty ("lo_note", bandLoAtPress);
            back->setProperty ("hi_note", bandHiAtPress);
            s->setLayer (draggedBand, juce::var (back), nullptr);
        }
        layerCommand ("set", draggedBand, { { "lo_note", lo }, { "hi_note", hi } });
    }

    draggedBand = -1;
    repaint();
}

juce::MouseCursor SimplerEditorView::KeyStrip::getMouseCursor()
{
    bool high = false;
    // The drag test keeps the resize cursor while the pointer strays from the edge or off the
    // strip.
    if (draggedBand >= 0 || hitBandEdge (getMouseXYRelative(), high) >= 0)
        return juce::MouseCursor::LeftRightResizeCursor;
    return juce::MouseCursor::NormalCursor;
}

//==============================================================================
void SimplerEditorView::KeyStrip::paint (juce::Graphics& g)
{
    auto* s = owner.getSampler();
    const int root = keyStripRoot (s);
    const int sliceCount = keyStripSliceMode (s) ? s->getSlices().size() : 0;
    // A held key takes the label over the hovered one; with neither this is -1 and no label is
    // drawn.
    const int labelled = auditionKey >= 0 ? auditionKey : hoverKey;

    const int n = keyCount();
    const float kw = (float) getWidth() / (float) n;
    const float h = (float) getHeight();
    juce::Colour labelledColour = keyStripWhite;

    for (int j = 0; j < n; ++j)
    {
        const int m = 36 + j;
        const bool black = keyStripIsBlack (m);
        auto c = black ? keyStripBlack : keyStripWhite;

        // The tints below build on each other, so their order matters: the root replaces the slice
        // tint, while hover, sounding and drop each alter the colour reached so far.
        if (j < sliceCount)
            c = c.interpolatedWith (PelPalette::accent, black ? 0.35f : 0.22f);
        if (m == root)
            c = PelPalette::accent;
        if (m == hoverKey && m != auditionKey)
            c = m == root ? c.brighter (0.25f) : c.interpolatedWith (PelPalette::accent, black ? 0.55f : 0.35f);
        if (m == auditionKey || soundingNotes.contains (m))
            c = c.brighter (0.35f);
        if (m == dropKey)
            c = c.interpolatedWith (PelPalette::accent, 0.6f);
        // Taken after all the tints, so the label's contrast is judged against the colour really
        // on screen.
        if (m == labelled)
            labelledColour = c;

        // Half a pixel is left free on each side, which draws the lines between the keys.
        const float x = (float) j * kw + 0.5f, w = kw - 1.0f;
        if (black)
        {
            g.setColour (c);
            g.fillRect (x, 0.0f, w, h * 0.62f);
            g.setColour (keyStripWhite.darker (0.08f));
            g.fillRect (x, h * 0.62f, w, h - h * 0.62f);
        }
        else
        {
            g.setColour (c);
            g.fillRect (x, 0.0f, w, h);
            // Each C carries its name, except the labelled key, whose name is drawn later and
            // would overlap it.
            if (m % 12 == 0 && m != labelled)
            {
                g.setColour (keyStripDarkText.withAlpha (0.55f));
                g.setFont (editkit::boldFont (8.0f));
                g.drawText (notenames::name (m), juce::roundToInt (kw * (float) j), getHeight() / 2, juce::roundToInt (kw),
                            getHeight() - getHeight() / 2, juce::Justification::centred, false);
            }
        }
    }

    const auto layers = keyStripLayers (s);
    for (int i = 0; i < layers.size(); ++i)
    {
        const auto r = bandRectFor (layers[i], n);
        if (r.isEmpty())
            continue;

        const auto colour = layerColour (i).withAlpha (i == draggedBand ? 1.0f : 0.85f);
        // The fade in pixels, at most half the band so that the two ramps cannot overlap. With
        // keys 10 pixels wide, a fade of 4 keys is 40 pixels, but only 30 on a band 60 wide.
        const int f = juce::jlimit (0, r.getWidth() / 2, juce::roundToInt (kw * (float) keyStripInt (layers[i], "key_fade", 0)));
        const auto rf = r.toFloat();
        if (f < 1)
        {
            g.setColour (colour);
            g.fillRect (rf);
        }
        else
        {
            const auto faint = colour.withMultipliedAlpha (0.15f);
            g.setGradientFill (juce::ColourGradient (faint, rf.getX(), 0.0f, colour, rf.getX() + (float) f, 0.0f, false));
            g.fillRect (rf.withWidth ((float) f));
            g.setGradientFill (juce::ColourGradient (colour, rf.getRight() - (float) f, 0.0f, faint, rf.getRight(), 0.0f, false));
            g.fillRect (rf.withLeft (rf.getRight() - (float) f));
            g.setColour (colour);
            g.fillRect (rf.withTrimmedLeft ((float) f).withTrimmedRight ((float) f));
        }

        g.setColour (keyStripDarkText);
        g.setFont (editkit::boldFont (7.0f));
        g.drawText (juce::String (i + 1), r.getX() + 2, r.getY(), r.getWidth() - 2, r.getHeight(), juce::Justification::centredLeft, false);
    }

    // Drawn after the bands so that they do not cover the name. A held key can lie outside the
    // range if the strip has shrunk since the press.
    if (labelled >= 36 && labelled < 36 + n)
    {
        const bool black = keyStripIsBlack (labelled);
        g.setColour (labelledColour.getPerceivedBrightness() > 0.5f ? keyStripDarkText : keyStripWhite);
        g.setFont (editkit::boldFont (8.5f));
        g.drawText (notenames::name (labelled), juce::roundToInt (kw * (float) (labelled - 36)), 0, juce::roundToInt (kw),
                    black ? (int) ((float) getHeight() * 0.62f) : getHeight(), juce::Justification::centred, false);
    }
}

//==============================================================================
juce::PopupMenu SimplerEditorView::KeyStrip::buildMenu (int note) const
{
    juce::PopupMenu menu;
    const auto name = notenames::name (note);
    menu.addItem (keyStripRootId, "Set " + name + " as root note");

    const auto layers = keyStripLayers (owner.getSampler());
    for (int i = 0; i < layers.size(); ++i)
    {
        const auto& layer = layers.getReference (i);
        // Only layers that play at this note get a section. The ids still use the index in the
        // full list, so skipped layers do not shift them.
        if (note < keyStripInt (layer, "lo_note", 0) || note > keyStripInt (layer, "hi_note", 127))
            continue;

        const int base = keyStripLayerBase (i);
        const auto number = juce::String (i + 1);
        menu.addSeparator();
        menu.addSectionHeader ("Layer " + number + juce::String::fromUTF8 (" \xc2\xb7 ") + layer.getProperty ("name", {}).toString());

        juce::PopupMenu vel, keyFade, velFade;
        const int loVel = keyStripInt (layer, "lo_vel", 1), hiVel = keyStripInt (layer, "hi_vel", 127);
        for (int r = 0; r < (int) std::size (keyStripVelRanges); ++r)
            vel.addItem (base + 1 + r, keyStripVelRanges[r].text, true, loVel == keyStripVelRanges[r].lo && hiVel == keyStripVelRanges[r].hi);

        const int kf = keyStripInt (layer, "key_fade", 0);
        for (int k = 0; k < (int) std::size (keyStripKeyFades); ++k)
            keyFade.addItem (base + 11 + k, k == 0 ? juce::String ("None") : juce::String (keyStripKeyFades[k]) + " keys", true, kf == keyStripKeyFades[k]);

        const int vf = keyStripInt (layer, "vel_fade", 0);
        for (int k = 0; k < (int) std::size (keyStripVelFades); ++k)
            velFade.addItem (base + 21 + k, k == 0 ? juce::String ("None") : juce::String (keyStripVelFades[k]) + " steps", true, vf == keyStripVelFades[k]);

        menu.addSubMenu ("Velocity range", vel);
        menu.addSubMenu ("Key crossfade", keyFade);
        menu.addSubMenu ("Velocity crossfade", velFade);
        menu.addItem (base + 31, "Set " + name + " as this layer's root");
        menu.addItem (base + 41, "Remove layer " + number);
    }
    return menu;
}

void SimplerEditorView::KeyStrip::menuAction (int id, int note)
{
    // A menu closed without a choice reports 0.
    if (id <= 0)
        return;
    if (id == keyStripRootId)
    {
        setRoot (note);
        return;
    }

    // The reverse of the ids made in buildMenu. Ids from 2 to 99 give layer -1 and are dropped,
    // and an item number outside the ranges below does nothing.
    const int layer = id / 100 - 1, item = id % 100;
    if (layer < 0)
        return;

    if (item >= 1 && item <= 6)
        layerCommand ("set", layer, { { "lo_vel", keyStripVelRanges[item - 1].lo }, { "hi_vel", keyStripVelRanges[item - 1].hi } });
    else if (item >= 11 && item <= 15)
        layerCommand ("set", layer, { { "key_fade", keyStripKeyFades[item - 11] } });
    else if (item >= 21 && item <= 24)
        layerCommand ("set", layer, { { "vel_fade", keyStripVelFades[item - 21] } });
    else if (item == 31)
        layerCommand ("set", layer, { { "root_note", note } });
    else if (item == 41)
        layerCommand ("remove", layer, {});
}

void SimplerEditorView::KeyStrip::showMenu (int note)
{
    // The menu is asynchronous and the strip may be deleted while it is open; the weak reference
    // is then null and the choice is ignored. The note is captured at the press, so later pointer
    // moves do not change it.
    juce::WeakReference<KeyStrip> safe (this);
    buildMenu (note).showMenuAsync (menus::atMouse(), [safe, note] (int id)
    {
        if (auto* strip = safe.get())
            strip->menuAction (id, note);
    });
}

//==============================================================================
void SimplerEditorView::KeyStrip::setDropKey (int key)
{
    if (key != dropKey)
    {
        dropKey = key;
        repaint();
    }
}

bool SimplerEditorView::KeyStrip::isInterestedInFileDrag (const juce::StringArray& files)
{
    // The first file alone decides, as it is also the only one filesDropped uses.
    return ! files.isEmpty() && WavePane::isAudioPath (files[0]);
}

void SimplerEditorView::KeyStrip::fileDragEnter (const juce::StringArray&, int x, int)   { dropKey = keyAt (x); repaint(); }
void SimplerEditorView::KeyStrip::fileDragMove (const juce::StringArray&, int x, int)    { setDropKey (keyAt (x)); }
void SimplerEditorView::KeyStrip::fileDragExit (const juce::StringArray&)                { dropKey = -1; repaint(); }

void SimplerEditorView::KeyStrip::filesDropped (const juce::StringArray& files, int x, int)
{
    // JUCE may not call fileDragExit after a drop, so the highlight is cleared here. The key comes
    // from the drop position, not from dropKey.
    dropKey = -1;
    repaint();
    if (! files.isEmpty() && owner.onAddLayer)
        owner.onAddLayer (files[0], keyAt (x));
}

bool SimplerEditorView::KeyStrip::isInterestedInDragSource (const SourceDetails& details)
{
    // Browser drags carry the prefix followed by the path. The prefix test keeps out other drags,
    // and itemDropped relies on it when it cuts the prefix off.
    const auto text = details.description.toString();
    return text.startsWith (keyStripBrowserPrefix) && WavePane::isAudioPath (text.fromFirstOccurrenceOf (keyStripBrowserPrefix, false, false));
}

void SimplerEditorView::KeyStrip::itemDragEnter (const SourceDetails& d)   { dropKey = keyAt (d.localPosition.x); repaint(); }
void SimplerEditorView::KeyStrip::itemDragMove (const SourceDetails& d)    { setDropKey (keyAt (d.localPosition.x)); }
void SimplerEditorView::KeyStrip::itemDragExit (const SourceDetails&)      { dropKey = -1; repaint(); }

void SimplerEditorView::KeyStrip::itemDropped (const SourceDetails& d)
{
    dropKey = -1;
    repaint();
    if (owner.onAddLayer)
        owner.onAddLayer (d.description.toString().fromFirstOccurrenceOf (keyStripBrowserPrefix, false, false), keyAt (d.localPosition.x));
}

//==============================================================================
juce::String SimplerEditorView::KeyStrip::tooltipAt (juce::Point<int> p) const
{
    if (! getLocalBounds().contains (p))
        return {};

    auto* s = owner.getSampler();
    const int k = keyAt (p.x);
    auto text = notenames::name (k);

    if (s != nullptr)
    {
        if (k == keyStripRoot (s))
            text << juce::String::fromUTF8 (" \xc2\xb7 root");
        // Slices lie on consecutive keys from note 36 and are numbered from 1: with 8 slices, note
        // 40 is slice 5, and note 44 has none.
        if (keyStripSliceMode (s) && k < 36 + s->getSlices().size())
            text << juce::String::fromUTF8 (" \xc2\xb7 slice ") << (k - 35);
    }

    text << "\n" << juce::String::fromUTF8 (
        "Click to audition the sample at this key; drag across keys for a glissando. Alt-click makes it the root note (jade). "
        "Drop a file on a key to add a layer there; drag a band's edge to widen it.");

    const auto layers = keyStripLayers (s);
    for (int i = 0; i < layers.size(); ++i)
    {
        const auto& layer = layers.getReference (i);
        // Overlapping layers each add their own sentence, and a layer without stored limits counts
        // as covering every key.
        if (k < keyStripInt (layer, "lo_note", 0) || k > keyStripInt (layer, "hi_note", 127))
            continue;

        text << " Layer " << (i + 1) << " '" << layer.getProperty ("name", {}).toString() << "' plays here for velocities "
             << keyStripInt (layer, "lo_vel", 1) << juce::String::fromUTF8 ("\xe2\x80\x93") << keyStripInt (layer, "hi_vel", 127);
        if (const int fade = keyStripInt (layer, "key_fade", 0); fade >= 1)
            text << ", crossfading over " << fade << " keys at each end";
        text << ".";
    }
    return text;
}

juce::String SimplerEditorView::KeyStrip::getTooltip()
{
    auto t = tooltipAt (getMouseXYRelative());
    // With the pointer outside the strip the text is taken from the point (1, 1) near its left
    // end, so a tip is still given unless the strip is too small to contain that point.
    return t.isNotEmpty() ? t : tooltipAt ({ 1, 1 });
}
