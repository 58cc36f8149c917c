#pragma once

#include "daw/session/DawOpening.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

namespace tracktion::engine { class Edit; class Engine; class ProjectItem; }

namespace dawcore
{
    class Session;

    /** Switching a session to another edit of its project: what keeps the open edit, and the
        load of the other one. A session that owns its edit switches with these alone
        (Session::openEditItem), the one switch for a session on its own and for the session
        window alike; what shows the session hears it through the host (editLeaving,
        editTakenUp, editOpened). Message thread. */
    namespace editswitch
    {
        /** The refusals of a switch that come before the open edit is saved, once the asides'
            answers still to come were dropped (chatsend::dropAsides: they can no longer land
            in the edit they were asked in): what the host holds it with
            (SessionHost::editLeaveRefusal), an errand that runs ("can't switch edits during a
            run"), an export that renders it, a render of it ("can't switch edits while a
            track is freezing"). Void when the switch may go on. */
        juce::var refusal (Session& session);

        /** Loads and heals the edit a switch opens; a missing or empty file makes a new edit
            of that file instead (`fresh`). Null when the file is damaged (it is left unread)
            or could not be read. `beforeLoad` hears the file first (the crash guard notes
            what the load will host). */
        std::unique_ptr<tracktion::engine::Edit> loadEdit (tracktion::engine::Engine& engine, const juce::File& file,
                                                           const juce::File& projectFolder, bool& fresh,
                                                           std::vector<dawsession::FreezeSaid>& freezes,
                                                           const std::function<void (const juce::File&)>& beforeLoad = {});

        /** The loaded edit becomes the item's: its id set, and its load and healing neither a
            change of the user's nor a step of the history. */
        void takeOver (tracktion::engine::Edit& edit, const tracktion::engine::ProjectItem& item);

        /** The session lets go of the edit a switch leaves, before the new one replaces it (the
            session's own or the window's): what the brain has not heard of it parked in its
            brain folder (closing::parkUnheard), the control surfaces detached from it, and no
            chain of it mapped by node. */
        void leave (Session&);

        /** The switch's own steps of taking up the edit it loaded, once it is the session's
            edit (the session's own or the window's) and the opening's steps for an edit
            taken up ran (opening::takeUpEdit: its chains mapped, its metronome, its mappings,
            its tempo, its reading): made the item's (takeOver), its freezes whose renders did
            not survive owed (daw/core/LostFreezes.h, `now`: millisecond counter), the takes
            it already plays known and the user's undo preferences applied. What changed the
            edit before it (its metronome, its chains' mapped parameters) is no change of the
            user's either. */
        void takeUp (Session&, const tracktion::engine::ProjectItem& item, std::vector<dawsession::FreezeSaid> freezes,
                     juce::uint32 now);

        /** What records in the edit a switch leaves lands in it first: a take that records
            stops without being discarded and is checked (takecheck::stopped), the slot takes
            under way land on their pads with their loops and the slots' records given back.
            The session window's finishRollingRecording forwards to it. */
        void finishTakes (Session&);

        /** The failure of a switch whose save of the open edit failed (`why`: the save's line). */
        juce::var saveFailed (const juce::String& why);
        /** The failure of a switch whose edit file could not be loaded. */
        juce::var loadFailed (const juce::File& file);
        /** What the session knew of the brain's view of the edit it leaves goes with it: the
            brain's strips, stems, roles, facts, chains, routing and tempo map, the stems
            registered, excluded and taken out, the maps owed after a turn, the last mix
            result, the readout, the reference track, the grid's settling and the turns' mix
            marks. */
        void forgetBrainOfEdit (Session&);

        /** The brain's folder follows the switch from `from` to `to`: the renames still owed to
            the brain stay with the folder of the edit they were made in (parked there) and
            those owed in `to` are taken up; `to` is made (a scratch folder writes nothing). */
        void moveBrainFolder (Session&, const juce::File& from, const juce::File& to);

        /** The brain, when connected, hears the edit opened ("open_edit" with its folder `to`)
            and its chains are read again. False when it is connected and did not take the
            line (the host says it again later). */
        bool tellBrain (Session&, const juce::File& to);

        /** tellBrain, and when the brain did not take the line, the folder is owed to it
            (Session::openEditOwed) for retryTell to say again. */
        void tellBrainOrOwe (Session&, const juce::File& to);

        /** One look at the "open_edit" owed: once the brain is up and OpenEditOwed::retryGapMs
            have passed since the last retry (`now`: millisecond counter), the line goes again,
            once; a folder that is no longer the session's brain folder (the user moved on to
            another edit) is dropped unsaid. */
        void retryTell (Session&, juce::uint32 now);
    }
}
