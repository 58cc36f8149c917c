// A track's freeze on the session's edit: the target and its refusals, what the render would
// cover and whether it may, and what follows the render.
#include "daw/core/FreezeOps.h"

#include "daw/commands/interpreter/Call.h"
#include "daw/core/ChannelOps.h"
#include "daw/core/Session.h"
#include "daw/core/export/ExportRun.h"
#include "daw/export/DawMissingMedia.h"
#include "daw/session/DawFreezeRefusal.h"
#include "daw/session/DawSaving.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"

namespace te = tracktion::engine;

namespace dawcore::freezeops
{
// A FreezePlan carries one freeze or unfreeze through these functions: targetRefusal sets its id,
// direction, track and type, renderRefusal adds the audio files and gives the render its range,
// and finish judges the outcome against the plan once the render is over. The refusal functions
// answer with text, where an empty string means carry on; finish answers with the command's reply.
// renderDoorRefusal takes no plan, because it asks only whether the session is busy.
juce::String targetRefusal (Session& session, const juce::String& id, bool on, FreezePlan& plan)
{
    if (id.isEmpty())
        return "needs a track";

    plan.id = id;
    plan.on = on;
    // Stored before the null test, so after a "no track" refusal the plan can hold a null track;
    // renderRefusal and finish test for that themselves.
    plan.track = session.tracks().trackByExactName (id);

    if (plan.track == nullptr || session.edit() == nullptr)
        return "no track " + id;

    // finish passes this same type to isFrozen and unfreezeTrack, so a "bus:drums" id is frozen,
    // checked and taken back as a group throughout.
    plan.type = id.startsWith ("bus:") ? te::FreezeType::groupFreeze : te::FreezeType::individualFreeze;

    if (on && ! dawsession::canFreezeTrack (plan.track))
        return "cannot freeze " + id + juce::String::fromUTF8 (": its output feeds another track \xe2\x80\x94 freeze the bus it plays into instead");

    return {};
}

juce::String renderDoorRefusal (Session& session)
{
    if (session.host().takeInProgress())
        return channelops::stopRecordingFirst;

    if (session.host().exportRendering() || session.exportRun().inProgress())
        return juce::String::fromUTF8 ("an export is rendering this project \xe2\x80\x94 try again when it has finished");

    // Asks the edit itself, which also catches a render that is not an export.
    if (auto* edit = session.edit(); edit != nullptr && edit->isRendering())
        return juce::String::fromUTF8 ("another render is using this project \xe2\x80\x94 try again when it has finished");

    return {};
}

juce::String renderRefusal (Session& session, FreezePlan& plan, te::track_freeze::FreezeRender& render)
{
    auto* edit = session.edit();

    // An unfreeze renders nothing, so empty here means "go ahead" and leaves the render's range
    // untouched.
    if (! plan.on || edit == nullptr || plan.track == nullptr)
        return {};

    // A group freeze passes null in place of a single track to both audio lookups below.
    auto* played = plan.type == te::FreezeType::groupFreeze ? nullptr : plan.track;

    if (const auto missing = dawsession::missingArrangementAudio (*edit, played, nullptr); ! missing.isEmpty())
        return "cannot freeze " + plan.id + ": " + dawsession::missingAudioRefusal (missing);

    // Kept in the plan because finish hands the list to renderWatchFailure when the render fails.
    plan.files = dawsession::arrangementAudioFiles (*edit, played, nullptr);

    // The track's own sound from its first to its last clip and its tail, never the rest of
    // the edit, with room for it checked first.
    auto range = te::track_freeze::freezeContentRange (*plan.track, plan.type);
    // With clips from 4 s to 10 s and a 2 s tail the range is 4 s to 12 s; with no content it is 0
    // s to 0.1 s, so the render never gets an empty range.
    range = range.isEmpty() ? te::TimeRange (te::TimePosition(), te::TimePosition::fromSeconds (0.1))
                            : range.withEnd (range.getEnd() + te::TimeDuration::fromSeconds (dawsession::freezeTailSeconds (*plan.track, plan.type)));
    render.range = range;

    // Measured at the range's end, tail included, so the tail counts towards the reach.
    if (const auto far = dawsession::renderReachRefusal (*edit, range.getEnd().inSeconds()); far.isNotEmpty())
        return "could not freeze " + plan.id + ": " + far;

    const auto folder = edit->getTempDirectory (true);

    if (const auto refusal = dawsession::diskSpaceRefusal (folder, te::track_freeze::freezeBytesNeeded (*plan.track, plan.type, range));
        refusal.isNotEmpty())
        return "could not freeze " + plan.id + ": " + refusal;

    return {};
}

juce::var finish (Session& session, FreezePlan& plan, const te::track_freeze::FreezeRender& render, bool cancelled,
                  dawsession::RenderWatch::Verdict verdict)
{
    using Call = dawcmd::Call;
    auto* edit = session.edit();
    const auto& id = plan.id;

    // The render may have rebuilt the tracks: the track is found again by its name.
    plan.track = session.tracks().trackByExactName (id);
    auto* track = plan.track;

    if (track == nullptr || edit == nullptr)
        return Call::fail ("could not freeze " + id);

    // Tested ahead of the verdict, so a render both cancelled and failed is reported as cancelled.
    if (plan.on && cancelled)
    {
        // The track may already be marked frozen when the cancel arrives; undoing that lets it
        // play live again.
        if (track->isFrozen (plan.type))
            te::track_freeze::unfreezeTrack (*track, plan.type);

        session.host().statusNow ("freeze of " + id + juce::String::fromUTF8 (" cancelled \xe2\x80\x94 the track plays as before"));
        return Call::fail ("the freeze of " + id + " was cancelled");
    }

    if (plan.on && verdict != dawsession::RenderWatch::Verdict::none)
    {
        if (track->isFrozen (plan.type))
            te::track_freeze::unfreezeTrack (*track, plan.type);

        return Call::fail ("could not freeze " + id + ": " + dawsession::renderWatchFailure (session.engine(), verdict, plan.files));
    }

    // Runs for an unfreeze too, and before the outcome is known, so it also happens when the reply
    // below is a failure.
    dawsession::keepFreezeFiles (*edit, session.folder());

    if (track->isFrozen (plan.type) == plan.on)
        return Call::ok();

    if (plan.on)
    {
        // A full disk is named ahead of the render's own error, and the generic text serves only
        // when both are empty.
        auto reason = dawsession::diskFilledRefusal (edit->getTempDirectory (false));

        if (reason.isEmpty())
            reason = render.error.isNotEmpty() ? render.error : juce::String ("the render did not finish");

        return Call::fail ("could not freeze " + id + ": " + reason);
    }

    return Call::fail ("could not freeze " + id);
}
}
