#include "daw/prefs/PrefsPanel.h"

namespace dawprefs
{
    //==============================================================================
    // The pages are built by the pages' own files once they exist; until then each
    // builder leaves its page empty.
    void PrefsPanel::buildRecording()    {}
    void PrefsPanel::buildEditing()      {}
    void PrefsPanel::buildAppearance()   {}
    void PrefsPanel::buildAgent()        {}
    void PrefsPanel::buildFiles()        {}
    void PrefsPanel::buildAbout()        {}
}
