// hidewindow: hides another process's top-level X window the way a person's
// desktop does, for measuring what an editor costs while it cannot be seen.
//
//   hidewindow cover PID    maps a window over the whole screen, above all
//   hidewindow unmap PID    unmaps PID's window (the host's: the editor in it
//                           becomes unviewable without being unmapped itself)
//   hidewindow wait PID     only waits for PID's window
//
// PID's window is the mapped child of the root whose _NET_WM_PID is PID; it
// is waited for (60 s at most). Prints "hidden" (or "found") once done,
// then holds until its standard input closes or it gets SIGTERM or SIGINT,
// and undoes what it did before it ends. Exit status 2 on bad use or when
// the window never appears.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace
{
volatile sig_atomic_t gStop = 0;

void OnSignal(int)
{
  gStop = 1;
}

long WindowPid(Display* d, Window w, Atom pidAtom)
{
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  long pid = -1;
  if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) ==
          Success &&
      data && type == XA_CARDINAL && format == 32 && items == 1)
    pid = *reinterpret_cast<long*>(data);
  if (data) XFree(data);
  return pid;
}

Window FindWindow(Display* d, long pid)
{
  const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return 0;
  for (unsigned i = 0; i < n && !found; ++i)
  {
    XWindowAttributes a{};
    if (WindowPid(d, children[i], pidAtom) == pid && XGetWindowAttributes(d, children[i], &a) &&
        a.map_state == IsViewable)
      found = children[i];
  }
  if (children) XFree(children);
  return found;
}

int Usage()
{
  std::fprintf(stderr, "usage: hidewindow cover|unmap|wait PID\n");
  return 2;
}
} // namespace

int main(int argc, char** argv)
{
  if (argc != 3) return Usage();
  const std::string verb = argv[1];
  if (verb != "cover" && verb != "unmap" && verb != "wait") return Usage();
  char* end = nullptr;
  const long pid = std::strtol(argv[2], &end, 10);
  if (!end || *end || pid <= 0) return Usage();
  Display* d = XOpenDisplay(nullptr);
  if (!d)
  {
    std::fprintf(stderr, "hidewindow: no X display\n");
    return 2;
  }
  Window target = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!(target = FindWindow(d, pid)) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!target)
  {
    std::fprintf(stderr, "hidewindow: no window of process %ld\n", pid);
    XCloseDisplay(d);
    return 2;
  }
  Window cover = 0;
  if (verb == "cover")
  {
    const int screen = DefaultScreen(d);
    XSetWindowAttributes wa{};
    wa.override_redirect = True;
    wa.background_pixel = WhitePixel(d, screen);
    cover = XCreateWindow(d, RootWindow(d, screen), 0, 0, static_cast<unsigned>(DisplayWidth(d, screen)),
                          static_cast<unsigned>(DisplayHeight(d, screen)), 0, CopyFromParent, InputOutput,
                          CopyFromParent, CWOverrideRedirect | CWBackPixel, &wa);
    XMapRaised(d, cover);
  }
  else if (verb == "unmap")
    XUnmapWindow(d, target);
  XSync(d, False);
  std::printf("%s\n", verb == "wait" ? "found" : "hidden");
  std::fflush(stdout);

  signal(SIGTERM, OnSignal);
  signal(SIGINT, OnSignal);
  while (!gStop)
  {
    pollfd p{0, POLLIN, 0};
    const int r = poll(&p, 1, 200);
    if (r > 0)
    {
      char buffer[64];
      if (read(0, buffer, sizeof buffer) <= 0) break;
    }
  }
  if (cover) XDestroyWindow(d, cover);
  if (verb == "unmap") XMapWindow(d, target);
  XSync(d, False);
  XCloseDisplay(d);
  return 0;
}
