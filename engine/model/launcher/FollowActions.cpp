/*
 * Converts follow actions to and from text, edits them as children of the clip's tree, and picks
 * one by weight. Getters parse the tree again on each call, so they see undone and outside changes
 * without being refreshed. An action's index counts only the FOLLOWACTION children, both in
 * getActions() and in the methods that change one, so an index from the list can be passed
 * straight back. Weights are clamped to 0 or more on writing and again on reading, because
 * chooseFrom() lays them end to end as shares of a range.
 */
#include "FollowActions.h"
#include "LauncherIdentifiers.h"
#include "../clips/Clip.h"

#include <array>
#include <cmath>

namespace tracktion::engine
{

namespace follow_actions_detail
{
    // Indexed by enumerator value, so the order must match FollowAction exactly. The texts are
    // also what the tree stores: after renaming one, trees holding the old text read that action
    // as none.
    static constexpr std::array<const char*, numFollowActions> names {{
        "none",
        "globalStop",
        "globalReturnToArrangement",
        "globalPlayAgain",
        "trackPrevious",
        "trackNext",
        "trackFirst",
        "trackLast",
        "trackAny",
        "trackOther",
        "trackRoundRobin",
        "currentGroupPrevious",
        "currentGroupNext",
        "currentGroupFirst",
        "currentGroupLast",
        "currentGroupAny",
        "currentGroupOther",
        "currentGroupRoundRobin",
        "previousGroupFirst",
        "previousGroupLast",
        "previousGroupAny",
        "nextGroupFirst",
        "nextGroupLast",
        "nextGroupAny",
        "otherGroupFirst",
        "otherGroupLast",
        "otherGroupAny",
    }};

    static constexpr const char* beatsName = "beats";
    static constexpr const char* loopsName = "loops";

    // A missing, infinite or NaN value gives the fallback, while a negative one becomes 0: a
    // stored weight of -2 reads as 0, not as the fallback 1.
    static double readNonNegative (const juce::ValueTree& v, const juce::Identifier& prop, double fallback)
    {
        auto value = (double) v.getProperty (prop, fallback);
        return std::isfinite (value) ? std::max (0.0, value) : fallback;
    }
}

juce::String toString (FollowAction a)
{
    // A value outside the enum takes the nearest end of the table instead of reading past it.
    auto index = juce::jlimit (0, numFollowActions - 1, (int) a);
    return follow_actions_detail::names[(size_t) index];
}

std::optional<FollowAction> followActionFromString (const juce::String& text)
{
    for (size_t i = 0; i < follow_actions_detail::names.size(); ++i)
        if (text == follow_actions_detail::names[i])
            return (FollowAction) i;

    return std::nullopt;
}

juce::String toString (FollowActionDurationType t)
{
    return t == FollowActionDurationType::loops ? follow_actions_detail::loopsName
                                                : follow_actions_detail::beatsName;
}

//==============================================================================
FollowActions::FollowActions (Clip& c) : clip (c) {}

juce::ValueTree FollowActions::getActionsState() const
{
    // Invalid when the clip has no actions. An invalid tree has no children, so callers can loop
    // over it unchecked.
    return clip.state.getChildWithName (IDs::FOLLOWACTIONS);
}

juce::ValueTree FollowActions::getOrCreateActionsState()
{
    return clip.state.getOrCreateChildWithName (IDs::FOLLOWACTIONS, clip.getUndoManager());
}

juce::ValueTree FollowActions::getActionState (int index) const
{
    int i = 0;
    // The counter moves only on FOLLOWACTION children, since && skips the i++ for others. With
    // children action, other, action, index 1 finds the third child. A negative or too large index
    // gives an invalid tree, which the callers ignore.
    for (auto child : getActionsState())
        if (child.hasType (IDs::FOLLOWACTION) && i++ == index)
            return child;

    return {};
}

std::vector<FollowActions::Action> FollowActions::getActions() const
{
    std::vector<Action> result;

    for (auto child : getActionsState())
    {
        if (! child.hasType (IDs::FOLLOWACTION))
            continue;

        // An unknown type becomes none but stays in the list with its weight. Dropping it would
        // shift later indexes away from those getActionState() uses.
        auto type = followActionFromString (child[IDs::followActionType].toString());
        result.push_back ({ type.value_or (FollowAction::none),
                            follow_actions_detail::readNonNegative (child, IDs::followActionWeight, 1.0) });
    }

    return result;
}

int FollowActions::getNumActions() const
{
    return (int) getActions().size();
}

void FollowActions::addAction (FollowAction a, double weight)
{
    juce::ValueTree action (IDs::FOLLOWACTION);
    // The new tree is not attached yet, so its properties need no undo steps. Appending it below
    // is the undoable change and carries them along.
    action.setProperty (IDs::followActionType, toString (a), nullptr);
    action.setProperty (IDs::followActionWeight, std::isfinite (weight) ? std::max (0.0, weight) : 1.0, nullptr);
    getOrCreateActionsState().appendChild (action, clip.getUndoManager());
}

void FollowActions::setAction (int index, FollowAction a)
{
    if (auto v = getActionState (index); v.isValid())
        v.setProperty (IDs::followActionType, toString (a), clip.getUndoManager());
}

void FollowActions::setWeight (int index, double weight)
{
    // A weight that is not finite leaves the stored one alone, whereas addAction() has to store
    // something and uses 1.
    if (auto v = getActionState (index); v.isValid() && std::isfinite (weight))
        v.setProperty (IDs::followActionWeight, std::max (0.0, weight), clip.getUndoManager());
}

void FollowActions::removeAction (int index)
{
    // The FOLLOWACTIONS parent stays in the clip even when its last action goes.
    if (auto v = getActionState (index); v.isValid())
        v.getParent().removeChild (v, clip.getUndoManager());
}

void FollowActions::removeAllActions()
{
    auto parent = getActionsState();

    // Runs backwards so that a removal does not shift the children still to be visited. Children
    // of other types are kept.
    for (int i = parent.getNumChildren(); --i >= 0;)
        if (parent.getChild (i).hasType (IDs::FOLLOWACTION))
            parent.removeChild (i, clip.getUndoManager());
}

std::optional<FollowAction> FollowActions::chooseAction (double random01) const
{
    auto actions = getActions();
    return chooseFrom (actions.data(), (int) actions.size(), random01);
}

// Adds up the weights, then walks them until the running sum passes the scaled random number. With
// weights 1, 0 and 3 the total is 4: 0.2 gives target 0.8 and the first action, 0.25 gives target
// 1.0 and the third.
std::optional<FollowAction> FollowActions::chooseFrom (const Action* actions, int numActions, double random01) noexcept
{
    double total = 0.0;

    for (int i = 0; i < numActions; ++i)
        total += actions[i].weight;

    // Written as a negation so that a NaN total also ends here.
    if (! (total > 0.0))
        return std::nullopt;

    // Each action owns a share of 0..total as long as its weight; a number at the very
    // top (1.0) falls into the last action with weight.
    const double target = juce::jlimit (0.0, 1.0, std::isfinite (random01) ? random01 : 0.0) * total;
    double upTo = 0.0;
    std::optional<FollowAction> lastWeighted;

    for (int i = 0; i < numActions; ++i)
    {
        auto& a = actions[i];
        if (a.weight <= 0.0)
            continue;

        upTo += a.weight;
        lastWeighted = a.type;

        // Strictly less, so a target on the border between two shares belongs to the later one.
        if (target < upTo)
            return a.type;
    }

    return lastWeighted;
}

//==============================================================================
FollowActionDurationType FollowActions::getDurationType() const
{
    // Anything but the exact text "loops", including a missing property, means beats.
    return clip.state[IDs::followActionDurationType].toString() == follow_actions_detail::loopsName
             ? FollowActionDurationType::loops
             : FollowActionDurationType::beats;
}

void FollowActions::setDurationType (FollowActionDurationType t)
{
    clip.state.setProperty (IDs::followActionDurationType, toString (t), clip.getUndoManager());
}

BeatDuration FollowActions::getBeats() const
{
    // Without a stored value this is 0 beats, so in beats mode the action does not fire until a
    // time is set.
    return BeatDuration::fromBeats (follow_actions_detail::readNonNegative (clip.state, IDs::followActionBeats, 0.0));
}

void FollowActions::setBeats (BeatDuration b)
{
    if (std::isfinite (b.inBeats()))
        clip.state.setProperty (IDs::followActionBeats, std::max (0.0, b.inBeats()), clip.getUndoManager());
}

double FollowActions::getNumLoops() const
{
    return follow_actions_detail::readNonNegative (clip.state, IDs::followActionNumLoops, 1.0);
}

void FollowActions::setNumLoops (double n)
{
    if (std::isfinite (n))
        clip.state.setProperty (IDs::followActionNumLoops, std::max (0.0, n), clip.getUndoManager());
}

BeatDuration FollowActions::getDuration (BeatDuration loopLength) const
{
    if (getDurationType() == FollowActionDurationType::beats)
        return getBeats();

    // Two loops of 4 beats give 8 beats, and 1.5 loops give 6. A negative loop length counts as 0.
    // In beats mode loopLength plays no part.
    return BeatDuration::fromBeats (getNumLoops() * std::max (0.0, loopLength.inBeats()));
}

} // namespace tracktion::engine
