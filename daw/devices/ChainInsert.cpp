// What a chain may hold, and ready device entries put into it as one committed change with its
// reports: the chain view's adds and the session's device commands go through here.
#include "daw/devices/ChainInsert.h"

#include "daw/devices/ChainOrder.h"
#include "daw/devices/ChainReplay.h"
#include "daw/devices/DeviceLabels.h"
#include "daw/devices/DeviceChain.h"

#include <map>

namespace chain_insert_detail
{
    constexpr int maxEntries = 128, maxSpaceDevices = 3, maxBankBands = DeviceChain::kBankBands;

    bool isSpaceDevice (const juce::String& type)
    {
        return type == "return_reverb" || type == "return_delay" || type == "return_convolution";
    }

    struct PerTypeLimit
    {
        const char* type;
        int most;
        const char* what;
    };

    // The texts begin with a space because they follow the number directly in the refusal:
    // "already holds 4 of the 4 De-essers a chain can run".
    const PerTypeLimit perTypeLimits[] = {
        { "deess", 4, " De-essers a chain can run" },
        { "band_width", 8, " Band Width devices a chain can run" },
        { "dynamic_eq", 6, " Dynamic EQ bands a chain can run" },
        { "tilt", 4, " Tilt EQs a chain can run" },
        { "spectrogram", 4, " Spectrograms a chain can run" },
    };
}


namespace chain_insert_detail
{
    using chaininsert::countOfType;
    using chaininsert::entriesOf;

    using chaininsert::firstIndexOf;
    using chaininsert::lastIndexOf;

    juce::String rightQuote()   { return juce::String::fromUTF8 ("\xe2\x80\x99"); }
}

namespace chaininsert
{
// The key's prefix decides which types a chain may hold, and insertEntries refuses any type not
// listed. A "vca:" chain holds none, the master and buses have no duck, and a return chain has
// neither duck nor width.
juce::StringArray addableTypes (const juce::String& chainKey)
{
    if (chainKey.startsWith ("vca:"))
        return {};

    if (chainKey == "master")
        return { "eq", "comp", "saturation", "overdrive", "chorus", "flanger", "auto_filter", "dynamic_eq",
                 "mb_comp", "ott", "tilt", "gate", "deess", "transient", "utility", "clip", "width", "limiter",
                 "return_reverb", "return_delay", "return_convolution", "spectrogram" };

    if (chainKey.startsWith ("return:"))
        return { "return_reverb", "return_delay", "return_convolution", "eq", "comp", "saturation", "overdrive",
                 "chorus", "flanger", "auto_filter", "dynamic_eq", "mb_comp", "ott", "tilt", "gate", "deess",
                 "transient", "utility", "clip", "limiter", "spectrogram" };

    juce::StringArray types { "eq", "comp", "saturation", "overdrive", "chorus", "flanger", "auto_filter", "dynamic_eq",
                              "mb_comp", "ott", "tilt", "gate", "transient", "deess", "utility", "width", "clip",
                              "limiter", "return_reverb", "return_delay", "return_convolution", "duck", "spectrogram" };

    if (chainKey.startsWith ("bus:"))
        types.removeString ("duck");

    return types;
}

// Returns an empty string when the new entries fit, else the first limit they break as a sentence
// for the user. The whole batch is counted at once, so a batch that fits only in part is refused
// entirely. A chain without an "entries" array counts as empty.
juce::String capacityRefusal (const juce::var& chain, const juce::String& type, int adding, const juce::String& chainName)
{
    using namespace chain_insert_detail;

    const auto* entries = chain["entries"].getArray();
    int sameType = 0, space = 0;
    const int bankBands = DeviceChain::bankBandsUsed (chain);
    const int total = entries != nullptr ? entries->size() : 0;

    if (entries != nullptr)
    {
        for (const auto& entry : *entries)
        {
            const auto entryType = entry["type"].toString();
            sameType += entryType == type ? 1 : 0;
            space += isSpaceDevice (entryType) ? 1 : 0;
        }
    }

    const auto n = [] (int value) { return juce::String (value); };
    const auto dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");

    // Every entry counts here, also the fader and untyped ones. With 126 entries present 2 more
    // fit, while 3 would make 129 and are refused.
    if (total + adding > maxEntries)
        return chainName + " already holds " + n (total) + " devices" + dash + "a chain holds " + n (maxEntries)
             + "; remove one first";

    if (type == "width" && sameType + adding > 1)
        return chainName + " already has an " + deviceLabel (type) + dash + "one per chain";

    // The three space types share one allowance: two reverbs and a delay fill it, and an IR reverb
    // is then refused too.
    if (isSpaceDevice (type) && space + adding > maxSpaceDevices)
        return chainName + " already holds " + n (space) + " of the " + n (maxSpaceDevices)
             + " space devices (reverb / delay / IR reverb) a chain can run" + dash + "remove one first";

    for (const auto& limit : perTypeLimits)
        if (type == limit.type && sameType + adding > limit.most)
            return chainName + " already holds " + n (sameType) + " of the " + n (limit.most) + limit.what + dash
                 + "remove one first";

    // An added tilt takes two bands of the bank and an eq one, so with a single band left an eq
    // still fits but a tilt does not.
    if ((type == "eq" || type == "tilt") && bankBands + adding * (type == "tilt" ? 2 : 1) > maxBankBands)
        return chainName + "'s EQ bank is full (" + n (bankBands) + " of " + n (maxBankBands) + " bands)" + dash
             + "remove a band first";

    return {};
}

// On these chains a "width" entry stands for the strip's own width. That changes both how it is
// reported and where other devices may be inserted.
bool stripWidthChain (const juce::String& chainKey)
{
    return chainKey != "master" && ! chainKey.startsWith ("return:") && ! chainKey.startsWith ("rack:");
}

// Sets or replaces the stem of a request: "x?a=1&stem=Old" with "Bass" becomes "x?a=1&stem=Bass".
// Everything from the old stem on is cut, so it has to be the last parameter. The master and an
// empty stem get no parameter at all.
juce::String withStem (const juce::String& url, const juce::String& stem)
{
    auto text = url.contains ("&stem=") ? url.upToFirstOccurrenceOf ("&stem=", false, false) : url;

    if (stem.isNotEmpty() && stem != "master")
        text << "&stem=" << juce::URL::addEscapeChars (stem, true, true);

    return text;
}

juce::String reportPrefix()
{
    return "http://127.0.0.1:1";
}

void reportAddedEntry (const std::function<void (const juce::String&)>& post, const juce::String& chainKey, const juce::String& prefix,
                       const juce::String& type, int occurrence, const juce::var& entry)
{
    // The strip's own width is the stem's width, not a device.
    if (type == "width" && stripWidthChain (chainKey))
    {
        // A missing width is sent as 1 and a missing "enabled" as on, the width with four
        // decimals.
        post (prefix + "/api/set_stem?width=" + juce::String ((double) entry.getProperty ("width", 1.0), 4) + stereoizeQuery (entry)
              + "&width_on=" + ((bool) entry.getProperty ("enabled", true) ? "1" : "0"));
        return;
    }

    // The device has to be announced before its settings, because the settings that follow address
    // it by type and occurrence.
    post (prefix + "/api/add_device?device_type=" + juce::URL::addEscapeChars (type, true, true));
    didudad::entryPersistUrls (prefix, type, occurrence, entry, post);
}

// Returns an empty string on success and otherwise the reason for refusing. The refusals come
// before the commit, so the chain is then left unchanged and nothing is posted. The entries go in
// as one block with a single commit, and the reports follow it.
juce::String insertEntries (const Target& target, const juce::String& chainKey, const juce::String& type,
                            const juce::Array<juce::var>& entries, bool masterGuard, int* occurrenceOut, int position)
{
    using namespace chain_insert_detail;

    if (entries.isEmpty())
        return deviceLabel (type) + " has nothing to add";

    if (! addableTypes (chainKey).contains (type))
        return deviceLabel (type) + " can" + rightQuote() + "t live on " + chainKey;

    auto chain = target.chainAsSet();
    auto& list = entriesOf (chain);
    const int before = countOfType (list, type);

    if (const auto refusal = capacityRefusal (chain, type, entries.size(), chainKey); refusal.isNotEmpty())
        return refusal;

    const int oldSize = list.size();
    // A position outside 0 to the list's size, such as -1, means the end.
    int at = juce::isPositiveAndNotGreaterThan (position, oldSize) ? position : oldSize;

    // Other devices stay ahead of the strip's width entry. With 5 entries and the width at index
    // 4, an append at 5 moves to 4; a position already ahead of it is kept.
    if (stripWidthChain (chainKey) && type != "width")
        if (const int width = firstIndexOf (list, "width"); width >= 0)
            at = juce::jmin (at, width);

    // With the guard on, nothing but another limiter may land behind the last limiter. This comes
    // on top of the width rule, and the smaller index wins.
    if (masterGuard && type != "limiter")
        if (const int limiter = lastIndexOf (list, "limiter"); limiter >= 0)
            at = juce::jmin (at, limiter);

    // Counts the entries of this type before the insertion point, which is the number the first
    // new entry has in the committed chain. It differs from before: putting an eq at index 1 of
    // eq, comp, eq gives ahead 1 but before 2.
    int ahead = 0;

    for (int i = 0; i < at; ++i)
        ahead += list.getReference (i)["type"].toString() == type ? 1 : 0;

    if (occurrenceOut != nullptr)
        *occurrenceOut = ahead;

    // Each entry is cloned so that later edits to the chain do not reach the caller's objects, and
    // at + k keeps the batch in its given order.
    for (int k = 0; k < entries.size(); ++k)
        list.insert (at + k, entries.getReference (k).clone());

    target.commit (chain);

    if (target.post == nullptr)
        return {};

    const auto& prefix = target.prefix;

    // The reports number the new entries as if they were added after the existing ones of their
    // type; the order report that follows then puts them in place.
    for (int k = 0; k < entries.size(); ++k)
        reportAddedEntry (target.post, chainKey, prefix, type, before + k, entries.getReference (k));

    if (at == oldSize)
    {
        target.post (prefix + "/api/device_order?" + didudad::orderQuery (target.chainAsSet()));
        return {};
    }

    // The inserted entries take the occurrences after the ones of their type that were there;
    // every other entry keeps the number it had before the insertion.
    juce::StringArray order, after;
    // Inserting an eq at index 1 of eq, comp, eq yields eq#0, eq#2, comp#0, eq#1: the new one
    // takes the number it was announced with. Plain counting along the list would give it eq#1 and
    // confuse it with the old second eq.
    std::map<juce::String, int> kept;

    for (int i = 0; i < list.size(); ++i)
    {
        const auto& e = list.getReference (i);
        const auto t = e["type"].toString();

        // The fader and untyped entries are not devices and get no token; skipping them before
        // both adds keeps the order and after lists the same length.
        if (t.isEmpty() || t == "gain")
            continue;

        const bool inserted = i >= at && i < at + entries.size();
        const int occurrence = inserted ? before + (i - at) : kept[t]++;
        order.add (juce::URL::addEscapeChars (t, true, true) + "#" + juce::String (occurrence));
        after.add (didudad::placeToken (e));
    }

    target.post (prefix + "/api/device_order?order=" + order.joinIntoString (",") + "&after=" + after.joinIntoString (","));
    return {};
}
}
