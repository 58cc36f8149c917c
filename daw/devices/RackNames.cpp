/*
 * Gives a rack type a free name by checking it against the names of the other types in the edit's
 * rack list, and writes the name back only when it differs.
 */
#include "daw/devices/RackNames.h"

#include "engine/model/Edit.h"
#include "engine/model/racks/RackType.h"
#include "engine/model/racks/RackTypeList.h"

namespace te = tracktion::engine;

void dawrack::uniquifyRackName (te::Edit& edit, te::RackType& rack)
{
    auto base = rack.getName().trim();

    if (base.isEmpty())
        base = te::RackType::getDefaultName();

    juce::StringArray others;

    for (auto* type : edit.getRackList().getTypes())
        if (type != &rack)
            others.add (type->getName());

    auto name = base;

    // With "Kit" and "Kit 2" taken, n = 2 yields "Kit 2", n = 3 yields "Kit 3", and the loop ends.
    for (int n = 2; others.contains (name); ++n)
    {
        if (n > 999)
            return;

        name = base + " " + juce::String (n);
    }

    if (name != rack.getName())
        rack.setName (name);
}
