/* firstpaint: starts a program and reports how long it takes until its window titled TITLE is mapped and
   the pixel at X,Y inside it is painted (no longer black), and the process's peak memory at that moment; then
   closes the window (WM_DELETE_WINDOW, as a window manager's close button) and reports how long the whole
   process took, from its start to its exit.
     firstpaint TITLE X Y PROGRAM [ARGS...]    prints: <milliseconds to paint> <peak kB> <milliseconds to exit>
   A program that does not exit with 0 within the minute is killed, and nothing is printed. */
#define _DEFAULT_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static long peak_kb(pid_t pid)
{
    char path[64], line[256];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE* f = fopen(path, "r");
    long kb = -1;
    while (f && fgets(line, sizeof line, f))
        if (strncmp(line, "VmHWM:", 6) == 0)
            kb = atol(line + 6);
    if (f)
        fclose(f);
    return kb;
}

/* A window that went away or is not the size looked for is an X error: the sample fails (the program is
   killed), never the measuring program. */
static int no_exit_on_error(Display* dpy, XErrorEvent* error)
{
    (void)dpy;
    (void)error;
    return 0;
}

int main(int argc, char** argv)
{
    if (argc < 5) {
        fprintf(stderr, "usage: firstpaint TITLE X Y PROGRAM [ARGS...]\n");
        return 2;
    }
    const char* title = argv[1];
    const int x = atoi(argv[2]), y = atoi(argv[3]);
    Display* dpy = XOpenDisplay(NULL);
    if (!dpy)
        return 2;
    XSetErrorHandler(no_exit_on_error);
    const Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, False);

    const double start = now_ms();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[4], argv + 4);
        _exit(127);
    }
    Window target = 0;
    while (!target) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type != MapNotify)
            continue;
        char* name = NULL;
        if (XFetchName(dpy, ev.xmap.window, &name) && name) {
            if (strcmp(name, title) == 0)
                target = ev.xmap.window;
            XFree(name);
        }
        if (now_ms() - start > 60000)
            break;
    }
    double painted = -1;
    while (target && now_ms() - start < 60000) {
        XImage* img = XGetImage(dpy, target, x, y, 1, 1, AllPlanes, ZPixmap);
        const unsigned long pixel = img ? XGetPixel(img, 0, 0) : 0;
        if (img)
            XDestroyImage(img);
        if (pixel != 0) {
            painted = now_ms() - start;
            break;
        }
        usleep(200);
    }
    const long kb = peak_kb(child);
    /* The whole process: the window is closed as a window manager asks it to, and the program ends. */
    double whole = -1;
    if (painted >= 0) {
        XEvent close;
        memset(&close, 0, sizeof close);
        close.xclient.type = ClientMessage;
        close.xclient.window = target;
        close.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
        close.xclient.format = 32;
        close.xclient.data.l[0] = (long)XInternAtom(dpy, "WM_DELETE_WINDOW", False);
        close.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy, target, False, NoEventMask, &close);
        XFlush(dpy);
        while (now_ms() - start < 60000) {
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child) {
                if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                    whole = now_ms() - start;
                break;
            }
            usleep(200);
        }
    }
    if (whole < 0) {
        kill(child, SIGKILL);
        waitpid(child, NULL, 0);
    }
    XCloseDisplay(dpy);
    if (whole < 0)
        return 1;
    printf("%.1f %ld %.1f\n", painted, kb, whole);
    return 0;
}
