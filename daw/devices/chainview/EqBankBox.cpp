// The EQ bank box: every "eq" entry of the chain is one band on one EQ face. The frame both
// band boxes share, the bank's box with its refresh (bands, the places the bank runs in, the
// output readout), and the view's edits of the bank.
#include "daw/devices/chainview/DeviceBox.h"

#include "daw/agent/AgentGlow.h"
#include "daw/devices/DeviceLabels.h"
#include "daw/devices/DeviceChain.h"
#include "daw/devices/MonitorHost.h"
#include "daw/devices/chainview/DeviceChainViewDetail.h"
#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"

#include <cmath>

namespace eq_bank_box_detail
{
    using namespace device_chain_view_detail;

    // The types that share one bank. Refresh uses this to find where the bank runs, and eqAdd to
    // find where a new band belongs.
    bool isEqFamily (const juce::String& type)
    {
        return type == "eq" || type == "tilt" || type == "match_eq";
    }

    double numberOr (const juce::var& entry, const char* key, double fallback)
    {
        const auto& v = entry[key];
        return v.isVoid() || v.isUndefined() ? fallback : (double) v;
    }

    juce::String textOr (const juce::var& entry, const char* key, const char* fallback)
    {
        const auto& v = entry[key];
        return v.isVoid() || v.isUndefined() ? juce::String (fallback) : v.toString();
    }
}

//==============================================================================

BankBoxFrame::BankBoxFrame (DeviceChainView& v, const juce::String& t, const juce::String& c) : view (v), type (t), caption (c)
{
    setOpaque (true);
    hw::powerGlyph (powerButton, "Device on / off");
    powerButton.setClickingTogglesState (true);
    powerButton.setToggleState (true, juce::dontSendNotification);
    // The button has already flipped when onClick runs, so its toggle state is the wanted one. The
    // -1 stands where a single band's occurrence would go, since this button speaks for the whole
    // bank.
    powerButton.onClick = [this] { view.powerFromBox (type, -1, -1, powerButton.getToggleState()); };
    addAndMakeVisible (powerButton);

    DeviceChainView::styleHeaderX (removeButton);
    // The callback is looked up at click time because the derived boxes assign onRemove only after
    // this constructor has finished.
    removeButton.onClick = [this]
    {
        if (onRemove != nullptr)
            onRemove();
    };
    addAndMakeVisible (removeButton);
}

// Gives "EQ  1 band" or "EQ  3 bands"; zero also takes the plural. The count comes from the
// derived box.
juce::String BankBoxFrame::titleText() const
{
    const int n = bandCount();
    return caption + "  " + juce::String (n) + " band" + (n == 1 ? "" : "s");
}

// The size may stay the same here, so resized() is called directly to show or hide the children.
// Laying out the strip around the box is left to the caller.
void BankBoxFrame::setFolded (bool shouldFold)
{
    if (shouldFold == folded)
        return;

    folded = shouldFold;
    resized();
    repaint();
}

void BankBoxFrame::mouseDown (const juce::MouseEvent& e)
{
    dragging = false;
    dragArmed = false;

    // An open box can be grabbed only by its title bar, a folded one anywhere. Without a reorder
    // callback nothing is armed, and mouseDrag then does nothing, cross drags included.
    if ((folded || e.y < titleHeight) && onReorderDrag != nullptr)
    {
        dragArmed = true;
        dragStartX = getX();
    }
}

void BankBoxFrame::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragArmed)
        return;

    // The cross drag is offered each movement before the reorder is. Once it takes over, both
    // flags are cleared so that mouseUp does not also drop a reorder.
    if (view.maybeStartCrossDrag (*this, e, type, -1, caption))
    {
        dragArmed = dragging = false;
        return;
    }

    // Five pixels of sideways travel start a reorder, so a slightly shaky click stays a click.
    // Once started it goes on even if the pointer returns.
    if (! dragging && std::abs (e.getDistanceFromDragStartX()) >= 5)
        dragging = true;

    // Reports the wanted left edge: a box pressed at x 100 and dragged 12 px right gives 112. The
    // start is stored at the press because the box itself may move meanwhile.
    if (dragging && onReorderDrag != nullptr)
        onReorderDrag (dragStartX + e.getDistanceFromDragStartX());
}

void BankBoxFrame::mouseUp (const juce::MouseEvent& e)
{
    dragArmed = false;

    // A finished reorder returns here, so dropping a box never changes the selection as well.
    if (dragging)
    {
        dragging = false;

        if (onReorderDrop != nullptr)
            onReorderDrop();

        return;
    }

    // Selection waits for the release, when it is known that the press was neither a drag nor a
    // popup click.
    if (! e.mods.isPopupMenu() && ! e.mouseWasDraggedSinceMouseDown() && e.getMouseDownY() < titleHeight)
        view.selectKey ({ type, -1, -1 }, e.mods);
}

void BankBoxFrame::mouseDoubleClick (const juce::MouseEvent&)
{
    // In the zoom view a double-click closes the zoom instead of folding the box.
    if (view.isZoomView())
    {
        if (view.onCollapse != nullptr)
            view.onCollapse();

        return;
    }

    // The view holds the fold state and the box follows it. The strip is laid out only after the
    // box has changed, and only if it did.
    const bool now = view.toggleFoldKey (view.foldKey (type, 0));

    if (now != folded)
    {
        setFolded (now);
        view.layoutStrip();
    }
}

void BankBoxFrame::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const bool on = powerButton.getToggleState();
    g.fillAll (PelPalette::bg);
    hw::glassCard (g, juce::Rectangle<int> (1, 1, juce::jmax (w - 2, 0), juce::jmax (h - 2, 0)).toFloat(), 3.0f, 0.0f);

    if (folded)
    {
        view.paintFoldedStrip (g, getLocalBounds(), caption, on);
        return;
    }

    const int extra = titleExtraWidth();
    const auto bar = juce::Rectangle<int> (0, 0, w, juce::jmin (h, titleHeight));
    // The 58 px kept free on the right cover the 22 px close cell and the 34 px meter chip that
    // resized() places, plus 2 px. Changing those widths means changing this number, here and in
    // the call below.
    hw::deviceTitleBar (g, bar, titleText(), on, 28, 58 + extra);

    if (extra > 0)
        paintTitleExtra (g, bar.withTrimmedRight (58));

    // The chip is lit only while the box is on and the louder channel peaks above -90 dB.
    if (! meterArea.isEmpty())
        chainmeters::drawDeltaChip (g, meterArea, meter, on && juce::jmax (meter.peakL, meter.peakR) > -90.0f);
}

void BankBoxFrame::paintOverChildren (juce::Graphics& g)
{
    // One frame is drawn however many keys match. Keys are compared by type alone, so selecting
    // any device of this type marks the whole box.
    for (const auto& key : view.selection)
        if (! key.isPlugin() && key.type == type)
        {
            strip_boxes_detail::paintSelection (g, *this);
            break;
        }
}

void BankBoxFrame::resized()
{
    const int w = getWidth(), h = getHeight(), t = juce::jmin (h, titleHeight);
    auto& face = faceComponent();
    face.setVisible (! folded);
    removeButton.setVisible (! folded && ! zoomed);

    if (folded)
    {
        powerButton.setBounds ((w - 20) / 2, 5, 20, 20);
        meterArea = {};
        return;
    }

    // The cells are taken from the outside in and clamped, so a narrow box yields zero widths, not
    // negative ones. At width 300 the power button sits at x 3, the close button at 281 and the
    // meter chip at 244.
    const int first = juce::jmin (w, 24);
    powerButton.setBounds ((first - 18) / 2, (t - 18) / 2, 18, 18);
    const int last = juce::jmin (juce::jmax (0, w - first), 22);
    const int closeCell = w - last;
    removeButton.setBounds (closeCell + (last - 16) / 2, (t - 16) / 2, 16, 16);
    const int chipW = juce::jmin (34, juce::jmax (0, closeCell - first));
    meterArea = { closeCell - chipW, 4, chipW, juce::jmax (0, t - 8) };
    layoutFace (w, h);
}

//==============================================================================

DeviceChainView::EqCurveBox::EqCurveBox (DeviceChainView& v) : BankBoxFrame (v, "eq", "EQ")
{
    onRemove = [this] { view.removeAllEq(); };

    face.onMove = [this] (int band, double hz, double db, bool commit) { view.eqMove (band, hz, db, commit); };
    face.onQ = [this] (int band, double q, bool commit) { view.eqSetQ (band, q, commit); };
    face.onAdd = [this] (double hz, double db) { view.eqAdd (hz, db, 1.0); };
    face.onRemove = [this] (int band) { view.removeEqBand (band); };
    face.onShape = [this] (int band, juce::String shape) { view.setEqShape (band, shape); };
    face.onChannel = [this] (int band, juce::String channel) { view.setDeviceChannel ("eq", band, channel); };
    face.onEnable = [this] (int band, bool on) { view.setEnabled ("eq", band, on); };
    face.onSlope = [this] (int band, int slope) { view.editParam ("eq", band, "slope_db_oct", (double) slope, true); };
    face.onSolo = [this] (int, double hz, double q, bool on) { view.getHost().getMonitor().setBandSolo (on, (float) hz, (float) q); };
    face.onOutput = [this] (double total, bool commit) { outputTurned (total, commit); };
    face.onApplyMatch = [this] (std::vector<devicegraphs::EqGraph::MatchBand> proposal)
    {
        // Each eqAdd below commits its own change to the host's chain, so the count has to be read
        // afresh from the host before and after the loop.
        auto eqCount = [this]
        {
            const auto chain = view.getHost().chainAsSet();
            const auto* list = chain["entries"].getArray();
            return list != nullptr ? device_chain_view_detail::countOfType (*list, "eq") : 0;
        };

        // Only the bands the chain really gained are told: a bank that fills part-way has
        // already said so.
        const int before = eqCount();

        // The proposal carries no shape, so each band goes in as eqAdd's "peak".
        for (const auto& band : proposal)
            view.eqAdd (band.freq, band.gain, band.q);

        if (const int gained = eqCount() - before; gained > 0 && view.onStatus != nullptr)
            view.onStatus ("added " + juce::String (gained) + " bands from the reference match");
    };
    face.onTakeOver = [this] (int band)
    {
        if (view.hostTrackId != nullptr)
            agentglow::Registry::global().erase ("device:" + view.hostTrackId() + ":eq#" + juce::String (band));
    };
    face.onAgentUndo = [this]
    {
        if (view.onUndoAgent != nullptr)
            view.onUndoAgent();
    };

    if (! view.isZoomView())
        face.onZoom = [this]
        {
            if (view.onOpenZoom != nullptr)
                view.onOpenZoom ("eq", -1);
        };

    // Reference bands given to the view before this box existed are picked up here; later ones
    // arrive through setReferenceBands.
    face.setReferenceBands (juce::Array<devicegraphs::EqGraph::RefBand> (view.referenceBands.data(), (int) view.referenceBands.size()));
    addAndMakeVisible (face);
}

// The readout is the sum of all trims, but only the first band's trim is edited, within 12 dB
// either way. With other trims of 3 dB the total can run from -9 to 15, so a request for 20 gives
// 15 and sets the first trim to 12. It relies on otherTrims from the latest refresh.
double DeviceChainView::EqCurveBox::outputTurned (double total, bool commit)
{
    const double bounded = juce::jlimit (otherTrims - 12.0, otherTrims + 12.0, total);
    view.editParam ("eq", 0, "output_db", bounded - otherTrims, commit);

    // The face takes the bounded total, so the readout stops at the limit even when the request
    // went past it.
    if (std::abs (face.outputDb - bounded) > 1.0e-9)
    {
        face.outputDb = bounded;
        face.repaint();
    }

    return bounded;
}

juce::String DeviceChainView::EqCurveBox::splitLabel() const
{
    return "SPLIT " + juce::String::fromUTF8 ("\xc3\x97") + juce::String (placeCount);
}

juce::Font DeviceChainView::EqCurveBox::splitFont()
{
    return juce::Font (9.0f, juce::Font::bold).withExtraKerningFactor (0.1f);
}

// Zero tells the frame to skip paintTitleExtra and reserve no room; otherwise the label's width is
// reserved with an 8 px gap.
int DeviceChainView::EqCurveBox::titleExtraWidth() const
{
    return placeCount >= 2 ? splitFont().getStringWidth (splitLabel()) + 8 : 0;
}

void DeviceChainView::EqCurveBox::paintTitleExtra (juce::Graphics& g, juce::Rectangle<int> area)
{
    g.setColour (PelPalette::textFaint);
    g.setFont (splitFont());
    g.drawText (splitLabel(), area, juce::Justification::centredRight, false);
}

void DeviceChainView::EqCurveBox::layoutFace (int width, int height)
{
    face.setBounds (0, 24, width, juce::jmax (0, height - 24));
}

// The text shows only over the title bar, and only when the bank runs in two or more places.
juce::String DeviceChainView::EqCurveBox::getTooltip()
{
    if (placeCount < 2)
        return {};

    const auto mouse = getMouseXYRelative();
    return mouse.y < titleHeight ? placesTooltip : juce::String();
}

// Brings the box in line with the chain: first the bands and their trims, then the places read
// from the engine's slots, and last the face. The entries must be the full chain in order, as
// their positions index those slots.
void DeviceChainView::EqCurveBox::refresh (const juce::Array<juce::var>& entries, const juce::Array<float>& spectrum)
{
    using namespace eq_bank_box_detail;

    auto& monitor = view.getHost().getMonitor();

    if (const double rate = monitor.sampleRate; rate > 8000.0 && std::abs (rate - face.sampleRate) > 0.5)
    {
        face.sampleRate = rate;
        face.curveKey = 0;
        face.repaint();
    }

    // The bands, and the trims of all but the first.
    juce::Array<devicegraphs::EqGraph::Band> next;
    next.ensureStorageAllocated (entries.size());
    double total = 0.0, others = 0.0;
    bool anyOn = false;

    for (const auto& entry : entries)
    {
        if (entry["type"].toString() != "eq")
            continue;

        const double out = numberOr (entry, "output_db", 0.0);

        // The first band's trim is left out because that is the one the output control moves.
        // Trims of 2, -1 and 4 give a total of 5 and others of 3.
        if (! next.isEmpty())
            others += out;

        total += out;
        devicegraphs::EqGraph::Band band;
        // The id is the band's occurrence among the eq entries, the number the view's edits
        // expect.
        band.id = next.size();
        band.shape = textOr (entry, "shape", "peak");
        band.freq = numberOr (entry, "freq_hz", 1000.0);
        band.gain = numberOr (entry, "gain_db", 0.0);
        band.q = numberOr (entry, "q", 1.0);
        band.slope = (int) numberOr (entry, "slope_db_oct", 6.0);
        band.enabled = entry["enabled"].isVoid() || (bool) entry["enabled"];
        band.channel = textOr (entry, "channel", "stereo");
        anyOn = anyOn || band.enabled;
        next.add (band);
    }

    otherTrims = others;

    // The places the bank runs in: neighbouring EQ-family entries share one step of the
    // engine; a device between them starts another place with a trim of its own.
    struct Place
    {
        double trim = 0.0;
        juce::String after;
    };

    std::vector<Place> places;
    juce::String lastDevice;
    int lastTap = 0;
    bool haveTap = false;

    for (int i = 0; i < entries.size(); ++i)
    {
        const auto& entry = entries.getReference (i);
        const auto t = entry["type"].toString();

        if (t.isEmpty() || t == "gain")
            continue;

        // Another device only supplies the name for the tooltip. Whether a new place starts is
        // decided by the engine's tap below.
        if (! isEqFamily (t))
        {
            lastDevice = t;
            continue;
        }

        // The slot index is the position among all entries, not only the EQ ones. Positions beyond
        // the slot table read as 0 and are skipped like entries with no tap.
        const int tap = i < monitorchain::kEntrySlots ? (int) monitor.entrySlot[(size_t) i].load (std::memory_order_relaxed) : 0;

        if (i > 127 || tap < 1)
            continue;

        // For eq, compressor, eq with two different taps this makes two places, the second one
        // after "compressor". If both bands report the same tap, they stay in one place.
        if (! haveTap || tap != lastTap)
        {
            places.push_back ({ 0.0, places.empty() ? juce::String() : lastDevice });
            lastTap = tap;
            haveTap = true;
        }

        // Tilt and match_eq entries can open a place but add no trim to it.
        if (t == "eq")
            places.back().trim += numberOr (entry, "output_db", 0.0);
    }

    // At least one place is assumed, so a bank without any reported tap shows no split label.
    const int count = juce::jmax (1, (int) places.size());
    juce::String tooltip;

    if (places.size() >= 2)
    {
        juce::StringArray lines;

        for (size_t k = 0; k < places.size(); ++k)
        {
            const auto& place = places[k];
            // Negative numbers bring their own sign, so only the others get a plus: "+2.0 dB at
            // this box", then "-1.5 dB after" and the device's label.
            lines.add ((place.trim >= 0.0 ? "+" : "") + juce::String (place.trim, 1) + " dB "
                       + (k == 0 ? juce::String ("at this box") : "after " + deviceLabel (place.after)));
        }

        tooltip = "This EQ runs in " + juce::String (count)
                + " places - a device sits between its bands, and each part runs where it stands.\nOutput trims: "
                + lines.joinIntoString (juce::String::fromUTF8 ("  \xc2\xb7  "))
                + "\nThe Output readout is their TOTAL; turning it moves the first part's trim.";
    }

    if (count != placeCount || tooltip != placesTooltip)
    {
        placeCount = count;
        placesTooltip = tooltip;
        repaint();
    }

    // An empty bank shows as on. The state is set silently, since a notification would run onClick
    // and switch the bank's power.
    powerButton.setToggleState (next.isEmpty() || anyOn, juce::dontSendNotification);

    if (view.currentTrackName != nullptr)
    {
        const auto prefix = "device:" + view.currentTrackName() + ":eq#";
        auto& glow = agentglow::Registry::global();

        for (auto& band : next)
            band.glow = glow.level (prefix + juce::String (band.id));
    }

    // The copy has to come before the move, which may leave next empty.
    bands = next;
    face.setBands (std::move (next));

    // While the user drags the output control the face keeps its own value; writing the chain's
    // total then would pull against the drag.
    if (! face.outputDrag && std::abs (face.outputDb - total) > 1.0e-9)
    {
        face.outputDb = total;
        face.repaint();
    }

    // The side array stays empty when the snapshot has no side spectrum, so the face is never left
    // with an old one.
    juce::Array<float> side;

    if (const auto& snapshot = view.getHost().meterSnapshot(); ! snapshot.sideSpectrum.empty())
        side.addArray (snapshot.sideSpectrum.data(), (int) snapshot.sideSpectrum.size());

    face.setBackdrop (spectrum, side);
    repaint();
}

//==============================================================================
// The bank's edits.

void DeviceChainView::eqAdd (double freqHz, double gainDb, double q)
{
    using namespace eq_bank_box_detail;

    if (refusesChange())
        return;

    auto chain = host.chainAsSet();
    auto& list = entriesOf (chain);

    if (DeviceChain::bankBandsUsed (chain) >= DeviceChain::kBankBands)
    {
        if (onStatus != nullptr)
            onStatus ("the EQ bank is full (" + juce::String (DeviceChain::kBankBands)
                      + juce::String::fromUTF8 (" bands, shared with Tilt and Match EQ) \xe2\x80\x94 remove a band before adding one"));

        return;
    }

    // The new band goes behind the last EQ-family entry, hence behind every eq entry, so the count
    // before inserting is its occurrence.
    const int occurrence = countOfType (list, "eq");
    auto* band = new juce::DynamicObject();
    band->setProperty ("type", "eq");
    band->setProperty ("enabled", true);
    band->setProperty ("freq_hz", freqHz);
    band->setProperty ("gain_db", gainDb);
    band->setProperty ("q", q);
    band->setProperty ("shape", "peak");

    int at = list.size();
    juce::String after = placeForNewDevice();

    // Keeps the bank together: with eq, tilt, compressor the band goes in at index 2, ahead of the
    // compressor, and takes over the tilt's "after" value. Without an EQ-family entry it goes to
    // the end, with the place for new devices.
    for (int i = list.size(); --i >= 0;)
        if (isEqFamily (list.getReference (i)["type"].toString()))
        {
            at = i + 1;
            after = list.getReference (i)["after"].toString();
            break;
        }

    if (after.isNotEmpty())
        band->setProperty ("after", after);

    list.insert (at, juce::var (band));
    host.commitChain (chain);
    host.syncChainTails();

    if (const auto prefix = reportPrefix(); prefix.isNotEmpty())
    {
        // The parameter address names the new band by occurrence, so the add request has to be
        // posted before any that use it.
        const auto param = prefix + "/api/device_param?device_type=eq&occurrence=" + juce::String (occurrence);
        host.post (prefix + "/api/add_device?device_type=eq");
        host.post (param + "&param=freq_hz&value=" + juce::String (freqHz, 2));
        host.post (param + "&param=gain_db&value=" + juce::String (gainDb, 3));
        host.post (param + "&param=q&value=" + juce::String (q, 3));
    }

    postOrder();
    scheduleRebuild();
}

void DeviceChainView::eqMove (int occurrence, double freqHz, double gainDb, bool commit)
{
    // The callback repeats this move with commit set. It captures its values by copy, so it does
    // not depend on this call still running.
    noteGesture ("eq:" + juce::String (occurrence), commit,
                 [this, occurrence, freqHz, gainDb] { eqMove (occurrence, freqHz, gainDb, true); }, "eq", occurrence);

    auto chain = host.chainAsSet();
    const auto band = device_chain_view_detail::topLevelEntry (chain, "eq", occurrence);

    // The var shares its object with the entry in the chain, so setting properties here changes
    // the chain that is committed below.
    if (auto* object = band.getDynamicObject())
    {
        object->setProperty ("freq_hz", freqHz);
        object->setProperty ("gain_db", gainDb);
    }

    // Steps within a drag take the live commit and are not reported; the closing step takes the
    // full commit and is.
    if (commit)
        host.commitChain (chain);
    else
        host.commitChainLive (chain);

    // A band the chain does not hold moved nowhere: nothing is told.
    if (commit && band.isObject())
        if (const auto prefix = reportPrefix(); prefix.isNotEmpty())
        {
            const auto param = prefix + "/api/device_param?device_type=eq&occurrence=" + juce::String (occurrence);
            host.post (param + "&param=freq_hz&value=" + juce::String (freqHz, 2));
            host.post (param + "&param=gain_db&value=" + juce::String (gainDb, 3));
        }
}

void DeviceChainView::removeEqBand (int occurrence)
{
    auto chain = host.chainAsSet();

    // A band that is not there is not reported as removed (no removal, order or re-keying).
    if (device_chain_view_detail::indexOfOccurrence (chain, "eq", occurrence) < 0)
    {
        // The unchanged chain is still committed, but only if it really holds a list of entries.
        if (chain.getProperty ("entries", {}).isArray())
            host.commitChain (chain);

        return;
    }

    removeDevice ("eq", occurrence, true);
}

void DeviceChainView::setEqShape (int occurrence, const juce::String& shape)
{
    // The shape has a request of its own. It is built here with the text escaped for the address,
    // and stays empty when there is no report prefix.
    editParamString ("eq", occurrence, "shape", shape,
                     reportPrefix().isEmpty() ? juce::String()
                                              : reportPrefix() + "/api/eq_shape?occurrence=" + juce::String (occurrence)
                                                    + "&shape=" + juce::URL::addEscapeChars (shape, true, true));
}

void DeviceChainView::removeAllEq()   { removeWholeBank ("eq"); }

void DeviceChainView::removeWholeBank (const juce::String& type)
{
    auto chain = host.chainAsSet();
    auto& list = device_chain_view_detail::entriesOf (chain);
    // Counted before the entries go, because the reports and callbacks below still need the old
    // number.
    const int n = device_chain_view_detail::countOfType (list, type);

    // Walking backwards keeps the indexes still to be visited valid as entries are removed.
    for (int i = list.size(); --i >= 0;)
        if (list.getReference (i)["type"].toString() == type)
            list.remove (i);

    host.commitChain (chain);

    if (const auto prefix = reportPrefix(); prefix.isNotEmpty())
        for (int k = n; --k >= 0;)
            host.post (prefix + "/api/remove_device?device_type=" + type + "&occurrence=" + juce::String (k));

    // The rebuild is only scheduled, so the box is hidden at once, before the strip is laid out.
    // Any type other than "eq" means the dynamic-EQ box here.
    if (auto* box = type == "eq" ? (BankBoxFrame*) eqBox.get() : (BankBoxFrame*) dynEqBox.get())
        box->setVisible (false);

    layoutStrip();
    postOrder();

    // Listeners are told in the same descending order, once per removed band, after the chain has
    // been committed.
    if (onDeviceRemoved != nullptr)
        for (int k = n; --k >= 0;)
            onDeviceRemoved (type, k);

    scheduleRebuild();
}

//==============================================================================
void DeviceChainView::setReferenceBands (const juce::Array<ReferenceBand>& bands, const juce::String& name)
{
    // The view keeps its own copy, so a box built later can still take the bands in its
    // constructor.
    referenceBands.assign (bands.begin(), bands.end());
    referenceName = name;

    if (eqBox != nullptr)
        eqBox->face.setReferenceBands (bands);
}
