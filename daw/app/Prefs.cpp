/*
 * Reads, checks and writes the application's settings as one JSON object. A single table pairs key
 * names with member pointers, and both load and toJson walk it, letting the member's type choose
 * the conversion. Loading starts from the defaults, lays the file's values over them and ends in
 * clamped; toJson clamps its own copy too, so values out of range are corrected in both
 * directions. A file that holds no JSON object is set aside and the defaults are returned. The
 * record that live hands out is separate: neither load nor save touches it.
 */
#include "Prefs.h"
#include "SettingsPaths.h"
#include "WholeFile.h"

#include "daw/agent/AgentModels.h"
#include "engine/io/CheckedNumbers.h"
#include "engine/io/OutsideText.h"
#include "engine/io/SafeParse.h"
#include "engine/io/JsonWriter.h"

#include <variant>

namespace dawprefs
{

namespace
{
    using Member = std::variant<int Prefs::*, bool Prefs::*, double Prefs::*,
                                juce::String Prefs::*, juce::StringArray Prefs::*>;

    // The alternative held by the variant fixes the setting's type at compile time. A setting of a
    // new type needs an alternative in Member and a branch of its own in readKey, or its value in
    // the file is passed over.
    struct Key { const char* name; Member member; };

    /** The keys of the file, in the file's order. Reader and writer both go by this table. */
    const Key prefsKeys[] = {
        { "audioThreads",         &Prefs::audioThreads },
        { "resamplingQuality",    &Prefs::resamplingQuality },
        { "inputMonitorMode",     &Prefs::inputMonitorMode },
        { "recordBitDepth",       &Prefs::recordBitDepth },
        { "recordFormat",         &Prefs::recordFormat },
        { "recordAdjustmentMs",   &Prefs::recordAdjustmentMs },
        { "retrospectiveSeconds", &Prefs::retrospectiveSeconds },
        { "automationRecordMode", &Prefs::automationRecordMode },
        { "midiInputsOff",        &Prefs::midiInputsOff },
        { "snapOn",               &Prefs::snapOn },
        { "gridMode",             &Prefs::gridMode },
        { "adaptiveLevel",        &Prefs::adaptiveLevel },
        { "fixedIndex",           &Prefs::fixedIndex },
        { "tripletGrid",          &Prefs::tripletGrid },
        { "followEnabled",        &Prefs::followEnabled },
        { "clipEdgeFades",        &Prefs::clipEdgeFades },
        { "undoTransactions",     &Prefs::undoTransactions },
        { "agentModel",           &Prefs::agentModel },
        { "agentEffort",          &Prefs::agentEffort },
        { "agentDefaultsRev",     &Prefs::agentDefaultsRev },
        { "agentFast",            &Prefs::agentFast },
        { "agentMode",            &Prefs::agentMode },
        { "tooltips",             &Prefs::tooltips },
        { "plugin_previews",      &Prefs::plugin_previews },
        { "showIoSection",        &Prefs::showIoSection },
        { "showTrackDelay",       &Prefs::showTrackDelay },
        { "showTimeRuler",        &Prefs::showTimeRuler },
        { "trackDelayInSamples",  &Prefs::trackDelayInSamples },
        { "browserCue",           &Prefs::browserCue },
        { "browserRawPreview",    &Prefs::browserRawPreview },
        { "scanAudioUnits",       &Prefs::scanAudioUnits },
        { "scanVst3System",       &Prefs::scanVst3System },
        { "vst3ExtraFolders",     &Prefs::vst3ExtraFolders },
        { "projectFolder",        &Prefs::projectFolder },
        { "autosaveSeconds",      &Prefs::autosaveSeconds },
        { "autoCheckUpdates",     &Prefs::autoCheckUpdates },
        { "exportBitDepth",       &Prefs::exportBitDepth },
        { "exportDither",         &Prefs::exportDither },
        { "exportFormat",         &Prefs::exportFormat },
        { "exportSampleRate",     &Prefs::exportSampleRate },
        { "exportStems",          &Prefs::exportStems },
        { "exportNormalise",      &Prefs::exportNormalise },
        { "exportNormaliseDb",    &Prefs::exportNormaliseDb },
        { "exportTrimSilence",    &Prefs::exportTrimSilence },
        { "exportFolder",         &Prefs::exportFolder },
    };

    // T is deduced from the value and from the list, so both must have exactly the same type.
    template <typename T>
    bool isOneOf (const T& value, std::initializer_list<T> allowed)
    {
        for (auto& a : allowed)
            if (value == a)
                return true;
        return false;
    }

    // Separate from isOneOf because a juce::String and a list of literals would deduce two
    // different types for T.
    bool isOneOfTexts (const juce::String& value, std::initializer_list<const char*> allowed)
    {
        for (auto* a : allowed)
            if (value == a)   // case-sensitive
                return true;
        return false;
    }

    /** Bounds on what the file may hand over: no setting's text, list or file comes near. */
    constexpr int maxTextChars = 4096;
    // Once a list holds this many items the further ones are dropped; those already taken stay.
    constexpr int maxListItems = 1000;
    constexpr juce::int64 maxFileBytes = 1024 * 1024;

    // Lays one key of the file over the record. The JSON must hold an object, since the pointer is
    // used untested; load checks that before its loop.
    void readKey (Prefs& p, const Key& key, const juce::var& json)
    {
        const juce::Identifier name (key.name);
        const auto* obj = json.getDynamicObject();
        const bool present = obj->hasProperty (name);
        // A missing key yields an empty var, whose getArray() is null. That is why the list branch
        // below can do without the test of present.
        const auto& v = obj->getProperty (name);

        std::visit ([&] (auto member)
        {
            using T = std::remove_reference_t<decltype (p.*member)>;

            // A text longer than any setting holds (pasted or written by something else) is
            // not taken: the default stays, and the next save writes that.
            const auto fits = [] (const juce::var& text)
            {
                return text.isString() && text.toString().length() <= maxTextChars;
            };

            if constexpr (std::is_same_v<T, juce::StringArray>)
            {
                // Items join what the record already holds, without blanks or repeats: "A", "",
                // "A", "B" read into an empty list gives A and B. An item that is not text is
                // skipped and the rest are still read.
                if (auto* arr = v.getArray())
                    for (auto& item : *arr)
                        if (fits (item) && item.toString().isNotEmpty() && (p.*member).size() < maxListItems)
                            (p.*member).addIfNotAlreadyThere (item.toString());
            }
            else if (present)
            {
                // Numbers and switches are converted here without a look at their range; clamped
                // does that once the whole table is read. A string setting whose value is not text
                // keeps its default.
                if constexpr (std::is_same_v<T, int>)               p.*member = tracktion::engine::checked::toInt (v);
                else if constexpr (std::is_same_v<T, bool>)         p.*member = (bool) v;
                else if constexpr (std::is_same_v<T, double>)       p.*member = tracktion::engine::checked::toDouble (v, p.*member);
                else if constexpr (std::is_same_v<T, juce::String>) { if (fits (v)) p.*member = v.toString(); }
            }
        }, key.member);
    }
}

// Gives back usable settings in each case: the defaults for a missing or damaged file, otherwise
// the clamped contents. A missing file is no damage, so nothing is set aside for it.
Prefs load (const juce::File& file, juce::File* keptAside)
{
    Prefs p;

    // Cleared before the first return, so a path found here afterwards comes from this call.
    if (keptAside != nullptr)
        *keptAside = juce::File();

    if (! file.existsAsFile())
        return p;

    // A file far larger than any settings is damaged: it is kept aside unread.
    const auto text = file.getSize() <= maxFileBytes ? tracktion::engine::outsideFileText (file, maxFileBytes) : juce::String ("(too large)");
    // The placeholder text for an oversized file is not blank, so it takes the same path below as
    // a file that did not parse.
    auto json = file.getSize() <= maxFileBytes ? tracktion::engine::safeParseJson (text) : juce::var();

    if (json.getDynamicObject() == nullptr)   // arrays count as objects to var::isObject()
    {
        // Damaged (a blank file holds nothing to lose): kept aside before the defaults are
        // saved over its name.
        if (text.trim().isNotEmpty())
        {
            const auto aside = wholefile::corruptSibling (file, juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S"));

            // The caller hears of the copy only when keepAside reports something other than
            // Kept::no, so a path is not announced for a file that stayed where it was.
            if (wholefile::keepAside (file, aside) != wholefile::Kept::no && keptAside != nullptr)
                *keptAside = aside;
        }

        return p;
    }

    for (auto& key : prefsKeys)
    {
        // Relies on the table's order: agentEffort stands before this key, so the file's effort is
        // already in the record when it is adjusted. Moving this row above it would let the file's
        // old value overwrite the adjusted one.
        if (juce::String (key.name) == "agentDefaultsRev")
        {
            // Older files knew a higher default effort; bring them to the current defaults once.
            auto* obj = json.getDynamicObject();
            // A file without the key counts as revision 0: its "high" becomes "medium". With
            // revision 1 in the file, "high" is the user's own choice and stays.
            int rev = obj->hasProperty ("agentDefaultsRev") ? tracktion::engine::checked::toInt (obj->getProperty ("agentDefaultsRev")) : 0;

            if (rev < 1 && p.agentEffort == "high")
                p.agentEffort = "medium";

            // Set whatever the file said, so the next save records that the step is done and it
            // does not run again.
            p.agentDefaultsRev = 1;
            continue;
        }

        readKey (p, key, json);
    }

    return clamped (std::move (p));
}

// Takes the record by value and returns the corrected copy. Ranges move a value to the nearest
// bound, while fixed choices fall back to one set value. Members not named here pass through
// unchanged.
Prefs clamped (Prefs p)
{
    const int cores = std::max (1, juce::SystemStats::getNumCpus());
    // A negative count becomes 0 and 0 stays 0; on 8 cores, 12 becomes 8.
    p.audioThreads = p.audioThreads < 0 ? 0 : std::min (p.audioThreads, cores);
    p.resamplingQuality = juce::jlimit (0, 3, p.resamplingQuality);
    p.inputMonitorMode = juce::jlimit (0, 2, p.inputMonitorMode);

    if (! isOneOf (p.recordBitDepth, { 16, 24, 32 }))          p.recordBitDepth = 24;
    if (! isOneOfTexts (p.recordFormat, { "wav", "aiff", "flac" })) p.recordFormat = "wav";

    p.recordAdjustmentMs = juce::jlimit (-200.0, 200.0, p.recordAdjustmentMs);

    // No rounding to the nearest choice: 45 and 500 both become 30.
    if (! isOneOf (p.retrospectiveSeconds, { 0, 10, 30, 60, 120 }))  p.retrospectiveSeconds = 30;
    if (! isOneOfTexts (p.automationRecordMode, { "touch", "latch", "write" })) p.automationRecordMode = "latch";

    // Folds other numbers into the two modes: 5 becomes 1, -2 becomes 0.
    p.gridMode = p.gridMode > 0 ? 1 : 0;
    p.adaptiveLevel = juce::jlimit (0, 4, p.adaptiveLevel);
    p.fixedIndex = juce::jlimit (0, 8, p.fixedIndex);
    p.undoTransactions = juce::jlimit (0, 10000, p.undoTransactions);
    p.agentModel = agentmodels::successorOf (p.agentModel);

    if (! isOneOfTexts (p.agentEffort, { "low", "medium", "high", "xhigh", "max" })) p.agentEffort = "medium";

    // Zero is a setting of its own and must not be lifted to the lower bound: 0 stays 0, while 1
    // becomes 5.
    if (p.autosaveSeconds != 0)
        p.autosaveSeconds = juce::jlimit (5, 3600, p.autosaveSeconds);

    if (! isOneOf (p.exportBitDepth, { 16, 24, 32 }))                      p.exportBitDepth = 24;
    if (! isOneOfTexts (p.exportFormat, { "wav", "aiff", "flac", "mp3" }))  p.exportFormat = "wav";
    if (! isOneOf (p.exportSampleRate, { 0, 44100, 48000, 88200, 96000 })) p.exportSampleRate = 0;

    p.exportNormaliseDb = juce::jlimit (-24.0, 0.0, p.exportNormaliseDb);
    return p;
}

juce::File defaultPrefsFile()
{
    return dawpaths::fromEnvironment ("QUORVEL_PREFS_FILE", dawpaths::settingsFolder().getChildFile ("prefs.json"));
}

// Starts out with the defaults on the first call. Callers get a reference to the one record, so a
// change made through it is seen by the others.
Prefs& live()
{
    static Prefs record;
    return record;
}

// Finding the root also creates it on disk. A relative path in the settings is ignored in favour
// of the fallback.
juce::File projectRoot (const Prefs& p)
{
    const auto fallback = dawpaths::musicFolder().getChildFile ("Quorvel");
    auto candidate = p.projectFolder.isNotEmpty() && juce::File::isAbsolutePath (p.projectFolder)
                         ? juce::File (p.projectFolder) : fallback;

    if (! candidate.isDirectory())
        candidate.createDirectory();

    // The chosen folder could not be made, for instance on a drive that is not there, so the
    // fallback is used. The setting itself is left as it is.
    if (! candidate.isDirectory())
        candidate = fallback;

    candidate.createDirectory();
    return candidate;
}

juce::String toJson (const Prefs& record)
{
    const auto p = clamped (record);
    auto* obj = new juce::DynamicObject();
    // The var takes a counted reference to the object and frees it; obj stays valid as long as
    // json does.
    juce::var json (obj);

    for (auto& key : prefsKeys)
    {
        std::visit ([&] (auto member)
        {
            using T = std::remove_reference_t<decltype (p.*member)>;

            if constexpr (std::is_same_v<T, juce::StringArray>)
            {
                juce::Array<juce::var> items;
                for (auto& s : p.*member)
                    items.add (s);
                obj->setProperty (key.name, items);
            }
            else
            {
                obj->setProperty (key.name, p.*member);
            }
        }, key.member);
    }

    return tracktion::engine::json::toString (json, true, 15);
}

bool save (const juce::File& file, const Prefs& p, juce::String* whyNot)
{
    // The folder may not exist yet on a first run. The result here is not tested: a failure shows
    // up in the write that follows.
    file.getParentDirectory().createDirectory();
    return wholefile::write (file, toJson (p), "\r\n", whyNot);
}

} // namespace dawprefs
