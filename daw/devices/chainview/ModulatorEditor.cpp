// The modulation menu of a device box and the modulator editor it opens in a call-out.
#include "daw/devices/chainview/ModulatorEditor.h"

#include "daw/devices/DeviceLabels.h"
#include "daw/devices/DeviceParamSpecs.h"
#include "daw/devices/DeviceChain.h"
#include "daw/devices/chainview/DeviceBox.h"
#include "daw/look/Menus.h"
#include "daw/look/PelPalette.h"

#include <cmath>

namespace modulator_editor_detail
{
    // Knob j has the id j + 1, so knob ids stay below clearDevice for up to 999 knobs. Learn and
    // unmap ids are their base plus j, and handleLfoChoice decodes them by range.
    enum MenuIds { clearDevice = 1000, clearTrack = 1001, learnBase = 2000, unmapBase = 3000, groupId = 4000 };

    void typeColours (juce::TextButton& b)
    {
        b.setColour (juce::TextButton::buttonColourId, PelPalette::panelHi);
        b.setColour (juce::TextButton::buttonOnColourId, PelPalette::accent);
        b.setColour (juce::TextButton::textColourOffId, PelPalette::textDim);
        b.setColour (juce::TextButton::textColourOnId, PelPalette::bg);
    }

    void comboColours (juce::ComboBox& c)
    {
        c.setColour (juce::ComboBox::backgroundColourId, PelPalette::panelHi);
        c.setColour (juce::ComboBox::textColourId, PelPalette::text);
    }

    void smallLabel (juce::Label& l)
    {
        l.setColour (juce::Label::textColourId, PelPalette::textDim);
        l.setFont (juce::Font (10.0f));
    }

    // Uses floor rather than truncation, so negative input also lands in 0..1: -0.25 gives 0.75.
    double frac (double u)                              { return u - std::floor (u); }
    // A repeatable pseudo-random value in 0..1. The same cycle number always gives the same
    // result, so the preview holds steady between repaints.
    double noiseAt (double c)                           { return frac (std::sin (c * 12.9898) * 43758.5453); }
}

//==============================================================================
// The menu

bool DeviceChainView::DeviceBox::isSelectedInView() const
{
    // A negative occurrence on either side is a wildcard, so such a key matches every box of its
    // type.
    for (const auto& key : view.selection)
        if (! key.isPlugin() && key.type == type && (key.occ == occurrence || key.occ < 0 || occurrence < 0))
            return true;

    return false;
}

juce::PopupMenu DeviceChainView::DeviceBox::lfoMenu() const
{
    using namespace modulator_editor_detail;
    juce::PopupMenu menu, learn, unmap;
    menu.addSectionHeader (deviceLabel (type) + juce::String::fromUTF8 (" \xe2\x80\x94 Modulate"));
    bool any = false;

    // Menu ids carry the knob's own index j, not its position among the listed items, so skipped
    // knobs do not shift the choice. knobLabels must run parallel to knobs.
    for (int j = 0; j < knobs.size(); ++j)
        if (DeviceChain::isLiveParamTarget (lfoTarget (j)))
        {
            const auto label = knobLabels[j]->getText();
            menu.addItem (j + 1, "Modulate " + label + juce::String::fromUTF8 ("\xe2\x80\xa6"));
            learn.addItem (learnBase + j, label);
            unmap.addItem (unmapBase + j, label);
            any = true;
        }

    // The placeholder is disabled, and its id is -1 because JUCE keeps 0 for a dismissed menu.
    if (! any)
        menu.addItem (-1, "(no modulatable params)", false);

    menu.addSeparator();
    menu.addItem (clearDevice, "Clear " + deviceLabel (type) + "'s modulators");
    menu.addItem (clearTrack, juce::String::fromUTF8 ("Clear every modulator on this track\xe2\x80\xa6"));
    menu.addSeparator();
    menu.addSubMenu ("MIDI Learn", learn, learn.getNumItems() > 0);
    menu.addSubMenu ("Remove MIDI Map", unmap, unmap.getNumItems() > 0);

    if (! view.nodeId.startsWith ("rack:"))
    {
        menu.addSeparator();
        const int selected = (int) view.selection.size();
        // The count is shown only when this box belongs to the selection. With three devices
        // selected, a menu opened on a fourth offers plain "Group into rack".
        menu.addItem (groupId, selected >= 2 && isSelectedInView() ? "Group " + juce::String (selected) + " devices into rack"
                                                                    : juce::String ("Group into rack"));
    }

    return menu;
}

void DeviceChainView::DeviceBox::showLfoMenu()
{
    // The menu is asynchronous and the box may be deleted while it is open, so the callback holds
    // a SafePointer instead of this.
    juce::Component::SafePointer<DeviceBox> safe (this);
    lfoMenu().showMenuAsync (menus::atMouse(), [safe] (int result)
    {
        if (auto* box = safe.getComponent())
            box->handleLfoChoice (result);
    });
}

void DeviceChainView::DeviceBox::handleLfoChoice (int r)
{
    using namespace modulator_editor_detail;

    if (r <= 0)
        return;

    // Must be tested before the unmap range, because groupId (4000) is also at or above unmapBase
    // (3000).
    if (r == groupId)
    {
        // onGroupSelected takes no argument and so relies on the view's selection. A box outside
        // that selection is therefore selected first.
        if (! isSelectedInView())
            view.selectKey ({ type, occurrence, -1 }, {});

        if (view.onGroupSelected != nullptr)
            view.onGroupSelected();

        return;
    }

    if (r == clearTrack)
    {
        // An empty target stands for the whole track, unlike the calls for single parameters
        // below.
        if (view.onClearModifier != nullptr)
            view.onClearModifier ({});

        return;
    }

    if (r == clearDevice)
    {
        // Walks every parameter key, including those the menu left out as not live targets.
        if (view.onClearModifier != nullptr)
            for (int j = 0; j < paramKeys.size(); ++j)
                view.onClearModifier (lfoTarget (j));

        return;
    }

    // The higher range goes first, since unmap ids would also pass the learn test. For example,
    // 3002 is unmap for parameter 2.
    if (r >= unmapBase)
    {
        if (const int j = r - unmapBase; j < paramKeys.size() && view.onMidiUnmap != nullptr)
            view.onMidiUnmap (lfoTarget (j));

        return;
    }

    if (r >= learnBase)
    {
        if (const int j = r - learnBase; j < paramKeys.size() && view.onMidiLearn != nullptr)
            view.onMidiLearn (lfoTarget (j));

        return;
    }

    const int j = r - 1;

    // The knob and its key are read from separate arrays, so the index has to fit both.
    if (j >= knobs.size() || j >= paramKeys.size())
        return;

    auto* knob = knobs[j];
    // The knob's own limits are handed to the range lookup, and the current value is clamped to
    // the resulting range before it serves as the starting centre.
    const auto [lo, hi] = deviceParamRange (type, paramKeys[j], knob->getMinimum(), knob->getMaximum());
    view.openModifierEditor (lfoTarget (j), lo, hi, this, juce::jlimit (lo, hi, knob->getValue()));
}

//==============================================================================
// Opening the editor

juce::var DeviceChainView::modifierOn (const juce::String& target) const
{
    if (chainModifiers == nullptr)
        return {};

    const auto modifiers = chainModifiers();

    // The first record with this target wins. Without a provider, a list or a match the result is
    // a void var, which the caller detects with isObject.
    if (const auto* list = modifiers.getArray())
        for (const auto& item : *list)
            if (item.getProperty ("target", {}).toString() == target)
                return item;

    return {};
}

void DeviceChainView::openModifierEditor (const juce::String& target, double lo, double hi, juce::Component* anchor, double value)
{
    auto record = modifierOn (target);

    // A target without a modulator gets one before the editor opens. The record is then read
    // again, so the editor starts from what is actually held for the target.
    if (! record.isObject() && onAddModifier != nullptr)
    {
        // Keeps the swing of depth either side of the centre inside the range. For 0..100 the
        // depth is 15 and the centre stays within 15..85, so a value of 5 becomes 15, 95 becomes
        // 85 and 50 is kept.
        const double v = juce::jlimit (juce::jmin (lo, hi), juce::jmax (lo, hi), value);
        const double depth = 0.15 * (hi - lo);
        const double g = juce::jmin (hi, lo + depth);
        const double h = juce::jmax (lo, hi - depth);
        onAddModifier (target, v < g ? g : juce::jmin (h, v), depth);
        record = modifierOn (target);
    }

    auto editor = std::make_unique<ModifierEditor> (*this, target, lo, hi, record);
    auto* at = anchor != nullptr ? anchor : static_cast<juce::Component*> (this);
    // The call-out box takes ownership of the editor. With no parent component it sits on the
    // desktop, which is why the anchor's bounds are given in screen coordinates.
    juce::CallOutBox::launchAsynchronously (std::move (editor), at->getScreenBounds(), nullptr);
}

//==============================================================================
// The editor

DeviceChainView::ModifierEditor::ModifierEditor (DeviceChainView& v, const juce::String& t, double low, double high,
                                                 const juce::var& rec)
    : view (&v), target (t), lo (low), hi (high)
{
    using namespace modulator_editor_detail;

    titleLabel.setText (target, juce::dontSendNotification);
    titleLabel.setFont (juce::Font (12.5f, juce::Font::bold));
    titleLabel.setColour (juce::Label::textColourId, PelPalette::text);
    addAndMakeVisible (titleLabel);

    // The array order defines the type numbers used by setType, the record and the preview: 0 LFO,
    // 1 envelope, 2 random, 3 steps.
    juce::TextButton* typeButtons[] { &lfoButton, &envButton, &rndButton, &stepButton };

    for (int i = 0; i < 4; ++i)
    {
        typeColours (*typeButtons[i]);
        typeButtons[i]->onClick = [this, i]
        {
            setType (i);
            push();
        };
        addAndMakeVisible (*typeButtons[i]);
    }

    for (auto* b : { &syncButton, &smoothButton })
    {
        typeColours (*b);
        addAndMakeVisible (*b);
    }

    syncButton.onClick = [this]
    {
        // The toggle state is flipped by hand, and it must be flipped first because both the
        // visibility update and the pushed record read it.
        syncButton.setToggleState (! syncButton.getToggleState(), juce::dontSendNotification);
        updateRateVisibility();
        resized();
        push();
    };
    smoothButton.onClick = [this]
    {
        smoothButton.setToggleState (! smoothButton.getToggleState(), juce::dontSendNotification);
        push();
    };

    rerollButton.setColour (juce::TextButton::buttonColourId, PelPalette::panelHi);
    rerollButton.setColour (juce::TextButton::textColourOffId, PelPalette::textDim);
    rerollButton.onClick = [this]
    {
        // Gives a seed from 0 to 999999. Only the record carries it, so it has to be pushed to
        // take effect.
        seed = juce::Random::getSystemRandom().nextInt (1000000);
        push();
    };
    addAndMakeVisible (rerollButton);

    rateSlider.setRange (0.05, 20.0, 0.01);
    // The skew puts 1 Hz at mid-travel, so half of the slider covers the slow rates from 0.05 to 1
    // Hz. The attack and release sliders are skewed likewise.
    rateSlider.setSkewFactorFromMidPoint (1.0);
    phaseSlider.setRange (0.0, 1.0, 0.001);
    attackSlider.setRange (1.0, 500.0, 0.1);
    attackSlider.setSkewFactorFromMidPoint (30.0);
    releaseSlider.setRange (10.0, 2000.0, 0.1);
    releaseSlider.setSkewFactorFromMidPoint (150.0);
    // The minimum widths keep the slider ranges from collapsing when lo equals hi.
    depthSlider.setRange (0.0, juce::jmax (hi - lo, 0.001), 0.0001);
    centerSlider.setRange (lo, juce::jmax (hi, lo + 0.0001), 0.0001);

    for (auto* s : { &rateSlider, &phaseSlider, &attackSlider, &releaseSlider, &depthSlider, &centerSlider })
    {
        s->setTextBoxStyle (juce::Slider::TextBoxRight, false, 56, 18);
        // Fires for drags, typed values and wheel moves alike. seedFrom sets values without
        // notification, so opening the editor does not push.
        s->onValueChange = [this] { push(); };
        bracketDrags (*s);
        addAndMakeVisible (*s);
    }

    // Must stay in the order of kBeatVals, since the selected index picks the beat length. Item
    // ids start at 1 because a combo box reserves 0 for no selection.
    const char* beatNames[] { "4/1", "2/1", "1/1", "1/2", "1/4", "1/8", "1/16", "1/8T" };

    for (int i = 0; i < 8; ++i)
        beatsBox.addItem (beatNames[i], i + 1);

    shapeBox.addItemList ({ "Sine", "Triangle", "Saw", "Square" }, 1);
    stepCountBox.addItemList ({ "4", "8", "16" }, 1);

    for (auto* c : { &beatsBox, &shapeBox, &stepCountBox })
    {
        comboColours (*c);
        addAndMakeVisible (*c);
    }

    beatsBox.onChange = [this] { push(); };
    shapeBox.onChange = [this] { push(); };
    stepCountBox.onChange = [this]
    {
        if (const int n = stepCountBox.getText().getIntValue(); n > 0)
        {
            // Shrinking cuts steps off the end and growing adds silent ones: going from 4 to 8
            // keeps the first four bars and appends four zeros.
            steps.resize ((size_t) n, 0.0f);
            stepGrid.repaint();
            push();
        }
    };

    // The grid edits the editor's own vector through this pointer, so push sees a changed bar
    // without any copying back.
    stepGrid.steps = &steps;
    stepGrid.onChange = [this] (bool ended)
    {
        if (ended)
        {
            gestureOpen = gestureContinues = false;
            return;
        }

        // The grid reports no start of a drag, so the first change opens the gesture. Later
        // changes leave the flags alone, and the mouse-up report closes it.
        if (! gestureOpen)
        {
            gestureOpen = true;
            gestureContinues = false;
        }

        push();
    };
    addAndMakeVisible (stepGrid);

    for (auto* l : { &rateLabel, &depthLabel, &centerLabel })
    {
        smallLabel (*l);
        addAndMakeVisible (*l);
    }

    removeButton.setColour (juce::TextButton::buttonColourId, PelPalette::panelHi);
    removeButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffff4500));
    removeButton.onClick = [this]
    {
        // The call-out lives apart from the view and may outlast it, so the view is checked before
        // use.
        if (auto* v = view.getComponent(); v != nullptr && v->onClearModifier != nullptr)
            v->onClearModifier (target);

        if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
            box->dismiss();
    };
    addAndMakeVisible (removeButton);

    openedAtMs = juce::Time::getMillisecondCounterHiRes();
    // The order matters: seedFrom fills type and the sync state, and setType then derives the
    // visible controls from them. The timer starts last, once everything it repaints is set up.
    seedFrom (rec);
    setType (type);
    setSize (270, 372);
    startTimerHz (30);
}

DeviceChainView::ModifierEditor::~ModifierEditor()
{
    stopTimer();
}

int DeviceChainView::ModifierEditor::nearestBeatIndex (double b)
{
    // A huge or infinite length gets index 4, one beat, instead of the longest entry.
    if (std::abs (kBeatVals[0] - b) >= 1.0e9)
        return 4;

    int best = 0;

    // The strict comparison keeps the earlier entry on a tie. For 3 beats, 4 and 2 are equally
    // near, and index 2 (4 beats) stays.
    for (int i = 1; i < 8; ++i)
        if (std::abs (kBeatVals[i] - b) < std::abs (kBeatVals[best] - b))
            best = i;

    return best;
}

void DeviceChainView::ModifierEditor::seedFrom (const juce::var& r)
{
    // Only an absent property takes the fallback. A stored 0 is kept as 0, subject to the clamps
    // below.
    const auto n = [&r] (const char* key, double fallback)
    {
        const auto v = r.getProperty (key, {});
        return v.isVoid() || v.isUndefined() ? fallback : (double) v;
    };

    type = juce::jlimit (0, 3, (int) n ("type", 0));
    shapeBox.setSelectedItemIndex (juce::jlimit (0, 3, (int) n ("shape", 0)), juce::dontSendNotification);
    syncButton.setToggleState ((bool) r.getProperty ("sync", false), juce::dontSendNotification);
    rateSlider.setValue (juce::jmax (0.05, n ("rate_hz", 1.0)), juce::dontSendNotification);
    beatsBox.setSelectedItemIndex (nearestBeatIndex (juce::jmax (0.0001, n ("rate_beats", 1.0))), juce::dontSendNotification);
    phaseSlider.setValue (n ("phase", 0.0), juce::dontSendNotification);
    attackSlider.setValue (juce::jmax (1.0, n ("attack_ms", 10.0)), juce::dontSendNotification);
    releaseSlider.setValue (juce::jmax (10.0, n ("release_ms", 200.0)), juce::dontSendNotification);
    seed = (int) n ("seed", 1.0);
    smoothButton.setToggleState ((bool) r.getProperty ("smooth", false), juce::dontSendNotification);

    // Without a list the current steps stay as they are. An empty list is replaced by the default
    // pattern, so the grid has bars to show.
    if (const auto* list = r.getProperty ("steps", {}).getArray())
    {
        steps.clear();

        for (const auto& s : *list)
            steps.push_back (juce::jlimit (0.0f, 1.0f, (float) (double) s));

        if (steps.empty())
            steps = { 1.0f, 0.0f, 1.0f, 0.0f };
    }

    const int count = (int) steps.size();
    // Picks the smallest offered count that holds the steps, and 16 for anything above 8. Being
    // silent, it does not run the handler that resizes the vector.
    stepCountBox.setSelectedItemIndex (count <= 4 ? 0 : count <= 8 ? 1 : 2, juce::dontSendNotification);

    // When the record has no values, depth is 15 percent of the range and the centre is its
    // middle: 15 and 50 for 0..100.
    depthSlider.setValue (juce::jlimit (0.0, juce::jmax (hi - lo, 0.001), n ("depth", 0.15 * (hi - lo))), juce::dontSendNotification);
    centerSlider.setValue (juce::jlimit (lo, hi, n ("center", (lo + hi) / 2.0)), juce::dontSendNotification);
}

void DeviceChainView::ModifierEditor::setType (int t)
{
    type = juce::jlimit (0, 3, t);
    lfoButton.setToggleState (type < 1, juce::dontSendNotification);
    envButton.setToggleState (type == 1, juce::dontSendNotification);
    rndButton.setToggleState (type == 2, juce::dontSendNotification);
    stepButton.setToggleState (type == 3, juce::dontSendNotification);

    shapeBox.setVisible (type == 0);
    phaseSlider.setVisible (type == 0);
    attackSlider.setVisible (type == 1);
    releaseSlider.setVisible (type == 1);
    smoothButton.setVisible (type == 2);
    rerollButton.setVisible (type == 2);
    stepCountBox.setVisible (type == 3);
    stepGrid.setVisible (type == 3);
    syncButton.setVisible (type != 1);
    // Needs the new type already stored, as does resized, which places the rows by type.
    updateRateVisibility();
    resized();
}

void DeviceChainView::ModifierEditor::updateRateVisibility()
{
    // An envelope has no rate at all. Otherwise exactly one of the two rate controls shows, which
    // lets them share the same bounds in resized.
    const bool envelope = type == 1;
    rateLabel.setVisible (! envelope);
    rateSlider.setVisible (! envelope && ! syncButton.getToggleState());
    beatsBox.setVisible (! envelope && syncButton.getToggleState());
}

juce::var DeviceChainView::ModifierEditor::record() const
{
    auto* o = new juce::DynamicObject();
    // Hidden controls are written too, so the settings of the other types survive a change of
    // type.
    o->setProperty ("type", type);
    o->setProperty ("shape", shapeBox.getSelectedItemIndex());
    o->setProperty ("sync", syncButton.getToggleState() ? 1 : 0);
    o->setProperty ("rate_hz", rateSlider.getValue());
    // The index is -1 when nothing is selected, and the clamp turns that into the first entry.
    o->setProperty ("rate_beats", kBeatVals[juce::jlimit (0, 7, beatsBox.getSelectedItemIndex())]);
    o->setProperty ("phase", phaseSlider.getValue());
    o->setProperty ("attack_ms", attackSlider.getValue());
    o->setProperty ("release_ms", releaseSlider.getValue());
    o->setProperty ("seed", seed);
    o->setProperty ("smooth", smoothButton.getToggleState() ? 1 : 0);
    o->setProperty ("depth", depthSlider.getValue());
    o->setProperty ("center", centerSlider.getValue());
    return juce::var (o);
}

void DeviceChainView::ModifierEditor::push()
{
    const auto r = record();
    auto* o = r.getDynamicObject();
    // The first push of a drag sends false and the following ones true, which marks them as one
    // continuous edit. Pushes outside a drag send false, so each counts on its own.
    o->setProperty ("same_gesture", gestureOpen && gestureContinues);

    if (gestureOpen)
        gestureContinues = true;

    // The step list goes along only for the step type, unlike the other settings, which are sent
    // for every type.
    if (type == 3)
    {
        juce::Array<juce::var> list;

        for (const float s : steps)
            list.add ((double) s);

        o->setProperty ("steps", list);
    }

    if (auto* v = view.getComponent(); v != nullptr && v->onPushModifier != nullptr)
        v->onPushModifier (target, r);
}

void DeviceChainView::ModifierEditor::bracketDrags (juce::Slider& s)
{
    // Each drag begins with gestureContinues cleared, so its first push is not joined to the drag
    // before it.
    s.onDragStart = [this]
    {
        gestureOpen = true;
        gestureContinues = false;
    };
    s.onDragEnd = [this] { gestureOpen = gestureContinues = false; };
}

double DeviceChainView::ModifierEditor::previewValue01 (double t) const
{
    using namespace modulator_editor_detail;

    // The envelope has no curve that runs on time alone, so the preview rests at half.
    if (type == 1)
        return 0.5;

    // The position counted in cycles. Synced at "1/1" (4 beats), 3 seconds are 6 beats at 120 a
    // minute, so x is 1.5; unsynced, 3 seconds at 2 Hz give 6.
    const double x = syncButton.getToggleState()
                         ? t * 120.0 / 60.0 / juce::jmax (kBeatVals[juce::jlimit (0, 7, beatsBox.getSelectedItemIndex())], 0.001)
                         : t * rateSlider.getValue();

    if (type == 2)
    {
        // Each whole cycle holds one random value. With smoothing the value moves linearly to the
        // next one: at x = 2.25 it is a quarter of the way from cycle 2 to cycle 3.
        const double c = std::floor (x);
        const double r = noiseAt (c);
        return smoothButton.getToggleState() ? r + (noiseAt (c + 1.0) - r) * (x - c) : r;
    }

    if (type == 3)
    {
        // At least 1, so fmod never divides by zero. With 4 steps, x = 5.3 gives step 1.
        const int n = juce::jmax ((int) steps.size(), 1);
        int i = (int) std::fmod (std::floor (x), (double) n);

        // fmod keeps the sign of its first argument, so a negative position has to be moved back
        // into 0..n-1.
        if (i < 0)
            i += n;

        return i < (int) steps.size() ? steps[(size_t) i] : 0.0;
    }

    // The phase shifts the position by a fraction of a cycle, and p is the place within the
    // current one. At p = 0.25 the triangle gives 0.5, the saw 0.25, the square 1 and the sine 1.
    const double p = frac (x + phaseSlider.getValue());

    switch (shapeBox.getSelectedItemIndex())
    {
        case 1:  return 1.0 - 2.0 * std::abs (p - 0.5);
        case 2:  return p;
        case 3:  return p < 0.5 ? 1.0 : 0.0;
        default: return 0.5 + 0.5 * std::sin (juce::MathConstants<double>::twoPi * p);
    }
}

void DeviceChainView::ModifierEditor::resized()
{
    auto area = getLocalBounds().reduced (10);
    const int w = area.getWidth();
    // Cuts a row off the top and never asks for more than is left, so a small editor ends in empty
    // rows rather than negative sizes.
    const auto take = [&area] (int h) { return area.removeFromTop (juce::jmin (h, area.getHeight())); };

    titleLabel.setBounds (take (18));
    take (6);

    auto typeRow = take (24);
    const int cell = w / 4;

    for (auto* b : { &lfoButton, &envButton, &rndButton, &stepButton })
        b->setBounds (typeRow.removeFromLeft (juce::jmin (cell, typeRow.getWidth())).reduced (2, 0));

    take (8);

    // Only the controls of the current type are placed, and hidden ones keep stale bounds. setType
    // must therefore lay out again after each change.
    if (type == 1)
    {
        attackSlider.setBounds (take (22));
        take (4);
        releaseSlider.setBounds (take (22));
    }
    else
    {
        auto rateRow = take (22);
        rateLabel.setBounds (rateRow.removeFromLeft (juce::jmin (30, rateRow.getWidth())));
        syncButton.setBounds (rateRow.removeFromRight (juce::jmin (54, rateRow.getWidth())));
        const auto between = rateRow.withTrimmedRight (juce::jmin (4, rateRow.getWidth()));
        rateSlider.setBounds (between);
        beatsBox.setBounds (between);
        take (6);
        auto second = take (22);

        if (type == 0)
        {
            // Two equal halves with a gap of 6: a width of 250 gives 122, 6 and 122.
            shapeBox.setBounds (second.removeFromLeft (juce::jmin (w / 2 - 3, second.getWidth())));
            second.removeFromLeft (juce::jmin (6, second.getWidth()));
            phaseSlider.setBounds (second);
        }
        else if (type == 2)
        {
            smoothButton.setBounds (second.removeFromLeft (juce::jmin (w / 2 - 3, second.getWidth())));
            second.removeFromLeft (juce::jmin (6, second.getWidth()));
            rerollButton.setBounds (second);
        }
        else
        {
            stepCountBox.setBounds (second.removeFromRight (juce::jmin (60, second.getWidth())));
            take (4);
            stepGrid.setBounds (take (60));
        }
    }

    take (6);
    depthLabel.setBounds (take (12));
    depthSlider.setBounds (take (22));
    take (4);
    centerLabel.setBounds (take (12));
    centerSlider.setBounds (take (22));
    take (8);
    // The step type has the tallest layout. In the 372 high editor its last row ends at 292, above
    // the preview strip that starts at 342.
    auto last = take (26);
    removeButton.setBounds (last.removeFromRight (juce::jmin (90, last.getWidth())));
}

void DeviceChainView::ModifierEditor::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (PelPalette::panel);
    g.fillRoundedRectangle (bounds, 6.0f);
    g.setColour (PelPalette::border);
    g.drawRoundedRectangle (bounds.reduced (0.5f), 6.0f, 1.0f);

    const int s = juce::jmin (getHeight(), 30);
    // The 270 wide editor gets a bar of 156. The inner jmax makes the width 0 instead of negative
    // when the editor is narrow.
    const float barW = (float) (juce::jmax (getWidth() - 20, 94) - 94);
    const juce::Rectangle<float> bar (10.0f, (float) (getHeight() - s + 4), barW, (float) juce::jmax (s - 8, 0));
    g.setColour (PelPalette::bg);
    g.fillRoundedRectangle (bar, 3.0f);

    const double t = (juce::Time::getMillisecondCounterHiRes() - openedAtMs) * 0.001;
    g.setColour (PelPalette::accent);
    g.fillRoundedRectangle (bar.withWidth (bar.getWidth() * (float) juce::jlimit (0.0, 1.0, previewValue01 (t))), 3.0f);
}

void DeviceChainView::ModifierEditor::timerCallback()
{
    // The strip height must match the one in paint, as only this area is redrawn 30 times a second
    // and the controls above are left alone.
    const int s = juce::jmin (getHeight(), 30);
    repaint (0, getHeight() - s, getWidth(), s);
}

//==============================================================================
// The step grid

void DeviceChainView::ModifierEditor::StepGrid::paint (juce::Graphics& g)
{
    if (steps == nullptr || steps->empty())
        return;

    const int n = (int) steps->size();
    // Fractional widths let any number of steps fill the grid exactly, with a margin of one pixel
    // on each side of a bar.
    const float cw = (float) getWidth() / (float) n;
    const float h = (float) juce::jmax (getHeight() - 2, 0);

    for (int i = 0; i < n; ++i)
    {
        const juce::Rectangle<float> cellArea (cw * (float) i + 1.0f, 1.0f, juce::jmax (cw - 2.0f, 0.0f), h);
        g.setColour (PelPalette::bg);
        g.fillRoundedRectangle (cellArea, 2.0f);

        // A step at or near zero shows only its background. Other bars grow from the bottom, so
        // 0.5 fills the lower half.
        if (const float v = (*steps)[(size_t) i]; v > 0.001f)
        {
            g.setColour (PelPalette::accent);
            g.fillRoundedRectangle (cellArea.withTop (cellArea.getBottom() - v * h), 2.0f);
        }
    }
}

// Also serves every drag event, so the pointer may lie outside the grid; both the index and the
// value are clamped for that.
void DeviceChainView::ModifierEditor::StepGrid::mouseDown (const juce::MouseEvent& e)
{
    if (steps != nullptr && ! steps->empty())
    {
        const int n = (int) steps->size();
        // In a grid 250 wide with 4 steps a cell is 62.5, so x = 130 sets step 2. The minimum cell
        // width of 1 prevents a division by zero.
        const int index = juce::jlimit (0, n - 1, (int) ((float) e.x / juce::jmax ((float) getWidth() / (float) n, 1.0f)));
        // The top edge is 1 and the bottom 0: in a grid 60 high, y = 15 gives 0.75. A popup-menu
        // click clears the step instead.
        const float value = e.mods.isPopupMenu() ? 0.0f
                                                 : juce::jlimit (0.0f, 1.0f, 1.0f - (float) e.y / (float) juce::jmax (getHeight(), 1));
        (*steps)[(size_t) index] = value;
        repaint();
    }

    // Called after the value is stored, because the editor's handler pushes the step vector at
    // once.
    if (onChange != nullptr)
        onChange (false);
}

void DeviceChainView::ModifierEditor::StepGrid::mouseUp (const juce::MouseEvent&)
{
    // Ends the gesture without another push, the last change having already been sent.
    if (onChange != nullptr)
        onChange (true);
}
