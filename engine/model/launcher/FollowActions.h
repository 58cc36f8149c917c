#pragma once

#include "../../core/TimeTypes.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>
#include <vector>

namespace tracktion::engine
{
class Clip;

/** What a launched clip does when its follow-action time has passed. "global" actions act
    on the whole launcher, "track" actions pick another slot of the clip's track, and the
    group actions pick a slot of a group of clips (the current one, the one before or after
    it, or any other). */
enum class FollowAction
{
    none,
    globalStop,
    globalReturnToArrangement,
    globalPlayAgain,
    trackPrevious,
    trackNext,
    trackFirst,
    trackLast,
    trackAny,
    trackOther,
    trackRoundRobin,
    currentGroupPrevious,
    currentGroupNext,
    currentGroupFirst,
    currentGroupLast,
    currentGroupAny,
    currentGroupOther,
    currentGroupRoundRobin,
    previousGroupFirst,
    previousGroupLast,
    previousGroupAny,
    nextGroupFirst,
    nextGroupLast,
    nextGroupAny,
    otherGroupFirst,
    otherGroupLast,
    otherGroupAny
};

inline constexpr int numFollowActions = (int) FollowAction::otherGroupAny + 1;

/** The action's name as stored and shown: its enumerator's name ("trackNext"). */
juce::String toString (FollowAction);

/** The action with exactly that name (case matters, no trimming); none for any other text. */
std::optional<FollowAction> followActionFromString (const juce::String&);

/** Whether the follow-action time counts beats or passes through the clip's loop. */
enum class FollowActionDurationType
{
    beats,
    loops
};

juce::String toString (FollowActionDurationType);

//==============================================================================
/** A clip's follow actions: weighted actions in the clip's "FOLLOWACTIONS" child (one
    "FOLLOWACTION" each, with "type" and "weight"), and when they fire, stored on the clip
    as "followActionDurationType" ("beats" or "loops"), "followActionBeats" and
    "followActionNumLoops". A view over the clip's tree: nothing is cached, every change
    goes through the clip's undo manager, and the child is made when the first action is
    added. */
class FollowActions
{
public:
    explicit FollowActions (Clip&);

    struct Action
    {
        FollowAction type = FollowAction::none;
        double weight = 1.0;
    };

    std::vector<Action> getActions() const;
    int getNumActions() const;

    /** Adds an action at the end; weights below 0 count as 0. */
    void addAction (FollowAction, double weight = 1.0);
    void setAction (int index, FollowAction);
    void setWeight (int index, double weight);
    void removeAction (int index);
    void removeAllActions();

    /** Chooses an action by weight from a number in 0..1 (uniformly random for a fair
        choice): the actions share the range in proportion to their weights, in list
        order. None when there are no actions or every weight is 0. */
    std::optional<FollowAction> chooseAction (double random01) const;
    /** The same choice among actions read earlier (playback keeps its own copy). */
    static std::optional<FollowAction> chooseFrom (const Action* actions, int numActions, double random01) noexcept;

    FollowActionDurationType getDurationType() const;
    void setDurationType (FollowActionDurationType);
    BeatDuration getBeats() const;
    void setBeats (BeatDuration);
    double getNumLoops() const;
    void setNumLoops (double);

    /** How long after its launch the clip's action fires, for a clip whose loop (or whole
        length, when it does not loop) lasts loopLength; 0 means never. */
    BeatDuration getDuration (BeatDuration loopLength) const;

private:
    Clip& clip;

    juce::ValueTree getActionsState() const;
    juce::ValueTree getOrCreateActionsState();
    juce::ValueTree getActionState (int index) const;

    JUCE_DECLARE_NON_COPYABLE (FollowActions)
};

} // namespace tracktion::engine
