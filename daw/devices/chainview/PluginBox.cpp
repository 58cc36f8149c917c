// The plug-in box: its construction from a hosted entry, the header with its tag, the preview
// or hint body, the folded strip, the bypass veil, its layout, width and mouse rules, and the
// look's writing of a hosted entry into the standing box.
#include "daw/devices/chainview/PluginBox.h"

#include "daw/devices/chainview/EqBankBox.h"

#include "daw/instruments/ArpPattern.h"
#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"
#include "daw/session/DawRackDrumPads.h"
#include "daw/window/KeyMappings.h"
#include "engine/io/JsonWriter.h"

#include <cmath>

namespace strip_boxes_detail
{
    // The frame is inset by 1 pixel on each side, so its 1.6 pixel stroke stays inside the
    // component. The jmax calls keep the size from going negative on a box narrower than 2 pixels.
    void paintSelection (juce::Graphics& g, const juce::Component& box)
    {
        g.setColour (PelPalette::accent.withAlpha (0.95f));
        g.drawRoundedRectangle (1.0f, 1.0f, juce::jmax ((float) box.getWidth() - 2.0f, 0.0f),
                                juce::jmax ((float) box.getHeight() - 2.0f, 0.0f), 3.0f, 1.6f);
    }
}

namespace plugin_box_detail
{
    /** Lays the palette's background at alpha 0.45 over the body when it goes out of scope,
        so that it lies over everything the body painted. */
    struct BypassScrim
    {
        juce::Graphics& g;
        juce::Rectangle<int> body;
        bool skip;

        // The work sits in the destructor so that each return path of the box's paint gets the
        // veil without repeating the call. Nothing is drawn with `skip` set or on an empty body.
        ~BypassScrim()
        {
            if (skip || body.getWidth() < 1 || body.getHeight() < 1)
                return;

            g.setColour (PelPalette::bg.withAlpha (0.45f));
            g.fillRect (body);
        }
    };

    // The text serves as a change key. Object vars compare by pointer, so an entry parsed anew
    // would look changed even with equal content; comparing the text avoids that.
    juce::String oneLine (const juce::var& v)     { return tracktion::engine::json::toString (v, true, 15); }

    // Anything but an array yields an empty list, which the sampler body reads as "no sample".
    juce::Array<float> floatsOf (const juce::var& v)
    {
        juce::Array<float> out;

        if (const auto* a = v.getArray())
            for (const auto& x : *a)
                out.add ((float) (double) x);

        return out;
    }

    juce::String powerTooltip (const juce::String& kind)
    {
        const auto undo = dawui::keyPressText (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0));

        if (kind == "instrument")
            return "Instrument on / off\nOff = bypass: it makes no sound, its settings stay. " + undo + " undoes.";

        if (kind == "arp")
            return "Arpeggiator on / off\nOff = bypass: held notes pass through untouched.";

        return "Plug-in on / off\nOff = bypass: audio passes through untouched, its state stays. " + undo + " undoes.";
    }
}

// Order matters here: the kind flags and their objects are read first, `initBodies` then makes the
// knobs from them, and the preview is looked up last, for boxes that have no body of their own.
DeviceChainView::PluginBox::PluginBox (DeviceChainView& v, int i, const juce::String& n, const juce::String& f,
                                       const juce::String& k, bool q, const juce::var& entry)
    : view (v), index (i), name (n), format (f), kind (k), quarantined (q)
{
    // Opaque means the parent is not painted behind the box, so paint has to cover the whole area;
    // its first fill with the background does that.
    setOpaque (true);

    DeviceChainView::styleHeaderX (removeButton);
    removeButton.onClick = [this]
    {
        if (view.onRemovePlugin != nullptr)
            view.onRemovePlugin (index, name);
    };
    addChildComponent (removeButton);
    // This is a first setting by kind; `resized` decides again, taking the zoom view and
    // `isInstrument` into account.
    removeButton.setVisible (kind != "instrument");

    // An entry without the key counts as switched on.
    enabled = (bool) entry.getProperty ("enabled", true);
    hw::powerGlyph (powerButton, "Device on / off");
    powerButton.setClickingTogglesState (true);
    // Set without a notification, because the state comes from the entry and must not be sent back
    // as if the user had clicked.
    powerButton.setToggleState (enabled, juce::dontSendNotification);
    powerButton.setTooltip (plugin_box_detail::powerTooltip (kind));
    powerButton.onClick = [this]
    {
        // The button has already toggled itself by the time of the click callback, so its state is
        // the new one. The field is updated before the view is told, and the repaint brings or
        // removes the veil.
        enabled = powerButton.getToggleState();
        view.powerFromBox ({}, -1, index, enabled);
        repaint();
    };
    addAndMakeVisible (powerButton);

    if (kind == "rack")
    {
        rackSurface = std::make_unique<RackSurface>();
        // The surface's callbacks know chains, slots and macros but not which box they belong to,
        // so the box adds its own `index`. The view's callbacks are tested at the time of the call
        // and may therefore be assigned after the box was made.
        rackSurface->onCommand = [this] (const juce::String& key, const juce::var& args)
        {
            if (view.onRackCommand != nullptr)
                view.onRackCommand (index, key, args);
        };
        rackSurface->onStatus = [this] (const juce::String& text)
        {
            if (view.onStatus != nullptr)
                view.onStatus (text);
        };
        rackSurface->onArmMacro = [this] (int macro)
        {
            if (view.onArmRackMacro != nullptr)
                view.onArmRackMacro (index, macro);
        };
        rackSurface->onOpenPlugin = [this] (int chain, int slot)
        {
            if (view.onOpenRackPlugin != nullptr)
                view.onOpenRackPlugin (index, chain, slot);
        };
        rackSurface->onOpenDevice = [this] (int chain, const juce::String& type, int occurrence)
        {
            if (view.onOpenRackDevice != nullptr)
                view.onOpenRackDevice (index, chain, type, occurrence);
        };
        // A rack's width depends on its chain count and on whether the macros are open, so a
        // layout change inside the surface has to lay out the whole strip.
        rackSurface->onLayoutChanged = [this] { view.layoutStrip(); };
        rackSurface->setRack (entry.getProperty ("rack", {}));
        addAndMakeVisible (*rackSurface);
    }

    // An empty array still makes a drum kit, shown with 16 placeholder pads; a missing key does
    // not. The pointer outlives the temporary var because the entry shares the same
    // reference-counted array.
    if (const auto* pads = entry.getProperty ("drumkit", {}).getArray())
    {
        drumPads = *pads;
        hasDrumKit = true;
    }

    sampler = entry.getProperty ("sampler", {});
    hasSampler = sampler.isObject();

    if (hasSampler)
    {
        peaks = plugin_box_detail::floatsOf (entry.getProperty ("peaks", {}));
        samplerSig = plugin_box_detail::oneLine (sampler);
    }

    arp = entry.getProperty ("arp", {});
    // Both conditions are needed: an "arp" object in an entry of another kind does not turn its
    // box into an arpeggiator.
    hasArp = kind == "arp" && arp.isObject();

    if (hasArp)
        arpSig = plugin_box_detail::oneLine (arp);

    // Needs `hasSampler`, `hasArp` and their objects in place, since the knobs are chosen and set
    // from them.
    initBodies (entry);

    // These boxes either draw a body of their own or, when quarantined, show a hint, so no editor
    // picture is fetched for them.
    if (hasSampler || hasArp || hasDrumKit || kind == "rack" || quarantined)
        return;

    if (view.pluginPreview != nullptr)
        preview = view.pluginPreview (name);

    // With no picture at hand one is requested, and the body shows its hint for as long as
    // `preview` stays invalid.
    if (! preview.isValid() && view.onRequestPreview != nullptr)
        view.onRequestPreview (index, name);
}

DeviceChainView::PluginBox::~PluginBox() = default;

// Changes the box's own state and children but not its width; the caller has to run the strip's
// layout afterwards, as `mouseDoubleClick` does.
void DeviceChainView::PluginBox::setFolded (bool shouldFold)
{
    if (shouldFold == folded)
        return;

    folded = shouldFold;

    if (folded)
    {
        // Hidden here because `resized` returns early for a folded box. On unfolding nothing is
        // shown again at this point, since `resized` works out whether the button belongs there.
        removeButton.setVisible (false);

        for (auto* knob : knobs)
            knob->setVisible (false);
    }
    else
    {
        for (auto* knob : knobs)
            knob->setVisible (true);
    }

    if (rackSurface != nullptr)
        rackSurface->setVisible (! folded);

    // Called directly because JUCE calls it by itself just when the size changes, while the fold
    // alone already moves the power switch.
    resized();
    repaint();
}

int DeviceChainView::PluginBox::boxWidth() const
{
    if (folded)
        return 30;

    if (kind == "rack")
    {
        // A missing surface or chain list counts as 0 chains and still gets the width of one. Two
        // chains with the macros closed give 235 * 2 + 163 = 633; five with the macros open would
        // give 1450 and are capped at 1300.
        const int chains = rackSurface != nullptr ? rackSurface->rackDesc.getProperty ("chains", {}).size() : 0;
        return juce::jmin (235 * juce::jmax (1, chains) + (RackSurface::macrosOpen ? 275 : 163), 1300);
    }

    if (hasDrumKit || hasSampler)
        return 360;

    if (hasArp)
        return 236;

    if (! preview.isValid() || preview.getHeight() <= 0)
        return 156;

    // The height a picture can take: the view's height less 40, or 60 in a view no taller than
    // 100. The height is tested by the condition above, so the division below cannot meet zero.
    const int fit = view.getHeight() > 100 ? view.getHeight() - 40 : 60;
    const int p = juce::roundToInt ((double) preview.getWidth() * fit / preview.getHeight());
    // The 12 pixels are the margins paint leaves beside the picture, 6 on each side. In a view 240
    // high, a 600 x 400 preview scales to 300 x 200 and the box is 312 wide. The result stays
    // between 156 (144 + 12) and 460 (448 + 12).
    return p < 144 ? 156 : p < 448 ? p + 12 : 460;
}

// Compares before it writes, so a look that brings nothing new causes no repaint from these
// fields. Values go into the controls without notifications, otherwise a look would be sent back
// as an edit.
void DeviceChainView::PluginBox::syncHosted (const juce::var& entry)
{
    // An entry without the key leaves the switch as it stands, unlike in the constructor, where a
    // missing key means on.
    if (entry.hasProperty ("enabled"))
    {
        const bool on = (bool) entry["enabled"];

        if (on != enabled)
        {
            enabled = on;
            powerButton.setToggleState (on, juce::dontSendNotification);
            repaint();
        }
    }

    const double latency = (double) entry.getProperty ("latency_ms", 0.0);

    if (latency != latencyMs)
    {
        latencyMs = latency;
        repaint();
    }

    if (rackSurface != nullptr)
    {
        // A rack hands its whole object to the surface and is done; the bodies below belong to
        // other kinds.
        rackSurface->setRack (entry.getProperty ("rack", {}));
        return;
    }

    // Writes the first three body knobs that nobody holds, from the object's keys.
    auto setKnobs = [this] (const juce::var& object, std::initializer_list<std::pair<const char*, double>> keys)
    {
        int j = 0;

        for (const auto& [key, fallback] : keys)
        {
            // The index advances even when a held knob is skipped, so the later keys still meet
            // their own knobs. That makes the key order binding: it has to match the rows of
            // `samplerKnobs` and `arpKnobs`. `OwnedArray` returns null past its end, which covers
            // a box with fewer knobs.
            if (auto* knob = knobs[j++]; knob != nullptr && ! knob->isMouseButtonDown())
            {
                knob->setValue ((double) object.getProperty (key, fallback), juce::dontSendNotification);
                knob->updateText();
            }
        }
    };

    if (hasDrumKit)
    {
        const auto& kit = entry.getProperty ("drumkit", {});
        // `drumPadsSig` starts empty and is not set by the constructor, so the first look with a
        // non-empty signature writes the pads again. An entry without a kit array gives an empty
        // signature and leaves the pads standing.
        const auto signature = kit.isArray() ? dawsession::drumPadsSignature (kit) : juce::String();

        if (signature != drumPadsSig)
        {
            drumPadsSig = signature;

            if (const auto* pads = kit.getArray())
                drumPads = *pads;

            repaint();
        }
    }

    if (hasArp)
    {
        // Read ahead of the comparison below, because held notes can change while the "arp" object
        // stays the same.
        readArpHeld (entry);

        if (const auto& a = entry.getProperty ("arp", {}); a.isObject())
        {
            if (const auto text = plugin_box_detail::oneLine (a); text != arpSig)
            {
                arpSig = text;
                arp = a;
                setKnobs (a, { { "gate", 0.8 }, { "octaves", 1.0 }, { "swing", 0.5 } });
                repaint();
            }
        }
    }

    if (hasSampler)
    {
        if (const auto& s = entry.getProperty ("sampler", {}); s.isObject())
        {
            if (const auto text = plugin_box_detail::oneLine (s); text != samplerSig)
            {
                samplerSig = text;
                sampler = s;
                setKnobs (s, { { "attack_ms", 3.0 }, { "release_ms", 120.0 }, { "cutoff_hz", 20000.0 } });
                // Reads the `sampler` member, so it has to come after the assignment above.
                syncSamplerFilterDim();

                // The peaks are taken along with a changed sampler object; an entry without a
                // peaks array keeps the waveform that is shown.
                if (const auto& p = entry.getProperty ("peaks", {}); p.isArray())
                    peaks = plugin_box_detail::floatsOf (p);

                repaint();
            }
        }
    }
}

juce::String DeviceChainView::PluginBox::latencyTag() const
{
    if (latencyMs <= 0.0)
        return {};

    // Below 10 ms one decimal is shown, from there on whole numbers: 2.5 gives "2.5" and 12.4
    // gives "12". In the default rounding mode `nearbyint` takes halves to the even neighbour, so
    // 12.5 also gives "12".
    const auto number = latencyMs < 10.0 ? juce::String (latencyMs, 1)
                                         : juce::String ((juce::int64) std::nearbyint (latencyMs));
    return juce::String::fromUTF8 (" \xc2\xb7 ") + number + " MS";
}

juce::String DeviceChainView::PluginBox::headerTitle() const
{
    const auto dot = juce::String::fromUTF8 ("\xc2\xb7 ");

    // The body kinds are tested in the same order here, in `headerTag` and in paint, so that
    // title, tag and body agree. A kit of eight reads "Drum kit · 8 pads".
    if (hasDrumKit)
        return "Drum kit " + dot + (drumPads.isEmpty() ? juce::String ("empty") : juce::String (drumPads.size()) + " pads");

    if (hasSampler)
    {
        const auto sample = sampler.getProperty ("sample", {}).toString();

        if (sample.isEmpty())
            return "Sampler";

        return "Sampler " + dot + sample + ((bool) sampler.getProperty ("missing", false) ? " (missing)" : "");
    }

    if (hasArp)
    {
        // Clamped so that the label lookup gets an index from 0 to 11 whatever the parser returns.
        const int style = juce::jlimit (0, 11, arppat::parseStyle (arp.getProperty ("style", "up").toString(), false));
        return "Arp " + dot + arppat::styleLabel (style) + juce::String::fromUTF8 (" \xc2\xb7 ")
               + arppat::rateLabel ((double) arp.getProperty ("rate_beats", 0.25));
    }

    return name;
}

bool DeviceChainView::PluginBox::headerLit() const
{
    // The condition covers all three flags, as || binds tighter than ?:. A kit, sampler or
    // arpeggiator therefore lights by its switch alone, whatever its quarantine flag says.
    return hasDrumKit || hasSampler || hasArp ? enabled : enabled && ! quarantined;
}

// The first match wins: a box that both failed and is quarantined reads "NOT LOADED". The latency
// is added in the last case alone, so racks and the box's own instruments never show it.
juce::String DeviceChainView::PluginBox::headerTag() const
{
    if (hasDrumKit || hasSampler)
        return "INSTRUMENT";

    if (hasArp)
        return "MIDI FX";

    if (failed)
        return "NOT LOADED";

    if (quarantined)
        return "QUARANTINED";

    if (kind == "rack")
        return "RACK";

    return (format.isEmpty() ? juce::String ("PLUG-IN") : format.toUpperCase()) + latencyTag();
}

void DeviceChainView::PluginBox::hostedHead (juce::Graphics& g, juce::Rectangle<int> header, const juce::String& title,
                                             bool lit, const juce::String& tag, int rightInset) const
{
    const auto font = juce::Font (9.0f, juce::Font::bold).withExtraKerningFactor (0.1f);
    // Measured with the font that draws the tag below, and rounded up so that the last letter is
    // not cut. The title gives way to the tag plus an 8 pixel gap: a tag 60 wide with an inset of
    // 24 reserves 92 pixels.
    const int tagWidth = tag.isEmpty() ? 0 : juce::roundToInt (std::ceil (font.getStringWidthFloat (tag)));
    hw::deviceTitleBar (g, header, title, lit, 28, tag.isEmpty() ? rightInset : rightInset + tagWidth + 8);

    if (tag.isEmpty())
        return;

    g.setColour (PelPalette::textFaint);
    g.setFont (font);
    g.drawText (tag, header.getX(), header.getY(), juce::jmax (0, header.getWidth() - rightInset), header.getHeight(),
                juce::Justification::centredRight, false);
}

void DeviceChainView::PluginBox::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const juce::Rectangle<int> body (0, 22, w, juce::jmax (0, h - 22));
    g.fillAll (PelPalette::bg);

    // Declared ahead of the returns below, so it is destroyed after the folded strip or any body
    // has been drawn. Children paint after this method, so the knobs and the rack surface are not
    // veiled. A quarantined box skips the veil, having its own dimming by the transparency layer.
    const plugin_box_detail::BypassScrim veil { g, body, enabled || quarantined };
    const juce::Rectangle<float> card (1.0f, 0.0f, (float) juce::jmax (0, w - 2), (float) juce::jmax (0, h - 2));

    if (quarantined || failed)
    {
        g.beginTransparencyLayer (0.6f);
        hw::glassCard (g, card, 3.0f, 0.0f);
        g.endTransparencyLayer();
    }
    else
    {
        hw::glassCard (g, card, 3.0f, 0.0f);
    }

    if (folded)
    {
        view.paintFoldedStrip (g, getLocalBounds(), name, enabled && ! quarantined);
        return;
    }

    const juce::Rectangle<int> header (0, 0, w, juce::jmin (h, 22));
    // Room at the right for the remove button where there is one. It relies on the visibility
    // `resized` has set; with the button hidden, the inset falls back to 8.
    const int rightInset = hasDrumKit || hasSampler ? 8 : hasArp ? 26 : removeButton.isVisible() ? 24 : 8;
    hostedHead (g, header, headerTitle(), headerLit(), headerTag(), rightInset);

    if (hasDrumKit)
        return drawDrumBody (g, body);

    if (hasSampler)
        return drawSamplerBody (g, body);

    if (hasArp)
        return drawArpBody (g, body);

    const int headerHeight = header.getHeight(), bodyHeight = body.getHeight();

    if (preview.isValid() && preview.getWidth() > 0 && preview.getHeight() > 0)
    {
        const int availW = juce::jmax (0, w - 12), availH = juce::jmax (0, bodyHeight - 10);
        // The smaller ratio keeps the whole picture inside the area in its proportions. In a box
        // 312 wide with a body 210 high, the area is 300 x 200 and a 600 x 400 preview gets a
        // scale of 0.5. The scale is not capped at 1, so a small picture is enlarged.
        const double scale = juce::jmin ((double) availH / preview.getHeight(), (double) availW / preview.getWidth());
        const float pw = (float) (preview.getWidth() * scale), ph = (float) (preview.getHeight() * scale);
        const juce::Rectangle<float> area (6.0f, (float) headerHeight + 5.0f, (float) availW, (float) availH);
        const auto picture = juce::Rectangle<float> (pw, ph).withCentre (area.getCentre());

        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillRoundedRectangle (picture.expanded (2.0f), 3.0f);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (preview, picture, juce::RectanglePlacement::stretchToFit);
        g.setColour (PelPalette::border);
        g.drawRoundedRectangle (picture.expanded (1.5f), 2.5f, 1.0f);
    }
    else if (rackSurface == nullptr)
    {
        g.setColour (PelPalette::textFaint);
        g.setFont (juce::Font (10.0f));
        g.drawText (bodyHint(), 10, headerHeight + 6, juce::jmax (0, w - 20), juce::jmax (0, bodyHeight - 12),
                    juce::Justification::bottomLeft, true);
    }
}

juce::String DeviceChainView::PluginBox::bodyHint() const
{
    // Tested in the same order as in `headerTag`, so the hint explains the tag above it.
    if (failed)
        return "this plug-in did not load - it is passing audio through";

    if (quarantined)
        return "right-click to trust";

    return "double-click to edit";
}

// Drawn after the children, because a rack surface or a knob would otherwise cover parts of the
// frame.
void DeviceChainView::PluginBox::paintOverChildren (juce::Graphics& g)
{
    for (const auto& key : view.selection)
        if (key.isPlugin() && key.pluginIndex == index)
        {
            // One frame is enough; drawing the translucent stroke again for a second matching key
            // would make it denser.
            strip_boxes_detail::paintSelection (g, *this);
            break;
        }
}

void DeviceChainView::PluginBox::resized()
{
    const int w = getWidth(), h = getHeight();

    if (folded)
    {
        // Centres the switch in the strip; at a width of 30 it sits at x = 5. The other children
        // were hidden by `setFolded` and keep their old bounds.
        powerButton.setBounds ((w - 20) / 2, 5, 20, 20);
        return;
    }

    const int headerHeight = juce::jmin (h, 22), b = juce::jmin (w, 24);
    powerButton.setBounds ((b - 18) / 2, (headerHeight - 18) / 2, 18, 18);

    // Leaves 5 pixels at the sides and 4 above and below: in a box 200 high the surface runs from
    // 26 to 196. The inner jmax keeps the height at 0 or more.
    if (rackSurface != nullptr)
        rackSurface->setBounds (5, 26, juce::jmax (0, w - 10), juce::jmax (h - 22, 8) - 8);

    const int d = juce::jmin (w - b, 22);
    // Centres the 16 pixel button in a square of up to 22 at the right edge: in a box 300 wide it
    // starts at 278 + 3 = 281.
    removeButton.setBounds (w - d + (d - 16) / 2, (headerHeight - 16) / 2, 16, 16);
    // Runs on each layout of an unfolded box, which is also what brings the button back after
    // unfolding.
    removeButton.setVisible (! view.isZoomView() && kind != "instrument" && ! isInstrument);
    layoutBodyKnobs();
}

void DeviceChainView::PluginBox::mouseMove (const juce::MouseEvent& e)
{
    if (hasDrumKit && ! folded)
        padMouseMove (e.getPosition());
}

void DeviceChainView::PluginBox::mouseExit (const juce::MouseEvent&)
{
    if (hasDrumKit)
        padMouseExit();
}

void DeviceChainView::PluginBox::mouseDown (const juce::MouseEvent& e)
{
    // A kit's pads and its more tile take their presses first.
    if (hasDrumKit && ! folded && padMouseDown (e))
        return;

    if (e.mods.isPopupMenu())
        showMenu();
}

void DeviceChainView::PluginBox::mouseUp (const juce::MouseEvent& e)
{
    // Selection happens on release, so a drag or a menu press does not also change the selection.
    if (e.mods.isPopupMenu() || e.mouseWasDraggedSinceMouseDown())
        return;

    // A click on an empty waveform asks for a sample and does not select the box, even when no
    // callback is set. Once there are peaks, the same click selects.
    if (hasSampler && peaks.isEmpty() && waveformArea().contains (e.getPosition()))
    {
        if (view.onChooseSample != nullptr)
            view.onChooseSample();

        return;
    }

    view.selectPlugin (index, e.mods);
}

void DeviceChainView::PluginBox::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (folded || e.y < 22)
    {
        // The view keeps the fold state under a key made of the name and index, and the box takes
        // the state the toggle returns. The strip is laid out afterwards because the box's width
        // has changed.
        setFolded (view.toggleFoldKey (view.foldKey ("plugin:" + name, index)));
        view.layoutStrip();
    }
    else if (kind != "rack" && view.onOpenPluginEditor != nullptr)
    {
        view.onOpenPluginEditor (index);
    }
}

// Carries a body knob's move to the instrument. The prefix keeps the two kinds apart, giving
// gestures such as "arp:gate", and the closure handed to `noteGesture` calls this method again
// with the same value and `final` set.
void DeviceChainView::hostedKnob (bool isArp, const juce::String& key, double value, bool final)
{
    const auto gesture = (isArp ? "arp:" : "sampler:") + key;
    noteGesture (gesture, final, [this, isArp, key, value] { hostedKnob (isArp, key, value, true); }, {}, 0);

    if (const auto& write = isArp ? onArpParam : onSamplerParam; write != nullptr)
        write (key, value, final);

    // Counts each call, including one for which no callback is set.
    twinTouched().fetch_add (1);
}
