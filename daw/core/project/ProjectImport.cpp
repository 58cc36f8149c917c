// Another project on disk, seen through the brain: its stems listed (project_peek), some of
// them copied into this project as new tracks (project_import), or a track's device chain
// taken onto a track of this one (project_import_chain).
#include "daw/core/project/ProjectImport.h"

#include "daw/agent/BrainParams.h"
#include "daw/agent/ProjectWavs.h"
#include "daw/core/Session.h"
#include "daw/core/project/AudioDrop.h"
#include "daw/session/DawPeekColours.h"

#include "engine/io/CheckedNumbers.h"
#include "engine/model/AudioTrack.h"

#include <juce_graphics/juce_graphics.h>

namespace project_import_detail
{
    // The symbols are spelled as UTF-8 bytes and decoded with fromUTF8, since juce::String's plain
    // char constructor expects ASCII.
    const juce::String importEllipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");
    const juce::String importMiddleDot = juce::String::fromUTF8 (" \xc2\xb7 ");
    const juce::String warning = juce::String::fromUTF8 ("\xe2\x9a\xa0 ");

    /** The entries of an array as texts joined by the separator; empty for anything else. */
    juce::String joinedImportTexts (const juce::var& items, const juce::String& separator)
    {
        juce::StringArray texts;

        // getArray gives null for anything but an array, so a missing property leaves the list
        // empty and joins to an empty string.
        if (auto* list = items.getArray())
            for (const auto& item : *list)
                texts.add (item.toString());

        return texts.joinIntoString (separator);
    }

    bool isNonEmptyImportList (const juce::var& items)    { return items.isArray() && items.size() > 0; }

    // A reply that is no object, or an object without "ok", counts as refused, so callers need no
    // separate check for a request that brought nothing back.
    bool answeredOk (const juce::var& answer)    { return answer.isObject() && (bool) answer.getProperty ("ok", false); }

    /** The brain's reason for refusing an import, as a warning line; empty when it gave none. */
    juce::String importRefusal (const juce::var& answer)
    {
        const auto error = answer.isObject() ? answer["error"].toString().trim() : juce::String();
        return error.isNotEmpty() ? warning + error : juce::String();
    }

    /** What one good import answer brought: the stem and where from, with what was left out. */
    juce::String importSummary (const juce::var& answer)
    {
        // Dropped sends are counted while dropped devices are named: stem "bass" from "Demo" with
        // one send and the devices EQ and Comp left out reads "imported bass from Demo", then "1
        // send dropped (no matching return here)", then "dropped: EQ, Comp", with middle dots
        // between.
        auto text = "imported " + answer["stem_id"].toString() + " from " + answer["source_project"].toString();

        if (const auto& sends = answer["sends_dropped"]; isNonEmptyImportList (sends))
            text << importMiddleDot << sends.size()
                 << (sends.size() == 1 ? " send dropped (no matching return here)" : " sends dropped (no matching returns here)");

        if (const auto& devices = answer["devices_dropped"]; isNonEmptyImportList (devices))
            text << importMiddleDot << "dropped: " << joinedImportTexts (devices, ", ");

        return text;
    }

    /** What a chain import brought, or why it was refused. */
    juce::String chainSummary (const juce::var& answer)
    {
        if (! answeredOk (answer))
            return importRefusal (answer);

        auto message = "chain of " + answer["source_track"].toString() + " (" + answer["source_project"].toString() + ") onto "
                     + answer["stem_id"].toString();

        if (const auto& devices = answer["devices_dropped"]; isNonEmptyImportList (devices))
            message << importMiddleDot << "dropped: " << joinedImportTexts (devices, ", ");

        return message;
    }

    /** Runs the call on the message thread once the errand has handed it over; nothing once
        the session is gone. */
    void onMessageThreadOf (dawcore::Session& session, std::function<void (dawcore::Session&)> call)
    {
        // The queued lambda captures only the call, not the session reference. The session is
        // reached through the link handed back when the lambda runs, so a call passed in here
        // should use its own parameter and capture no session.
        session.brain().later ([call = std::move (call)] (dawcore::BrainLink& link) { call (link.owner()); });
    }

    // Asks the brain to list the project named in peekDir, then leaves all handling of the answer
    // to showPeeked on the message thread. The answer and the client's error text are copied into
    // the closure because it runs after this function has moved on.
    void peek (dawcore::Session& session)
    {
        auto& brain = session.brain().client();
        const auto dir = session.projectImports().peekDir;
        session.host().status ("browsing project" + importEllipsis);
        const auto answer = brain.request ("project_peek", dawagent::brainParams ({ { "dir", dir } }), 30000);
        const auto lastError = brain.lastError;
        onMessageThreadOf (session, [answer, lastError] (dawcore::Session& s) { dawcore::projectimport::showPeeked (s, answer, lastError); });
    }

    // Requests the tracks one after another and reports once at the end. If A is refused and B and
    // C succeed, the host hears C's answer with the summaries of B and C joined. If all three are
    // refused, it hears C's answer and C's reason alone.
    void importTracks (dawcore::Session& session)
    {
        auto& brain = session.brain().client();
        const auto& state = session.projectImports();
        session.host().status ("importing track" + importEllipsis);
        juce::var last, lastGood;
        juce::StringArray summaries;

        for (const auto& track : state.importTracks)
        {
            last = brain.request ("project_import", dawagent::brainParams ({ { "dir", state.importDir }, { "track", track } }), 120000);

            // A refused track is skipped rather than ending the loop, so the tracks after it are
            // still tried.
            if (! answeredOk (last))
                continue;

            lastGood = last;
            // The map is reached through a const reference, so the key is checked before at() is
            // used. An empty text tells addImportedStem to leave the new track's colour alone.
            const auto colour = state.importColours.count (track) > 0 ? state.importColours.at (track) : juce::String();
            onMessageThreadOf (session, [answer = last, colour] (dawcore::Session& s) { dawcore::projectimport::addImportedStem (s, answer, colour); });
            summaries.add (importSummary (last));
        }

        if (lastGood.isObject())
            session.host().importAnswered (lastGood, summaries.joinIntoString (juce::String::fromUTF8 ("  \xc2\xb7  ")));
        else
            session.host().importAnswered (last, importRefusal (last));
    }

    // Unlike a track import, this queues no step on the session itself: the answer and its
    // summary, or the refusal, go straight to the host.
    void importChain (dawcore::Session& session)
    {
        const auto& state = session.projectImports();
        session.host().status ("importing chain" + importEllipsis);
        const auto answer = session.brain().client().request ("project_import_chain",
                                                              dawagent::brainParams ({ { "dir", state.importDir },
                                                                                       { "track", state.importChainTrack },
                                                                                       { "onto", state.importChainOnto } }),
                                                              120000);
        session.host().importAnswered (answer, chainSummary (answer));
    }
}

namespace dawcore::projectimport
{
using namespace project_import_detail;

bool isErrand (const juce::String& name)
{
    return name == "project_peek" || name == "project_import" || name == "project_import_chain";
}

// The names here must match those isErrand accepts; a name added to only one of the two is either
// not recognised as an errand or does nothing when run.
void runErrand (Session& session, const juce::String& name)
{
    if (name == "project_peek")
        peek (session);
    else if (name == "project_import")
        importTracks (session);
    else if (name == "project_import_chain")
        importChain (session);
}

// A failed look returns before the stored colours and folder are touched, so those of the last
// successful look still serve startTrackImport.
void showPeeked (Session& session, const juce::var& answer, const juce::String& lastError)
{
    auto& host = session.host();

    if (! answeredOk (answer))
    {
        // An object answer gives its own "error", or the general text when it has none. Only when
        // the answer is no object does the client's last error count, and the general text again
        // stands in if that is empty.
        const auto error = answer.isObject() ? answer.getProperty ("error", "could not read that project").toString()
                         : lastError.isNotEmpty() ? lastError
                                                  : juce::String ("could not read that project");
        host.projectPeeked ({}, {}, {}, warning + error);
        return;
    }

    auto& state = session.projectImports();
    const auto projectName = answer["name"].toString();
    const juce::File dir (answer["dir"].toString());
    const auto& busColours = answer["bus_colours"];
    // Colours are keyed by stem id alone, so those of the previous project must go before another
    // project's stems with the same ids are stored.
    state.peekedColours.clear();
    state.peekedDir = answer["dir"].toString();

    std::vector<SessionHost::PeekedTrack> tracks;
    const auto palette = [&host] (int index) { return juce::Colour (host.paletteColour (index)); };

    if (auto* list = answer["tracks"].getArray())
    {
        for (const auto& entry : *list)
        {
            const auto stem = entry["stem_id"].toString();
            const auto bus = entry["bus"].toString();
            // The bus name is looked up as a juce::Identifier, so it must be valid as one: "drums"
            // is looked up, while "Drum Bus", with its space, gets an empty bus colour.
            const auto busColour = busColours.isObject() && bus.isNotEmpty() && juce::Identifier::isValidIdentifier (bus)
                                     ? busColours.getProperty (bus, {}).toString()
                                     : juce::String();
            const auto ordinal = tracktion::engine::checked::toInt (entry.getProperty ("ordinal", -1), std::numeric_limits<int>::min(),
                                                                    std::numeric_limits<int>::max(), -1);
            const auto colour = dawsession::resolvePeekedTrackColour (entry["colour"].toString(), bus, busColour, ordinal, palette);

            // A transparent result is not stored, so a later import of that stem finds no colour
            // to apply. The text form kept here is the one Colour::fromString reads back in
            // addImportedStem.
            if (! colour.isTransparent())
                state.peekedColours[stem] = colour.toString();

            const auto devices = joinedImportTexts (entry["devices"], importMiddleDot);
            tracks.push_back ({ stem, devices.isNotEmpty() ? devices : juce::String ("no devices"), dir.getChildFile (entry["wav"].toString()) });
        }
    }

    // An answer without a track array still counts as a successful look and reads "0 tracks".
    const int count = (int) tracks.size();
    host.projectPeeked (projectName, dir, tracks,
                        "browsing " + projectName + importMiddleDot + juce::String (count) + (count == 1 ? " track" : " tracks")
                            + juce::String::fromUTF8 (" \xe2\x80\x94 drag one in"));
}

void addImportedStem (Session& session, const juce::var& answer, const juce::String& colourText)
{
    // The brain's copy, only from inside this project's folder.
    const auto file = dawagent::wavInsideProject (session.folder(), answer["wav"].toString());

    if (file == juce::File())
        return;

    const auto stem = answer["stem_id"].toString();
    // The drop comes before the colouring because the track is then looked up by the same stem id;
    // if no track has it, the colour is skipped.
    drops::dropAudio (session, file, { stem, 0.0, true, false });

    if (colourText.isEmpty())
        return;

    if (auto* track = session.tracks().trackById (stem))
    {
        track->setColour (juce::Colour::fromString (colourText));
        session.host().coloursChanged();
    }
}

// An errand is started by name only, so its arguments are left in projectImports() first, where
// peek reads them.
bool startPeek (Session& session, const juce::String& dir)
{
    session.projectImports().peekDir = dir;
    return session.startErrand ("project_peek");
}

// The list is replaced by this one track and older colours are cleared, so only a colour found
// below goes along. The folder is compared as text with the one the brain's answer gave, so a
// different spelling of the same path imports without the colour.
bool startTrackImport (Session& session, const juce::String& dir, const juce::String& track)
{
    auto& state = session.projectImports();
    state.importDir = dir;
    state.importTracks = juce::StringArray (track);
    state.importColours.clear();

    // A track of the project last looked into comes in with the colour the look showed.
    if (dir == state.peekedDir)
        if (const auto colour = state.peekedColours.find (track); colour != state.peekedColours.end() && colour->second.isNotEmpty())
            state.importColours[track] = colour->second;

    return session.startErrand ("project_import");
}

// Shares importDir with the track import but has its own track and target fields, so the track
// list and colours stay as they were.
bool startChainImport (Session& session, const juce::String& dir, const juce::String& track, const juce::String& onto)
{
    auto& state = session.projectImports();
    state.importDir = dir;
    state.importChainTrack = track;
    state.importChainOnto = onto;
    return session.startErrand ("project_import_chain");
}
}
