#pragma once

// The menu options and helpers live in Menus.h.
#include "daw/look/Menus.h"
