// The errands of the routing, stem, clip and project areas in their least form: each
// sends its request and hands the reply on, so that the link is real end to end while the
// areas that read the replies are still to come.

#include "daw/agent/BrainParams.h"
#include "daw/window/DawComponent.h"

namespace later_errands_detail
{
    juce::var object (dawagent::ParamFields fields)    { return dawagent::brainParams (fields); }

    /** Sends one request and hands an object reply on as a mix result; otherwise shows why. */
    void requestAndHandOn (DawComponent& w, const juce::String& method, const juce::var& params, int limitMs)
    {
        // Blocks for up to limitMs. Errors are judged only afterwards, so an object reply is
        // handed on even when lastError is also set.
        const auto reply = w.brain.request (method, params, limitMs);

        // The result goes on with no summary, no label and turn 0. A reply that is no object and
        // leaves lastError empty is dropped without a word.
        if (reply.isObject())
            w.applyChainsAndReadout (reply, {}, false, false, 0, {});
        else if (w.brain.lastError.isNotEmpty())
            w.postError (method + ": " + w.brain.lastError);
    }

    // Moves the oldest job into the caller's variable, or returns false and leaves that variable
    // as it was. The lock is held for the pop alone, so others can queue jobs while the caller
    // waits on the brain. The job has left the queue before its request is sent, so a failed
    // request does not put it back.
    template <typename Job, typename Deque>
    bool popFirst (juce::CriticalSection& lock, Deque& jobs, Job& job)
    {
        const juce::ScopedLock sl (lock);

        if (jobs.empty())
            return false;

        // Copied before the pop, since front() is a reference into the element that pop_front
        // destroys.
        job = jobs.front();
        jobs.pop_front();
        return true;
    }

    /** Takes the first line of a queue guarded by the lock; empty when there is none. */
    juce::String takeFirst (juce::CriticalSection& lock, juce::StringArray& queue)
    {
        // No emptiness check is needed: a juce::StringArray gives an empty string for an index out
        // of range and ignores a remove there. An empty line stored in the queue therefore looks
        // the same to the caller as an empty queue.
        const juce::ScopedLock sl (lock);
        const auto first = queue[0];
        queue.remove (0);
        return first;
    }

    // Zero and negative values become a void var instead of a number: positive (0.0) is void,
    // positive (2.5) is 2.5. Use it only where zero means "not given".
    juce::var positive (double value)    { return value > 0 ? juce::var (value) : juce::var(); }
    juce::var nonEmpty (const juce::String& text) { return text.isNotEmpty() ? juce::var (text) : juce::var(); }
}

using namespace later_errands_detail;

//==============================================================================
void DawComponent::drainPendingRenames (int limitMs)
{
    // Each round looks at the first rename, sends it without holding the lock, and removes it only
    // once the brain has answered. limitMs counts per request, so three queued renames can take up
    // to three times that long.
    for (;;)
    {
        juce::String rename;
        {
            const juce::ScopedLock sl (renameLock);

            if (pendingRenames.isEmpty())
                return;

            // Copied, not taken: the entry has to stay in the queue in case the brain does not
            // answer.
            rename = pendingRenames[0];
        }

        // An entry is the old and the new name with a line break between: "Bass", break, "Sub"
        // asks for Bass to become Sub. Without a break the whole text is the old name and the new
        // one is empty.
        const auto oldName = rename.upToFirstOccurrenceOf ("\n", false, false);
        const auto newName = rename.fromFirstOccurrenceOf ("\n", false, false);
        brain.request ("rename_stem", object ({ { "old", oldName }, { "new", newName } }), limitMs);

        // Unanswered: it stays first in line for the next errand.
        if (brain.lastError.isNotEmpty() && ! brain.lastWasErrorReply)
            return;

        // An error reply counts as an answer and gets here too; otherwise a rename the brain
        // refuses would block those behind it forever.
        const juce::ScopedLock sl (renameLock);

        // The queue was unlocked during the request and may have changed, so the entry goes only
        // if it is still the first one. If not, the next round sends whatever is first now.
        if (pendingRenames[0] == rename)
            pendingRenames.remove (0);
    }
}

juce::var DawComponent::buildFreshEditSnapshot()
{
    return buildEditSnapshot (true);
}


//==============================================================================
void DawComponent::runRoutingErrand (const juce::String& name, const juce::var& args)
{
    // These three wait at most 30 seconds; other routing errands, such as add_return, get 180.
    const bool quick = name == "rename_bus" || name == "rename_return" || name == "group_stems";
    // A queued job carries its command's arguments; a direct start sends the pending fields.
    const auto params = args.isObject() ? args : pendingRoutingParams (name);
    // An arguments object, even an empty one, replaces the pending fields entirely; the two are
    // not merged.
    requestAndHandOn (*this, name, params, quick ? 30000 : 180000);
}

// All direct starts share the one pendingRouting struct, so the fields an errand reads must be
// filled before it runs. returnId, for one, serves both remove_return and set_return_prefader. An
// unknown errand gets an empty object.
juce::var DawComponent::pendingRoutingParams (const juce::String& errand) const
{
    const auto& p = pendingRouting;
    juce::Array<juce::var> stems;

    for (auto& stem : p.stems)
        stems.add (stem);

    if (errand == "add_return")          return object ({ { "kind", p.returnKind } });
    if (errand == "remove_return")       return object ({ { "id", p.returnId } });
    if (errand == "set_return_prefader") return object ({ { "return", p.returnId }, { "pre_fader", p.preFader } });
    if (errand == "route_stem")          return object ({ { "stem", p.stem }, { "bus", p.bus } });
    if (errand == "group_stems")         return object ({ { "stems", stems } });
    if (errand == "remove_bus")          return object ({ { "id", p.removeBusId } });
    if (errand == "route_bus")           return object ({ { "bus", p.routeBus }, { "target", p.routeTarget } });
    if (errand == "rename_bus")          return object ({ { "bus", p.renameBusOld }, { "new_name", p.renameBusNew } });
    if (errand == "rename_return")       return object ({ { "return", p.renameReturnOld }, { "new_name", p.renameReturnNew } });
    return object ({});
}

void DawComponent::runRegisterErrand()
{
    const auto line = takeFirst (registerLock, registerQueue);

    if (line.isEmpty())
        return;

    juce::StringArray f;
    f.addTokens (line, "\n", {});

    // Short lines are filled up to eight fields, so that the fixed positions up to f[7] exist.
    while (f.size() < 8)
        f.add ({});

    // Empty fields keep their place: a path, an empty line and "Drums" send the path and the bus,
    // with stem_id void. A start of "0" is sent as 0.0; only an empty text means no start was
    // given.
    requestAndHandOn (*this, "import",
                      object ({ { "path", f[0] }, { "stem_id", nonEmpty (f[1]) }, { "bus", nonEmpty (f[2]) },
                                { "replace", f[6] == "1" ? juce::var (true) : juce::var() },
                                { "start_s", f[7].isNotEmpty() ? juce::var (f[7].getDoubleValue()) : juce::var() } }),
                      importReplyWaitMs);
}

void DawComponent::runRestoreStemErrand()
{
    // restoreStems shares registerLock with the import queue.
    const auto stem = takeFirst (registerLock, restoreStems);

    if (stem.isEmpty())
        return;

    requestAndHandOn (*this, "restore_stem", object ({ { "stem", stem } }), 60000);
}

void DawComponent::runProjectErrand (const juce::String& name)
{
    if (name == "project_peek")
    {
        requestAndHandOn (*this, name, object ({ { "dir", peekDir } }), 30000);
    }
    else if (name == "project_import")
    {
        // One request per track, each with its own limit, so three tracks may take up to six
        // minutes. A track that fails posts its error and the loop goes on to the next.
        for (const auto& track : importTracks)
        {
            auto params = object ({ { "dir", importDir }, { "track", track } });

            // A lane pasted from another project keeps the colour it showed there.
            if (const auto colour = importColours.find (track); colour != importColours.end())
                params.getDynamicObject()->setProperty ("colour", colour->second);

            requestAndHandOn (*this, name, params, 120000);
        }
    }
    else
    {
        requestAndHandOn (*this, name, object ({ { "dir", importDir }, { "track", importChainTrack },
                                                 { "onto", importChainOnto } }), 120000);
    }
}

void DawComponent::runClipErrand (const juce::String& name)
{
    if (name == "reference")
    {
        setStatus (juce::String::fromUTF8 ("profiling reference\xe2\x80\xa6"));
        requestAndHandOn (*this, name, object ({ { "path", referencePath } }), 60000);
    }
    else if (name == "transpose")
    {
        setStatus (juce::String::fromUTF8 ("transposing\xe2\x80\xa6"));
        requestAndHandOn (*this, name, object ({ { "tonic", transposeTonic } }), 60000);
    }
    else if (MatchKeyJob job; name == "match_clip_key")
    {
        // An empty queue returns before the status is set, so no progress text appears for work
        // that never starts.
        if (! popFirst (matchKeyLock, matchKeyJobs, job))
            return;

        setStatus (juce::String::fromUTF8 ("detecting key\xe2\x80\xa6"));
        // The mode only counts together with a tonic: a job with a mode but no tonic sends both as
        // void.
        const bool target = job.targetTonic.isNotEmpty();
        requestAndHandOn (*this, name, object ({ { "path", job.sourcePath },
                                                 { "target_tonic", target ? juce::var (job.targetTonic) : juce::var() },
                                                 { "target_mode", target ? juce::var (job.targetMode) : juce::var() } }),
                          60000);
    }
    else if (PitchCorrectJob tune; name == "tune_clip_notes")
    {
        if (! popFirst (tuneLock, pitchCorrectJobs, tune))
            return;

        setStatus (juce::String::fromUTF8 ("listening for off notes\xe2\x80\xa6"));
        // The offset is sent as it is, because zero is a real position, while a length of zero
        // goes out as void.
        requestAndHandOn (*this, name, object ({ { "path", tune.sourcePath }, { "source_offset_s", tune.sourceOffsetS },
                                                 { "length_s", positive (tune.lengthS) }, { "min_cents", tune.minCents } }),
                          120000);
    }
    else if (ExtractGrooveJob groove; name == "extract_clip_groove")
    {
        if (! popFirst (grooveLock, extractGrooveJobs, groove))
            return;

        setStatus (juce::String::fromUTF8 ("extracting groove\xe2\x80\xa6"));
        requestAndHandOn (*this, name, object ({ { "path", groove.sourcePath }, { "bpm", positive (groove.bpm) },
                                                 { "source_offset_s", groove.sourceOffsetS },
                                                 { "length_s", positive (groove.lengthS) },
                                                 { "beat_offset_s", groove.beatOffsetS } }),
                          120000);
    }
}
