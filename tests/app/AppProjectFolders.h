#pragma once

// The opening and saving tests' temporary home with an engine, and folder listings: the same
// helpers the core's tests use (tests/support/ProjectFolders.h).
#include "tests/support/ProjectFolders.h"

namespace app_project_folders = qtest::projectfolders;
