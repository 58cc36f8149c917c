#pragma once

/** The result ids of the arrangement's clip menu. */
namespace clipmenu
{
    enum : int
    {
        split = 1,
        duplicate = 2,
        remove = 3,
        normalise = 4,
        warpMarker = 5,
        clearWarp = 6,
        consolidate = 7,
        warpToTempo = 8,
        takes = 10,
        loop = 11,
        firstQuantize = 30,     // 30..35
        firstAddEffect = 40,    // 40..44
        firstRemoveEffect = 50,
        lastRemoveEffect = 113,
        firstVelocity = 120,    // 120..123
        extractGroove = 124,
        tuneNotes = 125,
        matchKey = 126,
        grooveOff = 130,
        firstGrooveAmount = 140, // 140..143: 25, 50, 75 and 100 %
        firstStretch = 300,
        stretchCount = 10,
        firstGroove = 1000
    };
}
