#pragma once

namespace tracktion::engine { class Edit; }

namespace track_routing_bench
{
    /** Fills an edit without audio tracks up to the track limit: 20 buses (every second
        nested in the one before), 50 returns, and 330 lanes each playing into a bus with a
        send to a return, 40 of them holding a hosted plug-in with a chain tail. Throws when
        the edit does not end up with 400 audio tracks. */
    void fillEdit (tracktion::engine::Edit&);
}
