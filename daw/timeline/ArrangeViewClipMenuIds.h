#pragma once

#include "daw/core/ClipMenuChoices.h"

/** The result ids of the arrangement's clip menu: the core's (daw/core/ClipMenuChoices.h),
    which runs what its choices do. */
namespace clipmenu = dawcore::clipmenu;
