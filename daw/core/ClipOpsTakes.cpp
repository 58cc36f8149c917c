// Takes and comping: choosing the take a recorded clip plays, showing its take rows, giving
// a span of the comp to a take, printing the comp and dropping the unused takes.
#include "daw/core/ClipOps.h"


#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/Engine.h"
#include "engine/model/ProjectItemID.h"
#include "engine/model/clips/ClipIdentifiers.h"
#include "engine/model/clips/SourceFileReference.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/projects/ProjectManager.h"

namespace te = tracktion::engine;

namespace clip_ops_takes_detail
{
    /** Whether a take's source still names audio: a library item that is listed, or a file
        that exists. */
    bool sourceIsThere (te::Edit& edit, const juce::String& source)
    {
        // A source that parses as a valid project item id is settled by the library alone: an id
        // the project manager doesn't list counts as gone and is never tried as a path.
        if (const te::ProjectItemID id (source); id.isValid())
            return edit.engine.getProjectManager().getProjectItem (id) != nullptr;

        // Any other text is resolved as a file reference in the context of this edit, and a folder
        // of that name doesn't count because only an existing file passes.
        return te::SourceFileReference::resolve (source, te::SourceFileReference::contextFor (edit)).existsAsFile();
    }
}

namespace dawcore
{
// Returns the reason a take can't be selected, or an empty string when this check has nothing
// against it. Empty isn't a promise that the take exists: a clip that isn't wave audio, an index
// without a row and a comp row all come back empty, so selectTake checks the range itself before
// it asks.
juce::String ClipOps::takeProblem (te::Clip& c, int take)
{
    auto* wave = dynamic_cast<te::WaveAudioClip*> (&c);

    if (wave == nullptr)
        return {};

    auto& comps = wave->getCompManager();
    const auto row = comps.getTakeState (take);

    // A comp row is let through before its source is looked at, so a comp whose file isn't there
    // isn't reported as lost audio.
    if (! row.isValid() || te::CompManager::isTakeComp (row))
        return {};

    const auto source = row[te::IDs::source].toString();

    if (! clip_ops_takes_detail::sourceIsThere (wave->edit, source))
        return "take " + juce::String (take) + juce::String::fromUTF8 ("'s audio is no longer in the project's library "
                                                                        "(its file was moved or deleted) \xe2\x80\x94 nothing was changed");

    // The decrement in the condition makes this run from the last row down to take + 1: with 4
    // rows and take 1 it compares rows 3 and 2. Going from the top means the take named in the
    // message is the last with that source, so following the advice can't lead to the same refusal
    // again.
    for (int later = wave->getNumTakes (true); --later > take;)
        if (comps.getTakeState (later)[te::IDs::source].toString() == source)
            return "take " + juce::String (take) + " and take " + juce::String (later)
                   + juce::String::fromUTF8 (" are the same audio, and only the later one can be selected \xe2\x80\x94 select take ")
                   + juce::String (later);

    return {};
}

bool ClipOps::selectTake (const juce::String& trackText, int index, int take, juce::String* why)
{
    auto* c = clip (trackText, index);

    // The count includes comps, so a comp row can be selected like a recorded take. This failure
    // leaves why untouched; a caller that gets false without a text has a missing clip, a clip
    // without takes or an index out of range.
    if (c == nullptr || c->getNumTakes (true) < 1 || ! juce::isPositiveAndBelow (take, c->getNumTakes (true)))
        return false;

    // Asked before openStep, so a refused take neither opens a step nor changes the clip.
    if (auto problem = takeProblem (*c, take); problem.isNotEmpty())
    {
        if (why != nullptr)
            *why = problem;

        return false;
    }

    openStep ("select take");
    c->setCurrentTake (take);
    changed (ClipChange::Rebuild::yes);
    return true;
}

bool ClipOps::showTakes (const juce::String& trackText, int index, bool on)
{
    auto* c = clip (trackText, index);

    if (c == nullptr || c->getNumTakes (true) < 1)
        return false;

    openStep ("show takes");
    c->setShowingTakes (on);
    // The other operations here pass Rebuild::yes; this one changes whether the take rows show,
    // not which take plays.
    changed (ClipChange::Rebuild::no);
    return true;
}

bool ClipOps::compSetSegment (const juce::String& trackText, int index, double start, double end, int take, juce::String* why)
{
    // The cast gives null both for a missing clip and for one that isn't wave audio, which is why
    // the overload has one refusal text for the two cases.
    return compSetSegment (dynamic_cast<te::WaveAudioClip*> (clip (trackText, index)), start, end, take, why);
}

bool ClipOps::compSetSegment (te::WaveAudioClip* c, double start, double end, int take, juce::String* why)
{
    // Stores the text if the caller wants one and returns false, so each check below can refuse in
    // a single return. All of them come before openStep, so a refusal leaves the clip as it was.
    auto refuse = [why] (const juce::String& text)
    {
        if (why != nullptr)
            *why = text;

        return false;
    };

    if (c == nullptr)
        return refuse ("clip not found, or not an audio clip");

    // Counted without comps, because a section of a comp can only be given to a recorded take.
    // With 3 recorded takes and one comp, takes 0 to 2 pass and row 3, the comp itself, is
    // refused.
    const int recorded = c->getNumTakes (false);

    if (recorded == 0)
        return refuse ("the clip has no takes to comp from");

    if (! juce::isPositiveAndBelow (take, recorded))
        return refuse ("take " + juce::String (take) + " is not one of the clip's " + juce::String (recorded) + " takes (0.."
                       + juce::String (recorded - 1)
                       + (c->getNumTakes (true) > recorded ? "; the row after them is the comp itself)" : ")"));

    if (start >= end)
        return refuse ("end_s must be after start_s");

    const auto length = c->getPosition().getLength().inSeconds();

    // Refuses only a span that misses the clip altogether; one that overlaps it is trimmed further
    // down. For an 8 s clip, 6..10 passes and becomes 6..8, while 8..9 is refused. The trimming
    // relies on this check, as it could otherwise put the end before the start.
    if (end <= 0.0 || start >= length)
        return refuse ("start_s and end_s are seconds from the clip's start (0.." + juce::String (length, 2)
                       + " s for this clip), not the timeline's - " + juce::String (start, 2) + ".." + juce::String (end, 2)
                       + " lies outside it");

    openStep ("comp segment");
    auto& comps = c->getCompManager();

    // The section calls below work on a comp, so a clip that plays a plain take gets a new one
    // first. A clip already on a comp goes on editing that comp instead of gaining another with
    // each call.
    if (! c->isCurrentTakeComp())
        comps.addNewComp();

    const auto a = std::max (start, 0.0), b = std::min (end, length);
    // Both cuts are made before the take is changed; otherwise the change would also reach audio
    // of the same section outside the span.
    comps.splitSectionAtTime (te::TimePosition::fromSeconds (a));
    comps.splitSectionAtTime (te::TimePosition::fromSeconds (b));
    // The section is looked up by a time, and the middle keeps that time off both cuts: for
    // -1..2.5 the trimmed span is 0..2.5 and the lookup is at 1.25.
    comps.changeSectionIndexAtTime (te::TimePosition::fromSeconds ((a + b) / 2.0), take);
    // The comp plays from a rendered file, so a changed section needs a new render. compFlatten
    // reads the progress of that render for its pending flag.
    comps.triggerCompRender();
    changed (ClipChange::Rebuild::yes);
    return true;
}

// Works only while the clip plays a comp. pending may be null; it is written only once the checks
// have passed, so after a false return it still holds what the caller put there.
bool ClipOps::compFlatten (const juce::String& trackText, int index, bool* pending)
{
    auto* c = dynamic_cast<te::WaveAudioClip*> (clip (trackText, index));

    if (c == nullptr || ! c->hasAnyTakes() || ! c->isCurrentTakeComp())
        return false;

    auto& comps = c->getCompManager();

    if (pending != nullptr)
    {
        // Read before flattenTake, while the comp is still the current one and its state still
        // names the rendered file. Pending is true when the render hasn't reached 1.0 or when the
        // file isn't valid audio yet.
        const auto compFile = te::SourceFileReference::resolve (comps.getCurrentCompState()[te::IDs::source].toString(),
                                                                te::SourceFileReference::contextFor (edit));
        *pending = comps.getRenderProgress() < 1.0f || ! te::AudioFile (compFile).isValid();
    }

    openStep ("flatten comp");
    // The false keeps the source files of the takes on disk; the takes leave the clip, not the
    // drive.
    comps.flattenTake (c->getCurrentTake(), false);
    changed (ClipChange::Rebuild::yes);
    return true;
}

bool ClipOps::deleteUnusedTakes (const juce::String& trackText, int index, juce::String* why)
{
    auto* c = dynamic_cast<te::WaveAudioClip*> (clip (trackText, index));

    // False with why untouched means there is no audio clip here or it has no takes; only the comp
    // case below gives a text.
    if (c == nullptr || c->getNumTakes (true) < 1)
        return false;

    // While a comp plays, its sections draw on several takes, so the clip has to be flattened
    // before any take can be dropped as unused.
    if (c->isCurrentTakeComp())
    {
        if (why != nullptr)
            *why = juce::String::fromUTF8 ("the clip plays a COMP of its takes \xe2\x80\x94 the comp exists only as those takes "
                                           "until it is flattened. comp.flatten it first (that prints the comp to one file), "
                                           "then delete the unused takes");
        return false;
    }

    openStep ("delete unused takes");
    c->getCompManager().deleteAllUnusedTakes (false);
    changed (ClipChange::Rebuild::yes);
    return true;
}
}
