// The Windows editor's display clock: a thread that waits for the display's
// vertical blank and posts a tick to the window, or a 15 ms timer where that
// cannot run; each tick draws the dirty controls.
#include "IGraphicsWin.h"

#include "IGraphicsWinText.h"

#include "IPlugLogger.h"

#include <cstring>
#include <memory>

namespace iplug
{
namespace igraphics
{

using wintext::Narrow;

namespace
{
// The D3DKMT records the vertical-blank thread uses (kernel-mode thunks of
// gdi32, looked up at run time).
struct KmtOpenAdapterFromHdc
{
  HDC hDc;
  UINT hAdapter;
  LUID AdapterLuid;
  UINT VidPnSourceId;
};
struct KmtCloseAdapter
{
  UINT hAdapter;
};
struct KmtWaitForVerticalBlankEvent
{
  UINT hAdapter;
  UINT hDevice;
  UINT VidPnSourceId;
};
using KmtOpenFn = LONG(APIENTRY*)(KmtOpenAdapterFromHdc*);
using KmtCloseFn = LONG(APIENTRY*)(const KmtCloseAdapter*);
using KmtWaitFn = LONG(APIENTRY*)(const KmtWaitForVerticalBlankEvent*);
} // namespace

// ----- Display clock

std::atomic<int> IGraphicsWin::sVBlankThreadsAlive{0};

void IGraphicsWin::StartDisplayClock()
{
  if (mVBlankMode)
  {
    mVBlank = std::make_shared<VBlankShared>();
    mVBlank->wnd = mWnd;
    mVBlank->dc = mDC;
    // The thread's own reference, given up when it ends.
    auto* held = new std::shared_ptr<VBlankShared>(mVBlank);
    ++sVBlankThreadsAlive;
    mVBlankThread = CreateThread(nullptr, 0, VBlankThreadProc, held, 0, nullptr);
    if (mVBlankThread) return;
    --sVBlankThreadsAlive;
    delete held;
    mVBlankMode = false;
  }
  mTimerRunning = SetTimer(mWnd, kDisplayTimerID, TimerPeriodMs(FPS()), nullptr) != 0;
}

void IGraphicsWin::StopDisplayClock()
{
  if (mVBlankThread)
  {
    mVBlank->stop = true;
    if (WaitForSingleObject(mVBlankThread, mVBlankStopWaitMs) != WAIT_OBJECT_0)
      Trace(TRACELOC, "the vertical-blank thread did not stop within %lu ms: it ends on its own",
            static_cast<unsigned long>(mVBlankStopWaitMs));
    CloseHandle(mVBlankThread);
    mVBlankThread = nullptr;
  }
  if (mTimerRunning && mWnd) KillTimer(mWnd, kDisplayTimerID);
  mTimerRunning = false;
}

// Vertical-blank thread: waits for the monitor's blank (or sleeps 16 ms when
// that cannot be done) and posts the counter to the window. It touches
// nothing but its own adapter handle, the counter and the stop flag.
DWORD WINAPI IGraphicsWin::VBlankThreadProc(LPVOID param)
{
  std::unique_ptr<std::shared_ptr<VBlankShared>> held(static_cast<std::shared_ptr<VBlankShared>*>(param));
  VBlankShared& shared = **held;
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
  HMODULE gdi = LoadLibraryW(L"gdi32.dll");
  KmtOpenFn open = nullptr;
  KmtCloseFn close = nullptr;
  KmtWaitFn wait = nullptr;
  if (gdi)
  {
    open =
        reinterpret_cast<KmtOpenFn>(reinterpret_cast<void*>(GetProcAddress(gdi, "D3DKMTOpenAdapterFromHdc")));
    close = reinterpret_cast<KmtCloseFn>(reinterpret_cast<void*>(GetProcAddress(gdi, "D3DKMTCloseAdapter")));
    wait = reinterpret_cast<KmtWaitFn>(
        reinterpret_cast<void*>(GetProcAddress(gdi, "D3DKMTWaitForVerticalBlankEvent")));
  }
  const bool functions = open && close && wait;
  shared.functions = functions;
  bool adapterOpen = false;
  KmtOpenAdapterFromHdc adapter{};
  DWORD lastFailure = 0;
  bool failedBefore = false;
  const HWND wnd = shared.wnd;
  const HDC dc = shared.dc;
  while (!shared.stop.load())
  {
    if (!functions)
      Sleep(16);
    else if (!adapterOpen)
    {
      if (failedBefore && GetTickCount() - lastFailure < 1000)
        Sleep(16);
      else
      {
        adapter = {};
        adapter.hDc = dc;
        if (open(&adapter) == 0)
          adapterOpen = true;
        else
        {
          failedBefore = true;
          lastFailure = GetTickCount();
          Sleep(16);
        }
      }
    }
    else
    {
      KmtWaitForVerticalBlankEvent w{};
      w.hAdapter = adapter.hAdapter;
      w.VidPnSourceId = adapter.VidPnSourceId;
      if (wait(&w) == 0)
        ++shared.waits;
      else
      {
        KmtCloseAdapter c{adapter.hAdapter};
        close(&c);
        adapterOpen = false;
        Sleep(16);
      }
    }
    const unsigned count = ++shared.count;
    PostMessageW(wnd, kVBlankMessage, static_cast<WPARAM>(count), 0);
  }
  if (adapterOpen)
  {
    KmtCloseAdapter c{adapter.hAdapter};
    close(&c);
  }
  if (gdi) FreeLibrary(gdi);
  held.reset();
  --sVBlankThreadsAlive;
  return 0;
}

void IGraphicsWin::OnDisplayTick(unsigned n)
{
  if (!mWnd) return;
  if (mVBlankMode)
  {
    const unsigned now = VBlankCount();
    if (mVBlankSkipUntil && now < mVBlankSkipUntil) return;
    mVBlankSkipUntil = 0;
    if (n != now) return; // a stale message
  }
  if (mEditWnd)
  {
    if (mEditState == kEditCancel)
    {
      DestroyEditWindow();
      CancelTextEntry();
    }
    else if (mEditState == kEditCommit)
    {
      wchar_t text[257] = {};
      GetWindowTextW(mEditWnd, text, 257);
      const std::string utf8 = Narrow(text);
      if (!TextEntryReadable(utf8.c_str()))
        RefuseEditText();
      else
      {
        DestroyEditWindow();
        ApplyTextEntryResult(utf8.c_str());
      }
    }
    else if (mEditState != kEditNone)
      mEditState = kEditNone;
  }
  // Drawing goes on while a value is typed (meters keep moving); the scale
  // waits for the entry to close, since the edit control was placed for it.
  if (!GetCapture() && !mEditWnd)
  {
    const float scale = WindowScaleOf(mWnd);
    if (scale != GetScreenScale()) ApplyScreenScale(scale);
  }
  IRectList rects;
  if (!CollectDirtyRegions(rects)) return;
  // Nothing of the window can be seen (it or a window it lives in hidden,
  // or its top-level window minimised): nothing is drawn, and the dirty
  // controls stay dirty until it shows again.
  if (!IsShowing()) return;
  ClearAllDirty();
  const float total = GetTotalScale();
  for (int i = 0; i < rects.Size(); ++i)
  {
    const IRect& r = rects.Get(i);
    RECT dr{static_cast<LONG>(std::floor(r.L * total)), static_cast<LONG>(std::floor(r.T * total)),
            static_cast<LONG>(std::ceil(r.R * total)), static_cast<LONG>(std::ceil(r.B * total))};
    InvalidateRect(mWnd, &dr, FALSE);
  }
  const unsigned before = VBlankCount();
  UpdateWindow(mWnd);
  if (mVBlankMode && VBlankCount() != before) mVBlankSkipUntil = VBlankCount() + 1;
}

bool IGraphicsWin::IsShowing() const
{
  if (!mWnd || !IsWindowVisible(mWnd)) return false;
  const HWND top = GetAncestor(mWnd, GA_ROOT);
  return !IsIconic(top ? top : mWnd);
}

void IGraphicsWin::Paint()
{
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  const int kind = GetUpdateRgn(mWnd, region, FALSE);
  if (kind == NULLREGION || kind == ERROR)
  {
    DeleteObject(region);
    ValidateRect(mWnd, nullptr);
    return;
  }
  const float total = GetTotalScale();
  IRectList rects;
  auto add = [&](const RECT& r)
  {
    rects.Add(IRect(
        std::floor(static_cast<float>(r.left) / total), std::floor(static_cast<float>(r.top) / total),
        std::ceil(static_cast<float>(r.right) / total), std::ceil(static_cast<float>(r.bottom) / total)));
  };
  bool done = false;
  if (kind == COMPLEXREGION)
  {
    const DWORD size = GetRegionData(region, 0, nullptr);
    if (size > 0 && size <= 1024)
    {
      alignas(RGNDATA) unsigned char buffer[1024];
      auto* data = reinterpret_cast<RGNDATA*>(buffer);
      if (GetRegionData(region, size, data))
      {
        const RECT* r = reinterpret_cast<const RECT*>(data->Buffer);
        for (DWORD i = 0; i < data->rdh.nCount; ++i) add(r[i]);
        done = true;
      }
    }
  }
  if (!done)
  {
    RECT box{};
    GetRgnBox(region, &box);
    add(box);
  }
  DeleteObject(region);
  PAINTSTRUCT ps;
  BeginPaint(mWnd, &ps);
  if (mGLRC)
  {
    ActivateGLContext();
    DrawRegions(rects);
    SwapBuffers(mDC);
    DeactivateGLContext();
  }
  EndPaint(mWnd, &ps);
  ValidateRect(mWnd, nullptr);
}

} // namespace igraphics
} // namespace iplug
