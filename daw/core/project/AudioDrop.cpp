// Dropping audio into a session's edit: a file goes onto a new lane named after it, onto an
// empty (or overlapped) lane that takes it over as its stem, or behind a lane's audio as a
// further clip played from a copy in the project's "Imported" folder. The brain hears of a
// stem that leaves (a co-edit) and of the new one (a registration, or engine facts when asked).
#include "daw/core/project/AudioDrop.h"
#include "daw/core/LaneStems.h"
#include "daw/core/brain/CoeditQueue.h"

#include "daw/core/Session.h"
#include "daw/core/TrackSelection.h"
#include "daw/core/brain/EngineFacts.h"
#include "daw/core/brain/RegisterErrand.h"
#include "daw/core/brain/StemRegistry.h"
#include "daw/core/TrackStructure.h"
#include "daw/session/DawAudioRefusal.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawClipOrder.h"
#include "daw/session/DawMidiLearn.h"
#include "daw/session/DawRoutingRead.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTurnState.h"
#include "daw/session/DawWarp.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/AudioFile.h"
#include "engine/model/clips/WaveAudioClip.h"

namespace te = tracktion::engine;

namespace audio_drop_detail
{
    /** The old clip and a new one from `time` for `length` seconds overlap (0.1 ms slack). */
    bool overlaps (te::Clip& clip, double time, double length)
    {
        const auto position = clip.getPosition();
        return position.getStart().inSeconds() < time + length - 0.0001 && position.getEnd().inSeconds() > time + 0.0001;
    }

    /** Why a named lane could not take the audio, as the status line's closing words. */
    juce::String refusedTargetNote (const juce::String& target)
    {
        const auto what = target.startsWith ("bus:") ? "is a group bus" : target.startsWith ("return:") ? "is a return" : "is a MIDI track";
        return " (\"" + target + "\" " + what + juce::String::fromUTF8 (" \xe2\x80\x94 audio went to its own lane)");
    }

    const juce::String dot = juce::String::fromUTF8 ("\xc2\xb7 ");
}

namespace dawcore::drops
{
juce::var dropAudio (Session& session, const juce::File& file, const DropPlace& place)
{
    using namespace audio_drop_detail;
    auto* edit = session.edit();
    auto& host = session.host();

    if (edit == nullptr || ! file.existsAsFile())
        return {};

    const te::AudioFile audio (file);

    // A file that lies in its header, or holds nothing the engine plays, is refused by name
    // and with the reason.
    if (const auto problem = dawsession::audioFileProblem (audio); problem.isNotEmpty())
    {
        const auto note = dawsession::audioProblemNote (problem);
        host.statusNow ("can't read " + file.getFileName() + note);
        host.feed (dot + "couldn't read " + file.getFileName() + note);
        return {};
    }

    host.projectNeeded ("a dropped file");
    host.audioFileUsed (file);

    const double length = audio.getLength();
    const double time = std::max (place.startSeconds, 0.0);
    dawsession::openUserEditStep (edit->getUndoManager(), "add audio");

    const auto nameHeld = [&session] (const juce::String& candidate) { return lanestems::nameHeld (session, candidate); };
    juce::String name, bus, source, refusedTarget;
    bool stack = false, optional = false;
    te::AudioTrack* lane = nullptr;
    auto playFile = file;
    auto clipName = file.getFileNameWithoutExtension();

    if (place.target.isNotEmpty())
        if (auto* named = session.tracks().channelById (place.target))
        {
            if (place.target.startsWith ("bus:") || place.target.startsWith ("return:") || dawsession::isMidiTrack (*named))
                refusedTarget = place.target;
            else
                lane = named;
        }

    if (lane != nullptr)
    {
        bool clear = lane->getClips().size() > 0;

        for (auto* clip : lane->getClips())
            clear = clear && ! overlaps (*clip, time, length);

        if (clear)
        {
            // Behind the lane's audio: a further clip played from the project's own copy.
            name = lane->getName();
            stack = true;
            playFile = copyIntoProject (session.folder(), file);
        }
        else
        {
            // The lane takes the file over as its stem, and its name.
            const auto oldName = lane->getName();
            name = clipName == oldName ? oldName : session.uniqueTrackName (clipName, nameHeld);
            bus = dawsession::busOfTrack (*edit, oldName);

            if (name != oldName)
            {
                source = oldName;
                optional = lane->getClips().isEmpty();

                lanestems::takesStem (session, *lane, name);
                host.laneTakesStem (*lane, name);
                lane->setName (name);
                dawsession::midiMappingRowsFollowNames (*edit, &edit->getUndoManager());
                coedits::user (session, "/api/set_stem?stem=" + juce::URL::addEscapeChars (oldName, true) + "&excluded=true");
            }
        }
    }
    else
    {
        name = session.uniqueTrackName (clipName, nameHeld);
        lane = dawsession::addBlankAudioTrack (*edit, name, nullptr);

        if (lane == nullptr)
            return {};

        trackstructure::takeInMadeTrack (session, host, *lane);
    }

    if (! stack)
        clipName = name;

    const auto start = te::TimePosition::fromSeconds (time);
    auto clip = lane->insertWaveClip (clipName, playFile, { { start, start + te::TimeDuration::fromSeconds (length) }, {} },
                                      te::DeleteExistingClips::no);

    if (clip != nullptr)
    {
        const bool warp = host.warpsImports() && dawsession::warpSourceBpm (*edit, *clip) > 0.0;
        dawsession::setClipWarp (*edit, *clip, warp, 0.0);
        dawsession::clearClipOverlaps (*lane, clip.get());
    }

    host.tracksChanged();
    session.selection().selected = juce::StringArray (name);
    session.selection().anchor = name;
    showChosen (session, name);

    auto status = (stack ? "added clip to " : "added ") + name;

    if (refusedTarget.isNotEmpty())
        status << refusedTargetNote (refusedTarget);

    host.statusNow (status);
    host.feed (dot + status + (stack ? juce::String() : juce::String::fromUTF8 (" \xe2\x80\x94 the agent can mix it")));

    const bool factsLane = place.factsOnly && ! stack && source.isEmpty();

    if (! place.skipRegistration && ! stack && ! factsLane)
    {
        // The session holds the stem as registered at once and queues its registration,
        // whatever shows it.
        session.brainLink().registeredStems[name] = stems::registration (file.getFullPathName(), time);
        stems::enqueueRegister (session, file.getFullPathName(), name, bus, source, optional, false, time);
    }

    auto* reply = new juce::DynamicObject();
    reply->setProperty ("ok", true);
    reply->setProperty ("track", name);
    reply->setProperty ("stack", stack);
    reply->setProperty ("registered", ! factsLane);
    const juce::var answer (reply);

    if (factsLane)
        enginefacts::follow (session, name);

    return answer;
}

juce::File copyIntoProject (const juce::File& projectFolder, const juce::File& file)
{
    const auto dir = projectFolder.getChildFile ("Imported");

    if (! dir.isDirectory())
        dir.createDirectory();

    auto copy = dir.getChildFile (file.getFileName());

    for (int n = 2; copy.existsAsFile() && ! copy.hasIdenticalContentTo (file); ++n)
        copy = dir.getChildFile (file.getFileNameWithoutExtension() + " " + juce::String (n) + file.getFileExtension());

    // A copy that could not be made leaves the clip playing the dropped file itself.
    if (! copy.existsAsFile() && ! file.copyFileTo (copy))
        return file;

    return copy;
}
}
