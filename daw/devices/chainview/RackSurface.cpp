/*
 * Turns a rack description into chain columns and macro controls, and turns clicks and drops into
 * commands for the host of the surface. setRack() compares a text signature of the description
 * with the last one: a difference rebuilds the child components, otherwise only values are
 * refreshed in place. Edits leave through command() and do not touch rackDesc, which is replaced
 * when the next description arrives. Drops pass takesDrag(), then dropCommand(), and the caller
 * adds the chain they are meant for.
 */
#include "RackSurface.h"
#include "daw/look/DragImage.h"

#include "daw/look/PelPalette.h"

// Static, so the fold state is shared by all surfaces and a rack built later starts the way the
// last one was left.
bool RackSurface::macrosOpen = false;
std::function<bool (const juce::String&)> RackSurface::presetExists;
const juce::String RackSurface::arpRefusal
    = juce::String::fromUTF8 ("MIDI FX go on the track, ahead of the instrument \xe2\x80\x94 not in a rack chain");

namespace
{
    const juce::String openCaption = juce::String::fromUTF8 ("MACROS \xe2\x96\xbe");
    const juce::String foldedCaption = juce::String::fromUTF8 ("MACROS \xe2\x96\xb8");

    juce::Font captionFont()  { return juce::Font (8.5f).withExtraKerningFactor (0.12f); }

    // A missing or non-array property counts as empty, so the loops over chains, devices, macros
    // and targets need no check of their own.
    int sizeOf (const juce::var& v)  { return v.isArray() ? v.size() : 0; }
}

RackSurface::RackSurface()
{
    saveButton.setTooltip ("Save this rack as a preset (it appears in the browser's Plug-Ins tab)");
    saveButton.onClick = [this] { promptSavePreset(); };
    addAndMakeVisible (saveButton);

    macrosCaption.setTooltip ("Macros\nEight knobs mapped to the devices in this rack. Click to open or fold the bank (MAP lives in the open bank)");
    macrosCaption.onClick = [this]
    {
        macrosOpen = ! macrosOpen;
        macrosCaption.caption = macrosOpen ? openCaption : foldedCaption;
        resized();
        repaint();

        // Told last, once the flag, the caption and the child bounds all reflect the new state.
        if (onLayoutChanged != nullptr)
            onLayoutChanged();
    };
    addAndMakeVisible (macrosCaption);

    newChainZone.setTooltip ("+ CHAIN\nClick for an empty parallel chain, or drop a device or plug-in here to start a chain with it.\n"
                             "Chains SUM at unity: two identical chains come out +6 dB - trim with each chain's fader.");
    addAndMakeVisible (newChainZone);
}

RackSurface::~RackSurface()
{
    // The rows and labels point at the surface: they go first.
    columns.clear();
    macroKnobs.clear();
    macroLabels.clear();
}

// Joins the names and device states into one string. Rack "R" with chain "A" holding a failed
// "Comp" and a working "EQ", plus macro "M1" aimed at "Gain", gives "R|A:Comp!,EQ,|m:M1Gain,".
// Volume, pan and macro values are left out, so moving a fader or knob does not cause a rebuild.
juce::String RackSurface::structureSig (const juce::var& d)
{
    juce::String sig = d["name"].toString();
    const auto& chains = d["chains"];

    for (int i = 0; i < sizeOf (chains); ++i)
    {
        const auto& chain = chains[i];
        sig << "|" << chain["name"].toString() << ":";
        const auto& devices = chain["devices"];

        for (int j = 0; j < sizeOf (devices); ++j)
        {
            const auto& device = devices[j];
            sig << device["name"].toString();

            // A device that changes only its state still alters the signature, and so gets a
            // rebuild.
            if ((bool) device["failed"])
                sig << "!";
            if ((bool) device["quarantined"])
                sig << "?";

            sig << ",";
        }
    }

    const auto& macros = d["macros"];

    for (int m = 0; m < sizeOf (macros); ++m)
    {
        sig << "|m:" << macros[m]["name"].toString();
        const auto& targets = macros[m]["targets"];

        for (int t = 0; t < sizeOf (targets); ++t)
            sig << targets[t]["param_name"].toString() << ",";
    }

    return sig;
}

void RackSurface::setRack (const juce::var& description)
{
    const auto sig = structureSig (description);
    // The old signature is copied out because both members are updated before the work starts.
    // rebuild() and syncValues() read rackDesc, and rebuild() ends in onLayoutChanged: if that
    // callback calls setRack() with the same description, the signatures already match and no
    // second rebuild begins.
    const auto previous = shownSig;
    rackDesc = description;
    shownSig = sig;

    if (sig != previous)
        rebuild();
    else
        syncValues();
}

void RackSurface::rebuild()
{
    columns.clear();
    macroKnobs.clear();
    macroLabels.clear();

    const auto& chains = rackDesc["chains"];

    for (int i = 0; i < sizeOf (chains); ++i)
        addAndMakeVisible (columns.add (new ChainColumn (this, i, chains[i])));

    buildMacros();
    macrosCaption.caption = macrosOpen ? openCaption : foldedCaption;
    // Called by hand because the new children have no bounds yet and the surface's own size may
    // not have changed.
    resized();
    repaint();

    if (onLayoutChanged != nullptr)
        onLayoutChanged();
}

// Refreshes existing controls without replacing them, so a drag in progress survives. Values are
// set with dontSendNotification, otherwise each incoming description would be sent back as a fresh
// edit.
void RackSurface::syncValues()
{
    const auto& chains = rackDesc["chains"];
    const int n = juce::jmin (columns.size(), sizeOf (chains));

    for (int i = 0; i < n; ++i)
    {
        auto& column = *columns[i];
        // Taken over even while a control is held; only the slider values are withheld then.
        column.chainDesc = chains[i];
        const double volume = (double) column.chainDesc["volume_db"];
        const double pan = (double) column.chainDesc["pan"];

        // Fader and volume cell show the same value, so holding either one protects both. If the
        // user drags the fader at -3 and a description with -4 arrives, both keep their position
        // while pan still updates.
        if (! (column.fader.isMouseButtonDown() || column.volumeCell.isMouseButtonDown() || column.volumeCell.isDragging()))
        {
            column.fader.setValue (volume, juce::dontSendNotification);
            column.volumeCell.setValue (volume, juce::dontSendNotification);
        }

        if (! (column.panCell.isMouseButtonDown() || column.panCell.isDragging()))
            column.panCell.setValue (pan, juce::dontSendNotification);

        column.updateChips();
        column.repaint();
    }

    const auto& macros = rackDesc["macros"];
    // Bounded by the knobs that exist and the macros listed, so neither array is read past its
    // end.
    const int m = juce::jmin (juce::jmin (8, macroKnobs.size()), sizeOf (macros));

    for (int i = 0; i < m; ++i)
        if (! macroKnobs[i]->isMouseButtonDown())
            macroKnobs[i]->setValue ((double) macros[i]["value"], juce::dontSendNotification);
}

// Single exit for the commands sent by the surface and its parts. Without a listener they are
// dropped silently; null arguments become an empty object, so the listener receives an object
// either way. The var shares ownership of the arguments by reference count.
void RackSurface::command (const juce::String& key, juce::DynamicObject::Ptr args)
{
    if (onCommand == nullptr)
        return;

    if (args == nullptr)
        args = new juce::DynamicObject();

    onCommand (key, juce::var (args.get()));
}

// Translates a drag description into a command key and arguments. The destination chain is not
// included: the caller adds it, under a name that depends on the key. False means nothing is to be
// sent.
bool RackSurface::dropCommand (const juce::String& d, std::optional<int> position, juce::String& key,
                               juce::DynamicObject& args)
{
    const juce::String pluginPrefix ("pelbrowser:plugin:"), devicePrefix ("pelbrowser:device:");
    // Without a position, a move carries -1 as its destination, whereas the add commands leave out
    // "slot" altogether.
    const int to = position.value_or (-1);

    if (d.startsWith (pluginPrefix))
    {
        key = "rack.plugin_add";
        if (position.has_value())
            args.setProperty ("slot", to);
        // Takes everything after the prefix, colons included: "pelbrowser:plugin:A:B" names the
        // plug-in "A:B".
        args.setProperty ("name", d.fromFirstOccurrenceOf (pluginPrefix, false, false));
        return true;
    }

    if (d.startsWith (devicePrefix))
    {
        const auto type = d.fromFirstOccurrenceOf (devicePrefix, false, false);

        // takesDrag() lets this device through, so the refusal comes at the drop, where the status
        // text can explain it.
        if (type == "arp")
        {
            if (onStatus != nullptr)
                onStatus (arpRefusal);
            return false;
        }

        key = "rack.device_add";
        if (position.has_value())
            args.setProperty ("slot", to);
        args.setProperty ("device", type);
        return true;
    }

    if (! d.startsWith ("rackdev:"))
        return false;

    juce::StringArray fields;
    fields.addTokens (d.fromFirstOccurrenceOf ("rackdev:", false, false), ":", "");

    // Three fields with "native" in the middle mean a device: "rackdev:0:native:2" moves device 2
    // of chain 0. Two fields mean a plug-in: "rackdev:1:3" moves slot 3 of chain 1. Other shapes
    // are refused.
    if (fields.size() == 3 && fields[1] == "native")
    {
        key = "rack.device_move";
        args.setProperty ("from_chain", fields[0].getIntValue());
        args.setProperty ("from_device", fields[2].getIntValue());
        args.setProperty ("to_index", to);
        return true;
    }

    if (fields.size() == 2)
    {
        key = "rack.plugin_move";
        args.setProperty ("from_chain", fields[0].getIntValue());
        args.setProperty ("from_slot", fields[1].getIntValue());
        args.setProperty ("to_slot", to);
        return true;
    }

    return false;
}

void RackSurface::dropIntoChain (int chain, int position, const juce::String& description)
{
    juce::String key;
    juce::DynamicObject::Ptr args = new juce::DynamicObject();

    if (! dropCommand (description, position, key, *args))
        return;

    // Moves already carry "from_chain", so their destination is called "to_chain"; adds use plain
    // "chain". Dropping "rackdev:0:native:2" on chain 1 at position 0 sends rack.device_move with
    // to_index 0 and to_chain 1.
    args->setProperty (key.endsWith ("_move") ? "to_chain" : "chain", chain);
    command (key, args);
}

// Looks at the prefix only, so a drag accepted here can still be refused by dropCommand(). The
// prefixes must stay the same in both.
bool RackSurface::takesDrag (const juce::String& d)
{
    return d.startsWith ("pelbrowser:plugin:") || d.startsWith ("pelbrowser:device:") || d.startsWith ("rackdev:");
}

void RackSurface::paintDeck (juce::Graphics& g, juce::Rectangle<float> r)
{
    g.setColour (PelPalette::deck);
    g.fillRoundedRectangle (r, 2.0f);
    g.setColour (juce::Colours::black.withAlpha (0.3f));
    g.drawLine (r.getX() + 2.0f, r.getY() + 0.8f, r.getRight() - 2.0f, r.getY() + 0.8f, 1.2f);
    g.setColour (PelPalette::border);
    // The half-pixel inset keeps the one-pixel outline inside the rectangle; the clamps stop an
    // empty one from getting a negative size.
    g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (r.getWidth() - 1.0f, 0.0f),
                            juce::jmax (r.getHeight() - 1.0f, 0.0f), 2.0f, 1.0f);
}

// Hands out width from what is left, clamping each step so that no size goes negative. At 800 by
// 200 with the bank open, the bank takes 216, the new-chain zone 44 at the right edge, and after
// three gaps of 7 the columns share 526.
void RackSurface::resized()
{
    const auto bounds = getLocalBounds();
    const int x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();

    const int c = juce::jmin (h, 17);
    const int b = juce::jmin (w, macrosOpen ? 216 : 104);
    macrosCaption.setBounds (x, y, b, c);

    int left = w - b;
    left -= juce::jmin (left, 7);
    const int s = juce::jmin (left, 42);
    saveButton.setBounds (x + w - s + 1, y + 1, juce::jmax (s - 2, 0), juce::jmax (c - 2, 0));
    left -= s;
    captionArea = { x + b + 7, y, juce::jmax (left - 8, 0), c };

    const int t = y + c + juce::jmin (h - c, 2);
    const int bh = h - c - juce::jmin (h - c, 2);
    // layoutMacros() reads this rectangle, so it has to be set first.
    macroBankArea = { x, t, b, bh };
    layoutMacros();

    left = w - b;
    left -= juce::jmin (left, 7);
    const int z = juce::jmin (left, 44);
    newChainZone.setBounds (x + w - z, t, z, bh);
    left -= z;
    left -= juce::jmin (left, 7);

    const int n = columns.size(), m = juce::jmax (n, 1);
    // Columns stay between 150 and 228 wide. With 526 to share, two would get 259 each and are
    // held to 228; four would get 126 each and are raised to 150.
    const int columnWidth = juce::jmin (juce::jmax (juce::jmax (left - 7 * (m - 1), 0) / m, 150), 228);
    int cx = x + b + 7, free = left;

    for (auto* column : columns)
    {
        // The minimum width can ask for more than there is, so later columns take the remainder:
        // of four columns in 526, the last gets 55.
        const int cw = juce::jmin (free, columnWidth);
        column->setBounds (cx, t, cw, bh);
        cx += cw;
        free -= cw;
        const int gap = juce::jmin (free, 7);
        cx += gap;
        free -= gap;
    }
}

void RackSurface::paint (juce::Graphics& g)
{
    // Columns, knobs and buttons are child components and paint themselves on top of this
    // background.
    paintDeck (g, macroBankArea.toFloat());

    g.setFont (captionFont());
    g.setColour (PelPalette::textFaint);
    g.drawText (chainCountText(), captionArea, juce::Justification::centredLeft, false);

    if (showsDropHint())
        g.drawText ("DROP A DEVICE ON A CHAIN, BETWEEN ROWS TO PLACE IT", captionArea, juce::Justification::centredRight, true);
}

juce::String RackSurface::chainCountText() const
{
    return juce::String ("CHAINS ") + juce::String::fromUTF8 ("\xc2\xb7 ") + juce::String (columns.size());
}

void RackSurface::CaptionButton::paint (juce::Graphics& g)
{
    g.setFont (captionFont());
    g.setColour (hovered ? PelPalette::lcdText : PelPalette::textFaint);
    g.drawText (caption, getLocalBounds(), juce::Justification::centredLeft, false);
}

// Acts on the press rather than the release, and only for the left button.
void RackSurface::CaptionButton::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown() && onClick != nullptr)
        onClick();
}

RackSurface::NewChainZone::NewChainZone (RackSurface* surface) : owner (surface) {}

void RackSurface::NewChainZone::addEmptyChain()
{
    if (owner != nullptr)
        owner->command ("rack.chain_add", new juce::DynamicObject());
}

void RackSurface::NewChainZone::paint (juce::Graphics& g)
{
    const auto r = getLocalBounds().toFloat();
    paintDeck (g, r);
    g.setFont (juce::Font (9.5f).withExtraKerningFactor (0.14f));
    g.setColour (dragOver || hovered ? PelPalette::accent : PelPalette::textFaint);

    // Limits the rotation to this scope. A 44 by 181 zone gets a text box of 181 by 44 about the
    // same centre, and the quarter turn to the left makes it read upwards.
    juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, r.getCentreX(), r.getCentreY()));
    // Turned about the centre: the text's box is the zone with width and height swapped.
    const auto turned = juce::Rectangle<float> (r.getHeight(), r.getWidth()).withCentre (r.getCentre());
    g.drawText ("+ CHAIN", turned, juce::Justification::centred, false);
}

void RackSurface::NewChainZone::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown())
        addEmptyChain();
}

bool RackSurface::NewChainZone::isInterestedInDragSource (const SourceDetails& d)
{
    return takesDrag (d.description.toString());
}

void RackSurface::NewChainZone::itemDragEnter (const SourceDetails&)
{
    dragOver = true;
    repaint();
}

void RackSurface::NewChainZone::itemDragExit (const SourceDetails&)
{
    dragOver = false;
    repaint();
}

void RackSurface::NewChainZone::itemDropped (const SourceDetails& details)
{
    dragimage::endDroppedPictures();
    // Cleared before the drop is judged, so a refused one leaves no highlight behind.
    dragOver = false;
    repaint();

    if (owner == nullptr)
        return;

    juce::String key;
    juce::DynamicObject::Ptr args = new juce::DynamicObject();

    // Asked before any chain is created, so a refused drop does not leave an empty chain. No
    // position is given, as the new chain has no rows to drop between.
    if (! owner->dropCommand (details.description.toString(), std::nullopt, key, *args))
        return;

    if (key.isEmpty())
        return;

    // Read before rack.chain_add, because that command may bring in a new description and add a
    // column at once. With two columns the device is addressed to chain 2, the index of a chain
    // appended at the end, and the add must be sent before the command that refers to it.
    const int n = owner->columns.size();
    owner->command ("rack.chain_add", new juce::DynamicObject());
    args->setProperty (key.endsWith ("_move") ? "to_chain" : "chain", n);
    owner->command (key, args);
}
