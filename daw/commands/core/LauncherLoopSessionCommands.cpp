// The Rizu Vuva's loop length (launcher.set_loop_length) and its shortcuts: each shortcut
// sets the launcher's loop length through launcher.set_loop_length, whose reply is theirs.
#include "daw/commands/interpreter/Call.h"
#include "daw/core/Session.h"
#include "daw/session/DawLauncherLoops.h"

#include "engine/model/Edit.h"

#include <algorithm>
#include <iterator>

namespace launcher_loop_session_detail
{
    using Call = dawcmd::Call;

    constexpr const char* setLoopLengthKey = "launcher.set_loop_length";
    constexpr int setLoopLengthId = 10998;

    /** The shortcut ids and the bars each gives (0: free). */
    struct LoopShortcut
    {
        int id;
        int bars;
    };

    constexpr LoopShortcut loopShortcuts[] = { { 10978, 8 }, { 10979, 4 }, { 10980, 2 }, { 10981, 1 }, { 10982, 0 } };

    // Every id in loopShortcuts lands here. loopLengthArgs turns the call's own id into the
    // argument, so 10980 runs launcher.set_loop_length with bars 2, and setLoopLength does the
    // checking and the work.
    juce::var loopShortcut (Call& call)
    {
        // The nested call runs the whole command frame again.
        return call.session.run (setLoopLengthKey, call.loopLengthArgs());
    }

    /** The loop lengths the deck takes, in bars (0: every clip its own length). */
    constexpr double loopLengths[] = { 0.0, 0.5, 1.0, 2.0, 4.0, 8.0 };

    juce::String loopLengthStatus (double bars)
    {
        // Free and the half bar are handled before the last line, because rounding to a whole
        // number would lose the half.
        if (bars == 0.0)
            return "loop length: free (full clip)";

        if (bars == 0.5)
            return "loop length: 1/2 bar";

        return "loop length: " + juce::String (juce::roundToInt (bars)) + (bars == 1.0 ? " bar" : " bars");
    }

    juce::var setLoopLength (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        const juce::String choices = "bars: 0 (free) / 0.5 / 1 / 2 / 4 / 8";

        if (! call.hasArg ("bars"))
            return call.needs (choices);

        const auto& given = call.args["bars"];
        const double bars = (double) given;
        // The type test comes first because a juce::var holding text or a bool also converts to
        // double: "4" as text is refused, 4 and 4.0 pass. Exact comparison works since each listed
        // length has an exact binary value; 3 is refused.
        const bool known = (given.isInt() || given.isInt64() || given.isDouble())
                            && std::any_of (std::begin (loopLengths), std::end (loopLengths), [bars] (double b) { return b == bars; });

        if (! known)
            return Call::fail (call.key + " needs " + choices);

        // Begun only once the argument has passed, so a refused call opens no step.
        call.beginStep ("launcher loop length");
        const int clips = dawsession::applyLauncherLoopLength (*edit, bars);
        call.host.status (loopLengthStatus (bars));

        auto reply = Call::ok();
        reply.getDynamicObject()->setProperty ("bars", bars);
        reply.getDynamicObject()->setProperty ("clips", clips);
        return reply;
    }
}

// The arguments a loop shortcut stands for, found by this call's id; an id outside loopShortcuts
// gives a void var. The returned var keeps the new DynamicObject alive by reference count.
juce::var dawcmd::Call::loopLengthArgs() const
{
    for (const auto& shortcut : launcher_loop_session_detail::loopShortcuts)
    {
        if (shortcut.id == id)
        {
            auto* bars = new juce::DynamicObject();
            bars->setProperty ("bars", shortcut.bars);
            return juce::var (bars);
        }
    }

    return {};
}

namespace dawcmd
{
void registerLauncherLoopSessionCases (SessionCaseTable& table)
{
    using namespace launcher_loop_session_detail;

    // One handler serves every shortcut, so a new row in loopShortcuts needs no further
    // registration.
    for (const auto& shortcut : loopShortcuts)
        table[shortcut.id] = loopShortcut;

    table[setLoopLengthId] = setLoopLength;
}
}
