// The Windows editor window: a child window of the host's with a WGL
// context, its messages and the clipboard. Tooltips, dropped files, touch
// and the mouse cursor (IGraphicsWin_pointer.cpp), the display clock, the
// value entry, native menus, dialogs and fonts have files of their own. User-interface
// thread throughout, except where a function says otherwise.
#include "IGraphicsWin.h"

#include "IGraphicsWinText.h"

#include "IPlugLogger.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace iplug
{
namespace igraphics
{

using wintext::Narrow;
using wintext::Widen;

namespace
{
const wchar_t* const kWndClassName = L"IPlugWndClass";
// The count decides when the class is registered (first window) and when it is unregistered (last
// window).
int sWndClassRefs = 0; // windows of this process using the class (UI thread only)

// The looked-up function is cached for the process, and it is null when user32 has no such entry.
IGraphicsWin::DpiQuery sDpiQuery = nullptr;
bool sDpiQueryLooked = false;

IGraphicsWin::DpiQuery DpiQueryFunction()
{
  // The lookup is done at most once; SetDpiQuery can force another one.
  if (!sDpiQueryLooked)
  {
    sDpiQueryLooked = true;
    if (HMODULE user32 = LoadLibraryW(L"user32.dll"))
      sDpiQuery = reinterpret_cast<IGraphicsWin::DpiQuery>(
          reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")));
  }
  return sDpiQuery;
}

bool FromPenOrTouch()
{
  // The low eight bits of the message's extra info are masked off before it is compared with the
  // fixed signature.
  return (static_cast<unsigned long long>(GetMessageExtraInfo()) & 0xFFFFFF00ull) == 0xFF515700ull;
}

// True for 6.2 and later: 6.1 gives false, 10.0 gives true. A failed lookup or a nonzero status
// also gives false.
bool WindowsAtLeast62()
{
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (!ntdll) return false;
  auto fn =
      reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
  if (!fn) return false;
  OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof(v);
  if (fn(&v) != 0) return false;
  return v.dwMajorVersion > 6 || (v.dwMajorVersion == 6 && v.dwMinorVersion >= 2);
}
} // namespace

// The display clock's mode is chosen from the Windows version check.
IGraphicsWin::IGraphicsWin(IGEditorDelegate& dlg, int w, int h, int fps, float scale)
    : IGraphicsNanoVG(dlg, w, h, fps, scale), mVBlankMode(WindowsAtLeast62())
{
}

IGraphicsWin::~IGraphicsWin()
{
  // Gestures are abandoned before the window and its context go away.
  AbandonGestures();
  if (mWnd) CloseWindow();
}

void IGraphicsWin::SetDpiQuery(DpiQuery query)
{
  // Passing null clears the cached query, so the next scale query looks in user32 again.
  sDpiQueryLooked = query != nullptr;
  sDpiQuery = query;
}

UINT IGraphicsWin::TimerPeriodMs(int fps)
{
  // Periods under 20 ms become 15 ms: 60 fps gives 16 and so 15, 50 fps gives 20, and 30 fps gives
  // 33. Zero or negative fps also gives 15.
  const UINT period = fps > 0 ? static_cast<UINT>(1000 / fps) : 15u;
  return period < 20 ? 15u : period;
}

float IGraphicsWin::WindowScaleOf(HWND hWnd) const
{
  DpiQuery query = DpiQueryFunction();
  if (!query || !hWnd) return 1.f;
  const UINT dpi = query(hWnd);
  // A DPI of 0 or the default DPI gives 1; 144 DPI gives 1.5.
  if (dpi == 0 || dpi == USER_DEFAULT_SCREEN_DPI) return 1.f;
  return static_cast<float>(dpi) / static_cast<float>(USER_DEFAULT_SCREEN_DPI);
}

// ----- Window

void* IGraphicsWin::OpenWindow(void* parent)
{
  AssertUIThread();
  mParentWnd = static_cast<HWND>(parent);
  const float screen = WindowScaleOf(mParentWnd);
  int x = 0, y = 0;
  int w = static_cast<int>(screen) * static_cast<int>(static_cast<float>(Width()) * GetDrawScale());
  int h = static_cast<int>(screen) * static_cast<int>(static_cast<float>(Height()) * GetDrawScale());
  // Reopening keeps the old window's position and size, mapped into the parent's client
  // coordinates, then closes it.
  if (mWnd)
  {
    RECT r{};
    GetWindowRect(mWnd, &r);
    MapWindowPoints(HWND_DESKTOP, mParentWnd, reinterpret_cast<POINT*>(&r), 2);
    x = r.left;
    y = r.top;
    w = r.right - r.left;
    h = r.bottom - r.top;
    CloseWindow();
    // Set again after CloseWindow so that the new window is created under the given parent.
    mParentWnd = static_cast<HWND>(parent);
  }

  HINSTANCE instance = static_cast<HINSTANCE>(GetWinModuleHandle());
  // Falls back to the executable's handle when no module handle is known.
  if (!instance) instance = GetModuleHandleW(nullptr);
  if (sWndClassRefs++ == 0)
  {
    WNDCLASSW wc{};
    wc.style = CS_DBLCLKS | CS_OWNDC;
    wc.lpfnWndProc = WndProc;
    wc.hInstance = instance;
    wc.lpszClassName = kWndClassName;
    RegisterClassW(&wc);
  }
  mOwnsClassRef = true;
  // CreateWindowW sends WM_CREATE before returning, and WndProc stores mWnd and mDC there, so mDC
  // is ready for the pixel format below.
  mWnd = CreateWindowW(kWndClassName, L"IPlug", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, x,
                       y, w, h, mParentWnd, nullptr, instance, this);
  if (!mWnd)
  {
    Trace(TRACELOC, "the editor window could not be created (error %lu)", GetLastError());
    // On failure, this window's class reference is given back, and the last one unregisters the
    // class.
    if (--sWndClassRefs == 0) UnregisterClassW(kWndClassName, instance);
    mOwnsClassRef = false;
    return nullptr;
  }

  PIXELFORMATDESCRIPTOR pfd{};
  pfd.nSize = sizeof(pfd);
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 32;
  pfd.cDepthBits = 24;
  pfd.cStencilBits = 8;
  pfd.iLayerType = PFD_MAIN_PLANE;
  // Asks for 32-bit colour with a 24-bit depth and 8-bit stencil, double-buffered. Without a
  // context the window stays empty, but layout and input are still set up.
  const int format = ChoosePixelFormat(mDC, &pfd);
  if (format && SetPixelFormat(mDC, format, &pfd)) mGLRC = wglCreateContext(mDC);
  if (!mGLRC)
    Trace(TRACELOC, "no OpenGL context for the editor window: it stays empty");
  else
  {
    // The backend looks its OpenGL 2 entry points up through
    // wglGetProcAddress while the context is current.
    ActivateGLContext();
    OnViewInitialized(mGLRC);
  }
  // Fractional scales are rounded down: 150% gives a screen scale of 1.
  ApplyScreenScale(std::floor(screen));
  GetDelegate()->RunLayout(this);
  if (MultiTouchEnabled() && (GetSystemMetrics(SM_DIGITIZER) & NID_MULTI_INPUT))
    mTouchRegistered = RegisterTouchWindow(mWnd, 0) != FALSE;
  MarkAllDirty();
  if (TooltipsEnabled()) CreateTooltipWindow();
  // The context stays current from view initialisation through layout, marking and tooltip
  // creation, and is only released here.
  if (mGLRC) DeactivateGLContext();
  GetDelegate()->EditorOpened();
  return mWnd;
}

void IGraphicsWin::CloseWindow()
{
  AssertUIThread();
  // The display clock and the value entry stop first, so that no tick or edit runs during
  // teardown. Controls are removed even when there is no window.
  StopDisplayClock();
  DestroyEditWindow();
  RemoveAllControls();
  mHeldButton = 0;
  if (!mWnd) return;
  if (mGLRC)
  {
    ActivateGLContext();
    OnViewDestroyed();
    DeactivateGLContext();
    // If deactivating put this same context back as current, it is released before being deleted.
    if (wglGetCurrentContext() == mGLRC) wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(mGLRC);
    mGLRC = nullptr;
    // The nesting depth is reset to 0, because the context it counted is gone.
    mGLDepth = 0;
  }
  if (mTooltipWnd) DestroyWindow(mTooltipWnd);
  mTooltipWnd = nullptr;
  mTooltipVisible = false;
  mTooltipIdx = -1;
  if (mTouchRegistered) UnregisterTouchWindow(mWnd);
  mTouchRegistered = false;
  mTouchPoints.clear();
  // The instance is read before the window is destroyed, because it is needed to unregister the
  // class.
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(mWnd, GWLP_HINSTANCE));
  // Clearing the back pointer sends any later message during destruction to DefWindowProcW.
  SetWindowLongPtrW(mWnd, GWLP_USERDATA, 0);
  DestroyWindow(mWnd);
  mWnd = nullptr;
  mDC = nullptr;
  if (mOwnsClassRef && --sWndClassRefs == 0) UnregisterClassW(kWndClassName, instance);
  mOwnsClassRef = false;
}

void IGraphicsWin::ActivateGLContext()
{
  if (!mGLRC) return;
  // Nested scopes (a picture loaded inside a frame) keep what the outermost
  // one saved: the host's own context, or none.
  if (mGLDepth++ > 0) return;
  mPrevDC = wglGetCurrentDC();
  mPrevGLRC = wglGetCurrentContext();
  wglMakeCurrent(mDC, mGLRC);
}

void IGraphicsWin::DeactivateGLContext()
{
  // Unmatched calls at depth 0 do nothing, so the depth never goes below zero.
  if (!mGLRC || mGLDepth == 0) return;
  if (--mGLDepth > 0) return;
  wglMakeCurrent(mPrevDC, mPrevGLRC);
  mPrevDC = nullptr;
  mPrevGLRC = nullptr;
}

void IGraphicsWin::ApplyScreenScale(float scale)
{
  SetScreenScale(scale);
}

void IGraphicsWin::PlatformResize(bool parentHasResized)
{
  if (!mWnd) return;
  // The wanted client size in pixels: 400 by 300 at screen scale 2 gives 800 by 600.
  const int w = static_cast<int>(static_cast<float>(WindowWidth()) * GetScreenScale());
  const int h = static_cast<int>(static_cast<float>(WindowHeight()) * GetScreenScale());
  RECT r{};
  GetClientRect(mWnd, &r);
  const int dw = w - (r.right - r.left);
  const int dh = h - (r.bottom - r.top);
  // The difference from the current client size drives the parent resize. A client of 700 by 600
  // against 800 by 600 gives dw 100 and dh 0.
  if (dw == 0 && dh == 0) return;
  SetWindowPos(mWnd, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (parentHasResized) return;
  // The host leaves its window as it is: grow the parent (and a child
  // parent's own parent) by the same amount.
  auto grow = [&](HWND wnd)
  {
    RECT pr{};
    GetWindowRect(wnd, &pr);
    SetWindowPos(wnd, nullptr, 0, 0, pr.right - pr.left + dw, pr.bottom - pr.top + dh,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  };
  if (!mParentWnd) return;
  grow(mParentWnd);
  // A parent that is itself a child also grows its own parent by the same difference.
  if (GetWindowLongW(mParentWnd, GWL_STYLE) & WS_CHILD)
    if (HWND grand = GetParent(mParentWnd)) grow(grand);
}

// ----- Messages

LRESULT CALLBACK IGraphicsWin::WndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  if (msg == WM_CREATE)
  {
    // lpCreateParams carries the `this` passed to CreateWindowW.
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
    auto* self = static_cast<IGraphicsWin*>(cs->lpCreateParams);
    SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->mWnd = hWnd;
    self->mDC = GetDC(hWnd); // the class's own DC: valid for the window's life
    self->StartDisplayClock();
    SetFocus(hWnd);
    DragAcceptFiles(hWnd, TRUE);
    return 0;
  }
  auto* self = reinterpret_cast<IGraphicsWin*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
  // Messages before WM_CREATE, and after CloseWindow clears the pointer, find no editor and get
  // default handling.
  if (!self) return DefWindowProcW(hWnd, msg, wParam, lParam);
  return self->HandleMessage(hWnd, msg, wParam, lParam);
}

IMouseInfo IGraphicsWin::MouseInfoOf(LPARAM lParam, WPARAM wParam)
{
  // Client pixels are divided by the total scale: x = 300 at total 1.5 gives 200.
  const float total = GetTotalScale();
  IMouseInfo info;
  info.x = static_cast<float>(GET_X_LPARAM(lParam)) / total;
  info.y = static_cast<float>(GET_Y_LPARAM(lParam)) / total;
  // Alt is read from the keyboard state, because the message's key flags carry no Alt bit.
  info.ms = IMouseMods((wParam & MK_LBUTTON) != 0, (wParam & MK_RBUTTON) != 0, (wParam & MK_SHIFT) != 0,
                       (wParam & MK_CONTROL) != 0, GetKeyState(VK_MENU) < 0);
  return info;
}

LRESULT IGraphicsWin::HandleMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  // The flag is refreshed for every mouse message before dispatch, so each handler sees the source
  // of its own message.
  if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) mPenOrTouch = FromPenOrTouch();
  switch (msg)
  {
  case WM_SETFOCUS:
  case WM_KILLFOCUS:
  case WM_ERASEBKGND:
    return 0;
  case WM_PAINT:
    Paint();
    return 0;
  case WM_CLOSE:
    CloseWindow();
    return 0;
  case WM_SETCURSOR:
    SetMouseCursor(static_cast<ECursor>(mCursorShape));
    // TRUE stops default handling from setting the class cursor over the editor's.
    return TRUE;
  case WM_GETDLGCODE:
    // Asks a hosting dialog to pass every key to the window, Tab and arrows included.
    return DLGC_WANTALLKEYS;
  case WM_KEYDOWN:
  case WM_KEYUP:
    return OnKeyMessage(hWnd, msg, wParam, lParam);
  case WM_TIMER:
    // Other timers are ignored.
    if (wParam == kDisplayTimerID) OnDisplayTick(0);
    return 0;
  case kVBlankMessage:
    OnDisplayTick(static_cast<unsigned>(wParam));
    return 0;
  case WM_CTLCOLOREDIT:
    return OnEditColours(hWnd, wParam, lParam);
  case WM_MOUSEMOVE:
    return OnMouseMoveMessage(hWnd, wParam, lParam);
  case WM_LBUTTONDOWN:
  case WM_RBUTTONDOWN:
  case WM_MBUTTONDOWN:
    return OnButtonDownMessage(hWnd, msg, wParam, lParam);
  case WM_LBUTTONUP:
  case WM_RBUTTONUP:
  case WM_MBUTTONUP:
    return OnButtonUpMessage(msg, wParam, lParam);
  case WM_LBUTTONDBLCLK:
    return OnDoubleClickMessage(hWnd, wParam, lParam);
  case WM_CAPTURECHANGED:
    // Another window took the mouse during a press (a host's dialog, a
    // system menu): no release will come, so the press ends here, with its
    // gestures.
    if (mHeldButton && reinterpret_cast<HWND>(lParam) != hWnd)
    {
      mHeldButton = 0;
      ReleaseMouseCapture();
    }
    return 0;
  case WM_MOUSEWHEEL:
    return OnWheelMessage(hWnd, wParam, lParam);
  case WM_MOUSEHOVER:
    ShowTooltip();
    return 0;
  case WM_MOUSELEAVE:
    HideTooltip();
    OnMouseOut();
    return 0;
  case WM_DROPFILES:
    OnDropFiles(reinterpret_cast<HDROP>(wParam));
    return 0;
  case WM_TOUCH:
    return OnTouchMessage(hWnd, wParam, lParam);
  default:
    return DefWindowProcW(hWnd, msg, wParam, lParam);
  }
}

// Keys go to the controls at the mouse position; what they leave goes to the
// host's top-level window, so that its shortcuts keep working.
LRESULT IGraphicsWin::OnKeyMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  POINT p{};
  GetCursorPos(&p);
  ScreenToClient(hWnd, &p);
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  wchar_t chars[4] = {};
  const int n =
      ToUnicode(static_cast<UINT>(wParam), static_cast<UINT>((lParam >> 16) & 0xFF), keys, chars, 4, 0);
  IKeyPress key(nullptr, static_cast<int>(wParam), GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0,
                GetKeyState(VK_MENU) < 0);
  if (n == 1) WideCharToMultiByte(CP_UTF8, 0, chars, 1, key.utf8, sizeof(key.utf8) - 1, nullptr, nullptr);
  const float total = GetTotalScale();
  const float x = static_cast<float>(p.x) / total;
  const float y = static_cast<float>(p.y) / total;
  const bool handled = msg == WM_KEYDOWN ? OnKeyDown(x, y, key) : OnKeyUp(x, y, key);
  if (handled) return 0;
  HWND root = GetAncestor(hWnd, GA_ROOT);
  // Unhandled keys go to the root window and then to default handling.
  if (root && root != hWnd) SendMessageW(root, msg, wParam, lParam);
  return DefWindowProcW(hWnd, msg, wParam, lParam);
}

// The value entry's colours, from the style it was opened with.
LRESULT IGraphicsWin::OnEditColours(HWND hWnd, WPARAM wParam, LPARAM lParam)
{
  if (!mEditWnd) return DefWindowProcW(hWnd, WM_CTLCOLOREDIT, wParam, lParam);
  const IColour& bg = mEditStyle.mTextEntryBGColour;
  const IColour& fg = mEditStyle.mTextEntryFGColour;
  HDC dc = reinterpret_cast<HDC>(wParam);
  SetBkColor(dc, RGB(bg.R, bg.G, bg.B));
  SetTextColor(dc, RGB(fg.R, fg.G, fg.B));
  SetBkMode(dc, OPAQUE);
  SetDCBrushColor(dc, RGB(bg.R, bg.G, bg.B));
  // The DC's own brush, set to the background colour above, paints the entry without creating a
  // brush for each message.
  return reinterpret_cast<LRESULT>(GetStockObject(DC_BRUSH));
}

LRESULT IGraphicsWin::OnMouseMoveMessage(HWND hWnd, WPARAM wParam, LPARAM lParam)
{
  if (mPenOrTouch) return 0;
  IMouseInfo info = MouseInfoOf(lParam, wParam);
  if (wParam & (MK_LBUTTON | MK_RBUTTON))
  {
    // A drag is only passed on while this window holds the capture and no value entry is open.
    if (GetCapture() != hWnd || mEditWnd) return 0;
    info.dX = info.x - mLastX;
    info.dY = info.y - mLastY;
    if (info.dX != 0.f || info.dY != 0.f)
    {
      mLastX = info.x;
      mLastY = info.y;
      OnMouseDrag({info});
      if (mCursorLocked)
      {
        // With the cursor locked, it jumps back to the hidden point and the last position is reset
        // to it, so each delta is measured from that point: a move from (100,100) to (103,100)
        // gives dX 3.
        POINT p = mHiddenCursorPoint;
        ClientToScreen(hWnd, &p);
        SetCursorPos(p.x, p.y);
        const float total = GetTotalScale();
        mLastX = static_cast<float>(mHiddenCursorPoint.x) / total;
        mLastY = static_cast<float>(mHiddenCursorPoint.y) / total;
      }
    }
    return 0;
  }
  mLastX = info.x;
  mLastY = info.y;
  const bool over = OnMouseOver(info.x, info.y, info.ms);
  // A tooltip belongs to one control: another one (or none) under the
  // mouse hides it, and a new hover shows the new one's.
  const bool newTip = TooltipsEnabled() && GetMouseOverIdx() != mTooltipIdx;
  if (newTip) HideTooltip();
  if (over)
  {
    TRACKMOUSEEVENT t{};
    t.cbSize = sizeof(t);
    t.dwFlags = TME_LEAVE;
    // Hover is asked for only when the control under the mouse changes, so that each control's
    // tooltip is shown once per entry.
    if (newTip)
    {
      t.dwFlags |= TME_HOVER;
      t.dwHoverTime = HOVER_DEFAULT;
    }
    t.hwndTrack = hWnd;
    TrackMouseEvent(&t);
  }
  return 0;
}

LRESULT IGraphicsWin::OnButtonDownMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  if (mPenOrTouch) return 0;
  HideTooltip();
  if (mEditWnd)
  {
    // A click while the value entry is open ends it: cancel when it has focus, commit otherwise.
    // No press reaches the controls.
    mEditState = mEditState == kEditFocused ? kEditCancel : kEditCommit;
    return 0;
  }
  // A second button pressed during a press-drag-release is not passed on,
  // nor is its release: the first button's drag goes on.
  if (mHeldButton) return 0;
  // The held button is stored as its down message, so that its release can be matched.
  mHeldButton = msg;
  SetFocus(hWnd);
  SetCapture(hWnd);
  IMouseInfo info = MouseInfoOf(lParam, wParam);
  mLastX = info.x;
  mLastY = info.y;
  OnMouseDown({info});
  return 0;
}

LRESULT IGraphicsWin::OnButtonUpMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
  // Each release maps to its press. A left release during a right press matches nothing and is
  // ignored.
  const UINT down = msg == WM_LBUTTONUP   ? WM_LBUTTONDOWN
                    : msg == WM_RBUTTONUP ? WM_RBUTTONDOWN
                                          : WM_MBUTTONDOWN;
  if (down != mHeldButton) return 0;
  mHeldButton = 0;
  ReleaseCapture();
  IMouseInfo info = MouseInfoOf(lParam, wParam);
  OnMouseUp({info});
  return 0;
}

LRESULT IGraphicsWin::OnDoubleClickMessage(HWND hWnd, WPARAM wParam, LPARAM lParam)
{
  if (mPenOrTouch) return 0;
  IMouseInfo info = MouseInfoOf(lParam, wParam);
  // The double click needs CS_DBLCLKS on the class; capture is taken only when a control handles
  // it.
  mHeldButton = WM_LBUTTONDOWN; // its release ends it like a press's
  if (OnMouseDoubleClick(info.x, info.y, info.ms)) SetCapture(hWnd);
  return 0;
}

LRESULT IGraphicsWin::OnWheelMessage(HWND hWnd, WPARAM wParam, LPARAM lParam)
{
  if (mEditWnd)
  {
    mEditState = kEditCancel;
    return 0;
  }
  POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ScreenToClient(hWnd, &p);
  const float total = GetTotalScale();
  // Integer division by WHEEL_DELTA: a delta of 240 gives 2, and 60 gives 0.
  const int delta = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
  OnMouseWheel(static_cast<float>(p.x) / total, static_cast<float>(p.y) / total,
               MouseInfoOf(lParam, GET_KEYSTATE_WPARAM(wParam)).ms, static_cast<float>(delta));
  return 0;
}

LRESULT IGraphicsWin::OnTouchMessage(HWND hWnd, WPARAM wParam, LPARAM lParam)
{
  const UINT count = LOWORD(wParam);
  auto touch = reinterpret_cast<HTOUCHINPUT>(lParam);
  std::vector<TOUCHINPUT> inputs(count);
  // With no inputs, or when they cannot be read, the message goes to default handling, which keeps
  // the handle; otherwise it is closed here.
  if (count == 0 || !GetTouchInputInfo(touch, count, inputs.data(), sizeof(TOUCHINPUT)))
    return DefWindowProcW(hWnd, WM_TOUCH, wParam, lParam);
  OnTouchInputs(inputs.data(), static_cast<int>(count));
  CloseTouchInputHandle(touch);
  return 0;
}

// ----- Clipboard

bool IGraphicsWin::GetTextFromClipboard(std::string& str)
{
  str.clear();
  if (!OpenClipboard(mWnd)) return false;
  bool ok = false;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT))
  {
    if (const auto* text = static_cast<const wchar_t*>(GlobalLock(data)))
    {
      // The text is converted while the clipboard memory is locked, and unlocked only after the
      // copy.
      str = Narrow(text);
      ok = true;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return ok;
}

bool IGraphicsWin::SetTextInClipboard(const char* str)
{
  const std::wstring text = Widen(str);
  if (!OpenClipboard(mWnd)) return false;
  EmptyClipboard();
  bool ok = false;
  // The size includes the terminator: "ab" needs 3 UTF-16 units, or 6 bytes.
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  if (HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes))
  {
    if (void* p = GlobalLock(mem))
    {
      std::memcpy(p, text.c_str(), bytes);
      GlobalUnlock(mem);
      ok = SetClipboardData(CF_UNICODETEXT, mem) != nullptr;
    }
    // After a successful SetClipboardData the memory belongs to the clipboard; otherwise it is
    // freed here.
    if (!ok) GlobalFree(mem);
  }
  CloseClipboard();
  return ok;
}

namespace wintext
{

std::wstring Widen(const char* utf8, int maxChars)
{
  if (!utf8 || !*utf8) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  // The count includes the terminator, so 1 or less means an empty result or a failed conversion.
  if (n <= 1) return {};
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, &w[0], n);
  w.resize(static_cast<size_t>(n - 1));
  // A negative maxChars means no limit. The cut counts UTF-16 units: "héllo" with maxChars 3 gives
  // "hél".
  if (maxChars >= 0 && w.size() > static_cast<size_t>(maxChars)) w.resize(static_cast<size_t>(maxChars));
  return w;
}

std::string Narrow(const wchar_t* w)
{
  if (!w || !*w) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  // As in Widen, the terminator is counted and then dropped by the resize below.
  if (n <= 1) return {};
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w, -1, &s[0], n, nullptr, nullptr);
  s.resize(static_cast<size_t>(n - 1));
  return s;
}

} // namespace wintext

} // namespace igraphics
} // namespace iplug
