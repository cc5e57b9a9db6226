/* Asks the window with the given title to close, the way a window manager's close button does
   (WM_DELETE_WINDOW), so that the smoke test can see the program end on its own. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <string.h>

static Window find(Display* dpy, Window w, const char* title)
{
    char* name = NULL;
    if (XFetchName(dpy, w, &name) && name) {
        const int match = strcmp(name, title) == 0;
        XFree(name);
        if (match)
            return w;
    }
    Window root, parent, *children = NULL;
    unsigned int n = 0;
    Window found = 0;
    if (XQueryTree(dpy, w, &root, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n && !found; ++i)
            found = find(dpy, children[i], title);
        if (children)
            XFree(children);
    }
    return found;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: xclose TITLE\n");
        return 2;
    }
    Display* dpy = XOpenDisplay(NULL);
    if (!dpy)
        return 2;
    const Window w = find(dpy, DefaultRootWindow(dpy), argv[1]);
    if (!w) {
        fprintf(stderr, "xclose: no window titled '%s'\n", argv[1]);
        return 1;
    }
    XEvent ev;
    memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = (long)XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, w, False, NoEventMask, &ev);
    XCloseDisplay(dpy);
    return 0;
}
