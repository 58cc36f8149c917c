// The working bodies of the instrument boxes: a drum kit's pads (audition, load, clear,
// flash), the sampler's waveform with its play range, loop and slices, and the
// arpeggiator's predicted lane, each with the knobs of its kind.
#include "daw/devices/chainview/DeviceBox.h"

#include "daw/devices/chainview/SamplerKnobTexts.h"
#include "daw/instruments/arpedit/ArpLane.h"
#include "daw/look/Alerts.h"
#include "daw/look/KnobBehaviour.h"
#include "daw/look/Menus.h"
#include "daw/look/PelPalette.h"

#include <cmath>

namespace plugin_box_bodies_detail
{
    // The box's paint, `resized` and `mouseDoubleClick` use the same 22 as a literal, so a change
    // here has to be made there too, or drawing and hit testing drift apart.
    constexpr int headerHeight = 22;
    constexpr int flashMs = 450;

    const juce::Colour padFill { 0xff2b2f33 }, emptyPadFill { 0xff222528 }, wellEdge { 0xff060808 }, loopFill { 0xff53dac2 };

    // One body knob. An `interval` of 0 means continuous, a `skew` of 1 is linear and a lower one
    // gives small values more of the travel, and `fallback` is used when the object lacks `key`.
    struct KnobRow
    {
        const char* caption;
        const char* key;
        double min, max, interval, skew, fallback;
        const char* tooltip;
    };

    // The row order is relied on elsewhere: `syncHosted` writes its keys in this order, and the
    // filter dimming addresses the cutoff as index 2. With a skew of 0.35, the middle of the
    // attack knob's travel is about 690 ms instead of 2500.
    const KnobRow samplerKnobs[] = {
        { "ATT", "attack_ms", 0.0, 5000.0, 0.0, 0.35, 3.0,
          "Attack\nTime from the key press to full level. Double-click the box for the full editor." },
        { "REL", "release_ms", 1.0, 10000.0, 0.0, 0.35, 120.0, "Release\nFade-out time after the key is released." },
        { "CUT", "cutoff_hz", 20.0, 20000.0, 0.0, 0.3, 20000.0,
          "Cutoff\nThe filter's corner frequency. With the filter OFF (dim), a turn switches it to LP." },
    };

    // Row order and fallbacks have to agree with the arpeggiator's key list in `syncHosted`, which
    // writes by position.
    const KnobRow arpKnobs[] = {
        { "GATE", "gate", 0.05, 1.0, 0.0, 1.0, 0.8,
          "Gate\nHow long each note sounds, as a share of its step. 100% runs into the next step." },
        { "OCT", "octaves", 1.0, 8.0, 1.0, 1.0, 1.0,
          "Octaves\nStacks the chord across this many octaves. Notes above the top of MIDI are dropped." },
        { "SWING", "swing", 0.5, 0.75, 0.0, 1.0, 0.5,
          "Swing\nPushes every second step late. 50% is straight, 75% the hard shuffle." },
    };

    /** A share as a whole percentage, halves away from zero. */
    juce::String percentText (double value)       { return juce::String ((int) std::lround (value * 100.0)) + "%"; }

    /** A well: the LCD fill, the shadow line under its top edge and a dark outline. */
    void paintWell (juce::Graphics& g, juce::Rectangle<int> r)
    {
        const auto f = r.toFloat();
        g.setColour (PelPalette::lcd);
        g.fillRoundedRectangle (f, 3.0f);
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.drawLine (f.getX() + 3.0f, f.getY() + 1.0f, f.getRight() - 3.0f, f.getY() + 1.0f, 1.6f);
        g.setColour (wellEdge);
        // The half-pixel inset centres the 1 pixel outline on whole pixels, so it is sharp and
        // stays inside the rectangle.
        g.drawRoundedRectangle (f.getX() + 0.5f, f.getY() + 0.5f, f.getWidth() - 1.0f, f.getHeight() - 1.0f, 3.0f, 1.0f);
    }

    // Takes the positions from the knobs' current bounds, so captions follow `layoutBodyKnobs`
    // without a layout of their own. Each caption is 8 pixels wider than its knob on both sides. A
    // `faintIndex` of -1 dims none.
    void paintCaptions (juce::Graphics& g, const juce::OwnedArray<juce::Slider>& knobs, const juce::StringArray& captions,
                        const juce::Font& font, int height, int faintIndex, bool allFaint)
    {
        g.setFont (font);

        for (int j = 0; j < knobs.size() && j < captions.size(); ++j)
        {
            const auto k = knobs[j]->getBounds();
            g.setColour (allFaint || j == faintIndex ? PelPalette::textFaint : PelPalette::textDim);
            g.drawText (captions[j], k.getX() - 8, k.getBottom() + 1, k.getWidth() + 16, height, juce::Justification::centred, true);
        }
    }
}

//==============================================================================
void DeviceChainView::PluginBox::initBodies (const juce::var& hostedEntry)
{
    using namespace plugin_box_bodies_detail;

    // The kind and its objects were read by the constructor; the bodies add their knobs once.
    if (! knobs.isEmpty())
        return;

    // Builds one knob per table row and sets its value before the callbacks are attached, so that
    // building a box sends nothing to the instrument.
    auto makeKnobs = [this] (const KnobRow* rows, int count, const juce::var& values, bool isArp)
    {
        for (int j = 0; j < count; ++j)
        {
            const auto& row = rows[j];
            // The array owns the slider from here on; the raw pointer serves the setup below and
            // the slider's own callbacks.
            auto* knob = knobs.add (new juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox));
            knob->setRange (row.min, row.max, row.interval);

            if (row.skew != 1.0)
                knob->setSkewFactor (row.skew);

            const juce::String key (row.key);

            if (! isArp)
            {
                knob->textFromValueFunction = key == "cutoff_hz" ? std::function<juce::String (double)> (samplerHzText)
                                                                  : std::function<juce::String (double)> (samplerMsText);

                // A time typed in seconds ("2.5s") reads back as milliseconds; the cutoff keeps
                // the shared parser, which reads "1.5k" as 1500.
                if (key != "cutoff_hz")
                    knob->valueFromTextFunction = samplerMsValue;
            }
            else if (key == "octaves")
                knob->textFromValueFunction = [] (double v) { return juce::String ((int) v); };
            else
                knob->textFromValueFunction = percentText;

            // Follows the range and skew set above, since a slider limits a value to the range it
            // has at that moment.
            knob->setValue ((double) values.getProperty (key, row.fallback), juce::dontSendNotification);
            knob->updateText();
            knob->setTooltip (juce::String::fromUTF8 (row.tooltip));
            hw::attachKnobUX (*knob, nullptr);

            // The lambdas may hold raw pointers: `this` owns the knob and the knob owns the
            // lambdas, so neither outlives what it refers to. Moves are sent as not final, and the
            // end of a drag sends the value once more as final.
            knob->onValueChange = [this, knob, key, isArp] { bodyKnobMoved (isArp, key, knob->getValue(), false); };
            knob->onDragEnd = [this, knob, key, isArp] { bodyKnobMoved (isArp, key, knob->getValue(), true); };
            knobCaptions.add (row.caption);
            addAndMakeVisible (knob);
        }
    };

    // A drum kit without a sampler or arpeggiator object gets no knobs, and nor does a plug-in or
    // rack.
    if (hasSampler)
        makeKnobs (samplerKnobs, (int) std::size (samplerKnobs), sampler, false);
    else if (hasArp)
        makeKnobs (arpKnobs, (int) std::size (arpKnobs), arp, true);

    // Has to come after the knobs are made, since it sets the cutoff knob's transparency.
    syncSamplerFilterDim();
    readArpHeld (hostedEntry);
    // The box usually has no size yet in its constructor; the placing copes with zero, and
    // `resized` repeats it later.
    layoutBodyKnobs();
}

void DeviceChainView::PluginBox::bodyKnobMoved (bool isArp, const juce::String& key, double value, bool final)
{
    // The box's own `sampler` or `arp` object is not touched here. It changes when `syncHosted`
    // brings an entry that differs.
    view.hostedKnob (isArp, key, value, final);
}

juce::Rectangle<int> DeviceChainView::PluginBox::bodyArea() const
{
    // A box lower than the header loses just its own height, so the result is empty and never
    // negative.
    return getLocalBounds().withTrimmedTop (juce::jmin (getHeight(), plugin_box_bodies_detail::headerHeight));
}

//==============================================================================
// The drum kit

int DeviceChainView::PluginBox::shownPads() const
{
    const int n = drumPads.size();
    // Up to 16 pads are all shown. With 17, the sixteenth cell becomes the more tile: 15 pads and
    // a tile reading "+2".
    return n == 0 ? 16 : n > 16 ? 15 : n;
}

int DeviceChainView::PluginBox::padColumns() const
{
    const int n = drumPads.size();
    const int counted = n == 0 ? 16 : juce::jmin (n, 16);
    // The nearest grid to a square that holds the pads: 5 pads give ceil(2.24) = 3 columns, 10
    // give 4 and 16 give 4. A single pad still gets 2 columns, so it does not fill the whole
    // width.
    return juce::jlimit (2, 5, (int) std::ceil (std::sqrt ((double) counted)));
}

int DeviceChainView::PluginBox::padRows() const
{
    const int n = drumPads.size();
    const int cells = n > 0 && n < 16 ? n : 16;
    const int cols = padColumns();
    // Division rounded up: 5 pads in 3 columns give (5 + 2) / 3 = 2 rows. Past 16 pads the page
    // stays at 4 by 4, which `moreTileRect` counts on.
    return (cells + cols - 1) / cols;
}

juce::Rectangle<int> DeviceChainView::PluginBox::padRect (int pad, juce::Rectangle<int> body) const
{
    const int cols = padColumns(), rows = padRows();
    const int cellW = body.getWidth() / cols, cellH = body.getHeight() / juce::jmax (rows, 1);
    const int column = pad % cols, row = pad / cols;
    // Rows are counted from the bottom, while y grows downwards, hence the reversed row. With 16
    // pads in a 360 x 200 body at y = 22, cells are 90 x 50; pad 5 is in column 1, row 1 and gets
    // x = 92, y = 22 + 2 + 100 = 124 and a size of 86 x 46.
    return { body.getX() + 2 + cellW * column, body.getY() + 2 + cellH * (rows - 1 - row),
             juce::jmax (0, cellW - 4), juce::jmax (0, cellH - 4) };
}

juce::Rectangle<int> DeviceChainView::PluginBox::moreTileRect (juce::Rectangle<int> body) const
{
    if (drumPads.size() <= 16)
        return {};

    // This is the cell pad 15 would take in the 4 by 4 grid, column 3 of the top row, with the
    // same 2 pixel margin as `padRect`. The two formulas have to change together.
    return { body.getX() + 2 + 3 * (body.getWidth() / 4), body.getY() + 2,
             juce::jmax (0, body.getWidth() / 4 - 4), juce::jmax (0, body.getHeight() / 4 - 4) };
}

int DeviceChainView::PluginBox::padAt (juce::Point<int> p) const
{
    if (! hasDrumKit)
        return -1;

    const auto body = bodyArea();

    // Searches the shown pads alone, so a pad behind the more tile is never hit. The 4 pixel gaps
    // between pads belong to no pad and give -1.
    for (int i = 0; i < shownPads(); ++i)
        if (const auto r = padRect (i, body); ! r.isEmpty() && r.contains (p))
            return i;

    return -1;
}

int DeviceChainView::PluginBox::padNote (int pad) const
{
    // Placeholders run from note 36 for pad 0 to 51 for pad 15.
    if (drumPads.isEmpty())
        return pad >= 0 && pad < 16 ? 36 + pad : -1;

    if (! juce::isPositiveAndBelow (pad, drumPads.size()))
        return -1;

    // A pad without a note also gives -1, the value `flashNote` uses for "no flash"; the drawing
    // therefore tests `flashNote` for 0 or more before it compares.
    return (int) drumPads.getReference (pad).getProperty ("note", -1);
}

juce::String DeviceChainView::PluginBox::padName (int pad) const
{
    if (drumPads.isEmpty())
    {
        const int note = padNote (pad);
        // The last argument makes note 60 "C3", which puts note 36 at "C1".
        return note >= 0 ? juce::MidiMessage::getMidiNoteName (note, true, true, 3) : juce::String();
    }

    if (! juce::isPositiveAndBelow (pad, drumPads.size()))
        return {};

    return drumPads.getReference (pad).getProperty ("name", juce::String()).toString();
}

// The item ids are the ones `padMenuChosen` branches on. A placeholder offers loading alone, under
// a heading such as "Empty pad C1  (note 36)".
juce::PopupMenu DeviceChainView::PluginBox::padMenu (int pad) const
{
    const bool hasPads = ! drumPads.isEmpty();
    juce::PopupMenu menu;
    menu.addSectionHeader ((hasPads ? padName (pad) : "Empty pad " + padName (pad)) + "  (note " + juce::String (padNote (pad)) + ")");

    if (hasPads)
        menu.addItem (1, "Play");

    menu.addItem (2, "Load sample...");

    if (hasPads)
        menu.addItem (3, "Clear pad");

    return menu;
}

void DeviceChainView::PluginBox::showPadMenu (int pad)
{
    // The note is taken now, not the pad's position: a look may replace `drumPads` while the menu
    // is open, and an index could then mean another pad.
    const int note = padNote (pad);
    // The menu answers later, when the strip may already have deleted this box; the pointer is
    // null by then and the choice is dropped.
    juce::Component::SafePointer<PluginBox> safe (this);

    padMenu (pad).showMenuAsync (menus::atMouse(), [safe, note] (int result)
    {
        if (safe != nullptr)
            safe->padMenuChosen (note, result);
    });
}

void DeviceChainView::PluginBox::padMenuChosen (int note, int result)
{
    // A dismissed menu returns 0, which matches none of the branches and does nothing.
    if (result == 1)
    {
        if (view.onAuditionNote != nullptr)
            view.onAuditionNote (note);
    }
    else if (result == 3)
    {
        if (view.onRemovePad != nullptr)
            view.onRemovePad (note);
    }
    else if (result == 2)
    {
        // The file chooser answers later too, so the box is checked again on arrival. `padChooser`
        // is a member because the chooser has to live until then.
        juce::Component::SafePointer<PluginBox> safe (this);
        dawalerts::choose (padChooser, "Load a sample onto this pad", {}, "*.wav;*.aif;*.aiff;*.mp3;*.flac;*.ogg",
                           juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                           [safe, note] (const juce::File& file)
                           {
                               // An answer that names no existing file leaves the pad as it is.
                               if (safe == nullptr || ! file.existsAsFile())
                                   return;

                               if (safe->view.onPadSample != nullptr)
                                   safe->view.onPadSample (note, file.getFullPathName());
                           });
    }
}

void DeviceChainView::PluginBox::flashPad (int note)
{
    if (! hasDrumKit)
        return;

    // Searches the whole kit, including pads past the shown page, because a flash of one of those
    // lights the more tile. An empty kit searches its 16 placeholders.
    const int searched = drumPads.isEmpty() ? 16 : drumPads.size();
    bool plays = false;

    for (int i = 0; i < searched && ! plays; ++i)
        plays = padNote (i) == note;

    if (! plays)
        return;

    // One note flashes at a time: a new flash takes the light from the one before.
    flashNote = note;
    repaint();
    juce::Component::SafePointer<PluginBox> safe (this);

    // The delayed call may arrive after the box is gone, hence the weak pointer.
    juce::Timer::callAfterDelay (plugin_box_bodies_detail::flashMs, [safe, note]
    {
        // A newer flash of another note keeps its light.
        if (safe != nullptr && safe->flashNote == note)
        {
            safe->flashNote = -1;
            safe->repaint();
        }
    });
}

void DeviceChainView::PluginBox::padMouseMove (juce::Point<int> p)
{
    const int pad = p.y < plugin_box_bodies_detail::headerHeight ? -1 : padAt (p);

    // Repaints when the pointer crosses into another pad, not on each mouse move within one.
    if (pad != hoverPad)
    {
        hoverPad = pad;
        repaint();
    }
}

void DeviceChainView::PluginBox::padMouseExit()
{
    if (hoverPad != -1)
    {
        hoverPad = -1;
        repaint();
    }
}

// The result tells `mouseDown` whether the press is used up. On false the box goes on to its own
// context menu, so a right-click in the header or in a gap between pads still opens that.
bool DeviceChainView::PluginBox::padMouseDown (const juce::MouseEvent& e)
{
    if (! hasDrumKit || e.y < plugin_box_bodies_detail::headerHeight)
        return false;

    const auto p = e.getPosition();

    // The tile is tested ahead of the pads. A right-click on it does nothing but counts as used,
    // so the box's menu does not open there.
    if (const auto more = moreTileRect (bodyArea()); ! more.isEmpty() && more.contains (p))
    {
        if (! e.mods.isPopupMenu() && view.onOpenPluginEditor != nullptr)
            view.onOpenPluginEditor (index);

        return true;
    }

    const int pad = padAt (p);

    if (pad < 0)
        return false;

    if (e.mods.isPopupMenu())
        showPadMenu (pad);
    else if (view.onAuditionNote != nullptr)
    {
        // The pad lights before the note is passed on, and lights just when there is a callback to
        // play it.
        flashPad (padNote (pad));
        view.onAuditionNote (padNote (pad));
    }

    return true;
}

void DeviceChainView::PluginBox::drawDrumBody (juce::Graphics& g, juce::Rectangle<int> body)
{
    using namespace plugin_box_bodies_detail;
    paintWell (g, body);

    const bool empty = drumPads.isEmpty();
    const bool on = enabled;
    // A bypassed kit flashes in faint white instead of the accent, as it makes no sound.
    const auto flash = on ? PelPalette::accent.withAlpha (0.22f) : juce::Colours::white.withAlpha (0.1f);

    // Each pad is layered from the bottom up: fill, flash, outline, name, then note number. The
    // geometry comes from `padRect`, which `padAt` also uses, so what is drawn is what is hit.
    for (int i = 0; i < shownPads(); ++i)
    {
        const auto r = padRect (i, body);

        if (r.isEmpty())
            continue;

        const auto f = r.toFloat();
        auto fill = empty ? emptyPadFill : padFill;

        if (i == hoverPad)
            fill = fill.brighter (0.22f);

        g.setColour (fill);
        g.fillRoundedRectangle (f, 3.0f);

        if (flashNote >= 0 && padNote (i) == flashNote)
        {
            g.setColour (flash);
            g.fillRoundedRectangle (f, 3.0f);
        }

        // The pad under a drag gets the accent outline in place of its usual border.
        if (i == dropPad)
        {
            g.setColour (PelPalette::accent.withAlpha (0.95f));
            g.drawRoundedRectangle (f.reduced (1.5f), 3.0f, 1.1f);
        }
        else
        {
            g.setColour (PelPalette::border.withAlpha (0.8f));
            g.drawRoundedRectangle (f.reduced (0.5f), 3.0f, 1.0f);
        }

        g.setFont (juce::Font (9.5f, juce::Font::bold));
        g.setColour (i == hoverPad ? PelPalette::accent : empty ? PelPalette::textFaint : PelPalette::text);
        g.drawText (padName (i).toUpperCase(),
                    juce::Rectangle<int> (r.getX() + 4, r.getY() + 4, juce::jmax (0, r.getWidth() - 8),
                                          juce::jmin (juce::jmax (0, r.getHeight() - 8), 12)),
                    juce::Justification::centredLeft, true);

        g.setFont (juce::Font (8.5f));
        g.setColour (PelPalette::textFaint);
        g.drawText (juce::String (padNote (i)),
                    juce::Rectangle<int> (r.getX() + 4, r.getY() + 4, juce::jmax (0, r.getWidth() - 8), juce::jmax (0, r.getHeight() - 8)),
                    juce::Justification::bottomRight, false);
    }

    const auto more = moreTileRect (body);

    if (more.isEmpty())
        return;

    const auto f = more.toFloat();
    g.setColour (emptyPadFill);
    g.fillRoundedRectangle (f, 3.0f);

    bool lit = false;

    // Starts at 15, the first pad the tile stands for, so a flash of a hidden pad shows on the
    // tile.
    for (int i = 15; i < drumPads.size() && ! lit; ++i)
        lit = flashNote >= 0 && padNote (i) == flashNote;

    if (lit)
    {
        g.setColour (flash);
        g.fillRoundedRectangle (f, 3.0f);
    }

    g.setColour (PelPalette::border.withAlpha (0.8f));
    g.drawRoundedRectangle (f.reduced (0.5f), 3.0f, 1.0f);

    const auto inner = more.reduced (4);
    g.setColour (PelPalette::text);
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    // The count of pads that are not shown: a kit of 20 shows 15 and reads "+5".
    g.drawText ("+" + juce::String (drumPads.size() - 15), inner, juce::Justification::centred, false);
    g.setColour (PelPalette::textFaint);
    g.setFont (juce::Font (8.5f));
    g.drawText ("PADS", inner, juce::Justification::centredBottom, false);
}

//==============================================================================
// The sampler

juce::Rectangle<int> DeviceChainView::PluginBox::waveformArea() const
{
    const auto body = bodyArea();
    // 44 percent of the box's width, but at least 110 and at most the body, less 8 pixels at each
    // side. For a sampler box of 360 that is 158 - 16 = 142. The drawing and the click that asks
    // for a sample both depend on this width.
    const int ww = juce::jmax (0, juce::jmin (body.getWidth(), juce::jmax (110, boxWidth() * 44 / 100)) - 16);
    const int wh = juce::jmax (0, body.getHeight() - 16);
    return { body.getX() + 8, body.getY() + 8, ww, wh };
}

void DeviceChainView::PluginBox::layoutBodyKnobs()
{
    const int count = knobs.size();

    if (count == 0)
        return;

    const int w = getWidth(), h = getHeight();

    for (int j = 0; j < count; ++j)
    {
        auto* knob = knobs[j];
        // `resized` does not get here for a folded box, but `initBodies` calls this too, so the
        // fold state is applied here as well.
        knob->setVisible (! folded);

        if (hasSampler)
        {
            const int ww = waveformArea().getWidth();
            const int rest = w - (ww + 14);
            // Centres the row in the space right of the waveform. Knobs are 42 wide with gaps of
            // 14, so three take 56 * 3 - 14 = 154. In a box 360 wide with a waveform of 142, the
            // first starts at 156 + 98 - 77 + 4 = 181 and the last ends at 335.
            const int x0 = ww + 14 + (juce::jmax (rest, 8) - 8) / 2 - (56 * count - 14) / 2 + 4;
            knob->setBounds (x0 + 56 * j, 3 + (juce::jmax (h - 22, 16) - 16) / 2, 42, 42);
        }
        else
        {
            const int cw = juce::jmax (0, w - 10) / count;
            // Centres a 30 pixel knob in its column, the columns starting at x = 5: at a width of
            // 236 each is 75 wide and the first knob sits at 27. The 46 is the height of the
            // shaded strip in `drawArpBody`; for a box 222 high both start at y = 172.
            knob->setBounds (cw / 2 - 10 + cw * j, 26 + juce::jmax (0, (juce::jmax (h - 22, 8) - 8) - 46), 30, 30);
        }
    }
}

void DeviceChainView::PluginBox::syncSamplerFilterDim()
{
    // A sampler without the key counts as having its filter off.
    const bool off = sampler.getProperty ("filter_type", "off").toString() == "off";

    if (off != samplerFilterOff)
    {
        samplerFilterOff = off;
        repaint();
    }

    // Set on each call, not just on a change, because freshly made knobs start fully opaque. The
    // size check covers boxes whose knobs do not exist yet.
    if (hasSampler && knobs.size() >= 3)
        knobs[2]->setAlpha (off ? 0.4f : 1.0f);
}

void DeviceChainView::PluginBox::drawSamplerBody (juce::Graphics& g, juce::Rectangle<int> body)
{
    using namespace plugin_box_bodies_detail;
    const int ww = waveformArea().getWidth(), wh = juce::jmax (0, body.getHeight() - 16);
    const juce::Rectangle<int> well (body.getX() + 8, body.getY() + 8, ww, wh);
    paintWell (g, well);

    const bool hasSample = ! peaks.isEmpty();

    // The "+" has two uses: a faint one invites a sample into an empty well, a strong one with an
    // outline marks a drag over the box, even above an existing waveform.
    if (! hasSample || dragOver)
    {
        const auto cue = PelPalette::accent.withAlpha (dragOver ? 0.95f : 0.45f);
        g.setColour (cue);

        if (dragOver)
            g.drawRoundedRectangle (well.toFloat().reduced (3.0f), 4.0f, 1.1f);

        g.setFont (juce::Font (16.0f));
        g.drawText ("+", well, juce::Justification::centred, true);

        if (! hasSample)
        {
            g.setColour (PelPalette::textFaint);
            g.setFont (juce::Font (9.0f));
            g.drawText ("drop a sample", well.withTrimmedTop (wh / 2 + 8), juce::Justification::centredTop, true);
        }
    }

    // Draws one bar per pixel column, mirrored about the centre line; columns outside the play
    // range are dimmed, not left out.
    if (hasSample && ww >= 1 && wh >= 1)
    {
        const double start = (double) sampler.getProperty ("start", 0.0), end = (double) sampler.getProperty ("end", 1.0);
        const int count = peaks.size();
        const float centre = (float) well.getY() + (float) wh / 2.0f;

        for (int j = 0; j < ww; ++j)
        {
            // The column's place as a share from 0 to 1. The jmax avoids dividing by zero in a
            // well one pixel wide.
            const double t = (double) j / (double) juce::jmax (ww - 1, 1);
            const double pos = t * (double) (count - 1);
            const int i = juce::jlimit (0, count - 1, (int) pos);
            // Interpolates between neighbouring peaks: with 3 peaks over 5 columns, column 1 has t
            // = 0.25 and pos = 0.5, halfway between peaks 0 and 1. At the last column i + 1 would
            // pass the end, so it is held at the last peak.
            const double a = peaks[i], b = peaks[juce::jmin (i + 1, count - 1)], frac = pos - (double) i;
            const float level = (float) juce::jmax ((double) wh * 0.45 * (a * (1.0 - frac) + b * frac), 1.0);
            g.setColour (t >= start && t <= end ? PelPalette::accent.withAlpha (0.85f) : PelPalette::textDim.withAlpha (0.25f));
            g.fillRect ((float) (well.getX() + j), centre - level, 1.0f, 2.0f * level);
        }
    }

    if ((bool) sampler.getProperty ("loop_on", false))
    {
        const double ls = (double) sampler.getProperty ("loop_start", 0.25), le = (double) sampler.getProperty ("loop_end", 0.75);
        g.setColour (loopFill.withAlpha (0.14f));
        // Loop points are shares of the sample: 0.25 to 0.75 in a well 142 wide gives a band from
        // 35 pixels in, 71 wide.
        g.fillRect (well.getX() + (int) (ls * ww), well.getY(), (int) ((le - ls) * ww), wh);
    }

    if (auto* slices = sampler.getProperty ("slices", {}).getArray())
    {
        g.setColour (juce::Colours::white.withAlpha (0.45f));

        for (const auto& slice : *slices)
        {
            const float x = (float) well.getX() + (float) (double) slice.getProperty ("start", 0.0) * (float) ww;

            // Builds a dashed line from pieces 3.5 pixels long every 6 pixels, starting and
            // stopping short of the well's edges.
            for (float y = (float) well.getY() + 2.0f; y < (float) well.getBottom() - 2.0f; y += 6.0f)
                g.fillRect (x, y, 1.0f, 3.5f);
        }
    }

    paintCaptions (g, knobs, knobCaptions, juce::Font (9.0f), 10, samplerFilterOff ? 2 : -1, false);
}

//==============================================================================
// The arpeggiator

void DeviceChainView::PluginBox::readArpHeld (const juce::var& hostedEntry)
{
    juce::Array<int> held;

    if (auto* notes = hostedEntry.getProperty ("held", {}).getArray())
        for (const auto& n : *notes)
            held.add ((int) n);

    // The comparison includes the order of the notes. An entry without a "held" array compares as
    // an empty list and so clears the notes.
    if (held == heldNotes)
        return;

    heldNotes = held;
    repaint();
}

void DeviceChainView::PluginBox::drawArpBody (juce::Graphics& g, juce::Rectangle<int> body)
{
    const juce::Rectangle<int> lane (body.getX() + 5, body.getY() + 4, juce::jmax (0, body.getWidth() - 10),
                                     juce::jmax (0, body.getHeight() - 8));
    // The lane fills the body, and the strip, captions and notice below are painted over it; the
    // knobs, being children, come on top of them all.
    arplane::paint (g, lane, arplane::fromVar (arp), heldNotes, -1, true, 0);

    // Shades the lowest 46 pixels, where `layoutBodyKnobs` puts the knobs, so that knobs and
    // captions stand out from the lane. A lower lane is shaded whole.
    const int kh = juce::jmin (lane.getHeight(), 46);
    const auto well = lane.withTrimmedTop (lane.getHeight() - kh).toFloat();
    g.setGradientFill (juce::ColourGradient (PelPalette::lcd.withAlpha (0.1f), 0.0f, well.getY(),
                                             PelPalette::lcd.withAlpha (0.72f), 0.0f, well.getBottom(), false));
    g.fillRect (well);

    plugin_box_bodies_detail::paintCaptions (g, knobs, knobCaptions, juce::Font (8.0f, juce::Font::bold), 9, -1, true);

    if (heldNotes.isEmpty())
    {
        g.setFont (juce::Font (8.0f, juce::Font::bold));
        g.setColour (PelPalette::textFaint.withAlpha (0.75f));
        // The notice is limited to the part of the lane above the shaded strip: in a lane of 46
        // pixels or less its height is 0, which keeps it off the knobs.
        g.drawText ("NO NOTES HELD", body.getX() + 9, body.getY() + 4, juce::jmax (0, body.getWidth() - 14),
                    juce::jmin (lane.getHeight() - kh, 11), juce::Justification::topLeft, false);
    }
}
