#include "daw/prefs/PrefsPanel.h"

namespace dawprefs
{
    //==============================================================================
    // The pages are built by the pages' own files once they exist; until then each
    // builder leaves its page empty (the MIDI and Control Surfaces builders also rebuild
    // their one page, so they clear it first).
    void PrefsPanel::buildAudio()        {}
    void PrefsPanel::buildMidi()         { pages[1]->clear(); }
    void PrefsPanel::buildSurfaces()     { pages[2]->clear(); }
}
