// Each device box's face by device type: what the box gives the face, what every face
// callback writes through the view's edit path and which knob it moves, the click that opens
// the zoom view and the knob deck a knob face shows.
#include "daw/devices/chainview/DeviceBox.h"

#include "daw/devices/ChainParams.h"
#include "daw/devices/MonitorHost.h"
#include "daw/devices/faces/AutoFilterFaceGraph.h"
#include "daw/devices/faces/ChorusFaceGraph.h"
#include "daw/devices/faces/ClipFaceGraph.h"
#include "daw/devices/faces/CompGraph.h"
#include "daw/devices/faces/DeessGraph.h"
#include "daw/devices/faces/DelayFaceGraph.h"
#include "daw/devices/faces/DuckFaceGraph.h"
#include "daw/devices/faces/FlangerFaceGraph.h"
#include "daw/devices/faces/GateGraph.h"
#include "daw/devices/faces/IrFaceGraph.h"
#include "daw/devices/faces/LimiterGraph.h"
#include "daw/devices/faces/MatchEqGraph.h"
#include "daw/devices/faces/MbFaceGraph.h"
#include "daw/devices/faces/OdFaceGraph.h"
#include "daw/devices/faces/OttFaceGraph.h"
#include "daw/devices/faces/RevFaceGraph.h"
#include "daw/devices/faces/SatDialFaceGraph.h"
#include "daw/devices/faces/SatFaceGraph.h"
#include "daw/devices/faces/SpectrogramGraph.h"
#include "daw/devices/faces/TiltGraph.h"
#include "daw/devices/faces/TransientGraph.h"
#include "daw/devices/faces/UtilityGraph.h"
#include "daw/devices/faces/WidthGraph.h"

#include <cmath>

namespace device_box_faces_detail
{
    // Band 0 is low, 1 is mid and any other number is high. The word is the front of a parameter
    // key, so a threshold drag in band 1 edits "mid_threshold_db".
    juce::String bandWord (int band)
    {
        return band == 0 ? "low" : band == 1 ? "mid" : "high";
    }

    // Number 0 names the lower split; any other number names the upper one.
    juce::String crossoverKey (int number)
    {
        return number == 0 ? "crossover_lo_hz" : "crossover_hi_hz";
    }

    /** A face flag callback: the flag goes into the view, then to its change callback. */
    template <typename Flag>
    std::function<void (Flag)> flagInto (DeviceChainView& view, Flag DeviceChainView::* flag,
                                          std::function<void (Flag)> DeviceChainView::* changed)
    {
        // The view is held by reference, so it must outlive the face that owns this callback. The
        // two member pointers are copied, and the change callback is looked up when the flag
        // changes, so it may be set after the face is built.
        return [&view, flag, changed] (Flag value)
        {
            // The flag is stored first, so a change callback that reads the view already finds the
            // new value.
            view.*flag = value;

            if (view.*changed != nullptr)
                (view.*changed) (value);
        };
    }
}

// Writes the new style, then refreshes the four knobs that depend on it from the chain entry. The
// order matters: the entry has to be read after the edit.
void DeviceChainView::DeviceBox::compStyleChanged (int style)
{
    // The style is sent as a committed edit at once, since a pick has no drag phase. The box's own
    // copy is held within 0 to 5.
    view.editParam ("comp", occurrence, "style", style, true);
    compStyle = juce::jlimit (0, 5, style);

    // Each of these knobs takes the value under its full key, else the one under its base key,
    // else what it shows now. They are set without notification, so the refresh does not come back
    // as an edit. With no entry found, the knobs stay as they are.
    if (const auto entry = findChainEntry (view.getHost().chainAsSet(), "comp", occurrence); entry.isObject())
        for (int j = 0; j < knobs.size(); ++j)
            if (const auto& base = baseKeys[j]; base == "ratio" || base == "attack_ms" || base == "release_ms" || base == "knee_db")
                knobs[j]->setValue (readParam (entry, paramKeys[j], readParam (entry, base, knobs[j]->getValue())),
                                    juce::dontSendNotification);

    // Comes last because compStyle and the knobs must already hold the new style.
    syncCompAuto();
}

// One branch per device type makes the face, copies in the view's display state and wires the
// callbacks; the shared tail adds the zoom click, installs the face and wires the deck. The
// callbacks capture the box, so a face must not outlive it.
void DeviceChainView::DeviceBox::buildFace (const juce::var& entry)
{
    using namespace devicegraphs;
    using namespace device_box_faces_detail;
    using DCV = DeviceChainView;

    const bool hero = view.isZoomView();
    // Captures only `this`, so copies stay usable after buildFace returns and read type and
    // occurrence at the time of the edit.
    auto edit = [this] (const juce::String& key, double value, bool commit) { view.editParam (type, occurrence, key, value, commit); };
    // An edit that moves the knob of its key (the full key, or the base key with `byBase`).
    auto editSynced = [this] (const juce::String& key, double value, bool commit, bool byBase, const juce::String& knobKey)
    {
        // The parameter is written under `key`, but the knob is sought under `knobKey` when one is
        // given. The two differ where a channel prefix is part of the parameter key.
        view.editParam (type, occurrence, key, value, commit);
        syncKnob (knobKey.isNotEmpty() ? knobKey : key, value, byBase);
    };
    // The face's own parameter edits, each moving the knob of its key.
    auto paramEdits = [this, editSynced]
    {
        // Hands out a callback with its own copy of editSynced, because the face keeps it long
        // after this function's locals are gone.
        return [editSynced] (const juce::String& key, double value, bool commit) { editSynced (key, value, commit, false, {}); };
    };

    std::unique_ptr<juce::Component> made;

    if (type == "mb_comp")
    {
        auto f = std::make_unique<MbFaceGraph>();
        f->setHero (hero);
        // The view holds this display flag, so a face that is built anew starts in the state the
        // user last chose.
        f->tapes = view.mbTapes;
        f->onThreshold = [editSynced] (int band, double v, bool commit)
        {
            // Band 2 at -18 dB, for example, edits "high_threshold_db" and moves the knob of that
            // same key.
            editSynced (bandWord (band) + "_threshold_db", v, commit, false, {});
        };
        // Split drags write the parameter alone; no knob is moved from here.
        f->onCrossover = [edit] (int number, double hz, bool commit) { edit (crossoverKey (number), hz, commit); };
        // A switch is stored as 1.0 or 0.0 and committed at once.
        f->onMode = [editSynced] (int band, bool on) { editSynced (bandWord (band) + "_up", on ? 1.0 : 0.0, true, false, {}); };
        f->onTapes = flagInto (view, &DCV::mbTapes, &DCV::onMbTapes);
        made = std::move (f);
    }
    else if (type == "saturation" && ! satMultiband)
    {
        // Single-band saturation must be tested before the plain "saturation" branch below, which
        // takes what is left: the multiband form.
        auto f = std::make_unique<SatDialFaceGraph>();
        f->hero = hero;
        f->tape = view.satTape;
        f->onDrive = [editSynced] (double v, bool commit) { editSynced ("drive_db", v, commit, false, {}); };
        f->onCharacter = [edit] (int n) { edit ("curve", n, true); };
        f->onTape = flagInto (view, &DCV::satTape, &DCV::onSatTape);
        made = std::move (f);
    }
    else if (type == "saturation")
    {
        auto f = std::make_unique<SatFaceGraph>();
        f->setHero (hero);
        f->cards = view.satCards;
        f->onBandDrive = [editSynced] (int band, double v, bool commit) { editSynced (bandWord (band) + "_drive_db", v, commit, false, {}); };
        f->onCrossover = [edit] (int number, double hz, bool commit) { edit (crossoverKey (number), hz, commit); };
        f->onBandCurve = [edit] (int band, int n) { edit (bandWord (band) + "_curve", n, true); };
        f->onCards = flagInto (view, &DCV::satCards, &DCV::onSatCards);
        made = std::move (f);
    }
    else if (type == "tilt")
    {
        auto f = std::make_unique<TiltGraph>();
        f->hero = hero;
        // One callback carries both values, so a drag along one axis writes the other parameter
        // too, with the value it already had.
        f->onChange = [editSynced] (double tilt, double pivot, bool commit)
        {
            editSynced ("tilt_db", tilt, commit, false, {});
            editSynced ("pivot_hz", pivot, commit, false, {});
        };
        made = std::move (f);
    }
    else if (type == "comp")
    {
        auto f = std::make_unique<CompGraph>();
        f->hero = hero;
        f->character = juce::jlimit (0, 5, compStyle);
        f->mode = channel;
        f->scopeView = view.compScope;
        // The edit goes to the key with the current channel prefix, while the knob is found by its
        // base key. The same knob thus follows whichever prefix is in use.
        f->onThreshold = [this, editSynced] (double v, bool commit) { editSynced (prefix + "threshold_db", v, commit, true, "threshold_db"); };
        f->onRatio = [this, editSynced] (double v, bool commit)
        {
            // Style 4 ignores ratio drags; the deck shows "AUTO" for ratio and knee in that style.
            if (compStyle != 4)
                editSynced (prefix + "ratio", v, commit, true, "ratio");
        };
        f->onCharacter = [this] (int n) { compStyleChanged (n); };
        f->onMode = [this] (juce::String text) { view.setDeviceChannel ("comp", occurrence, text); };
        f->onScopeView = flagInto (view, &DCV::compScope, &DCV::onCompScope);
        made = std::move (f);
    }
    else if (type == "limiter")
    {
        auto f = std::make_unique<LimiterGraph>();
        f->hero = hero;
        f->onStyle = [this, edit] (int n)
        {
            // Just the style is edited here. The release and lookahead knobs are then moved to the
            // preset's values, with the index held to 0 to 2 so the table is not read outside
            // those rows.
            edit ("style", n, true);
            const auto& preset = kLimiterStylePresets[juce::jlimit (0, 2, n)];
            syncKnob ("release_ms", preset.releaseMs, true);
            syncKnob ("lookahead_ms", preset.lookaheadMs, true);
        };
        made = std::move (f);
    }
    else if (type == "gate")
    {
        auto f = std::make_unique<GateGraph>();
        f->hero = hero;
        f->tapeView = view.gateTape;
        f->onThreshold = [editSynced] (double v, bool commit) { editSynced ("threshold_db", v, commit, true, {}); };
        f->onHysteresis = [editSynced] (double v, bool commit) { editSynced ("hysteresis_db", v, commit, true, {}); };
        f->onCharacter = [edit] (int n) { edit ("character", n, true); };
        made = std::move (f);
    }
    else if (type == "chorus")
    {
        auto f = std::make_unique<ChorusFaceGraph>();
        f->hero = hero;
        f->onMode = [edit] (int n) { edit ("mode", n, true); };
        made = std::move (f);
    }
    else if (type == "duck")
    {
        auto f = std::make_unique<DuckFaceGraph>();
        f->hero = hero;
        f->onCurve = [edit] (int n) { edit ("curve", n, true); };
        f->onTrigger = [edit] (int n) { edit ("trigger", n, true); };
        made = std::move (f);
    }
    else if (type == "utility")
    {
        auto f = std::make_unique<UtilityGraph>();
        f->setHero (hero);
        made = std::move (f);
    }
    else if (type == "match_eq")
    {
        auto f = std::make_unique<MatchEqGraph>();
        f->hero = hero;
        made = std::move (f);
    }
    else if (type == "deess")
    {
        auto f = std::make_unique<DeessGraph>();
        f->hero = hero;
        f->onThreshold = [this, edit] (double v, bool commit)
        {
            edit ("threshold_db", v, commit);

            // Moves the matching knob directly and without notification, so the drag on the face
            // does not trigger a second edit from the knob.
            for (int j = 0; j < knobs.size(); ++j)
                if (paramKeys[j] == "threshold_db")
                    knobs[j]->setValue (v, juce::dontSendNotification);
        };
        f->onMode = [edit] (int n) { edit ("mode", n, true); };
        f->onWide = [edit] (bool on) { edit ("wide", on ? 1.0 : 0.0, true); };
        made = std::move (f);
    }
    else if (type == "clip")
    {
        auto f = std::make_unique<ClipFaceGraph>();
        f->hero = hero;
        f->scopeView = view.clipScope;
        f->onClip = [editSynced] (double db, bool commit)
        {
            // Turns decibels into percent of full scale: 0 dB gives 100, -6 dB about 50.1 and -20
            // dB gives 10. Levels above 0 dB are held at 100.
            editSynced ("clip_pct", juce::jlimit (0.0, 100.0, std::pow (10.0, db / 20.0) * 100.0), commit, false, {});
        };
        f->onSoftness = [editSynced] (double v, bool commit) { editSynced ("softness", v, commit, false, {}); };
        f->onOversample = [this, edit] (int n)
        {
            // The title bar's oversampling button shows the same setting, so its text has to
            // follow a pick made on the face.
            edit ("oversample", n, true);
            osButton.setButtonText (oversampleLabel (n));
        };
        f->onScopeView = flagInto (view, &DCV::clipScope, &DCV::onClipScope);
        made = std::move (f);
    }
    else if (type == "transient")
    {
        auto f = std::make_unique<TransientGraph>();
        f->hero = hero;
        made = std::move (f);
    }
    else if (type == "width")
    {
        auto f = std::make_unique<WidthGraph>();
        f->hero = hero;
        // Held to 0 to 2, so a stray stored number cannot select a scope mode outside that range.
        f->scopeMode = juce::jlimit (0, 2, view.widthScope);
        f->onScopeMode = flagInto (view, &DCV::widthScope, &DCV::onWidthScope);
        made = std::move (f);
    }
    else if (type == "spectrogram")
    {
        // The picture's dimensions, hop and floor are taken from LiveMeters, so a change there
        // reaches the face without an edit here.
        auto f = std::make_unique<SpectrogramGraph> (LiveMeters::kSgCols, LiveMeters::kSpecBins, LiveMeters::kSgHopS, LiveMeters::kSgFloorDb);
        f->hero = hero;
        // An entry without an "enabled" property counts as on. The box keeps the state as well as
        // the face.
        spectrogramOn = (bool) entry.getProperty ("enabled", true);
        f->enabled = spectrogramOn;
        // Picture 1 is the ridge and any other number the tape. Under 0 is off, 2 is notes and any
        // other number bands. The callbacks below map back to the same numbers, so both directions
        // must change together.
        f->picture = view.spectrogramPicture == 1 ? SpectrogramGraph::Picture::ridge : SpectrogramGraph::Picture::tape;
        f->setUnder (view.spectrogramUnder == 0 ? SpectrogramGraph::Under::off
                     : view.spectrogramUnder == 2 ? SpectrogramGraph::Under::notes : SpectrogramGraph::Under::bands);
        f->full = view.spectrogramFull;
        // The unique_ptr is moved away below, so the callbacks need a plain pointer. It stays
        // valid for them because they are stored in the face it points to.
        auto* raw = f.get();
        f->onFreeze = [this, raw] (bool on)
        {
            // Releasing the freeze clears the face and sets the cursor back to 0 with it. Starting
            // a freeze touches neither.
            if (! on)
            {
                raw->reset();
                spectrogramCursor = 0;
            }
        };
        // Switching either way clears the picture, so columns made under the two settings do not
        // stand side by side; the new state itself is not needed here.
        f->onEnhanced = [this, raw] (bool)
        {
            raw->reset();
            spectrogramCursor = 0;
        };
        auto tell = [this] (const juce::String& key, int value)
        {
            // The handler is tested at the time of the call, so it may be set or cleared while the
            // face is alive.
            if (view.onSpectrogramView != nullptr)
                view.onSpectrogramView (key, value);
        };
        f->onPicture = [tell] (SpectrogramGraph::Picture p) { tell ("picture", p == SpectrogramGraph::Picture::ridge ? 1 : 0); };
        f->onUnder = [tell] (SpectrogramGraph::Under u)
        {
            tell ("under", u == SpectrogramGraph::Under::off ? 0 : u == SpectrogramGraph::Under::bands ? 1 : 2);
        };
        f->onFull = [tell] (bool on) { tell ("full", on ? 1 : 0); };
        made = std::move (f);
    }
    else if (type == "ott")
    {
        auto f = std::make_unique<OttFaceGraph>();
        f->hero = hero;
        // Gets the plain edit, so no knob is moved from here; faceHidden keeps this type's low_,
        // mid_ and high_ knobs off the deck.
        f->onEdit = edit;
        made = std::move (f);
    }
    else if (type == "overdrive")
    {
        auto f = std::make_unique<OdFaceGraph>();
        f->hero = hero;
        f->scope = view.odScope;
        f->onDrive = [editSynced] (double v, bool commit) { editSynced ("drive_db", v, commit, false, {}); };
        f->onFreq = [editSynced] (double v, bool commit) { editSynced ("freq_hz", v, commit, false, {}); };
        f->onQ = [editSynced] (double v, bool commit) { editSynced ("q", v, commit, false, {}); };
        f->onTone = [editSynced] (double v, bool commit) { editSynced ("tone", v, commit, false, {}); };
        f->onCharacter = [edit] (int n) { edit ("character", n, true); };
        f->onScope = flagInto (view, &DCV::odScope, &DCV::onOdScope);
        made = std::move (f);
    }
    else if (type == "flanger")
    {
        auto f = std::make_unique<FlangerFaceGraph>();
        f->setHero (hero);
        f->onParamEdit = paramEdits();
        made = std::move (f);
    }
    else if (type == "auto_filter")
    {
        auto f = std::make_unique<AutoFilterFaceGraph>();
        f->hero = hero;
        // The knobs sit where the face's slots are, so a changed set of slots needs a new layout
        // of the box.
        f->onSlotsChanged = [this] { resized(); };
        f->onParamEdit = paramEdits();
        made = std::move (f);
    }
    else if (type == "return_delay")
    {
        auto f = std::make_unique<DelayFaceGraph>();
        f->hero = hero;
        f->tapeView = view.delayTape;
        f->onParamEdit = paramEdits();
        f->onTapeView = flagInto (view, &DCV::delayTape, &DCV::onDelayTape);
        made = std::move (f);
    }
    else if (type == "return_reverb")
    {
        auto f = std::make_unique<RevFaceGraph>();
        f->hero = hero;
        f->tapeView = view.revTape;
        f->onParamEdit = paramEdits();
        f->onTapeView = flagInto (view, &DCV::revTape, &DCV::onRevTape);
        f->onPowerToggle = [this]
        {
            // The button is flipped first and silently; the next line then reports its new state.
            // A click on a running reverb therefore passes false.
            powerButton.setToggleState (! powerButton.getToggleState(), juce::dontSendNotification);
            view.powerFromBox (type, occurrence, -1, powerButton.getToggleState());
        };
        made = std::move (f);
    }
    else if (type == "return_convolution")
    {
        auto f = std::make_unique<IrFaceGraph>();
        f->hero = hero;
        f->printView = view.irPrint;
        f->onParamEdit = paramEdits();
        f->onModePick = [edit] (int n) { edit ("ir", n, true); };
        f->onViewToggle = flagInto (view, &DCV::irPrint, &DCV::onIrPrint);
        made = std::move (f);
    }

    // A type without a branch above keeps whatever face the box has, and its knobs keep their
    // ordinary labels.
    if (made == nullptr)
        return;

    // Attached to faces that can zoom, and left off in the zoom view, where the face is already
    // the large one.
    if (auto* zoomable = dynamic_cast<MiniZoomable*> (made.get()); zoomable != nullptr && ! hero)
        zoomable->onZoom = [this]
        {
            if (view.isZoomView())
            {
                if (view.onCollapse != nullptr)
                    view.onCollapse();
            }
            else if (view.onOpenZoom != nullptr)
            {
                view.onOpenZoom (type, occurrence);
            }
        };

    // The face has to be installed first, because wireKnobDeck looks at the box's `face` and not
    // at `made`.
    setFace (std::move (made));
    wireKnobDeck();
}

// Hands the knobs over to a face that draws its own deck: the face receives keys, captions and a
// value reader, and the box hides its labels. Other faces return early and keep the labels.
void DeviceChainView::DeviceBox::wireKnobDeck()
{
    auto* deck = dynamic_cast<devicegraphs::KnobFace*> (face.get());

    if (deck == nullptr)
        return;

    // Parallel lists: a key and its caption share an index, so both are added together or skipped
    // together.
    juce::StringArray keys, captions;

    for (int j = 0; j < knobs.size(); ++j)
    {
        auto* knob = knobs[j];
        const auto& base = baseKeys[j];

        // The face has its own control for such a key, so the knob is hidden and gets no place in
        // the deck.
        if (faceHidden (type, base))
        {
            knob->setVisible (false);
            continue;
        }

        const auto label = knobLabels[j]->getText();
        keys.add (base);
        captions.add (DeviceChainView::consoleCaption (label, base));
        // The deck prints the value through deckValueText, so the slider's pop-up bubble would
        // show it twice.
        knob->setPopupDisplayEnabled (false, false, nullptr, 2000);

        // Zero must lie strictly inside the range: -12 to 12 counts, 0 to 100 does not. The width
        // knob of the width and utility types is marked bipolar whatever its range.
        const bool spansZero = knob->getMinimum() < 0.0 && knob->getMaximum() > 0.0;

        if (spansZero || ((type == "width" || type == "utility") && base == "width"))
            knob->getProperties().set ("bipolar", true);

        // A tooltip set earlier is kept.
        if (knob->getTooltip().isEmpty())
            knob->setTooltip (DeviceChainView::knobTooltip (label, *knob));
    }

    deck->deckKeys = keys;
    deck->deckCaptions = captions;
    deck->deckOn = ! keys.isEmpty();
    // Reads the knob at the time of the call, so the text follows every move. An unknown name
    // gives an empty string.
    deck->deckValueText = [this] (const juce::String& name) -> juce::String
    {
        if (type == "comp" && compStyle == 4 && (name == "ratio" || name == "knee_db"))
            return "AUTO";

        if (const int j = baseKeys.indexOf (name); j >= 0)
            return knobs[j]->getTextFromValue (knobs[j]->getValue());

        return {};
    };

    // Covers the labels of hidden knobs too, which the loop above skipped.
    for (auto* label : knobLabels)
        label->setVisible (false);
}
