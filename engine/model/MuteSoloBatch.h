#pragma once

namespace tracktion::engine
{
    class Edit;

    /** While one lives, the edit works its tracks' mute and solo statuses out once, when the
        outermost batch ends, instead of after every flag that changes: for setting the flags
        of many tracks in one go. Batches nest; one for another edit than the open batch's
        changes nothing. Message thread. */
    class MuteSoloBatch
    {
    public:
        explicit MuteSoloBatch (Edit&);
        ~MuteSoloBatch();

        MuteSoloBatch (const MuteSoloBatch&) = delete;
        MuteSoloBatch& operator= (const MuteSoloBatch&) = delete;

    private:
        Edit& edit;
        bool counted = false;
    };
}
