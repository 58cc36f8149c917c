// The synth preset commands: saving a track's synth sound as a user preset, listing the
// factory bank and the user presets, renaming or moving a user preset and moving one to the
// Trash. Preset files live outside the project, so none of them opens an undo step; the
// stamps on synths are written straight into their state.
#include "daw/commands/core/InstrumentArgs.h"
#include "daw/instruments/SynthPatch.h"
#include "daw/instruments/SynthPresets.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/Track.h"
#include "engine/plugins/FourOscPlugin.h"

namespace synth_preset_commands_detail
{
    using Call = dawcmd::Call;
    using namespace instrumentargs;
    namespace te = tracktion::engine;

    // Texts past these limits are cut and surplus tags dropped without a refusal. The row limit
    // shortens only the rows: 500 matching presets answer 400 rows, with `total` still counting
    // them all.
    constexpr int mostTags = 12, longestTag = 32, longestDescription = 200, mostRows = 400;

    juce::String presetRequired()   { return "preset required: \"Category/Name\" (instrument.preset_list)"; }

    /** The tags of a save, or false when `tags` is no list of words. */
    bool readTags (const juce::var& tags, juce::StringArray& out)
    {
        // A var that holds no array gives null here, so a lone word such as "bass" is refused
        // rather than taken as one tag.
        auto* list = tags.getArray();

        if (list == nullptr)
            return false;

        for (auto& tag : *list)
        {
            // One entry that is blank or no string refuses the whole list. `out` may already hold
            // the earlier words by then, so a caller must not use it after false.
            if (! tag.isString() || tag.toString().trim().isEmpty())
                return false;

            // The cut comes before the duplicate test, so two tags alike in their first 32
            // characters are kept as one.
            const auto word = tag.toString().trim().substring (0, longestTag);

            // The comparison minds case: "Bass" and "bass" are two tags. Entries after the twelfth
            // are still checked above, so a blank thirteenth refuses the save.
            if (! out.contains (word) && out.size() < mostTags)
                out.add (word);
        }

        return true;
    }

    juce::var presetSave (Call& call)
    {
        juce::var refusal;
        auto* track = trackOf (call, refusal);

        if (track == nullptr)
            return refusal;

        // The cast gives null both for a track without an instrument and for one with another
        // instrument, so the one refusal below serves both.
        auto* synth = dynamic_cast<te::FourOscPlugin*> (dawsession::trackInstrument (*track));

        if (synth == nullptr)
            return Call::fail (juce::String::fromUTF8 ("track has no VESSOM synth \xe2\x80\x94 a preset is the 4OSC synth's patch"));

        if (! call.hasArg ("name"))
            return Call::fail ("name required (and category?: " + vessompresets::defaultCategories().joinIntoString ("|")
                               + " or a new one)");

        vessompresets::Meta meta;
        meta.description = call.strArg ("description").trim().substring (0, longestDescription);

        // Missing tags are fine and leave the list empty. The check stands before the save so that
        // malformed tags leave no file behind.
        if (call.hasArg ("tags") && ! readTags (call.args["tags"], meta.tags))
            return Call::fail ("tags is a list of words");

        vessompresets::Ref saved;
        // An empty text means success; `saved` is read only after that, for the id in the reply.
        auto error = vessompresets::save (*synth, call.strArg ("category"), call.strArg ("name"),
                                          call.boolArg ("overwrite", false), meta, &saved);

        if (error.isNotEmpty())
        {
            // The hint hangs on the word "already" in the text from `save`: if that text is
            // reworded, the refusal still works but loses its advice.
            if (error.contains ("already"))
                error << juce::String::fromUTF8 (" \xe2\x80\x94 pass overwrite:true to save over it, or another name");

            return Call::fail (error);
        }

        // No undo step is opened here, so the edit has to be marked by hand to count as having
        // unsaved changes.
        call.edit()->markAsChanged();
        call.host.snapshotOwed (true);

        auto reply = Call::ok();
        setKey (reply, "preset", saved.id());
        // The stamp is read back from the synth, so it must be asked for after the save.
        setKey (reply, "synth_preset", vessompresets::stampVar (*synth));
        return reply;
    }

    /** The lower-cased text a query's words are looked for in. */
    juce::String searchText (const vessompresets::Ref& ref)
    {
        // The fields are joined with spaces and a query word holds none, so a word cannot match
        // across the end of one field and the start of the next.
        return (ref.name + " " + ref.category + " " + ref.description + " " + ref.tags.joinIntoString (" ")).toLowerCase();
    }

    bool inCategory (const vessompresets::Ref& ref, const juce::String& category)
    {
        // "user" and "factory" work as categories beside the real ones: "user" takes each user
        // preset, and also a factory preset whose own category has that name.
        return category.isEmpty() || category.equalsIgnoreCase (ref.category)
            || (ref.user && category.equalsIgnoreCase ("user")) || (! ref.user && category.equalsIgnoreCase ("factory"));
    }

    juce::var presetList (Call& call)
    {
        // The scan comes before `all` and `cached` are read, so that rows, categories and
        // unreadable files reflect the disk as it is now.
        vessompresets::refresh();
        call.host.snapshotOwed (true);

        const auto category = call.strArg ("category").trim();
        juce::StringArray words;
        // Splitting "Warm, Pad" gives "warm", an empty text and "pad"; the empty one is removed. A
        // blank query leaves no words, and then each preset in the category matches.
        words.addTokens (call.strArg ("query").toLowerCase(), " ,", {});
        words.removeEmptyStrings();

        const auto everything = vessompresets::all();
        juce::Array<juce::var> rows;

        for (auto& ref : everything)
        {
            if (rows.size() >= mostRows)
                break;

            if (! inCategory (ref, category))
                continue;

            const auto text = searchText (ref);
            bool matches = true;

            // The words may stand in any order and in different fields, but all must occur, also
            // as parts of longer words: "pad" finds "padded".
            for (auto& word : words)
                matches = matches && text.contains (word);

            if (matches)
                rows.add (vessompresets::rowVar (ref));
        }

        const auto& listing = vessompresets::cached();
        auto reply = Call::ok();
        setKey (reply, "presets", rows);
        // The total counts the presets before category and query are applied: 3 hits among 120
        // answer 3 rows and a total of 120.
        setKey (reply, "total", everything.size());
        setKey (reply, "categories", listing.categories);

        if (! listing.unreadable.isEmpty())
            setKey (reply, "not_presets", listing.unreadable);

        return reply;
    }

    /** The preset `preset` names after a fresh scan, or the refusal. */
    bool findPreset (Call& call, vessompresets::Ref& ref, juce::var& refusal)
    {
        vessompresets::refresh();
        juce::String error;
        // `ref` is assigned even when the search fails, so callers must test the result before
        // using it.
        ref = vessompresets::find (call.strArg ("preset"), error);

        if (error.isNotEmpty())
            refusal = Call::fail (error);

        return error.isEmpty();
    }

    juce::var presetRename (Call& call)
    {
        if (! call.hasArg ("preset"))
            return Call::fail (presetRequired());

        if (! call.hasArg ("name") && ! call.hasArg ("category"))
            return Call::fail ("name or category required: what it should be called, or where it should go");

        vessompresets::Ref old;
        juce::var refusal;

        if (! findPreset (call, old, refusal))
            return refusal;

        vessompresets::Ref moved;
        // A call with only a new name keeps the preset in its category. `old` came from the scan
        // and is left as it was, which the stamps below rely on.
        const auto category = call.hasArg ("category") ? call.strArg ("category") : old.category;

        if (auto error = vessompresets::move (old, category, call.strArg ("name"), &moved); error.isNotEmpty())
            return Call::fail (error);

        // The file has already moved by now, so a missing edit is no failure; there are just no
        // synths to update.
        if (auto* edit = call.edit())
        {
            const auto oldStamp = old.stamp();

            // The walk covers the whole plugin list of each audio track, since more than one synth
            // may carry the old stamp. Without it they would go on naming a preset that is gone.
            for (auto* track : te::getAudioTracks (*edit))
                for (auto* plugin : track->pluginList)
                    if (auto* synth = dynamic_cast<te::FourOscPlugin*> (plugin))
                        if (synth->state[dawsession::synthstamp::ref].toString() == oldStamp)
                        {
                            // The null undo manager keeps the new stamp out of the undo history:
                            // undoing must not bring back a reference to the file's former place.
                            synth->state.setProperty (dawsession::synthstamp::name, moved.name, nullptr);
                            synth->state.setProperty (dawsession::synthstamp::ref, moved.stamp(), nullptr);
                        }

            edit->markAsChanged();
        }

        call.host.snapshotOwed (true);

        auto reply = Call::ok();
        setKey (reply, "preset", moved.id());
        setKey (reply, "was", old.id());
        return reply;
    }

    juce::var presetDelete (Call& call)
    {
        if (! call.hasArg ("preset"))
            return Call::fail (presetRequired());

        vessompresets::Ref ref;
        juce::var refusal;

        if (! findPreset (call, ref, refusal))
            return refusal;

        // Unlike a rename, this walks no tracks: a synth stamped with the preset is not touched
        // here.
        if (auto error = vessompresets::trash (ref); error.isNotEmpty())
            return Call::fail (error);

        call.host.snapshotOwed (true);

        auto reply = Call::ok();
        setKey (reply, "deleted", ref.id());
        setKey (reply, "note", "the file is in the Trash");
        return reply;
    }
}

namespace dawcmd
{
void registerSynthPresetSessionCases (SessionCaseTable& table)
{
    table[11079] = synth_preset_commands_detail::presetSave;
    table[11080] = synth_preset_commands_detail::presetList;
    table[11081] = synth_preset_commands_detail::presetRename;
    table[11082] = synth_preset_commands_detail::presetDelete;
}
}
