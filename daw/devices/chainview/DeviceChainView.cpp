/*
 * Keeps the fold list and the bank memory in step when a chain is renamed, dropped or loses a
 * device. Both are keyed by chain key and "|", and that separator keeps "drum" from matching
 * "drums|comp#0". Only these two containers change here; nothing is laid out or repainted.
 */
#include "daw/devices/chainview/DeviceChainView.h"

#include "daw/devices/MonitorHost.h"
#include "daw/devices/chainview/DeviceChainViewDetail.h"

void DeviceChainView::foldsFollowRename (const juce::String& oldKey, const juce::String& newKey)
{
    const auto prefix = oldKey + "|";

    for (int i = 0; i < foldedDevices.size(); ++i)
        if (foldedDevices[i].startsWith (prefix))
            foldedDevices.set (i, newKey + "|" + foldedDevices[i].substring (prefix.length()));

    if (oldKey == newKey)
        return;

    std::map<juce::String, juce::Array<bool>> moved;

    // Map keys cannot be changed in place, so the entries are copied into a new map.
    for (auto& [key, flags] : bankEnabled)
        moved[key.startsWith (prefix) ? newKey + "|" + key.substring (prefix.length()) : key] = flags;

    bankEnabled = std::move (moved);
}

void DeviceChainView::forgetFolds (const juce::String& key)
{
    const auto prefix = key + "|";

    // Runs backwards because each removal shifts the later items down.
    for (int i = foldedDevices.size(); --i >= 0;)
        if (foldedDevices[i].startsWith (prefix))
            foldedDevices.remove (i);

    for (auto it = bankEnabled.begin(); it != bankEnabled.end();)
        it = it->first.startsWith (prefix) ? bankEnabled.erase (it) : std::next (it);
}

void DeviceChainView::foldsFollowRemoval (const juce::String& chainKey, const juce::String& type, int occurrence)
{
    if (auto found = bankEnabled.find (chainKey + "|" + type); found != bankEnabled.end())
    {
        auto& flags = found->second;

        // Flags are stored by occurrence, so removing one moves the later ones down with their
        // devices.
        if (juce::isPositiveAndBelow (occurrence, flags.size()))
            flags.remove (occurrence);

        // With no band left to switch back on, the memory has no use.
        if (! flags.contains (true))
            bankEnabled.erase (found);
    }

    // The bank boxes fold as one and always carry occurrence 0.
    if (type == "eq" || type == "dynamic_eq")
        return;

    const auto prefix = chainKey + "|" + type + "#";
    juce::StringArray kept;

    for (const auto& key : foldedDevices)
    {
        const auto tail = key.substring (prefix.length());

        if (! key.startsWith (prefix) || tail.isEmpty() || ! tail.containsOnly ("0123456789"))
        {
            kept.add (key);
            continue;
        }

        const int n = tail.getIntValue();

        // When occurrence 1 leaves, "comp#0" stays, "comp#1" is dropped and "comp#2" becomes
        // "comp#1".
        if (n < occurrence)
            kept.add (key);
        else if (n > occurrence)
            kept.add (prefix + juce::String (n - 1));
    }

    foldedDevices = kept;
}
