/*
 * Reads the Caps, Num and Scroll Lock indicators of the core keyboard through XKB. It returns
 * nullopt without an X11 display, when the indicator state cannot be read, or in builds without
 * XKB. Each lock takes the named indicator's value first, and the state's bit only when that
 * lookup fails.
 */
#include "frame/keylocks.h"

#ifdef BOLTO_HAVE_XKB
#include <QGuiApplication>

#include <X11/XKBlib.h>

namespace {
// Looks an indicator up by its name, which keymaps keep stable while the indices vary.
bool namedIndicator(Display *display, const char *name, unsigned fallbackMask, unsigned state)
{
    // With True, a name no client has interned comes back as None rather than being created, so
    // the lookup below is skipped.
    const Atom atom = XInternAtom(display, name, True);
    Bool on = False;
    if (atom != None && XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr))
        return on;
    return (state & fallbackMask) != 0;
}
} // namespace

std::optional<KeyLockState> ReadKeyLockState()
{
    // Before the application exists, or outside X11, there is no interface and so no display.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = x11 ? x11->display() : nullptr;
    if (!display)
        return std::nullopt;
    unsigned state = 0;
    if (XkbGetIndicatorState(display, XkbUseCoreKbd, &state) != Success)
        return std::nullopt;
    KeyLockState locks;
    locks.capsLock = namedIndicator(display, "Caps Lock", 0x1, state);
    locks.numLock = namedIndicator(display, "Num Lock", 0x2, state);
    locks.scrollLock = namedIndicator(display, "Scroll Lock", 0x4, state);
    return locks;
}
#else
std::optional<KeyLockState> ReadKeyLockState()
{
    return std::nullopt;
}
#endif
