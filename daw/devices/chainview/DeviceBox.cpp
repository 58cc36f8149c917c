/*
 * Builds a device box's controls from its chain entry and wires them to the view's edit path. The
 * constructor settles the entry's shape first, because the knob list and the parameter keys depend
 * on it, then makes knobs, extras and face in that order. A knob, its caption and its two keys
 * share one index across four lists, so these must grow together. Starting values are set without
 * notification, and edits flow from the controls' callbacks to the view, uncommitted during a drag
 * and committed on release. Held listen keys are remembered in flags so that they can be let go
 * when the box is destroyed.
 */
#include "daw/devices/chainview/DeviceBox.h"

#include "daw/devices/DeviceParamSpecs.h"
#include "daw/devices/faces/FaceFramework.h"
#include "daw/look/HardwareLook.h"
#include "daw/look/KnobBehaviour.h"
#include "daw/look/PelPalette.h"
#include "daw/look/SpokenNames.h"
#include "engine/io/CheckedNumbers.h"

#include <cmath>

bool DeviceChainView::DeviceBox::toggleValue (const juce::var& entry, const juce::String& key)
{
    auto* object = entry.getDynamicObject();

    if (object == nullptr)
        return false;

    // A key that is present wins even when it is false: with "invert" true and "invert_left"
    // false, the left switch is off and a missing "invert_right" is on.
    if (object->hasProperty (key))
        return (bool) object->getProperty (key);

    if (key.startsWith ("invert_"))
        return (bool) object->getProperty ("invert");

    return false;
}

juce::String DeviceChainView::DeviceBox::oversampleLabel (int n)
{
    return n < 2 ? juce::String ("OS") : juce::String (n) + juce::String::fromUTF8 ("\xc3\x97");
}

bool DeviceChainView::DeviceBox::isKnobFace (const juce::String& t)
{
    // Built on the first call and then reused. Knobs of these types also redraw the face on every
    // value change.
    static const juce::StringArray types { "limiter", "transient", "tilt", "comp", "deess", "duck", "gate", "mb_comp", "ott",
                                           "clip", "overdrive", "return_delay", "return_reverb", "return_convolution",
                                           "band_width", "width", "imager", "utility", "flanger", "auto_filter", "chorus" };
    return types.contains (t);
}

namespace device_box_detail
{
    // One parameter row with its own copies of the texts, so that the three-band list and the rows
    // of the device table run through the same loop.
    struct Spec
    {
        juce::String label, key;
        double min, max;
        int decimals;
        bool log;
    };

    /** The knob strip of a three-band saturation. */
    std::vector<Spec> multibandSaturationSpecs()
    {
        return { { "Lo Drv", "low_drive_db", 0, 24, 1, false },  { "Lo Mix", "low_mix", 0, 1, 2, false },
                 { "Lo Lvl", "low_output_db", -12, 12, 1, false }, { "Mid Drv", "mid_drive_db", 0, 24, 1, false },
                 { "Mid Mix", "mid_mix", 0, 1, 2, false },         { "Mid Lvl", "mid_output_db", -12, 12, 1, false },
                 { "Hi Drv", "high_drive_db", 0, 24, 1, false },   { "Hi Mix", "high_mix", 0, 1, 2, false },
                 { "Hi Lvl", "high_output_db", -12, 12, 1, false }, { "Mix", "mix", 0, 1, 2, false } };
    }

    // Equal turns multiply the value by equal factors: from 10 to 1000, the half-way position is
    // 100. The caller must ensure that min is above 0 and below max, or the divisions and
    // logarithms break down. The inverse raises values below the minimum to it before taking the
    // logarithm, and the last function only clamps, without steps.
    juce::NormalisableRange<double> logRange (double min, double max)
    {
        return { min, max,
                 [] (double lo, double hi, double p) { return lo * std::pow (hi / lo, p); },
                 [] (double lo, double hi, double v) { return std::log (juce::jmax (v, lo) / lo) / std::log (hi / lo); },
                 [] (double lo, double hi, double v) { return juce::jlimit (lo, hi, v); } };
    }

    void paletteColours (juce::TextButton& b)
    {
        b.setColour (juce::TextButton::buttonColourId, PelPalette::panelHi);
        b.setColour (juce::TextButton::buttonOnColourId, PelPalette::accent);
        b.setColour (juce::TextButton::textColourOffId, PelPalette::textDim);
        b.setColour (juce::TextButton::textColourOnId, PelPalette::bg);
    }

}

DeviceChainView::DeviceBox::DeviceBox (DeviceChainView& v, const juce::String& t, int occ, const juce::var& entry, int index)
    : view (v), type (t), occurrence (occ), chainIndex (index)
{
    using namespace device_box_detail;
    setOpaque (true);
    // Added first and hidden, so that the controls added after it lie in front.
    addChildComponent (console);

    // Power and removal.
    const bool enabled = (bool) entry.getProperty ("enabled", true);
    hw::powerGlyph (powerButton, "Device on / off");
    powerButton.setClickingTogglesState (true);
    powerButton.setToggleState (enabled, juce::dontSendNotification);
    // The button has already flipped when this runs, so its toggle state is the new one.
    powerButton.onClick = [this] { view.powerFromBox (type, occurrence, -1, powerButton.getToggleState()); };
    addAndMakeVisible (powerButton);

    console.isLit = [this] { return powerButton.getToggleState(); };
    // The console's key has no state of its own. It flips the power button silently and then sends
    // the change itself, so one click gives one edit.
    console.onPowerClick = [this]
    {
        powerButton.setToggleState (! powerButton.getToggleState(), juce::dontSendNotification);
        view.powerFromBox (type, occurrence, -1, powerButton.getToggleState());
        console.repaint();
    };

    removeButton.onClick = [this] { view.removeDevice (type, occurrence, true); };
    DeviceChainView::styleHeaderX (removeButton);
    addAndMakeVisible (removeButton);

    // The entry's shape.
    satMultiband = type == "saturation" && entry.getProperty ("low", {}).isObject();
    const auto entryChannel = entry.getProperty ("channel", "stereo").toString();

    // With "mid" the key "ratio" is edited as "mid_ratio"; any channel other than mid or side
    // leaves the prefix empty. This must be settled before the knobs are built, as they capture
    // the full key.
    if (type == "comp" && (entryChannel == "mid" || entryChannel == "side"))
        prefix = entryChannel + "_";

    std::vector<Spec> specs;

    if (satMultiband)
        specs = multibandSaturationSpecs();
    else
        for (const auto& s : deviceParamSpecs (type))
            if (! (type == "limiter" && juce::String (s.key) == "target_lufs_i" && view.nodeId != "master"))
                specs.push_back ({ s.label, s.key, s.min, s.max, s.decimals, s.log });

    for (const auto& s : specs)
        buildKnob (s.label, s.key, s.min, s.max, s.decimals, s.log, entry);

    addChildComponent (smokedStrip);

    if (type == "comp")
    {
        // A stored style outside 0 to 5 is pulled to the nearer end.
        compStyle = juce::jlimit (0, 5, tracktion::engine::checked::toInt (entry.getProperty ("style", 0)));
        channel = entryChannel;
    }

    // The second argument includes nested children, so the pointer is also noticed over the knobs
    // and the face.
    if (type == "match_eq")
        addMouseListener (&bandHover, true);

    buildExtras (entry);
    buildFace (entry);
    // Comes last because it walks the finished knobs and repaints the finished face.
    syncCompAuto();
}

DeviceChainView::DeviceBox::~DeviceBox()
{
    // A box destroyed while a listen key is down gets no button release, so the listening has to
    // be ended here.
    releaseHolds();
    // Removing a listener that was never added does nothing, so the type need not be checked.
    removeMouseListener (&bandHover);
}

// Appends one knob with its caption and keys. The first matching value mapping wins: the signed
// ratio, the fixed logarithmic keys, a row of the clamp table, then a plain range with an optional
// skew. The callbacks are attached after the starting value is set.
void DeviceChainView::DeviceBox::buildKnob (const juce::String& label, const juce::String& key, double min, double max, int decimals,
                                            bool log, const juce::var& entry)
{
    using namespace device_box_detail;

    auto* caption = knobLabels.add (new juce::Label ({}, label.toUpperCase()));
    caption->setJustificationType (juce::Justification::centred);
    caption->setColour (juce::Label::textColourId, PelPalette::textFaint);
    caption->setFont (juce::Font (8.0f, juce::Font::bold).withExtraKerningFactor (0.1f));
    addAndMakeVisible (caption);

    auto* knob = knobs.add (new juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox));
    dawui::speakAs (*knob, dawui::spokenParamName (key), deviceLabel (type));

    // Band knobs take their tint from the key's prefix; a key without one, such as "mix", gets
    // none.
    if (type == "mb_comp" || satMultiband)
    {
        if (key.startsWith ("low_"))
            knob->getProperties().set ("tint", (juce::int64) 0xffc678dd);
        else if (key.startsWith ("mid_"))
            knob->getProperties().set ("tint", (juce::int64) 0xff5b9be8);
        else if (key.startsWith ("high_"))
            knob->getProperties().set ("tint", (juce::int64) 0xff7be08f);
    }

    // The sign of this dial carries the direction: 4 means ratio 4 with "up" off, -4 means ratio 4
    // with "up" on.
    const bool ratioKnob = type == "mb_comp" && key.endsWith ("_ratio");
    // The limits are checked here because logRange divides by the logarithm of max over min.
    const bool logKnob = min > 0.0 && min < max
                         && ((type == "return_delay" && key == "delay_ms") || (type == "return_reverb" && key == "decay_s")
                             || (type == "flanger" && key == "rate_hz"));
    const auto* row = findDeviceParamClamp (type.toRawUTF8(), key.toRawUTF8());

    if (ratioKnob)
    {
        knob->setRange (-10.0, 10.0, 0.0);
        knob->getProperties().set ("uxNoPlus", true);
    }
    else if (logKnob)
    {
        knob->setNormalisableRange (logRange (min, max));
    }
    else if (row != nullptr && row->kind != 0)
    {
        // Copied so that the range's function keeps its own clamp data.
        const ParamClamp clamp = *row;
        const bool logMap = min > 0.0 && row->kind == 2;
        // Kind 2 with a positive minimum turns logarithmically, other non-zero kinds linearly:
        // from 20 to 2000, half way is 200 or 1010. The last function passes each value through
        // the device clamp, so the knob shows what the clamp yields rather than the raw position.
        knob->setNormalisableRange ({ min, max,
                                      [logMap] (double lo, double hi, double p)
                                      { return logMap ? lo * std::pow (hi / lo, p) : lo + (hi - lo) * p; },
                                      [logMap] (double lo, double hi, double v)
                                      { return logMap ? std::log (juce::jmax (v, lo) / lo) / std::log (hi / lo) : (v - lo) / (hi - lo); },
                                      [clamp] (double, double, double v) { return (double) clampDeviceParam (clamp, (float) v); } });
    }
    else
    {
        knob->setRange (min, max, 0.0);

        if (log)
        {
            // 1000 for an audio range that starts above 0 Hz; else the geometric middle.
            double mid = max > 1000.0 && min > 0.0 && min < 1000.0 ? 1000.0 : std::sqrt (max * juce::jmax (min, 1.0));
            // Keeps the middle at least 1 away from the ends of a range that spans 2 or more: from
            // 2 to 4 the root is 2.83, which becomes 3.
            mid = mid < min + 1.0 ? min + 1.0 : juce::jmin (mid, max - 1.0);
            knob->setSkewFactorFromMidPoint (mid);
        }
        else if (key.endsWith ("ratio"))
        {
            // Puts ratio 3 at half turn, giving the low ratios more travel.
            knob->setSkewFactorFromMidPoint (3.0);
        }
    }

    knob->setNumDecimalPlacesToDisplay (decimals);

    if (const auto* names = deviceValueNames (type, key))
    {
        const juce::StringArray list = *names;
        // The name list is copied into the function. The value is rounded and then clamped to the
        // list, so with three names both 1.7 and 5 show the last one.
        knob->textFromValueFunction = [list] (double value)
        {
            const int i = juce::jlimit (0, list.size() - 1, (int) std::nearbyint (value));
            return list[i].toUpperCase();
        };
        // Typed text is matched in lower case against the names as they are listed; text that
        // matches none is read as a number.
        knob->valueFromTextFunction = [list] (const juce::String& text)
        {
            const auto wanted = text.trim().toLowerCase();
            const int i = list.indexOf (wanted);
            return i >= 0 ? (double) i : wanted.getDoubleValue();
        };
        // The slider's text was made before these functions were set, so it is renewed here.
        knob->updateText();
    }

    if (type == "return_reverb")
        knob->getProperties().set ("revKnob", key == "decay_s" ? 0 : 11);

    if (log)
        knob->getProperties().set ("uxFreq", true);

    if (type == "gate" && key == "sc_hpf_hz")
        knob->getProperties().set ("uxOff", 0.0);
    else if ((type == "gate" && key == "sc_lpf_hz") || (type == "deess" && key == "top_hz"))
        knob->getProperties().set ("uxOff", 20000.0);

    // The first list holds the key that edits use, the second the key without the channel prefix,
    // which lets code match a parameter on whichever channel.
    paramKeys.add (prefix + key);
    baseKeys.add (key);

    if (ratioKnob)
    {
        const auto band = key.upToFirstOccurrenceOf ("_", false, false);
        const auto object = entry.getProperty (band, {});
        // A missing ratio reads as 2, and a stored one is limited to 1 to 10 before the sign is
        // applied.
        const double ratio = juce::jlimit (1.0, 10.0, (double) object.getProperty ("ratio", 2.0));
        knob->setValue ((bool) object.getProperty ("up", false) ? -ratio : ratio, juce::dontSendNotification);

        // One dial writes two parameters. At -4 it sends ratio 4 and "up" 1; between -1 and 1 the
        // ratio stays at 1 and only the sign decides "up". Both edits carry the same commit flag,
        // so they are finished together on release.
        auto write = [this, band, knob] (bool commit)
        {
            const double v = knob->getValue();
            view.editParam ("mb_comp", occurrence, band + "_ratio", juce::jlimit (1.0, 10.0, juce::jmax (std::abs (v), 1.0)), commit);
            view.editParam ("mb_comp", occurrence, band + "_up", v < 0.0 ? 1.0 : 0.0, commit);
        };
        knob->onValueChange = [write] { write (false); };
        knob->onDragEnd = [write] { write (true); };
    }
    else
    {
        const double flat = readParam (entry, key, min);
        // A compressor on the mid or side channel falls back to the plain key: without "mid_ratio"
        // the knob shows "ratio", and without that the minimum.
        knob->setValue (type == "comp" ? readParam (entry, prefix + key, flat) : flat, juce::dontSendNotification);
        const auto full = prefix + key;

        // Sends the value uncommitted, then hands it to a knob face before the repaint, so that
        // the face draws the new value without waiting for its next feed. A face of another class
        // is only repainted.
        knob->onValueChange = [this, knob, full]
        {
            view.editParam (type, occurrence, full, knob->getValue(), false);

            if (face != nullptr && (isKnobFace (type) || type == "saturation"))
            {
                if (auto* kf = dynamic_cast<devicegraphs::KnobFace*> (face.get()))
                    kf->setLiveParam (full, knob->getValue());

                face->repaint();
            }
        };
        knob->onDragStart = [this, full] { view.reportParamTouched (type, occurrence, full); };
        // The release sends the value once more, this time committed.
        knob->onDragEnd = [this, knob, full] { view.editParam (type, occurrence, full, knob->getValue(), true); };
    }

    addAndMakeVisible (knob);
    hw::attachKnobUX (*knob, nullptr);

    // A zoomed box prints its knob values in the console, so the value popup is turned off there.
    if (view.isZoomView())
        knob->setPopupDisplayEnabled (false, false, nullptr, 2000);
}

void DeviceChainView::DeviceBox::styleListenKey (juce::TextButton& button)
{
    device_box_detail::paletteColours (button);
    addAndMakeVisible (button);
}

// Adds the controls that are not knobs. The listen keys, the oversampling key and the trigger list
// depend on the type; the switches at the end come from a table looked up for whichever type the
// box has.
void DeviceChainView::DeviceBox::buildExtras (const juce::var& entry)
{
    using namespace device_box_detail;

    if (type == "clip")
    {
        styleListenKey (osButton);
        osButton.setButtonText (oversampleLabel (tracktion::engine::checked::toInt (entry.getProperty ("oversample", 1))));
        osButton.onClick = [this]
        {
            // Read from the chain at the click, and before the edit, because the entry may have
            // changed since the box was built. From 1 the click writes 2; from 4 it writes 1 and
            // the label returns to "OS".
            const double was = (double) view.findEntry ("clip", occurrence).getProperty ("oversample", 1);
            view.editParam ("clip", occurrence, "oversample", was < 2.0 ? 2.0 : 1.0, true);
            osButton.setButtonText (was > 1.0 ? juce::String ("OS") : oversampleLabel (2));
        };

        deltaButton.setButtonText (juce::String::fromUTF8 ("\xce\x94"));
        styleListenKey (deltaButton);
        // This callback also fires when the pointer merely enters or leaves the button. Comparing
        // with the stored flag passes on presses and releases only.
        deltaButton.onStateChange = [this]
        {
            if (const bool held = deltaButton.isDown(); held != deltaHeld)
            {
                deltaHeld = held;
                view.setClipDelta (occurrence, held);
            }
        };
    }
    else if (type == "width")
    {
        for (auto* b : { &midButton, &sideButton })
        {
            styleListenKey (*b);
            b->onStateChange = [this, b]
            {
                const bool mid = b == &midButton;
                // A reference to the flag of the button concerned, so the assignment below records
                // what releaseHolds must later undo; the two keys are tracked separately.
                auto& was = mid ? midHeld : sideHeld;

                if (const bool held = b->isDown(); held != was)
                {
                    was = held;
                    view.setLiveDeviceFlag ("width", occurrence, mid ? "listen_mid" : "listen_side", held);
                }
            };
        }
    }
    else if (type == "deess")
    {
        styleListenKey (scButton);
        scButton.setTooltip ("Hold while audio is playing: solos the raw detector band (never saved, can't leak into an export)");
        scButton.onStateChange = [this]
        {
            if (const bool held = scButton.isDown(); held != scHeld)
            {
                scHeld = held;
                view.setDeessListen (occurrence, held);
            }
        };
    }
    else if (type == "duck" || type == "auto_filter")
    {
        keyCombo = std::make_unique<juce::ComboBox>();
        // Id 1 stands for no outside source, and the names that follow count from 2. Without a
        // name callback this stays the only item.
        keyCombo->addItem (type == "duck" ? "Trigger: none" : "Trigger: own input", 1);

        if (view.keySourceNames != nullptr)
        {
            int id = 2;

            for (const auto& name : view.keySourceNames (view.nodeId))
                keyCombo->addItem (name, id++);
        }

        keyCombo->setSelectedId (1, juce::dontSendNotification);
        const auto keyStem = entry.getProperty ("key_stem_id", {}).toString();

        // Starts behind the fixed first item. A stored source that is no longer in the list leaves
        // that first item selected.
        for (int i = 1; i < keyCombo->getNumItems(); ++i)
            if (keyStem.isNotEmpty() && keyCombo->getItemText (i) == keyStem)
            {
                keyCombo->setSelectedItemIndex (i, juce::dontSendNotification);
                break;
            }

        keyCombo->onChange = [this]
        {
            const int id = keyCombo->getSelectedId();

            // An id of 0 means that nothing is selected, so no source is sent.
            if (id <= 0)
                return;

            // The fixed item is sent as "none" for both types, although its label differs between
            // them.
            const auto source = id == 1 ? juce::String ("none") : keyCombo->getText();

            if (type == "duck" && view.onDuckKey != nullptr)
                view.onDuckKey (view.nodeId, source);
            else if (type == "auto_filter" && view.onFilterKey != nullptr)
                view.onFilterKey (view.nodeId, source);
        };
        addAndMakeVisible (*keyCombo);

        if (type == "duck")
        {
            scAutoButton = std::make_unique<juce::TextButton> ("SC AUTO");
            scAutoButton->setColour (juce::TextButton::textColourOffId, PelPalette::textDim);
            // The click only passes on a written request; it changes no trigger by itself and does
            // nothing without a handler.
            scAutoButton->onClick = [this]
            {
                if (view.onAskAgent != nullptr)
                    view.onAskAgent ("Sidechain check on '" + view.nodeId
                                     + "': find the strongest low-end or masking collision involving this track, set its Duck's "
                                       "trigger to the best source (duck.set_key), pick the curve, length and mix that fit the "
                                       "audio, and report what you used. If a duck makes no sense here, say why and remove it.");
            };
            addAndMakeVisible (*scAutoButton);
        }
    }

    for (const auto& spec : deviceToggleSpecs (type))
    {
        auto* button = toggles.add (new juce::TextButton (juce::String::fromUTF8 (spec.label)));
        const juce::String key (spec.key);
        button->setClickingTogglesState (true);
        button->setToggleState (toggleValue (entry, key), juce::dontSendNotification);
        button->setColour (juce::TextButton::buttonOnColourId, PelPalette::accent);
        button->setColour (juce::TextButton::textColourOnId, PelPalette::bg);
        // The switch has flipped before this runs, so its new state is written as 1 or 0 and
        // committed at once.
        button->onClick = [this, button, key] { view.editParam (type, occurrence, key, button->getToggleState() ? 1.0 : 0.0, true); };

        if (key == "ping_pong")
            button->setTooltip ("Ping-Pong\nThe echoes alternate left and right: the first on the left, the next on the right, each "
                                "one a delay later and Feedback quieter.");

        addAndMakeVisible (button);
        // Added together with its button, so that a switch and its key keep the same index.
        toggleKeys.add (key);
    }
}

void DeviceChainView::DeviceBox::syncCompAuto()
{
    if (type != "comp")
        return;

    // Style 4 locks both knobs and every other style frees them again. Base keys are compared, so
    // "mid_ratio" is locked just like "ratio".
    for (int j = 0; j < knobs.size(); ++j)
        knobs[j]->setEnabled (! (compStyle == 4 && (baseKeys[j] == "ratio" || baseKeys[j] == "knee_db")));

    if (face != nullptr)
        face->repaint();
}

// Each flag is cleared before the view is told, so a call that leads back here does not send the
// same release twice. With no key held nothing is sent, and repeated calls are harmless.
void DeviceChainView::DeviceBox::releaseHolds()
{
    if (scHeld)
    {
        scHeld = false;
        view.setDeessListen (occurrence, false);
    }

    if (deltaHeld)
    {
        deltaHeld = false;
        view.setClipDelta (occurrence, false);
    }

    if (midHeld)
    {
        midHeld = false;
        view.setLiveDeviceFlag ("width", occurrence, "listen_mid", false);
    }

    if (sideHeld)
    {
        sideHeld = false;
        view.setLiveDeviceFlag ("width", occurrence, "listen_side", false);
    }
}

juce::String DeviceChainView::DeviceBox::lfoTarget (int j) const
{
    // The first occurrence carries no number. The full key is used, so the mid ratio of the second
    // compressor is "comp#1.mid_ratio".
    return type + (occurrence > 0 ? "#" + juce::String (occurrence) : juce::String()) + "." + paramKeys[j];
}

void DeviceChainView::DeviceBox::setFace (std::unique_ptr<juce::Component> newFace)
{
    // The old face leaves the child list while it still exists; the assignment below destroys it.
    if (face != nullptr)
        removeChildComponent (face.get());

    face = std::move (newFace);

    if (face != nullptr)
    {
        addAndMakeVisible (*face);
        // The face goes behind the other children, so that the knobs and keys over it stay visible
        // and receive the mouse.
        face->toBack();
    }

    // Adding the face made it visible even in a folded box, so visibility is settled again. The
    // layout is then run by hand, because a new child has no bounds yet and the box's own size has
    // not changed.
    syncFoldVisibility();
    resized();
}
