#pragma once

#include <dlfcn.h>

namespace benchdisplay
{
    inline int ignoreXError (void*, void*)  { return 0; }

    /** A bare X server lacks atoms JUCE asks about when a window appears: as in the
        application and the tests, such errors do not end the run. Call before showing a
        component on the desktop. */
    inline void tolerateBareXServer()
    {
        if (auto* x11 = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
            if (auto* set = reinterpret_cast<int (*(*) (int (*) (void*, void*))) (void*, void*)> (::dlsym (x11, "XSetErrorHandler")))
                set (&ignoreXError);
    }
}
