/*
 * Shows and edits one arpeggiator plugin on a track. The constructor builds the controls and then
 * fills them from the plugin; from there each user action goes through setParam into the plugin,
 * and refreshFromPlugin reads the stored state back into the controls. A 30 Hz timer applies
 * pending state changes, polls the held notes and playing step, and closes the view once its
 * plugin is no longer available. The refreshing flag stops a refresh from writing back, and access
 * after construction goes through getArp, which can answer null. Painting uses the rectangles set
 * by resized and the notes cached by pollDevice.
 */
#include "ArpEditorView.h"

#include "ArpLane.h"

#include "daw/instruments/ArpPattern.h"
#include "daw/instruments/ArpPlugin.h"
#include "daw/look/HardwareLook.h"
#include "daw/look/KnobBehaviour.h"
#include "daw/look/PelPalette.h"
#include "daw/look/VessomSkin.h"
#include "daw/session/DawTurnState.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace te = tracktion::engine;

namespace
{
    const char* const arpRetrigTips[] = {
        "Retrigger: Off\nThe pattern rides the song's step grid and never restarts.",
        "Retrigger: Note\nEach new chord restarts the pattern from its first note.",
        "Retrigger: Bar\nThe pattern restarts on every bar line." };

    // Matched to the styles by position, so the order has to follow arppat's style numbering and
    // there must be at least arppat::numStyles entries. The first line of each text is its title.
    const char* const arpStyleTips[] = {
        "Up\nLowest to highest, then round again.",
        "Down\nHighest to lowest, then round again.",
        "Up-Down\nUp, then back down; the top and bottom notes are not repeated.",
        "Random\nA shuffled order, re-dealt every bar. Fixed per position, so the export plays what you heard.",
        "Down-Up\nDown, then back up; the top and bottom notes are not repeated.",
        "Up & Down\nUp, then down, repeating the top and bottom notes.",
        "Converge\nOutside in: lowest, highest, next lowest, next highest.",
        "Diverge\nInside out: from the middle of the chord to its edges.",
        "Pinky\nThe highest note between every other note.",
        "Thumb\nThe lowest note between every other note.",
        "Played\nThe order you pressed the keys in.",
        "Chord\nThe whole chord on every step: a rhythmic gate." };

    const char* const arpRateTips[] = {
        "Rate 1/1\nOne step every whole note (4 beats).", "Rate 1/2\nOne step every half note (2 beats).",
        "Rate 1/4\nOne step every quarter note (1 beat).", "Rate 1/8\nTwo steps per beat.",
        "Rate 1/16\nFour steps per beat.", "Rate 1/32\nEight steps per beat." };

    const char* const arpFeelTips[] = {
        "Straight\nSteps on the plain grid.", "Dotted\nEach step lasts one and a half divisions.",
        "Triplet\nThree steps in the time of two." };

    // One row per knob. param is the name given to setParam, a step of 0 makes the slider
    // continuous, and text formats the value for both the slider and the painted readout.
    struct ArpKnobSpec
    {
        const char* caption;
        const char* param;
        double low, high, step;
        bool bipolar;
        juce::String (*text) (double);
        const char* tip;
    };

    // Reads exactly n entries without knowing the table's length, so n must not exceed it.
    juce::StringArray arpTexts (const char* const* texts, int n)
    {
        juce::StringArray out;
        for (int i = 0; i < n; ++i)
            out.add (juce::String::fromUTF8 (texts[i]));
        return out;
    }

    // The reading side of the names in the knob table. An unknown name yields 0, so a new knob
    // needs a line here or it will show 0 after each refresh.
    double arpStoredValue (const te::ArpPlugin& arp, const juce::String& name)
    {
        if (name == "gate")      return arp.getGate();
        if (name == "octaves")   return arp.getOctaves();
        if (name == "swing")     return arp.getSwing();
        if (name == "repeats")   return arp.getRepeats();
        if (name == "chance")    return arp.getChance();
        if (name == "vel_decay") return arp.getVelDecay();
        if (name == "shift")     return arp.getShift();
        return 0.0;
    }

    // Goes through fromUTF8 because juce::String's plain char constructor expects ASCII only.
    const juce::String arpMiddleDot = juce::String::fromUTF8 ("\xc2\xb7");
}

//==============================================================================
ArpEditorView::ArpEditorView (te::AudioTrack& track, te::ArpPlugin& arp)
    : trackRef (&track), arpRef (&arp)
{
    // The controls have to exist before refreshFromPlugin sets their values, and before setSize,
    // whose resize callback places the knobs.
    buildHeader();
    buildStyleRail();
    buildRate();
    buildKnobs();
    buildScaleKey();

    // ValueTree listeners belong to the particular tree object they were added to, so the
    // destructor removes this one through the same arp.state.
    arp.state.addListener (this);
    refreshFromPlugin();
    startTimerHz (30);
    setWantsKeyboardFocus (false);
    setSize (980, 434);
}

ArpEditorView::~ArpEditorView()
{
    // Looks the plugin up directly instead of through getArp. That method also answers null for a
    // plugin that still exists but is no longer in place, and the listener would then stay
    // registered with a destroyed view.
    if (auto* arp = dynamic_cast<te::ArpPlugin*> (arpRef.get()))
        arp->state.removeListener (this);
}

// Null when either reference no longer resolves or when stillInPlace rejects the plugin, track and
// edit states. Callers treat null as the loss of the device: they do nothing or fall back to
// defaults, and timerCallback closes the view.
te::ArpPlugin* ArpEditorView::getArp() const
{
    auto* arp = dynamic_cast<te::ArpPlugin*> (arpRef.get());
    auto* track = dynamic_cast<te::AudioTrack*> (trackRef.get());
    return arp != nullptr && track != nullptr && editkit::stillInPlace (arp->state, track->state, track->edit.state) ? arp : nullptr;
}

//==============================================================================
void ArpEditorView::buildHeader()
{
    power.onClick = [this]
    {
        // The new value is the inverse of the plugin's state, not of the button's, so a button
        // that is out of step cannot write the wrong value. The refresh afterwards sets the button
        // from what was actually stored.
        if (auto* arp = getArp())
            setParam ("bypassed", ! arp->isBypassed(), true);
        refreshFromPlugin();
    };
    addAndMakeVisible (power);

    hold.caption = "HOLD";
    hold.fontSize = 11.0f;
    hold.onClick = [this]
    {
        if (auto* arp = getArp())
            setParam ("hold", ! arp->isHold(), true);
        refreshFromPlugin();
    };
    addAndMakeVisible (hold);

    retrigRow.labels = { "OFF", "NOTE", "BAR" };
    retrigRow.tips = arpTexts (arpRetrigTips, 3);
    retrigRow.rowTip = "Retrigger\nWhen the pattern restarts.";
    retrigRow.fontSize = 11.0f;
    // The picked position is stored as the retrigger index, so labels and tips must stay in the
    // plugin's order: 0 off, 1 note, 2 bar.
    retrigRow.onPick = [this] (int i) { setParam ("retrigger", i, true); refreshFromPlugin(); };
    addAndMakeVisible (retrigRow);
}

void ArpEditorView::buildStyleRail()
{
    for (int i = 0; i < arppat::numStyles; ++i)
        styleRail.labels.add (juce::String (arppat::styleLabel (i)).toUpperCase());

    styleRail.tips = arpTexts (arpStyleTips, arppat::numStyles);
    styleRail.rowTip = "Style\nThe order the held notes are played in.";
    styleRail.fontSize = 10.0f;
    styleRail.onPick = [this] (int i) { setParam ("style", i, true); refreshFromPlugin(); };
    addAndMakeVisible (styleRail);
}

void ArpEditorView::buildRate()
{
    for (int i = 0; i < arppat::numDivisions; ++i)
        rateDivRow.labels.add (arppat::divisionLabel (i));

    rateDivRow.tips = arpTexts (arpRateTips, arppat::numDivisions);
    rateDivRow.rowTip = "Rate\nHow often the arp steps; combine with Straight, Dotted or Triplet.";
    // Both rate rows edit the single rate_beats value. Each combines its own pick with the other
    // row's current setting, so choosing the fourth division while DOTTED is selected asks for
    // beatsForDivision (3, 1) and keeps the dotted feel.
    rateDivRow.onPick = [this] (int i)
    {
        setParam ("rate_beats", arppat::beatsForDivision (i, currentMod()), true);
        refreshFromPlugin();
    };
    addAndMakeVisible (rateDivRow);

    rateFeelRow.labels = { "STRAIGHT", "DOTTED", "TRIPLET" };
    rateFeelRow.tips = arpTexts (arpFeelTips, 3);
    rateFeelRow.rowTip = "Rate feel\nStraight, dotted or triplet steps.";
    rateFeelRow.onPick = [this] (int i)
    {
        setParam ("rate_beats", arppat::beatsForDivision (currentDiv(), i), true);
        refreshFromPlugin();
    };
    addAndMakeVisible (rateFeelRow);
}

void ArpEditorView::buildKnobs()
{
    // The row order matters: refreshFromPlugin finds the knobs by position through its own list of
    // names, and resized divides the deck width by seven. A row added or moved here needs both to
    // follow.
    static const ArpKnobSpec ks[] = {
        { "GATE", "gate", 0.05, 1.0, 0.0, false, percentText,
          "Gate\nHow long each note sounds, as a share of its step. 100% runs into the next step." },
        { "OCT", "octaves", 1.0, 8.0, 1.0, false, integerText,
          "Octaves\nStacks the chord across this many octaves. Notes above the top of MIDI are dropped." },
        { "SWING", "swing", 0.5, 0.75, 0.0, false, percentText,
          "Swing\nPushes every second step late. 50% is straight, 75% the hard shuffle." },
        { "REPEAT", "repeats", 1.0, 8.0, 1.0, false, integerText,
          "Repeat\nRatchet: each note fires this many steps before the pattern moves on." },
        { "CHANCE", "chance", 0.0, 1.0, 0.0, false, percentText,
          "Chance\nThe share of steps that play. Skips are fixed per position, so the export matches what you heard." },
        { "VEL DEC", "vel_decay", -1.0, 1.0, 0.0, true, signedPercentText,
          "Velocity decay\nFades (-) or swells (+) the velocity across one pass of the pattern." },
        { "SHIFT", "shift", -24.0, 24.0, 1.0, true, signedIntegerText,
          "Shift\nTransposes the output in semitones. The held chord itself is untouched." } };

    for (auto& spec : ks)
    {
        auto* knob = knobs.add (new Knob());
        auto& s = knob->slider;
        knob->caption = spec.caption;
        knob->valueText = spec.text;
        s.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        s.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        s.setRange (spec.low, spec.high, spec.step);
        if (spec.bipolar)
            s.getProperties().set ("bipolar", true);
        s.textFromValueFunction = spec.text;
        s.setTooltip (spec.tip);

        juce::String name (spec.param);
        // Opens one undo step when a drag begins. The changes during the drag then add to it, so a
        // sweep through many values is undone at once.
        s.onDragStart = [this, name]
        {
            if (refreshing)
                return;
            if (auto* arp = getArp())
                dawsession::openUserEditStep (arp->edit.getUndoManager(), "Arpeggiator " + name);
        };
        // While the button is held, newTransaction is false and the write joins the step opened by
        // onDragStart. A change without the button, such as a mouse wheel turn, opens its own
        // step. Capturing s by reference works because the callback is owned by that same slider.
        s.onValueChange = [this, name, &s]
        {
            setParam (name, s.getValue(), ! s.isMouseButtonDown());
        };

        addAndMakeVisible (s);
        hw::attachKnobUX (s, nullptr);
    }
}

void ArpEditorView::buildScaleKey()
{
    scaleCell.label = "SCALE";
    scaleCell.setTooltip ("Scale\nSnaps the output to this scale in the key below; an off-scale note falls to the nearest degree, "
                          "downward on a tie. Click the left half to step back, the right half forward.");
    scaleCell.onStep = [this] (int d)
    {
        // Adding numScales before the remainder lets a step back from 0 wrap to the last scale
        // instead of going negative.
        if (auto* arp = getArp())
            setParam ("scale", (arp->getScaleIndex() + d + arppat::numScales) % arppat::numScales, true);
        refreshFromPlugin();
    };
    addAndMakeVisible (scaleCell);

    keyCell.label = "KEY";
    // Starts with the active text because a component starts enabled. refreshFromPlugin changes
    // the tip and the enabled state together, and only when the enabled state has to change.
    keyCell.setTooltip (keyTip (true));
    keyCell.onStep = [this] (int d)
    {
        // The remainder in C++ keeps the sign, hence the second one: from key 0 a step back gives
        // -1 % 12 = -1, plus 12 is 11, and 11 % 12 stays 11.
        if (auto* arp = getArp())
            setParam ("key", ((arp->getKey() + d) % 12 + 12) % 12, true);
        refreshFromPlugin();
    };
    addAndMakeVisible (keyCell);
}

juce::String ArpEditorView::keyTip (bool scaleActive)
{
    juce::String tip ("Key\nThe root of the scale above. Click the left half to step back, the right half forward.");
    return scaleActive ? tip : tip + "\nInactive while SCALE is Off: the arp only quantises when a scale is chosen.";
}

//==============================================================================
void ArpEditorView::setParam (const juce::String& name, const juce::var& value, bool newTransaction)
{
    // The write path for the controls. Calls made during a refresh are dropped, since they would
    // only send the plugin's own values back and add undo steps.
    auto* arp = getArp();
    if (refreshing || arp == nullptr)
        return;

    // The undo step has to be opened before the write so that the write falls inside it. With
    // newTransaction false, the change joins whatever step is already open.
    if (newTransaction)
        dawsession::openUserEditStep (arp->edit.getUndoManager(), "Arpeggiator " + name);

    arp->setParamByName (name, value);
    repaint();
}

int ArpEditorView::currentDiv() const
{
    // The starting values remain in use when there is no plugin: the fifth division, 1/16 in the
    // row's order, and straight feel.
    int division = 4, modifier = 0;
    if (auto* arp = getArp())
        arppat::divisionForBeats (arp->getRateBeats(), division, modifier);
    return division;
}

int ArpEditorView::currentMod() const
{
    int division = 4, modifier = 0;
    if (auto* arp = getArp())
        arppat::divisionForBeats (arp->getRateBeats(), division, modifier);
    return modifier;
}

//==============================================================================
void ArpEditorView::refreshFromPlugin()
{
    auto* arp = getArp();
    if (arp == nullptr)
        return;

    // Set for the whole update so that a callback fired by one of the setters cannot reach the
    // plugin through setParam. There is no return between here and the reset, which would
    // otherwise leave the controls dead.
    refreshing = true;

    if (power.getToggleState() != ! arp->isBypassed())
        power.setToggleState (! arp->isBypassed(), juce::dontSendNotification);

    hold.setOn (arp->isHold());
    retrigRow.setSelected (arp->getRetriggerIndex());
    styleRail.setSelected (juce::jlimit (0, arppat::numStyles - 1, arp->getStyleIndex()));
    rateDivRow.setSelected (currentDiv());
    rateFeelRow.setSelected (currentMod());

    // Clamped before use because the index selects a label and also decides whether KEY is
    // enabled.
    auto scale = juce::jlimit (0, arppat::numScales - 1, arp->getScaleIndex());
    auto scaleText = juce::String (arppat::scaleLabel (scale)).toUpperCase();
    if (scaleCell.valueText != scaleText)
    {
        scaleCell.valueText = scaleText;
        scaleCell.repaint();
    }

    auto keyText = juce::String (arppat::keyName (arp->getKey() % 12));
    if (keyCell.valueText != keyText)
    {
        keyCell.valueText = keyText;
        keyCell.repaint();
    }

    // Scale 0 is Off, and the key has no effect without a scale, so the cell is enabled only for
    // an index above 0.
    if (keyCell.isEnabled() != (scale > 0))
    {
        keyCell.setEnabled (scale > 0);
        keyCell.setTooltip (keyTip (scale > 0));
    }

    // Must list the parameters in the same order as the knob table in buildKnobs, since the
    // position alone ties a name to its knob.
    static const char* const order[] = { "gate", "octaves", "swing", "repeats", "chance", "vel_decay", "shift" };
    for (int i = 0; i < knobs.size() && i < (int) std::size (order); ++i)
        if (auto& s = knobs[i]->slider; ! s.isMouseButtonDown())
            s.setValue (arpStoredValue (*arp, order[i]), juce::dontSendNotification);

    refreshing = false;
    repaint();
}

// Copies the notes and step the plugin publishes and answers true only if something differs from
// the last poll, so an idle arp costs no repaints.
bool ArpEditorView::pollDevice()
{
    auto* arp = getArp();
    if (arp == nullptr)
        return false;

    int notes[te::ArpPlugin::maxHeld];
    // The clamp keeps the count within the buffer, whatever readHeldNotes answers, for the
    // comparison and the copy below.
    auto count = juce::jlimit (0, te::ArpPlugin::maxHeld, arp->readHeldNotes (notes, te::ArpPlugin::maxHeld));
    auto step = arp->getPublishedStep();

    // Sizes are compared first, so the loop indexes heldNotes only when both lists are equally
    // long. It stops at the first difference.
    auto same = count == heldNotes.size() && step == playingStep;
    for (int i = 0; same && i < count; ++i)
        same = heldNotes[i] == notes[i];

    if (same)
        return false;

    heldNotes.clearQuick();
    // The cast selects the overload taking a pointer and a count. A bare array would match the
    // template that takes a container and a start index.
    heldNotes.addArray (static_cast<const int*> (notes), count);
    playingStep = step;
    return true;
}

void ArpEditorView::timerCallback()
{
    if (getArp() == nullptr)
    {
        // Noting whether the timer was running makes the close request a one-off: a further call
        // after stopTimer finds it stopped and does not invoke closeCallback again. The return
        // follows directly, so no member is used after the callback.
        auto wasRunning = isTimerRunning();
        stopTimer();
        if (wasRunning && closeCallback)
            closeCallback();
        return;
    }

    // A pending change waits until no mouse button is down, so controls do not shift during a
    // gesture. The flag stays set meanwhile, and the first tick after the release handles it.
    if (stateChanged && ! juce::Component::isMouseButtonDownAnywhere())
    {
        stateChanged = false;
        refreshFromPlugin();
    }

    if (pollDevice())
        repaint (laneArea);
}

//==============================================================================
void ArpEditorView::resized()
{
    // Cuts header, deck and style rail off the area and leaves the rest to the lane. At 980 x 434
    // the inner area is 960 x 414, and 414 - 58 - 8 - 105 - 8 - 30 - 8 leaves a lane 197 high. The
    // jmin calls let the strips shrink in a low window.
    auto area = getLocalBounds().reduced (10);
    headerArea = area.removeFromTop (juce::jmin (getHeight() - 20, 58));
    area.removeFromTop (8);

    deckArea = area.removeFromBottom (juce::jmin (area.getHeight(), 105));
    area.removeFromBottom (8);
    auto rail = area.removeFromBottom (juce::jmin (area.getHeight(), 30));
    area.removeFromBottom (8);
    laneArea = area;
    styleRail.setBounds (rail);

    power.setBounds (headerArea.getX() + 15, headerArea.getCentreY() - 9, 18, 18);
    hold.setBounds (headerArea.getX() + 270, headerArea.getY() + 15, 84, 28);
    retrigCaptionArea = { headerArea.getX() + 372, headerArea.getY() + 8, 58, 42 };
    retrigRow.setBounds (headerArea.getX() + 430, headerArea.getY() + 15, 204, 28);

    auto rateColumn = juce::Rectangle<int> (deckArea.getX() + 10, deckArea.getY() + 35, 208, 21);
    rateDivRow.setBounds (rateColumn);
    rateFeelRow.setBounds (rateColumn.translated (0, 26));

    // What remains after the margins, the 208 rate column, the 96 pitch column and two 14-pixel
    // gutters is split among seven knobs: at a deck width of 960 that is 608 / 7 = 86. A deck that
    // is too narrow gives width 0, and paintDeck skips such cells.
    auto cellWidth = juce::jmax (0, (deckArea.getWidth() - 20 - 208 - 14 - 96 - 14) / 7);
    for (int i = 0; i < knobs.size(); ++i)
    {
        auto cell = juce::Rectangle<int> (deckArea.getX() + 232 + cellWidth * i, deckArea.getY() + 9, cellWidth, 87);
        knobs[i]->cell = cell;
        knobs[i]->slider.setBounds (cell.getCentreX() - 23, cell.getY() + 4, 46, 46);
    }

    auto pitchX = deckArea.getRight() - 10 - 96;
    scaleCell.setBounds (pitchX, deckArea.getY() + 26, 96, 30);
    keyCell.setBounds (pitchX, deckArea.getY() + 62, 96, 30);
}

//==============================================================================
juce::String ArpEditorView::percentText (double v)        { return juce::String ((int) std::lround (v * 100.0)) + "%"; }
juce::String ArpEditorView::integerText (double v)        { return juce::String ((int) std::lround (v)); }

juce::String ArpEditorView::signedIntegerText (double v)
{
    // Only positive values get a sign added, since negative ones bring their own and zero has
    // none. The sign is chosen after rounding.
    auto n = (int) std::lround (v);
    return (n > 0 ? "+" : "") + juce::String (n);
}

juce::String ArpEditorView::signedPercentText (double v)
{
    // Testing the rounded integer means that -0.004 becomes 0 and shows as 0%, without a stray
    // minus.
    auto n = (int) std::lround (v * 100.0);
    return (n > 0 ? "+" : "") + juce::String (n) + "%";
}

// Returns captions and values in turn, captions at even positions. metaCells and paintLaneMeta
// rely on that alternation for spacing and colour, so entries have to be added in pairs.
juce::StringArray ArpEditorView::metaPairs() const
{
    juce::StringArray out;
    auto* arp = getArp();
    if (arp == nullptr)
        return out;

    juce::StringArray names;
    for (auto n : heldNotes)
        names.add (juce::MidiMessage::getMidiNoteName (n, true, true, 3));

    // Repeated notes are dropped before the pool is counted, up to maxPool of them: 60, 64, 60
    // leaves two entries. HELD still lists all three.
    int unique[arppat::maxPool];
    int count = 0;
    for (auto n : heldNotes)
        if (std::find (unique, unique + count, n) == unique + count && count < arppat::maxPool)
            unique[count++] = n;
    // The played style keeps the notes in the order they were reported; for the other styles they
    // are sorted from low to high.
    if (arp->getStyleIndex() != arppat::played)
        std::sort (unique, unique + count);

    int pool[arppat::maxPool];
    auto poolSize = count == 0 ? 0 : arppat::stackPool (unique, count, arp->getOctaves(), arp->getShift(),
                                                       arp->getScaleIndex(), arp->getKey(), pool, nullptr, arppat::maxPool);

    out.add ("HELD");
    out.add (names.isEmpty() ? juce::String ("-") : names.joinIntoString (" "));
    out.add ("POOL");
    out.add (juce::String (poolSize));
    out.add ("RATE");
    out.add (arppat::rateLabel (arp->getRateBeats()));
    out.add ("STYLE");
    out.add (juce::String (arppat::styleLabel (arp->getStyleIndex())).toUpperCase());
    return out;
}

juce::String ArpEditorView::previewNote() const
{
    return heldNotes.isEmpty() ? "PREVIEW " + arpMiddleDot + " NOT LIVE NOTES" : juce::String();
}

void ArpEditorView::paint (juce::Graphics& g)
{
    g.fillAll (PelPalette::bg);
    paintHeader (g);

    // A lost plugin can still be painted before the next timer tick closes the view, so default
    // parameters stand in and the meta line is left out.
    auto* arp = getArp();
    auto params = arp != nullptr ? arplane::fromVar (arp->getArpVar()) : arplane::Params();
    arplane::paint (g, laneArea, params, heldNotes, playingStep, false, 21);

    if (arp != nullptr)
        paintLaneMeta (g);

    vessomskin::panel (g, deckArea.toFloat(), 3.0f);
    paintDeck (g);
}

void ArpEditorView::paintHeader (juce::Graphics& g)
{
    vessomskin::panel (g, headerArea.toFloat(), 3.0f);
    g.setColour (PelPalette::text);
    g.setFont (editkit::boldFont (18.0f, 0.22f));
    g.drawText ("ARPEGGIATOR", juce::Rectangle<int> (headerArea.getX() + 34, headerArea.getY() + 8, 236, headerArea.getHeight() - 16),
                juce::Justification::centredLeft, true);

    g.setColour (PelPalette::textFaint);
    g.setFont (editkit::boldFont (10.5f, 0.14f));
    g.drawText ("MIDI FX", juce::Rectangle<int> (headerArea.getX() + 210, headerArea.getY() + 8, 60, headerArea.getHeight() - 16),
                juce::Justification::centredLeft, true);
    g.drawText ("RETRIG", retrigCaptionArea, juce::Justification::centredRight, true);
}

juce::Font ArpEditorView::metaFont()   { return editkit::boldFont (9.0f, 0.12f); }

// Twelve pixels high at most, and never negative: the inner jmax turns a lane lower than 14 pixels
// into an empty line.
juce::Rectangle<int> ArpEditorView::metaLine() const
{
    return { laneArea.getX() + 10, laneArea.getY() + 7, laneArea.getWidth() - 20,
             juce::jmin (juce::jmax (laneArea.getHeight() - 14, 0), 12) };
}

juce::Array<juce::Rectangle<int>> ArpEditorView::metaCells (const juce::StringArray& pairs, juce::Rectangle<int> line)
{
    auto font = metaFont();
    juce::Array<juce::Rectangle<int>> cells;
    // Takes each cell from the left of the line, with 6 pixels after a caption and 16 after a
    // value. Limiting the width to what is left makes late cells shrink to nothing rather than run
    // past the end.
    for (int i = 0; i < pairs.size(); ++i)
        cells.add (line.removeFromLeft (juce::jmin (line.getWidth(), font.getStringWidth (pairs[i]) + (i % 2 == 0 ? 6 : 16))));
    cells.add (line);   // the rest: the preview note's
    return cells;
}

void ArpEditorView::paintLaneMeta (juce::Graphics& g)
{
    // Must be the font metaCells measures with, or the texts would not fit their cells.
    g.setFont (metaFont());
    auto pairs = metaPairs();
    auto cells = metaCells (pairs, metaLine());

    for (int i = 0; i < pairs.size(); ++i)
    {
        g.setColour (i % 2 == 0 ? PelPalette::textFaint : juce::Colour (0xffe8ecef));
        g.drawText (pairs[i], cells[i], juce::Justification::centredLeft, true);
    }

    if (auto note = previewNote(); note.isNotEmpty())
    {
        g.setColour (PelPalette::textFaint.withAlpha (0.8f));
        // The result of metaCells has one cell more than there are pairs, so getLast is the space
        // to the right of the texts even if the list is empty.
        g.drawText (note, cells.getLast(), juce::Justification::centredRight, true);
    }
}

void ArpEditorView::paintDeck (juce::Graphics& g)
{
    g.setColour (PelPalette::textFaint);
    g.setFont (editkit::boldFont (9.0f, 0.14f));
    g.drawText ("RATE", juce::Rectangle<int> (deckArea.getX() + 10, deckArea.getY() + 9, juce::jmin (deckArea.getWidth() - 20, 208), 12),
                juce::Justification::topLeft, true);
    g.drawText ("PITCH", juce::Rectangle<int> (deckArea.getRight() - 106, deckArea.getY() + 9, 96, 12), juce::Justification::topLeft, true);

    g.setColour (juce::Colour (0xff0a0b0c));
    // The two dividers stand in the middle of the gutters laid out in resized: the rate column
    // ends at 10 + 208 = 218, and 7 more is 225. Changes to the column widths there have to be
    // repeated here.
    g.fillRect (deckArea.getX() + 225, deckArea.getY() + 12, 1, deckArea.getHeight() - 24);
    g.fillRect (deckArea.getRight() - 113, deckArea.getY() + 12, 1, deckArea.getHeight() - 24);

    for (auto* knob : knobs)
    {
        auto cell = knob->cell;
        if (cell.isEmpty())
            continue;

        g.setColour (PelPalette::textFaint);
        g.setFont (editkit::boldFont (8.5f, 0.1f));
        auto captionArea = juce::Rectangle<int> (cell.getX(), cell.getY() + 54, cell.getWidth(), 11);
        g.drawText (knob->caption, captionArea, juce::Justification::centred, true);

        // The readout sits directly under the caption, up to 56 wide and 18 high. In the 87-pixel
        // cell the caption ends at 54 + 11 = 65, leaving 22, so the full 18 fits. withCentre only
        // settles the horizontal position; withY then replaces the vertical one.
        auto box = juce::Rectangle<int> (juce::jmin (56, cell.getWidth()), juce::jmax (0, juce::jmin (18, cell.getBottom() - captionArea.getBottom())))
                       .withCentre ({ cell.getCentreX(), 0 }).withY (captionArea.getBottom());
        g.setColour (juce::Colours::black.withAlpha (0.26f));
        g.fillRoundedRectangle (box.toFloat(), 2.0f);
        g.setColour (juce::Colours::white.withAlpha (0.085f));
        g.drawRoundedRectangle (box.toFloat().reduced (0.5f), 2.0f, 1.0f);

        auto value = knob->slider.getValue();
        auto text = knob->valueText ? knob->valueText (value) : juce::String (value, 2);
        hw::lcdValue (g, text, box, 11.0f, true, juce::Justification::centred, juce::Colours::transparentBlack);
    }
}
