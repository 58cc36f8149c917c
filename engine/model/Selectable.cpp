/*
 * On destruction, makes every WeakRef to the object read as null.
 */
#include "Selectable.h"

namespace tracktion::engine
{

Selectable::~Selectable()
{
    masterReference.clear();
}

} // namespace tracktion::engine
