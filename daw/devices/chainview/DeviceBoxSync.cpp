// A standing device box takes the chain's current values: knobs, switches, the key combo and
// the clipper's oversampling key, without reporting anything back and without touching a
// control the user holds.
#include "daw/devices/chainview/DeviceBox.h"

#include "daw/devices/ChainParams.h"
#include "daw/devices/faces/CompGraph.h"
#include "daw/devices/faces/SpectrogramGraph.h"
#include "engine/io/JsonWriter.h"
#include "engine/io/CheckedNumbers.h"

namespace device_box_sync_detail
{
    /** The combo holds the first item and then exactly the stems, in order. */
    bool comboHolds (const juce::ComboBox& combo, const juce::StringArray& stems)
    {
        // The one extra item is the "Trigger" line at index 0, which is why stem i is compared
        // with item i + 1.
        if (combo.getNumItems() != stems.size() + 1)
            return false;

        for (int i = 0; i < stems.size(); ++i)
            if (combo.getItemText (i + 1) != stems[i])
                return false;

        return true;
    }
}

// Only the repaint and the face feed depend on the entry having changed. The controls are written
// on every call, so one that drifted from the chain returns to its value even when the entry is
// the same as last time.
void DeviceChainView::DeviceBox::sync (const juce::var& entry)
{
    using namespace device_box_sync_detail;

    // The whole entry is compared as JSON text, so a change in any nested value counts, including
    // ones no knob shows.
    if (const auto text = tracktion::engine::json::toString (entry, true, 15); text != entryText)
    {
        const bool wasFilled = entryText.isNotEmpty();
        entryText = text;
        ++entryRevision;

        // The first entry a box receives finds entryText empty and owes the face nothing; only
        // later changes do.
        if (wasFilled && face != nullptr)
            faceFeedOwed = true;

        repaint();
    }

    const bool enabled = (bool) entry.getProperty ("enabled", true);
    powerButton.setToggleState (enabled, juce::dontSendNotification);
    setKnobDim (enabled);

    // The face shows the power state at once; whether it was switched back on (and starts
    // from an empty picture) is the face feed's to see, against `spectrogramOn`.
    if (type == "spectrogram")
        if (auto* sg = dynamic_cast<devicegraphs::SpectrogramGraph*> (face.get()); sg != nullptr && sg->enabled != enabled)
        {
            sg->enabled = enabled;
            sg->repaint();
        }

    if (type == "comp")
    {
        if (const auto ch = entry.getProperty ("channel", "stereo").toString(); ch != channel)
        {
            channel = ch;
            // Mid and side settings live under prefixed keys: with "mid", a base key "ratio" is
            // read as "mid_ratio". Any other channel uses the bare key. baseKeys stays untouched,
            // so switching back and forth never stacks prefixes.
            prefix = ch == "mid" || ch == "side" ? ch + "_" : juce::String();

            for (int j = 0; j < paramKeys.size(); ++j)
                paramKeys.set (j, prefix + baseKeys[j]);
        }

        // Clamping comes before the comparison, so a stored style of 9 becomes 5 once and does not
        // look like a new change at each sync.
        if (const int style = juce::jlimit (0, 5, tracktion::engine::checked::toInt (entry.getProperty ("style", 0))); style != compStyle)
        {
            compStyle = style;
            syncCompAuto();
        }

        // Checked apart from the style change above, so a face that lags behind an unchanged
        // compStyle is still brought up to date.
        if (auto* cg = dynamic_cast<devicegraphs::CompGraph*> (face.get()); cg != nullptr && cg->character != compStyle)
        {
            cg->character = juce::jlimit (0, 5, compStyle);
            cg->repaint();
        }
    }

    for (int j = 0; j < knobs.size(); ++j)
    {
        auto* knob = knobs[j];

        // Writing to a knob under the mouse would pull it away from the user's drag; it catches up
        // at the first sync after release.
        if (knob->isMouseButtonDown())
            continue;

        if (type == "mb_comp" && baseKeys[j].endsWith ("_ratio"))
        {
            // One knob carries two band values: the part of its key before the first "_" names the
            // band, and the sign carries "up". A band with ratio 4 and "up" set shows -4; without
            // "up" it shows 4.
            const auto band = entry.getProperty (baseKeys[j].upToFirstOccurrenceOf ("_", false, false), {});
            const double ratio = juce::jlimit (1.0, 10.0, (double) band.getProperty ("ratio", 2.0));
            knob->setValue ((bool) band.getProperty ("up", false) ? -ratio : ratio, juce::dontSendNotification);
            continue;
        }

        // A compressor without a value of its own for mid or side shows the unprefixed one. When
        // that is missing too, the knob keeps its present value.
        const double fallback = type == "comp" ? readParam (entry, baseKeys[j], knob->getValue()) : knob->getValue();
        knob->setValue (readParam (entry, paramKeys[j], fallback), juce::dontSendNotification);
    }

    for (int j = 0; j < toggles.size(); ++j)
        toggles[j]->setToggleState (toggleValue (entry, toggleKeys[j]), juce::dontSendNotification);

    // An open popup is left alone, since refilling the list would change the items while the user
    // is choosing.
    if (keyCombo != nullptr && ! keyCombo->isPopupActive())
    {
        const auto want = entry.getProperty ("key_stem_id", {}).toString();

        if (view.keySourceNames != nullptr)
        {
            const auto stems = view.keySourceNames (view.nodeId);

            if (! comboHolds (*keyCombo, stems))
            {
                keyCombo->clear (juce::dontSendNotification);
                keyCombo->addItem (type == "auto_filter" ? "Trigger: own input" : "Trigger: none", 1);

                for (int i = 0; i < stems.size(); ++i)
                    keyCombo->addItem (stems[i], i + 2);

                keyCombo->setSelectedId (1, juce::dontSendNotification);
            }
        }

        // Id 1 stands for no key and maps to the empty text, which matches an entry without
        // "key_stem_id".
        const auto current = keyCombo->getSelectedId() == 1 ? juce::String() : keyCombo->getText();

        if (current != want)
        {
            // Selecting the first item beforehand means a key source that is no longer listed
            // shows as the "Trigger" line, not as the previous stem.
            keyCombo->setSelectedId (1, juce::dontSendNotification);

            for (int i = 1; i < keyCombo->getNumItems(); ++i)
                if (keyCombo->getItemText (i) == want)
                {
                    keyCombo->setSelectedItemIndex (i, juce::dontSendNotification);
                    break;
                }
        }
    }

    if (type == "clip")
        osButton.setButtonText (oversampleLabel (tracktion::engine::checked::toInt (entry.getProperty ("oversample", 1))));
}

void DeviceChainView::DeviceBox::syncKnob (const juce::String& key, double value, bool byBase)
{
    // knobs, baseKeys and paramKeys share one index. A key found in neither the chosen list nor
    // its prefix form is ignored.
    if (const int j = (byBase ? baseKeys : paramKeys).indexOf (key); j >= 0)
        knobs[j]->setValue (value, juce::dontSendNotification);
}
