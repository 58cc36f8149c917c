#pragma once

namespace dawagent
{
    /** How long the stem registry errands wait for the brain's copy_stem_state and
        restore_stem answers (a test may shorten them). */
    inline int copyStemStateWaitMs = 60000;
    inline int restoreStemWaitMs = 60000;
}
