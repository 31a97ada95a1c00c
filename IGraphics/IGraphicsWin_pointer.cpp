// The Windows editor's pointer: tooltips, dropped files, touch input and the
// mouse cursor. User-interface thread.
#include "IGraphicsWin.h"

#include "IGraphicsWinText.h"

#include "IPlugLogger.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cmath>
#include <string>
#include <vector>

namespace iplug
{
namespace igraphics
{

using wintext::Narrow;
using wintext::Widen;

namespace
{
// Each shape maps to a shared system cursor id; any shape not listed, the arrow included, gets the
// arrow.
LPCWSTR CursorIdOf(int shape)
{
  switch (shape)
  {
  case kCursorIBeam:
    return reinterpret_cast<LPCWSTR>(IDC_IBEAM);
  case kCursorWait:
    return reinterpret_cast<LPCWSTR>(IDC_WAIT);
  case kCursorCross:
    return reinterpret_cast<LPCWSTR>(IDC_CROSS);
  case kCursorUpArrow:
    return reinterpret_cast<LPCWSTR>(IDC_UPARROW);
  case kCursorSizeNWSE:
    return reinterpret_cast<LPCWSTR>(IDC_SIZENWSE);
  case kCursorSizeNESW:
    return reinterpret_cast<LPCWSTR>(IDC_SIZENESW);
  case kCursorSizeWE:
    return reinterpret_cast<LPCWSTR>(IDC_SIZEWE);
  case kCursorSizeNS:
    return reinterpret_cast<LPCWSTR>(IDC_SIZENS);
  case kCursorSizeAll:
    return reinterpret_cast<LPCWSTR>(IDC_SIZEALL);
  case kCursorNo:
    return reinterpret_cast<LPCWSTR>(IDC_NO);
  case kCursorHand:
    return reinterpret_cast<LPCWSTR>(IDC_HAND);
  case kCursorAppStarting:
    return reinterpret_cast<LPCWSTR>(IDC_APPSTARTING);
  case kCursorHelp:
    return reinterpret_cast<LPCWSTR>(IDC_HELP);
  default:
    return reinterpret_cast<LPCWSTR>(IDC_ARROW);
  }
}
} // namespace

// ----- Tooltips, dropped files, touch

void IGraphicsWin::CreateTooltipWindow()
{
  // The common-controls classes are registered before the tooltip window class is used.
  INITCOMMONCONTROLSEX icc{};
  icc.dwSize = sizeof(icc);
  icc.dwICC = ICC_WIN95_CLASSES;
  InitCommonControlsEx(&icc);
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(mWnd, GWLP_HINSTANCE));
  mTooltipWnd = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, mWnd, nullptr, instance, nullptr);
  bool ok = mTooltipWnd != nullptr;
  if (ok)
  {
    // Kept above other windows without moving, resizing or activating it, so focus stays where it
    // was.
    SetWindowPos(mTooltipWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // One tool for the whole editor; the tooltip subclasses the window to
    // see its mouse messages. The older record size works with every
    // common-controls version a host may have activated.
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    // With TTF_IDISHWND, uId is the window handle, so the tool covers the editor's whole client
    // area.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = mWnd;
    tool.uId = reinterpret_cast<UINT_PTR>(mWnd);
    // Starts with no text; ShowTooltip sets the text of the control under the mouse.
    tool.lpszText = const_cast<wchar_t*>(L"");
    ok = SendMessageW(mTooltipWnd, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)) != FALSE;
    // Setting a maximum width of 250 lets long tips wrap onto several lines.
    if (ok) SendMessageW(mTooltipWnd, TTM_SETMAXTIPWIDTH, 0, 250);
  }
  // On any failure, tooltips are turned off and mTooltipWnd stays null, so ShowTooltip and
  // HideTooltip return at once.
  if (!ok)
  {
    Trace(TRACELOC, "no tooltip window (error %lu): tooltips are off", GetLastError());
    if (mTooltipWnd) DestroyWindow(mTooltipWnd);
    mTooltipWnd = nullptr;
    EnableTooltips(false);
  }
}

namespace
{
// The tool is found by the same hwnd and uId pair that TTM_ADDTOOLW registered.
void SetToolText(HWND tooltip, HWND wnd, const std::wstring& text)
{
  TTTOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.hwnd = wnd;
  tool.uId = reinterpret_cast<UINT_PTR>(wnd);
  tool.lpszText = const_cast<wchar_t*>(text.c_str());
  SendMessageW(tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}
} // namespace

void IGraphicsWin::ShowTooltip()
{
  if (!mTooltipWnd) return;
  const int idx = GetMouseOverIdx();
  // A negative index means no control is under the mouse, which gives an empty tip.
  const IControl* control = idx >= 0 ? GetControl(idx) : nullptr;
  SetToolText(mTooltipWnd, mWnd, control ? Widen(control->GetTooltip().c_str()) : std::wstring());
  // Marked visible even when the text is empty, so the next HideTooltip still pops it.
  mTooltipVisible = true;
  mTooltipIdx = idx;
}

void IGraphicsWin::HideTooltip()
{
  // EditProc calls this on every message of the entry, so the flag check keeps it cheap when
  // nothing is shown.
  if (!mTooltipWnd || !mTooltipVisible) return;
  SetToolText(mTooltipWnd, mWnd, std::wstring()); // an empty text shows nothing
  SendMessageW(mTooltipWnd, TTM_POP, 0, 0);
  mTooltipVisible = false;
  // -1 means no control's tip is shown.
  mTooltipIdx = -1;
}

void IGraphicsWin::OnDropFiles(HDROP drop)
{
  wchar_t path[1025] = {}; // up to 1024 characters
  // Only the first dropped file, index 0, is reported; a zero return means nothing was read.
  if (DragQueryFileW(drop, 0, path, 1025) > 0)
  {
    POINT p{};
    DragQueryPoint(drop, &p); // client pixels
    const float total = GetTotalScale();
    const std::string utf8 = Narrow(path);
    // Client pixels become logical units. For example, pixel 300 at a total scale of 1.5 gives
    // 200.
    OnFileDrop(utf8.c_str(), static_cast<float>(p.x) / total, static_cast<float>(p.y) / total);
  }
  // Releases the drop handle in every case, including when no path was read.
  DragFinish(drop);
}

void IGraphicsWin::OnTouchInputs(const TOUCHINPUT* inputs, int count)
{
  if (!mWnd || !inputs || count <= 0) return;
  POINT origin{0, 0};
  // The client origin in screen coordinates, because touch positions are given in screen space.
  ClientToScreen(mWnd, &origin);
  const float total = GetTotalScale();
  // Modifier keys are read once for the whole batch; a negative GetKeyState means the key is down.
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const bool control = GetKeyState(VK_CONTROL) < 0;
  const bool alt = GetKeyState(VK_MENU) < 0;
  std::vector<IMouseInfo> downs, moves, ups;
  for (int i = 0; i < count; ++i)
  {
    const TOUCHINPUT& t = inputs[i];
    const bool up = (t.dwFlags & TOUCHEVENTF_UP) != 0;
    IMouseInfo info;
    // Hundredths of a screen pixel to logical units.
    info.x = (static_cast<float>(t.x) / 100.f - static_cast<float>(origin.x)) / total;
    // For example, t.y 50000 with origin.y 100 at scale 2 gives (500 - 100) / 2 = 200.
    info.y = (static_cast<float>(t.y) / 100.f - static_cast<float>(origin.y)) / total;
    // Every contact that is not lifting counts as a pressed button; dwID keeps each contact apart.
    info.ms = IMouseMods(!up, false, shift, control, alt, t.dwID);
    if (t.dwMask & TOUCHINPUTMASKF_CONTACTAREA)
      info.ms.touchRadius =
          static_cast<float>(t.cxContact > t.cyContact ? t.cxContact : t.cyContact) / 200.f / total;
    if (t.dwFlags & TOUCHEVENTF_DOWN)
    {
      // The last logical position of each contact, from which moves derive their deltas.
      mTouchPoints[t.dwID] = {info.x, info.y};
      downs.push_back(info);
    }
    else if (up)
    {
      // Forgotten on lift, so an id the system reuses starts fresh.
      mTouchPoints.erase(t.dwID);
      ups.push_back(info);
    }
    else if (t.dwFlags & TOUCHEVENTF_MOVE)
    {
      auto last = mTouchPoints.find(t.dwID);
      if (last == mTouchPoints.end()) continue; // its down went elsewhere
      // The delta is measured from the contact's previous down or move position.
      info.dX = info.x - last->second.first;
      info.dY = info.y - last->second.second;
      last->second = {info.x, info.y};
      moves.push_back(info);
    }
  }
  // Once set, this stops MoveMouseCursor from moving the pointer and HideMouseCursor from locking
  // it.
  mPenOrTouch = true;
  // Downs go first and ups last, so a contact that starts and ends in the same batch still gets
  // its down before its up.
  if (!downs.empty()) OnMouseDown(downs);
  if (!moves.empty()) OnMouseDrag(moves);
  if (!ups.empty()) OnMouseUp(ups);
}

// ----- Mouse

void IGraphicsWin::GetMouseLocation(float& x, float& y) const
{
  // Reports 0, 0 when there is no window.
  x = y = 0.f;
  if (!mWnd) return;
  POINT p{};
  GetCursorPos(&p);
  // Screen position to client pixels, then divided by the scale to give logical units.
  ScreenToClient(mWnd, &p);
  x = static_cast<float>(p.x) / GetTotalScale();
  y = static_cast<float>(p.y) / GetTotalScale();
}

void IGraphicsWin::HideMouseCursor(bool hide, bool lock)
{
  // Acting only on an actual change keeps ShowCursor's display counter balanced.
  if (hide == mCursorHidden) return;
  mCursorHidden = hide;
  if (hide)
  {
    const float total = GetTotalScale();
    // The last logical mouse position in client pixels, where the cursor returns when it is shown
    // again.
    mHiddenCursorPoint.x = static_cast<LONG>(std::lround(mLastX * total));
    mHiddenCursorPoint.y = static_cast<LONG>(std::lround(mLastY * total));
    // The cursor is locked only for mouse input, never after pen or touch input.
    mCursorLocked = lock && !mPenOrTouch;
    ShowCursor(FALSE);
  }
  else
  {
    // A locked cursor goes back to where it was hidden, converted to screen coordinates first.
    if (mCursorLocked && mWnd)
    {
      POINT p = mHiddenCursorPoint;
      ClientToScreen(mWnd, &p);
      SetCursorPos(p.x, p.y);
    }
    mCursorLocked = false;
    ShowCursor(TRUE);
  }
}

void IGraphicsWin::MoveMouseCursor(float x, float y)
{
  // With pen or touch input, or without a window, the pointer is not moved.
  if (mPenOrTouch || !mWnd) return;
  const float total = GetTotalScale();
  // Logical units to rounded client pixels. For example, 10.4 at scale 1.5 gives 15.6, which
  // rounds to 16.
  POINT p{static_cast<LONG>(std::lround(x * total)), static_cast<LONG>(std::lround(y * total))};
  ClientToScreen(mWnd, &p);
  SetCursorPos(p.x, p.y);
  // Updated so that a later HideMouseCursor remembers the moved position.
  mLastX = x;
  mLastY = y;
}

ECursor IGraphicsWin::SetMouseCursor(ECursor cursor)
{
  // The previous shape is returned so the caller can restore it.
  const int previous = mCursorShape;
  mCursorShape = cursor;
  // A null instance loads the shared system cursor for that id.
  SetCursor(LoadCursorW(nullptr, CursorIdOf(cursor)));
  return static_cast<ECursor>(previous);
}

} // namespace igraphics
} // namespace iplug
