// The add tile's menu: the built-in devices the shown chain may take, grouped by family, the
// hosted effect plug-ins, then on chains that may hold instruments the arpeggiator and the
// three built-in instruments.
#include "daw/devices/chainview/DeviceChainView.h"

#include "daw/content/DeviceFamilies.h"
#include "daw/devices/DeviceLabels.h"
#include "daw/look/Menus.h"

#include <algorithm>
#include <vector>

// An item's ID is firstId plus the type's position in the list, not its place in the menu, so the
// answer can index the list directly. A type that belongs to two families is shown under both with
// the same ID; one that belongs to none lands under OTHER.
void DeviceChainView::addDeviceTypesByFamily (juce::PopupMenu& menu, const juce::StringArray& types, int firstId)
{
    std::vector<bool> used ((size_t) types.size(), false);

    for (const auto& family : deviceFamilies())
    {
        std::vector<int> positions;

        for (int i = 0; i < types.size(); ++i)
            if (family.types.contains (types[i]))
                positions.push_back (i);

        if (positions.empty())
            continue;

        // Sorts positions rather than the types themselves, so the IDs stay tied to the caller's
        // list. Equal labels keep that list's order.
        std::stable_sort (positions.begin(), positions.end(), [&types] (int a, int b)
        {
            return deviceLabel (types[a]).compareIgnoreCase (deviceLabel (types[b])) < 0;
        });

        menu.addSectionHeader (family.header);

        for (const int i : positions)
        {
            menu.addItem (firstId + i, deviceLabel (types[i]), true, false);
            used[(size_t) i] = true;
        }
    }

    bool other = false;

    for (int i = 0; i < types.size(); ++i)
        if (! used[(size_t) i])
        {
            if (! other)
                menu.addSectionHeader ("OTHER");

            other = true;
            menu.addItem (firstId + i, deviceLabel (types[i]), true, false);
        }
}

// Fills types as well as the menu, and addMenuAnswer needs that same list to decode the IDs. With
// 12 types, 1 to 12 are devices, 13 the arpeggiator, and 14 to 16 synth, sampler and drum kit.
// pluginItemBase must lie above n + 4, because the answer tests the lower ranges first.
juce::PopupMenu DeviceChainView::buildAddMenu (juce::StringArray& types) const
{
    juce::PopupMenu menu;
    types = addableTypesFor (nodeId);
    addDeviceTypesByFamily (menu, types, 1);
    const int n = types.size();

    if (chainHostsPlugins() && addablePlugins != nullptr)
    {
        const auto plugins = addablePlugins();

        if (! plugins.isEmpty())
            menu.addSectionHeader ("PLUG-INS");

        for (int i = 0; i < plugins.size(); ++i)
            menu.addItem (pluginItemBase + i, plugins[i]);
    }

    // With no isAudioTrackChain callback set, the chain counts as one that may hold instruments.
    const bool mayHoldInstruments = nodeId != "master" && ! nodeId.startsWith ("return:") && ! nodeId.startsWith ("bus:")
                                    && ! (isAudioTrackChain != nullptr && isAudioTrackChain());

    if (! mayHoldInstruments)
        return menu;

    menu.addSectionHeader ("MIDI FX");
    menu.addItem (n + 1, deviceLabel ("arp"));

    const bool hasInstrument = std::any_of (pluginItems.begin(), pluginItems.end(), [] (const juce::var& item)
    {
        return item.getProperty ("kind", {}).toString() == "instrument" || (bool) item.getProperty ("instrument", false);
    });

    if (! hasInstrument)
    {
        menu.addSectionHeader ("INSTRUMENTS");
        menu.addItem (n + 2, "Synth (4OSC)");
        menu.addItem (n + 3, "Sampler");
        menu.addItem (n + 4, "Drum Kit");
    }

    return menu;
}

// Differs from the instrument rule: return and bus chains take plug-ins but no instruments, while
// a rack chain takes no plug-ins.
bool DeviceChainView::chainHostsPlugins() const
{
    return nodeId != "master" && ! nodeId.startsWith ("rack:");
}

std::function<void (int)> DeviceChainView::addMenuAnswer (const juce::StringArray& types)
{
    // The menu answers asynchronously, when the view may already be deleted; the safe pointer then
    // yields null and the choice is dropped.
    juce::Component::SafePointer<DeviceChainView> safe (this);
    // The plug-ins as the menu was built with them, just before.
    const auto plugins = addablePlugins != nullptr && chainHostsPlugins() ? addablePlugins() : juce::StringArray();

    // Both lists are captured by value, so an ID still means the item that was shown even if the
    // available devices or plug-ins change while the menu is open.
    return [safe, types, plugins] (int id)
    {
        auto* view = safe.getComponent();

        if (view == nullptr)
            return;

        const int n = types.size();

        if (id >= 1 && id <= n)
            view->addDevice (types[id - 1]);
        else if (id == n + 1)
            view->addDevice ("arp");
        else if (id >= n + 2 && id <= n + 4 && view->onAddInstrument != nullptr)
            view->onAddInstrument (id == n + 2 ? "synth" : id == n + 3 ? "sampler" : "drums");
        else if (juce::isPositiveAndBelow (id - pluginItemBase, plugins.size()) && view->onAddPlugin != nullptr)
            view->onAddPlugin (plugins[id - pluginItemBase]);
    };
}

void DeviceChainView::showAddMenu()
{
    juce::StringArray types;
    // The menu must be built first, since this call fills the list that the answer copies on the
    // next line.
    auto menu = buildAddMenu (types);
    menu.showMenuAsync (menus::base().withTargetComponent (&addTile), menus::afterRepaint (addMenuAnswer (types)));
}
