// A track's colour on the session's edit: track.set_colour recolours a track, a return, or a
// group's bus with every lane of its group, as one step. A call without a colour outside the
// assistant's turn opens the user's own door, the host's palette.
#include "daw/commands/interpreter/Call.h"
#include "daw/core/ChannelOps.h"
#include "daw/core/Session.h"

namespace track_colour_session_commands_detail
{
    using Call = dawcmd::Call;

    juce::var trackSetColour (Call& call)
    {
        const auto name = call.strArg ("track");

        if (name.isEmpty())
            return Call::fail ("needs a track");

        if (const auto refusal = dawcore::channelops::colourTargetRefusal (call.session, name); refusal.isNotEmpty())
            return Call::fail (refusal);

        const auto colour = call.strArg ("colour").trim();

        // The user's own door: a track named without a colour, outside the assistant's turn,
        // opens the host's palette when it has one.
        if (colour.isEmpty() && ! call.agentTurn && call.host.offerTrackColour (name))
            return Call::ok();

        if (colour.isEmpty())
            return call.needs ("colour: \"#rrggbb\"");

        const auto hex = colour.startsWith ("#") ? colour.substring (1) : colour;

        if (hex.length() != 6 || ! hex.containsOnly ("0123456789abcdefABCDEF"))
            return Call::fail ("track.set_colour: colour must be \"#rrggbb\" (got \"" + colour + "\")");

        dawcore::channelops::recolourTrack (call.session, name, juce::Colour ((juce::uint32) (0xff000000u | (juce::uint32) hex.getHexValue32())), true);
        return Call::ok();
    }
}

namespace dawcmd
{
void registerTrackColourSessionCases (SessionCaseTable& table)
{
    table[10769] = track_colour_session_commands_detail::trackSetColour;
}
}
