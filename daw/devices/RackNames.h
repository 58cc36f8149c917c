#pragma once

namespace tracktion::engine
{
class Edit;
class RackType;
}

namespace dawrack
{
    /** Names the rack so that no other rack type of the edit has its name: the trimmed
        name ("Rack" when empty), else the first of it with " 2" … " 999" that is free
        (exact comparison); the name stays when all are taken. Through the undo manager. */
    void uniquifyRackName (tracktion::engine::Edit&, tracktion::engine::RackType&);
}
