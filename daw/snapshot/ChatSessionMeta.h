#pragma once

// One chat session of a project (chatsessions::Meta) is declared with the session store.
#include "daw/agent/ChatSessions.h"
