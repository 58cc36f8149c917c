// Folding boxes by name (the interpreter's door to the fold gesture) and the folds as the
// edit snapshot reports them.
#include "daw/devices/chainview/DeviceBox.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/devices/chainview/DynEqBox.h"
#include "daw/devices/chainview/EqBankBox.h"
#include "daw/devices/chainview/PluginBox.h"

#include <algorithm>

namespace chain_view_folds_detail
{
    /** The text is a whole number of decimal digits. */
    bool isIndexText (const juce::String& text)
    {
        return text.isNotEmpty() && text.containsOnly ("0123456789");
    }

    /** The bank box stands in the strip the view shows. */
    bool bankShown (const DeviceChainView& view, const juce::Component* box)
    {
        return box != nullptr && std::find (view.stripOrder.begin(), view.stripOrder.end(), box) != view.stripOrder.end();
    }
}

// Returns the new state as 1 or 0, or -1 when the name matches no box. A failed lookup returns
// before the fold list or any box has changed.
int DeviceChainView::setDeviceFolded (const juce::String& which, int mode)
{
    using namespace chain_view_folds_detail;

    // Boxes are never folded in a zoom view.
    if (isZoomView())
        return -1;

    juce::String key;
    DeviceBox* deviceBox = nullptr;
    BankBoxFrame* bankBox = nullptr;
    PluginBox* pluginBox = nullptr;

    if (which.startsWith ("plugin:"))
    {
        const auto indexText = which.substring (7).trim();

        // getIntValue gives 0 for text without digits, so without this check "plugin:abc" would
        // fold the plugin at index 0.
        if (! isIndexText (indexText))
            return -1;

        const int index = indexText.getIntValue();

        for (auto* box : pluginBoxes)
            if (box->index == index)
                pluginBox = box;

        if (pluginBox == nullptr)
            return -1;

        key = foldKey ("plugin:" + pluginBox->name, index);
    }
    else
    {
        // "delay#2" gives type "delay" and occurrence 2, while plain "delay" means occurrence 0.
        const auto type = which.upToFirstOccurrenceOf ("#", false, false).trim();
        const int occurrence = which.contains ("#") ? which.fromFirstOccurrenceOf ("#", false, false).getIntValue() : 0;

        // A bank box that exists but is not in the strip is passed over, and the name is then
        // looked up among the ordinary device boxes.
        if (type == "eq" && bankShown (*this, eqBox.get()))
        {
            bankBox = eqBox.get();
            key = foldKey ("eq", 0);
        }
        else if (type == "dynamic_eq" && bankShown (*this, dynEqBox.get()))
        {
            bankBox = dynEqBox.get();
            key = foldKey ("dynamic_eq", 0);
        }
        else
        {
            for (auto* box : deviceBoxes)
                if (box->type == type && box->occurrence == occurrence)
                    deviceBox = box;

            if (deviceBox == nullptr)
                return -1;

            key = foldKey (type, occurrence);
        }
    }

    // A negative mode toggles what the list holds for this key, 1 folds, and any other value
    // unfolds.
    const bool fold = mode < 0 ? ! foldedDevices.contains (key) : mode == 1;

    if (fold)
        foldedDevices.addIfNotAlreadyThere (key);
    else
        foldedDevices.removeString (key);

    // The flag is written directly here, so child visibility, inner layout and painting must each
    // be brought up to date by hand.
    if (deviceBox != nullptr && deviceBox->folded != fold)
    {
        deviceBox->folded = fold;
        deviceBox->syncFoldVisibility();
        deviceBox->resized();
        deviceBox->repaint();
    }

    // The bank frame hides its face and close key while folded.
    if (bankBox != nullptr)
        bankBox->setFolded (fold);

    if (pluginBox != nullptr)
        pluginBox->setFolded (fold);

    // Runs after the boxes have their new fold state, so the strip is laid out from the current
    // state.
    layoutStrip();
    return fold ? 1 : 0;
}

juce::var DeviceChainView::foldedDevicesVar() const
{
    std::map<juce::String, juce::Array<juce::var>> byChain;

    for (const auto& key : foldedDevices)
    {
        // Keys read as chain, bar, box name. Only the first bar splits, so a later bar stays in
        // the name.
        const auto chain = key.upToFirstOccurrenceOf ("|", false, false);
        auto rest = key.fromFirstOccurrenceOf ("|", false, false);

        if (chain.isEmpty() || ! key.contains ("|"))
            continue;

        // A plugin is reported by index alone: "plugin:Name#2" becomes "plugin:2". The last "#" is
        // used because the plugin's name may contain one itself.
        if (rest.startsWith ("plugin:"))
            rest = "plugin:" + rest.fromLastOccurrenceOf ("#", false, false);
        else if (rest.endsWith ("#0"))
            rest = rest.dropLastCharacters (2);

        byChain[chain].add (rest);
    }

    auto* folds = new juce::DynamicObject();

    for (auto& [chain, items] : byChain)
        folds->setProperty (juce::Identifier (chain), items);

    return juce::var (folds);
}
