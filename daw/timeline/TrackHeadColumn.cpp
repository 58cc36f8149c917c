// The track header column: its rows and their widgets, the widget actions, the co-edits and
// the 60 Hz refresh that keeps keys, values, the frozen lock, meters and group hover true to
// the edit without fighting a control the user is pressing.
#include "daw/timeline/TrackHeadColumn.h"

#include "daw/devices/DeviceChainPlugin.h"
#include "daw/look/KnobBehaviour.h"
#include "daw/look/PelPalette.h"
#include "daw/mixer/LevelMeter.h"
#include "daw/session/DawFreezeRefusal.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

namespace te = tracktion::engine;

namespace head_column_detail
{
    const juce::String panTip = juce::String::fromUTF8 ("Pan \xe2\x80\x94 drag to adjust, double-click to type a value (\"20L\", \"C\"), Alt+double-click to centre");
    /** The gain cell is the chain's track gain, before the devices, on a track with a device
        chain, and the volume after them on one without. */
    juce::String gainTipFor (const TrackHeadColumn::Spec& spec)
    {
        return spec.chain != nullptr ? juce::String::fromUTF8 ("Track gain, before this track's devices \xe2\x80\x94 drag to adjust, double-click to type a value, Alt+double-click for 0 dB")
                                     : juce::String::fromUTF8 ("Volume, after this track's devices \xe2\x80\x94 drag to adjust, double-click to type a value, Alt+double-click for 0 dB");
    }
    const juce::String widthTip = juce::String::fromUTF8 ("Stereo width \xe2\x80\x94 click: mono \xe2\x86\x94 100%, drag: fine");
    const juce::String armTip = "Arm for recording";
    const juce::String receivingTip = "Receiving MIDI: the selected MIDI track plays and records your keyboard. Click to arm it explicitly";

    /** The widget follows the model unless the user holds it; answers whether it moved. */
    bool follow (juce::Slider& widget, double model)
    {
        // Differences below this threshold count as equal, so float rounding in the model neither
        // moves the widget nor reports a change that would keep the fast refresh going.
        if (std::abs (widget.getValue() - model) < 1e-4)
            return false;

        const auto* cell = dynamic_cast<CellSlider*> (&widget);

        // Both the pressed button and the cell's own drag state are asked, so a refresh in the
        // middle of a gesture cannot pull the value from under the pointer.
        if (widget.isMouseButtonDown() || (cell != nullptr && cell->isDragging()))
            return false;

        // Without the notification flag the widget's onValueChange would write the value straight
        // back into the model and push it as a co-edit.
        widget.setValue (model, juce::dontSendNotification);
        return true;
    }

    te::AudioTrack* audioTrackOf (const TrackHeadColumn::Spec& spec)
    {
        // A null track and a track that is not an audio track both come out as null, so callers
        // need a single test for either.
        return dynamic_cast<te::AudioTrack*> (spec.track);
    }

    te::VolumeAndPanPlugin* volumeOf (const TrackHeadColumn::Spec& spec)
    {
        auto* track = audioTrackOf (spec);
        return track != nullptr ? track->getVolumePlugin() : nullptr;
    }

}

namespace hcd = head_column_detail;

/** Writes a pan into the volume plug-in without an undo step, the parameter at once. */
void TrackHeadColumn::writePan (te::VolumeAndPanPlugin& volume, double value)
{
    // Values within 0.005 of the middle become exactly 0, so a drag that ends at 0.004 leaves a
    // true centre and not a slight offset.
    const float pan = std::abs (value) <= 0.005 ? 0.0f : juce::jlimit (-1.0f, 1.0f, (float) value);
    volume.pan.setValue (pan, nullptr);
    volume.panParam->setParameter (pan, juce::dontSendNotification);
}

void TrackHeadColumn::setUpPanCell (CellSlider& cell)
{
    cell.caption = "PAN";
    cell.dragSensitivity = 0.015;
    cell.setRange (-1.0, 1.0, 0.01);
    cell.setDoubleClickReturnValue (true, 0.0);
    cell.isNeutral = [] (double v) { return std::abs (v) < 0.005; };
    cell.textFromValueFunction = [] (double v) { return TrackHeadColumn::panText (v); };
    cell.valueFromTextFunction = [] (const juce::String& text) { return TrackHeadColumn::panFromText (text); };
    cell.getProperties().set ("typeIn", true);
}

void TrackHeadColumn::setUpGainCell (CellSlider& cell)
{
    cell.caption = "DB";
    cell.dragSensitivity = 0.35;
    cell.setRange (-60.0, 6.0, 0.1);
    cell.setDoubleClickReturnValue (true, 0.0);
    cell.textFromValueFunction = [] (double v) { return mixerlooks::levelText (v); };
    // The capture by reference holds because the function is stored in the very cell it refers to
    // and goes away with it.
    cell.valueFromTextFunction = [&cell] (const juce::String& text) { return hw::knobValue (cell, text); };
    cell.getProperties().set ("typeIn", true);
}

void TrackHeadColumn::setUpChooser (juce::TextButton& chooser)
{
    chooser.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffe5484d));
    chooser.setWantsKeyboardFocus (false);
    chooser.getProperties().set ("well", true);
    chooser.getProperties().set ("dropdown", true);
    chooser.setTooltip ("Automated parameter (click to choose)");
}

/** The level a chain shows: its played "gain.gain_db" lane, else its stem level. */
void TrackHeadColumn::refreshHandHeld()
{
    // Collects the ids of the non-group chains whose fader lane is overridden, in row order. The
    // column repaints only when this list differs from the last one, so it can be asked often at
    // little cost.
    juce::StringArray held;

    for (const auto& spec : specs)
        if (spec.chain != nullptr && ! spec.isGroup && spec.chain->faderLaneOverridden())
            held.add (spec.id);

    if (held != handHeldIds)
    {
        handHeldIds = held;
        repaint();
    }
}

double TrackHeadColumn::chainLevel (te::DeviceChainPlugin& chain)
{
    float played = 0.0f;

    // An automation lane that is playing decides the shown level at the transport's present
    // position; the stored stem gain counts only when there is no such value.
    if (chain.playedLaneValue ("gain.gain_db", chain.edit.getTransport().getPosition().inSeconds(), played))
        return played;

    return chain.getStemGainDb();
}

//==============================================================================
TrackHeadColumn::Row::Row() : juce::TextButton ("Master")
{
    setColour (juce::TextButton::textColourOffId, PelPalette::textDim);
    setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    setWantsKeyboardFocus (false);
    getProperties().set ("well", true);
    getProperties().set ("dropdown", true);
    setTooltip ("Output routing");
}

TrackHeadColumn::TrackHeadColumn (juce::Array<Spec> s, LaneLayout& l) : specs (std::move (s)), layout (l)
{
    setInterceptsMouseClicks (true, true);

    for (auto* area : { &scrollArea, &pinnedArea })
    {
        // The two areas let clicks on their own surface through to the column but still hand them
        // to child widgets, so the column keeps its row handling.
        area->setInterceptsMouseClicks (false, true);
        addAndMakeVisible (*area);
    }

    rowScrollBar.setAutoHide (false);
    rowScrollBar.addListener (&rowScrollListener);
    addChildComponent (rowScrollBar);

    for (const auto& spec : specs)
        rows.add (makeRow (spec));

    addChildComponent (renameField);

    // unfoldHeights runs parallel to specs, one entry for each row, and 0 is the starting value
    // here and for new rows in takeSpecs.
    for (int i = 0; i < specs.size(); ++i)
        unfoldHeights.add (0);

    pace.runFast();
    // From here on meterWoke can be called, so the registration comes last, after the rows exist.
    LiveMeters::addWakeListener (this);
}

TrackHeadColumn::~TrackHeadColumn()
{
    // The meters and the timer are stopped before anything is taken apart, so neither can start a
    // refresh on rows that are going away.
    LiveMeters::removeWakeListener (this);
    stopTimer();
    rowScrollBar.removeListener (&rowScrollListener);

    // JUCE expects no component to use a LookAndFeel when that object is destroyed, so the send
    // knobs let go of theirs first.
    for (auto* row : rows)
        for (auto* knob : row->sends)
            knob->setLookAndFeel (nullptr);
}

bool TrackHeadColumn::Spec::operator== (const Spec& other) const
{
    // takeSpecs keeps a row only when all of these fields match. The callbacks made in makeRow
    // hold copies of the spec and its id, so a row kept across a changed track, chain or id would
    // go on acting on the old one. A renamed or recoloured track therefore gets a new row too.
    return track == other.track && chain == other.chain && id == other.id && name == other.name && colour == other.colour
           && isGroup == other.isGroup && depth == other.depth && letter == other.letter && childCount == other.childCount;
}

void TrackHeadColumn::takeSpecs (juce::Array<Spec> next, const juce::StringArray& returnIds, const juce::StringArray& returnNames)
{
    // The rows are parallel to the specs: a row whose spec stays as it was moves to its new
    // place with its widgets, and a new spec gets a new row.
    juce::OwnedArray<Row> previous;
    // The swap leaves rows empty and makes previous the owner, so a row not moved back below is
    // deleted with previous.
    previous.swapWith (rows);
    auto previousSpecs = specs;
    auto previousHeights = unfoldHeights;
    unfoldHeights.clear();

    for (const auto& spec : next)
    {
        const auto kept = previousSpecs.indexOf (spec);

        if (kept >= 0)
        {
            // The row, its spec and its unfold height leave their lists at the same index, which
            // keeps the three in step. From [A, B, C] to [C, A], C is found at 2, then A at 0, and
            // B stays behind to be deleted. Taking each match out also gives two equal specs two
            // different rows.
            rows.add (previous.removeAndReturn (kept));
            unfoldHeights.add (kept < previousHeights.size() ? previousHeights[kept] : 0);
            previousSpecs.remove (kept);
            previousHeights.remove (kept);
            continue;
        }

        rows.add (makeRow (spec));
        unfoldHeights.add (0);
    }

    // What is left belongs to specs that vanished or changed. The knobs let go of their
    // LookAndFeel before the rows are deleted, as in the destructor.
    for (auto* row : previous)
        for (auto* knob : row->sends)
            knob->setLookAndFeel (nullptr);

    previous.clear();
    specs = std::move (next);

    // What a new column would start with: no pointer state on old row numbers, and every
    // value and key read again on the next tick.
    hoverLane = dragRow = dropIndex = dragBoundary = -1;
    rowDragMoving = false;
    draggedId.clear();
    valuesHash = 0;
    processingHash = 0;
    // meterPictureHash clears the top bit and so never answers -1, which makes the next comparison
    // certain to differ and the strip certain to repaint.
    meterStripHash = -1;
    // Runs after rows and specs have both been replaced, since the send knobs belong to the new
    // rows.
    placeSendKnobs (returnIds, returnNames);
    nameForSpeech();
    relayout();
    repaint();
}

TrackHeadColumn::Row* TrackHeadColumn::makeRow (const Spec& spec)
{
    // The caller puts the result into rows, which owns it. The callbacks below capture the raw row
    // pointer, which holds because they are stored in the row or in its own widgets.
    auto* row = new Row();
    auto* track = spec.track;
    const auto id = spec.id;

    setUpChooser (row->autoTarget);

    for (auto* key : { &row->mute, &row->solo, &row->freeze })
    {
        // These keys flip their state before onClick runs, so the handlers read the wanted state
        // from the key. The arm key is not set up this way: its handler sends the id alone, and
        // refreshRowKeys shows the state that results.
        key->setClickingTogglesState (true);
        key->glass = true;
    }

    row->arm.glass = true;
    row->arm.colour = juce::Colour (0xffe5493c);
    row->freeze.glyphSize = 11.0f;
    row->freeze.colour = juce::Colour (0xff8fd3ff);
    row->mute.setTooltip ("Mute");
    row->solo.setTooltip ("Solo");
    row->arm.setTooltip (hcd::armTip);
    row->freeze.setTooltip ("Freeze: commit this track's processing to audio");
    row->mute.setToggleState (track != nullptr && track->isMuted (false), juce::dontSendNotification);

    row->power.setClickingTogglesState (true);
    row->power.glyphSize = 13.0f;
    row->power.plate = true;
    row->power.setTooltip ("Track on / off");
    // A row without a track shows as switched on, the same reading that refreshOnce uses for its
    // processing hash.
    row->power.setToggleState (track == nullptr || track->isProcessing (false), juce::dontSendNotification);

    setUpPanCell (row->pan);
    row->pan.setTooltip (hcd::panTip);

    if (auto* volume = hcd::volumeOf (spec))
        row->pan.setValue (volume->getPan(), juce::dontSendNotification);

    setUpGainCell (row->gain);
    row->gain.setTooltip (hcd::gainTipFor (spec));
    row->gain.setValue (gainOf (spec), juce::dontSendNotification);

    row->width.caption = "WID";
    row->width.dragSensitivity = 0.01;
    row->width.setRange (0.0, 2.0, 0.01);
    row->width.setDoubleClickReturnValue (true, 1.0);
    row->width.isNeutral = [] (double v) { return std::abs (v - 1.0) < 0.005; };
    row->width.textFromValueFunction = [] (double v) { return widthText (v); };
    row->width.valueFromTextFunction = [] (const juce::String& text) { return widthFromText (text); };
    row->width.setTooltip (hcd::widthTip);
    row->width.setValue (spec.chain != nullptr ? spec.chain->getStemWidth() : 1.0, juce::dontSendNotification);

    for (auto* cell : { (CellSlider*) &row->pan, (CellSlider*) &row->gain, (CellSlider*) &row->width })
    {
        cell->valueFontSize = 15.0f;
        cell->captionFontSize = 9.0f;
    }

    // The widgets' actions.
    juce::Component::SafePointer<TrackHeadColumn> self (this);

    // Goes straight to the track and sends no co-edit, unlike the mute key. The repaint covers
    // what the column itself paints for the row.
    row->power.onClick = [this, row, track]
    {
        if (track != nullptr)
            track->setProcessing (row->power.getToggleState());

        repaint();
    };
    row->mute.onClick = [this, row, track, id]
    {
        if (track == nullptr)
            return;

        // An installed handler takes over completely: neither the track is muted here nor the
        // co-edit pushed, so the handler has to see to both.
        if (onMute != nullptr)
        {
            onMute (id, row->mute.getToggleState());
            return;
        }

        track->setMute (row->mute.getToggleState());
        pushEdit (id, juce::String ("muted=") + (row->mute.getToggleState() ? "true" : "false"));
    };
    row->solo.onClick = [this, row, track, id]
    {
        if (track == nullptr)
            return;

        if (onSolo != nullptr)
            onSolo (id, row->solo.getToggleState());
        else
            track->setSolo (row->solo.getToggleState());
    };
    row->freeze.onClick = [this, row, id]
    {
        if (onFreeze != nullptr)
            onFreeze (id, row->freeze.getToggleState());
    };
    row->arm.onClick = [this, id]
    {
        if (onArm != nullptr)
            onArm (id);
    };
    row->autoTarget.onClick = [this, row, id]
    {
        if (onChooseAutoTarget != nullptr)
            onChooseAutoTarget (id, row->autoTarget.getScreenBounds());
    };
    row->onClick = [this, row, id] { showRouteMenu (*row, id); };
    row->pan.onValueChange = [this, row, spec, id]
    {
        // A track without a volume plug-in has nowhere to keep a pan, so neither a write nor a
        // co-edit follows.
        if (auto* volume = hcd::volumeOf (spec))
        {
            writePan (*volume, row->pan.getValue());
            pushEdit (id, "pan=" + juce::String (row->pan.getValue(), 3));
        }
    };
    row->gain.onValueChange = [this, row, spec, id]
    {
        // On a frozen track the cell goes back to the level in the model. This is done without a
        // notification, or the handler would call itself again.
        if (frozenBy (spec).isNotEmpty())
        {
            row->gain.setValue (gainOf (spec), juce::dontSendNotification);
            return;
        }

        const auto value = row->gain.getValue();

        if (spec.chain != nullptr)
        {
            spec.chain->setStemGainDb ((float) value);

            // The chain's gain is already set here. A ride handler then gets the move; without one
            // the chain itself is told that the fader was moved by hand.
            if (onRideGain != nullptr)
                onRideGain (id, (float) value);
            else
                spec.chain->faderMovedByHand();
        }
        else if (auto* volume = hcd::volumeOf (spec))
        {
            volume->setVolumeDb ((float) value);
        }

        pushEdit (id, "gain_db=" + juce::String (value, 2));
    };
    // The start and end of the drag reach the handler as true and false, so it can tell a fader
    // that is held still from one that has been released.
    row->gain.onDragStart = [this, id] { if (onRideHold != nullptr) onRideHold (id, true); };
    row->gain.onDragEnd = [this, id] { if (onRideHold != nullptr) onRideHold (id, false); };
    row->width.onValueChange = [this, row, spec, id]
    {
        // The same lock as on the gain cell: the cell returns to the stored width silently, and
        // nothing is written or pushed.
        if (frozenBy (spec).isNotEmpty())
        {
            row->width.setValue (spec.chain != nullptr ? spec.chain->getStemWidth() : 1.0, juce::dontSendNotification);
            return;
        }

        if (spec.chain != nullptr)
            spec.chain->setStemWidth ((float) row->width.getValue());

        pushEdit (id, "width=" + juce::String (row->width.getValue(), 3));
    };

    // The widgets become children of the column and not of the row, because the row is itself the
    // routing button and sits beside them.
    for (juce::Component* widget : { (juce::Component*) row, (juce::Component*) &row->mute, (juce::Component*) &row->solo,
                                     (juce::Component*) &row->arm, (juce::Component*) &row->freeze, (juce::Component*) &row->power,
                                     (juce::Component*) &row->pan, (juce::Component*) &row->gain, (juce::Component*) &row->width })
        addAndMakeVisible (*widget);

    addChildComponent (row->autoTarget);
    return row;
}

//==============================================================================
juce::String TrackHeadColumn::panText (double value)
{
    return dawcmd::panReadout (value);
}

double TrackHeadColumn::panFromText (const juce::String& typed)
{
    // A typed minus may be the typographic sign U+2212; it is turned into a plain hyphen so that
    // the sign test below recognises it.
    const auto text = typed.trim().replace (juce::String::fromUTF8 ("\xe2\x88\x92"), "-");

    if (text.startsWithIgnoreCase ("c"))
        return 0.0;

    // The number runs from 0 to 50 to a side: "20L" gives 20 / 50 = 0.4 and then -0.4, "-30" gives
    // -0.6, and "80" is held at 1. Text without digits counts as 0, the centre.
    const double value = juce::jlimit (0.0, 1.0, text.retainCharacters ("0123456789.").getDoubleValue() / 50.0);
    return text.startsWith ("-") || text.containsIgnoreCase ("l") ? -value : value;
}

juce::String TrackHeadColumn::widthText (double value)
{
    // The same 0.005 limit by which a click on the width cell tells mono from wide. A width of 1.0
    // reads "100" and the upper end of 2.0 reads "200".
    return value <= 0.005 ? juce::String ("mono") : juce::String (juce::roundToInt (value * 100.0));
}

double TrackHeadColumn::widthFromText (const juce::String& typed)
{
    const auto text = typed.trim();

    if (text.startsWithIgnoreCase ("m"))
        return 0.0;

    // "150" becomes 1.5 and "250" is held at 2.0. Signs are dropped with the other characters, and
    // text without digits gives 0, which is mono.
    return juce::jlimit (0.0, 2.0, text.retainCharacters ("0123456789.").getDoubleValue() / 100.0);
}

double TrackHeadColumn::gainOf (const Spec& spec)
{
    // A chain's level goes before the volume plug-in, the same choice that the gain cell's handler
    // makes when it writes. Reading one and writing the other would make the cell jump back after
    // each move.
    if (spec.chain != nullptr)
        return chainLevel (*spec.chain);

    if (auto* volume = hcd::volumeOf (spec))
        return volume->getVolumeDb();

    return 0.0;
}

juce::String TrackHeadColumn::frozenBy (const Spec& spec)
{
    if (spec.track == nullptr)
        return {};

    // The owner of the freeze need not be this track, so its name is answered for the tooltip;
    // callers treat an empty name as not frozen.
    const auto* owner = dawsession::freezeOwner (*spec.track);
    return owner != nullptr ? owner->getName() : juce::String();
}

void TrackHeadColumn::pushEdit (const juce::String& id, const juce::String& keyValue)
{
    // The id is escaped because track names may hold spaces or an ampersand. keyValue is appended
    // as it stands, so callers must pass a finished key=value pair.
    if (onCoedit != nullptr)
        onCoedit ("/api/set_stem?stem=" + juce::URL::addEscapeChars (id, true, true) + "&" + keyValue);
}

//==============================================================================
void TrackHeadColumn::meterTick (MeterState& meter, const LiveMeters::Snapshot& snapshot, int now, bool wasLive)
{
    // After a pause the held peak and the clip mark start afresh, so nothing from the previous
    // playback is shown.
    if (! wasLive)
    {
        meter.heldPeak = -100.0f;
        meter.heldAt = meter.clipAt = meter.lastTick = 0;
    }

    const auto ballistic = [] (float& shown, float target, float up, float down)
    {
        // Moves a fixed part of the remaining distance each tick, quickly up and slowly down: from
        // -60 towards -10 the first step reaches -30, while from -10 towards -60 it reaches only
        // -15.5.
        shown += (target - shown) * (target > shown ? up : down);
    };

    ballistic (meter.peakL, snapshot.peakDbL, 0.6f, 0.11f);
    ballistic (meter.peakR, snapshot.peakDbR, 0.6f, 0.11f);
    meter.rmsL += (snapshot.rmsDbL - meter.rmsL) * 0.3f;
    meter.rmsR += (snapshot.rmsDbR - meter.rmsR) * 0.3f;

    // lastTick 0 means there was no earlier tick, so the first one counts no elapsed time.
    const double dt = meter.lastTick != 0 ? (now - meter.lastTick) * 0.001 : 0.0;
    meter.lastTick = now;

    const float m = std::max (snapshot.peakDbL, snapshot.peakDbR);

    if (meter.heldPeak <= m)
    {
        meter.heldPeak = m;
        meter.heldAt = now;
    }
    else if (now - meter.heldAt > 1499)
    {
        // After 1.5 s without a new maximum the held peak falls by 12 dB a second, but not below
        // the present level. Elapsed time counts up to 0.25 s, so a stalled window costs at most 3
        // dB in one step.
        meter.heldPeak = std::max (m, meter.heldPeak - (float) (12.0 * std::min (dt, 0.25)));
    }

    // clipAt 0 stands for no clipping. A peak above 0 dB sets it to the present time, and it
    // clears once more than three seconds have passed without another.
    if (m > 0.0f)
        meter.clipAt = now;
    else if (meter.clipAt != 0 && now - meter.clipAt > 3000)
        meter.clipAt = 0;
}

bool TrackHeadColumn::rowMeters (const Spec& spec, bool playing) const
{
    if (spec.chain == nullptr)
        return false;

    // During playback the rows show meters unless the launcher is what plays. When stopped, the
    // chain's own snapshot tells whether something is still sounding, such as live input.
    if (playing)
        return ! (isLauncherPlayback != nullptr && isLauncherPlayback());

    return spec.chain->getMeterSnapshot().active;
}

//==============================================================================
void TrackHeadColumn::refreshRename()
{
    if (renameField.isVisible())
    {
        // The row is looked up by id on each refresh, so the field travels with its track when
        // rows change places. An id that is gone gives -1 and ends the renaming.
        const int row = orderedIds().indexOf (renamingId);
        bool keep = false;

        if (row >= 0 && renamingId != "master")
        {
            const auto& area = layout.isPinned (row) ? pinnedArea : scrollArea;
            const auto bar = nameBarRect (row);

            if (bar.intersects (area.getBounds()))
            {
                renameField.setBounds (bar.reduced (2, 0));
                keep = true;
            }
        }

        if (! keep)
        {
            // The bounds are read before the cancel, so the place the field covered can still be
            // repainted afterwards.
            const auto old = renameField.getBounds();
            renameField.cancel();
            repaint (old.expanded (2));
            renamingId.clear();
        }
    }
    else if (renamingId.isNotEmpty())
    {
        // The field was closed by some other route; the id is dropped so that it does not linger
        // as a rename in progress.
        renamingId.clear();
    }
}

void TrackHeadColumn::refreshGroupHover()
{
    // The pointer's place is asked of the display only while it is over the column.
    const bool over = isMouseOver (true);
    const auto mouse = over ? getMouseXYRelative() : juce::Point<int>();
    te::Track* hovered = nullptr;

    if (over)
    {
        te::Track* current = nullptr;

        // Walks the rows from the top and remembers the latest group head, because a member knows
        // its depth but not its group. An ungrouped row at depth 0 ends the group.
        for (int i = 0; i < specs.size(); ++i)
        {
            const auto& spec = specs.getReference (i);

            if (spec.isGroup)
                current = spec.track;
            else if (spec.depth < 1)
                current = nullptr;

            const int top = layout.top (i);

            if (mouse.y >= top && mouse.y < top + layout.heightOf (i))
            {
                hovered = spec.isGroup ? spec.track : (spec.depth >= 1 ? current : nullptr);
                break;
            }
        }
    }

    // The group's name is what follows "bus:", so "bus:Drums" gives "Drums". A name without that
    // prefix gives an empty string, which means no focus.
    const auto group = hovered != nullptr ? hovered->getName().fromFirstOccurrenceOf ("bus:", false, false) : juce::String();

    // With the pointer elsewhere, the focus is cleared only if this column set it. A group that
    // another view put into the shared layout is therefore left alone.
    if ((over || groupFocusActive) && group != layout.focusedGroup)
    {
        // Stored before applyRowAlpha, which reads the focused group from the layout to decide
        // which rows to dim.
        layout.focusedGroup = group;
        groupFocusActive = group.isNotEmpty();
        applyRowAlpha();
        repaint();

        if (onFocusGroup != nullptr)
            onFocusGroup (group);
    }

    if (over)
        refreshCursorAt (mouse);
    else
        railHover = false;

    hoverLane = over ? layout.laneAt (mouse.y) : -1;
}

void TrackHeadColumn::refreshRowKeys (Row& row, const Spec& spec)
{
    // The track is used without a test; refreshOnce calls this only for rows that have one.
    auto* track = spec.track;
    row.power.setToggleState (track->isProcessing (false), juce::dontSendNotification);
    row.mute.setToggleState (track->isMuted (false), juce::dontSendNotification);
    row.solo.setToggleState (track->isSolo (false), juce::dontSendNotification);

    if (isFrozen != nullptr)
        row.freeze.setToggleState (isFrozen (spec.id), juce::dontSendNotification);

    const auto locker = frozenBy (spec);

    // The gain cell's enabled state doubles as the memory of the last known lock, so alpha and
    // tooltips are touched only when a freeze begins or ends.
    if (row.gain.isEnabled() != locker.isEmpty())
    {
        const bool frozen = locker.isNotEmpty();

        // The lock's 0.45 goes with the row's own dimming (the mute key carries it).
        for (auto* cell : { (CellSlider*) &row.gain, (CellSlider*) &row.width })
        {
            cell->setEnabled (! frozen);
            cell->setAlpha ((frozen ? 0.45f : 1.0f) * row.mute.getAlpha());
        }

        row.gain.setTooltip (frozen ? dawsession::frozenTip (locker, "the level") : hcd::gainTipFor (spec));
        row.width.setTooltip (frozen ? dawsession::frozenTip (locker, "the width") : hcd::widthTip);
    }

    if (isArmed != nullptr)
    {
        row.arm.setToggleState (isArmed (spec.id), juce::dontSendNotification);
        // The receiving hint needs the arm key to be lit, so the key's state has to be set first.
        const bool receiving = isReceivingMidi != nullptr && row.arm.getToggleState() && isReceivingMidi (spec.id);

        if (receiving != row.arm.hint)
        {
            row.arm.hint = receiving;
            row.arm.setTooltip (receiving ? hcd::receivingTip : hcd::armTip);
            row.arm.repaint();
        }
    }

    if (automationMode && autoTargetLabelOf != nullptr && row.autoTarget.isVisible())
        row.autoTarget.setButtonText (autoTargetLabelOf (spec.id));

    if (outputLabelOf != nullptr && row.isVisible())
    {
        const auto label = outputLabelOf (spec.id);

        if (label != row.getButtonText())
        {
            row.setButtonText (label);
            const auto bounds = row.getBounds();
            // A new label changes the width the key needs. It is resized about its old centre, so
            // it stays in the middle of its place without a full relayout.
            const int w = routeKeyWidth (row, row.routeKeyAreaWidth);
            row.setBounds (bounds.getCentreX() - w / 2, bounds.getY(), w, bounds.getHeight());
        }
    }
}

bool TrackHeadColumn::refreshRowValues (Row& row, const Spec& spec)
{
    auto* volume = hcd::volumeOf (spec);
    bool changed = hcd::follow (row.pan, volume != nullptr ? volume->getPan() : 0.0);
    // follow stands on the left of the or, so it runs even when an earlier cell has already
    // changed. The other way round, the or would skip it and the gain would lag behind the pan.
    changed = hcd::follow (row.gain, gainOf (spec)) || changed;
    changed = hcd::follow (row.width, spec.chain != nullptr ? spec.chain->getStemWidth() : 1.0) || changed;

    if (sendLevelOf != nullptr)
        for (int k = 0; k < row.sends.size(); ++k)
            changed = hcd::follow (*row.sends[k], sendLevelOf (spec.id, row.sendIds[k])) || changed;

    return changed;
}

void TrackHeadColumn::timerCallback()
{
    // Ticks at the slow rate each do the sixth tick's part.
    if (pace.isSlow())
        tick += 5 - ((tick % 6) + 6) % 6;

    // At the slow rate the tick now stands one short of a multiple of six, and the increment in
    // refreshOnce completes it: 8 becomes 11 and then 12, which is phase 0.
    refreshOnce();

    // The slow rate is allowed only when nothing can need quick drawing: no live meters, no values
    // in motion, no name field, no playback and no pointer over the column. An empty column and
    // one without an isPlaying callback stay fast.
    pace.tickFound (! metersLive && fastRefresh == 0 && ! rows.isEmpty() && ! renameField.isVisible()
                    && ! (isPlaying == nullptr || isPlaying()) && ! isMouseOver (true));
}

void TrackHeadColumn::meterWoke()
{
    // A meter that showed nothing started measuring: its row draws it now.
    pace.runFast();
    // Drawn at once, since the next tick might still be one of the slow ones.
    refreshOnce();
}

void TrackHeadColumn::refreshOnce()
{
    // 1. The name field follows its row, or is cancelled once the row leaves its area.
    refreshRename();

    // 2, 3.
    const bool playing = isPlaying == nullptr || isPlaying();
    ++tick;
    // The double remainder keeps the phase within 0 to 5 for a negative tick as well, where a
    // single one would give a negative phase.
    const int phase = ((tick % 6) + 6) % 6;

    if (rows.isEmpty() && tick % 4 == 0)
        repaint (0, layout.lanesTop + 20, getWidth(), 78);

    // Values are normally read on one tick in six. While fastRefresh counts down they are read on
    // each tick, so a moving fader glides.
    const bool valueTick = phase == 0 || fastRefresh > 0;

    if (fastRefresh > 0)
        --fastRefresh;

    const int now = (int) juce::Time::getMillisecondCounter();

    // 4. The footer and the group hover, ten times a second.
    if (phase == 0)
    {
        const auto label = gridLabel != nullptr ? gridLabel() : juce::String();
        // Three switches packed into one number for a single comparison: snap adds 1, fit width 2
        // and fit height 4, so snap with fit height gives 5.
        const int flags = (isSnapOn != nullptr && isSnapOn() ? 1 : 0) | (isFitWidth != nullptr && isFitWidth() ? 2 : 0)
                          | (isFitHeight != nullptr && isFitHeight() ? 4 : 0);

        if (label != cornerLabel || flags != cornerFlags)
        {
            cornerLabel = label;
            cornerFlags = flags;
            const int top = footerTop();
            repaint (0, top, getWidth(), std::max (0, getHeight() - 4 - top));
        }

        refreshGroupHover();
    }

    // 5. The rows.
    bool anyValueSet = false, anyMetered = false;
    // Kept from the previous pass before metersLive is updated at the end. meterTick needs it to
    // see a fresh start, and the end of the pass needs it to see a stop.
    const bool wasLive = metersLive;

    for (int i = 0; i < rows.size() && i < specs.size(); ++i)
    {
        auto& row = *rows[i];
        const auto& spec = specs.getReference (i);

        if (phase == 0 && spec.track != nullptr)
            refreshRowKeys (row, spec);

        // Again the refresh comes first in the or, so one changed row does not keep the rows after
        // it from being read.
        if (valueTick && spec.track != nullptr)
            anyValueSet = refreshRowValues (row, spec) || anyValueSet;

        if (spec.chain != nullptr)
        {
            if (rowMeters (spec, playing))
            {
                meterTick (row, spec.chain->getMeterSnapshot(), now, wasLive);
                anyMetered = true;
            }
            else
            {
                // A silent row drops to the floor at once instead of falling slowly, and its next
                // start rises from there.
                row.peakL = row.peakR = row.rmsL = row.rmsR = -100.0f;
            }
        }
    }

    // 6. The master cells.
    if (valueTick)
    {
        anyValueSet = hcd::follow (masterPan, masterVolume != nullptr ? masterVolume->getPan() : 0.0) || anyValueSet;
        anyValueSet = hcd::follow (masterGain, masterChain != nullptr ? chainLevel (*masterChain) : 0.0) || anyValueSet;
    }

    // 7. What the painter draws of the values.
    if (valueTick)
    {
        juce::uint32 h = 0;

        for (auto* row : rows)
        {
            // Only hidden gain cells count, as a visible one repaints itself. The gain goes in by
            // tenths of a dB times 7, which leaves room for the solo and arm flags: -6.0 dB with
            // solo gives -420 + 2.
            if (! row->gain.isVisible())
                h = h * 31u + (juce::uint32) (7 * juce::roundToInt (row->gain.getValue() * 10.0) + (row->solo.getToggleState() ? 2 : 0)
                                              + (row->arm.getToggleState() ? 1 : 0));

            for (auto* knob : row->sends)
                if (knob->isVisible())
                    h = h * 31u + (juce::uint32) juce::roundToInt (knob->getValue() * 10.0);
        }

        // The painted values are compared as a single number, so a change that rounds to the same
        // tenth causes no repaint of the column.
        if ((int) h != valuesHash)
        {
            valuesHash = (int) h;
            repaint();
        }

        // A change buys thirty more ticks of quick reading, about half a second at 60 Hz, and each
        // further change starts the count again.
        if (anyValueSet)
            fastRefresh = 30;
    }

    // 8. The master chooser and the rows' processing.
    if (phase == 0)
    {
        if (automationMode && autoTargetLabelOf != nullptr && masterAutoTarget.isVisible())
            masterAutoTarget.setButtonText (autoTargetLabelOf ("master"));

        juce::uint64 h = 0;

        for (const auto& spec : specs)
        {
            auto* audio = dynamic_cast<te::AudioTrack*> (spec.track);
            // Each track adds 1 when it processes and 2 when it does not, plus 4 when its
            // instrument is off, so both kinds of change show up in the one number.
            h = h * 31u + (spec.track == nullptr || spec.track->isProcessing (false) ? 1u : 2u)
                + (audio != nullptr && dawsession::trackInstrumentOff (*audio) ? 4u : 0u);
        }

        if ((juce::int64) h != processingHash)
        {
            // A hash of 0 means nothing has been recorded yet. The first pass then only sets the
            // alphas, and later changes also repaint the column.
            const bool wasSet = processingHash != 0;
            processingHash = (juce::int64) h;
            applyRowAlpha();

            if (wasSet)
                repaint();
        }
    }

    // 9, 10. The meters.
    bool live = false;

    if (masterChain != nullptr)
    {
        if (playing || masterChain->getMeterSnapshot().active)
        {
            meterTick (masterMeter, masterChain->getMeterSnapshot(), now, wasLive);
            live = true;
        }
        else
        {
            masterPeakL = masterPeakR = masterRmsL = masterRmsR = -100.0f;
        }
    }

    if (! live)
    {
        live = playing || anyMetered;

        // Returns early only when the meters were idle last time too. On the pass in which they
        // stop it goes on, so the strip is repainted once more without the old levels.
        if (! live && ! wasLive)
        {
            metersLive = false;
            return;
        }
    }

    metersLive = live;

    // 11. The meter strip, when it would show something else than at its last repaint.
    if (const auto picture = meterPictureHash(); picture != meterStripHash)
    {
        meterStripHash = picture;
        // The strip at the right edge is wider when the column holds a group, so the repainted
        // part has to widen with it.
        const int strip = anyGroup() ? 26 : 16;
        repaint (getWidth() - strip, 0, strip, getHeight());
    }
}

juce::int64 TrackHeadColumn::meterPictureHash() const
{
    using namespace levelmeter;
    juce::uint64 h = 1469598103934665603ull;

    auto add = [&h] (const MeterState& m)
    {
        // Hashes the drawn steps and not the raw levels, so a movement too small to change the
        // picture does not cause a repaint.
        for (int step : { levelStep (m.peakL), levelStep (m.peakR), levelStep (m.rmsL), levelStep (m.rmsR), heldStep (m.heldPeak),
                          m.clipAt != 0 ? 1 : 0 })
            h = (h ^ (juce::uint64) (juce::uint32) step) * 1099511628211ull;
    };

    for (auto* row : rows)
        add (*row);

    add (masterMeter);
    // Clearing the top bit keeps the result from being negative, which reserves -1 for takeSpecs
    // as the mark for a repaint that is due.
    return (juce::int64) (h & 0x7fffffffffffffffull);
}

//==============================================================================
void TrackHeadColumn::applyRowAlpha()
{
    te::Track* current = nullptr;

    for (int k = 0; k < rows.size() && k < specs.size(); ++k)
    {
        const auto& spec = specs.getReference (k);

        if (spec.isGroup)
            current = spec.track;
        else if (spec.depth == 0)
            current = nullptr;

        auto* groupTrack = spec.isGroup ? spec.track : (spec.depth >= 1 ? current : nullptr);
        const auto group = groupTrack != nullptr ? groupTrack->getName().fromFirstOccurrenceOf ("bus:", false, false) : juce::String();
        // A row outside the focused group is dimmed to 0.62 and a switched-off track to 0.55; a
        // row that is both ends up at about 0.34. With no focused group, focus dims nothing.
        const float focus = layout.focusedGroup.isEmpty() || group == layout.focusedGroup ? 1.0f : 0.62f;
        const float processing = spec.track != nullptr && ! spec.track->isProcessing (false) ? 0.55f : 1.0f;
        const float alpha = focus * processing;
        auto& row = *rows[k];

        for (juce::Component* widget : { (juce::Component*) &row, (juce::Component*) &row.autoTarget, (juce::Component*) &row.mute,
                                         (juce::Component*) &row.solo, (juce::Component*) &row.arm, (juce::Component*) &row.freeze,
                                         (juce::Component*) &row.power, (juce::Component*) &row.pan })
            widget->setAlpha (alpha);

        // Cells under a frozen lock stay at 0.45 of the row's alpha.
        for (auto* cell : { (CellSlider*) &row.gain, (CellSlider*) &row.width })
            cell->setAlpha (alpha * (cell->isEnabled() ? 1.0f : 0.45f));

        for (auto* knob : row.sends)
            knob->setAlpha (alpha);

        // The power key paints with stripAlpha itself, so it is repainted when that value changes
        // and left alone otherwise.
        if (row.power.stripAlpha != alpha)
        {
            row.power.stripAlpha = alpha;
            row.power.repaint();
        }
    }
}

//==============================================================================
void TrackHeadColumn::WidthCell::mouseDown (const juce::MouseEvent& e)
{
    moved = false;
    popupPress = e.mods.isPopupMenu();

    if (popupPress)
        return;

    // The drag is measured from the value at the press and not from the last step, so rounding to
    // the slider's interval does not add up along the way.
    startValue = getValue();
    dragging = true;
}

void TrackHeadColumn::WidthCell::mouseDrag (const juce::MouseEvent& e)
{
    // More than two pixels of travel make the press a drag. The flag stays set even if the pointer
    // returns, so the release is not taken for a click.
    if (e.getDistanceFromDragStart() > 2)
        moved = true;

    // Moving up gives a negative distance, hence the minus: 50 px up adds 0.5, or 0.06 with Shift
    // held. The slider's range limits the result to 0 to 2.
    if (dragging)
        setValue (startValue - e.getDistanceFromDragStartY() * 0.01 * (e.mods.isShiftDown() ? 0.12 : 1.0), juce::sendNotificationSync);
}

void TrackHeadColumn::WidthCell::mouseUp (const juce::MouseEvent&)
{
    // A plain click switches between mono and full width: any value above 0.005 goes to 0, and
    // mono goes to 1.0. The synchronous notification runs the row's handler at once, including its
    // frozen test.
    if (! moved && ! popupPress)
        setValue (getValue() > 0.005 ? 0.0 : 1.0, juce::sendNotificationSync);

    dragging = false;
}

void TrackHeadColumn::WidthCell::mouseDoubleClick (const juce::MouseEvent&)
{
    setValue (1.0, juce::sendNotificationSync);
}
