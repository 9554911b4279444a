// What a JUCE host application does before anything touches X, and what JUCE does
// only for an application of its own class: Xlib is made safe for the host's and
// the plug-in's threads, and X errors (a display without a window manager, such as
// Xvfb, gives some) are ignored instead of ending the program.

#include <X11/Xlib.h>

namespace
{
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

[[maybe_unused]] const bool xlibPrepared = []
{
    XInitThreads();
    XSetErrorHandler (ignoreXError);
    return true;
}();
} // namespace
