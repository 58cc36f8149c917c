// The MIDI command the session window runs: a MIDI clip at the arrangement's selection. The
// others run on the session (daw/commands/core/MidiSessionCommands.cpp).
#include "daw/commands/core/MidiArgs.h"
#include "daw/commands/interpreter/CommandCall.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"

#include <algorithm>

namespace midi_commands_detail
{
    namespace te = tracktion::engine;
    using Call = DawComponent::CommandCall;
    using namespace midiargs;

    // Tries the arrangement's selection first and falls back to the focused track at the transport
    // position; the refusal comes when neither takes a clip.
    juce::var midiInsertAtSelection (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail (noEdit);

        call.beginStep ("insert MIDI clip");

        auto& window = call.window;
        // The flag goes back to the value found here, not to false, so a caller that had already
        // raised it still finds it raised after any of the returns below.
        const bool wasNested = window.nestedGesture;
        window.nestedGesture = true;
        const auto restore = juce::ScopeGuard { [&window, wasNested] { window.nestedGesture = wasNested; } };

        if (auto* view = window.arrangeView.get(); view != nullptr && view->insertMidiAtSelection (-1, 0.0))
            return Call::ok();

        // A transport position before zero is pulled up to the start of the edit: -0.5 s gives a
        // clip at 0.0.
        const double at = std::max (edit->getTransport().getPosition().inSeconds(), 0.0);

        if (! window.createMidiClipAt (window.focusedNode, at, 0.0))
            return Call::fail ("select a time range on a MIDI track (or select a MIDI track) first");

        return Call::ok();
    }
}

namespace dawcmd
{
void registerMidiCases (CaseTable& table)
{
    using namespace midi_commands_detail;

    table[11024] = midiInsertAtSelection;
}
}
