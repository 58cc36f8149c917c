// What the brain holds of a lane that leaves the edit or takes a dropped file over as its
// stem: the stem taken out of the brain's mix and its name kept taken, the chain node's entry
// in the session's map, and the lane's state beside the edit under its new name.
#include "daw/core/LaneStems.h"

#include "daw/app/StoredIds.h"
#include "daw/core/RenameCarry.h"
#include "daw/core/Session.h"
#include "daw/core/TrackStructure.h"
#include "daw/core/brain/CoeditQueue.h"
#include "daw/core/brain/RegisterErrand.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTrackNames.h"
#include "daw/session/DawTrackVerbs.h"

#include "engine/model/AudioTrack.h"

namespace te = tracktion::engine;

namespace dawcore::lanestems
{
bool brainHolds (Session& session, te::AudioTrack& lane)
{
    const auto kind = lane.state.getProperty (storedids::trackKind).toString();

    if (kind == "midi" || (kind != "audio" && dawsession::isMidiTrack (lane)))
        return false;

    if (! session.brainLink().stemFactsReported)
        return lane.getNumClips() > 0;

    return session.brainLink().brainStemNames.contains (lane.getName());
}

void noteTakenOut (Session& session, te::AudioTrack& lane)
{
    if (brainHolds (session, lane))
        session.mixResults().takenOutStems.addIfNotAlreadyThere (lane.getName());

    session.brainLink().brainStemNames.removeString (lane.getName());
}

bool nameHeld (Session& session, const juce::String& name)
{
    return session.host().trackNameHeld (name) || trackstructure::stemNameTaken (session, name);
}

void leaving (Session& session, const juce::String& id, te::AudioTrack& lane)
{
    coedits::user (session, "/api/set_stem?stem=" + juce::URL::addEscapeChars (id, true) + "&excluded=true");
    noteTakenOut (session, lane);
    auto& results = session.mixResults();
    results.chainNodes.erase (id);
    results.chainNodeCount = (int) results.chainNodes.size();
}

void takesStem (Session& session, te::AudioTrack& lane, const juce::String& newName)
{
    const auto oldName = lane.getName();
    auto& results = session.mixResults();
    dawsession::moveNamedEntry (results.chainNodes, oldName, newName);
    results.chainNodeCount = (int) results.chainNodes.size();
    noteTakenOut (session, lane);
    renamecarry::laneState (session, oldName, newName);
}

juce::String nameAfterFile (Session& session, const juce::String& lane, const juce::File& file)
{
    const auto fitted = dawsession::fitTrackName (file.getFileNameWithoutExtension(), {});

    if (! dawsession::isDefaultLaneName (lane) || fitted.isEmpty() || fitted == lane)
        return {};

    // Named as the rename below will name it: the host's names and the stems the brain keeps
    // out of its mix are held too.
    const auto name = session.uniqueTrackName (fitted, [&session] (const juce::String& held) { return nameHeld (session, held); });
    juce::WeakReference<Session> self (&session);

    juce::MessageManager::callAsync ([self, lane, name, file]
    {
        if (self == nullptr)
            return;

        const auto settled = self->renameTrack (lane, name, nullptr);
        auto* renamed = self->tracks().trackById (settled);

        if (renamed == nullptr)
            return;

        stems::registerPlayedFile (*self, file, settled, {}, 0.0, renamed);
    });

    return name;
}
}
