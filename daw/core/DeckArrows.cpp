// The arrow keys on the launcher deck: the pad selection walked in place of the playhead and
// the track list.
#include "daw/core/DeckArrows.h"

#include "daw/core/Session.h"
#include "daw/core/TrackSelection.h"

namespace deck_arrows_detail
{
    constexpr int playheadLeft = 10923, playheadRight = 10924, navUp = 10983, navDown = 10984;

    /** The channel and pad steps of an arrow; {0, 0} for another command. */
    std::pair<int, int> stepsOf (int commandId)
    {
        // The first number steps across channels and the second along a channel's pads: left gives
        // { 0, -1 }, down gives { 1, 0 }.
        switch (commandId)
        {
            case playheadLeft:  return { 0, -1 };
            case playheadRight: return { 0, 1 };
            case navUp:         return { -1, 0 };
            case navDown:       return { 1, 0 };
            default:            return { 0, 0 };
        }
    }
}

namespace dawcore::deckarrows
{
bool deckTakesArrows (Session& session)
{
    // Without a selected pad there is nothing to walk from, so the arrows keep their usual work.
    if (! session.deckSelection().hasPad())
        return false;

    const auto& host = session.host();
    const auto panel = host.hasDeckPanel();
    // The host's answer has three cases: no value means the deck takes the arrows on the pad
    // selection alone, false means it doesn't, and true means it does only while the deck is
    // shown.
    return ! panel.has_value() || (*panel && host.deckShown());
}

bool steersDeck (Session& session, int commandId)
{
    // A step of { 0, 0 } doubles as the sign that the command isn't an arrow.
    return deck_arrows_detail::stepsOf (commandId) != std::pair<int, int> (0, 0) && deckTakesArrows (session);
}

// An empty result means that nothing was steered and the command is still to be handled; a reply
// means the arrow has been used up.
std::optional<juce::var> steer (Session& session, int commandId)
{
    auto* edit = session.edit();

    if (edit == nullptr || ! steersDeck (session, commandId))
        return std::nullopt;

    auto& selection = session.deckSelection();
    const auto [channelStep, slotStep] = deck_arrows_detail::stepsOf (commandId);

    // Returns before the track selection or the host is touched, so a step that fails has no
    // effect beyond the pad selection.
    if (! selection.step (*edit, DeckSelection::channelsOf (*edit), channelStep, slotStep))
        return std::nullopt;

    // Runs after the step, so the track selected is the channel the selection has moved to; the
    // host is told last, when both selections agree.
    selectTrack (session, selection.channel);
    session.host().deckSelectionChanged();

    auto* reply = new juce::DynamicObject();
    reply->setProperty ("ok", true);
    reply->setProperty ("moved", "deck_selection");
    reply->setProperty ("deck_selection", selection.toVar());
    // The var takes a counted reference to the object, so nothing here deletes it.
    return juce::var (reply);
}
}
