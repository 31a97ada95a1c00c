// The editor window on Linux: an X11 child window of the window the host
// passes (its Window id as the native parent pointer), drawn with OpenGL
// through GLX by the vector backend.
//
// Threads: everything runs on the user-interface thread that opened the
// window. The display clock is a framework timer (iplug::Timer) at the
// editor's frame rate; the host's user-interface loop drives it by calling
// Timer::PumpAll. Each tick first handles the window's pending X events
// (turned into the context's mouse, wheel and key events), then redraws the
// dirty controls into the editor framebuffer and presents them. A tick with
// nothing dirty draws and presents nothing; while no part of the window can
// be seen (it or a window above it unmapped, or it fully covered) nothing
// is drawn either, and the dirty controls wait until it shows. Where the
// GLX offers copying part of the back buffer, only the changed part is
// presented. The window has an X connection of its own, so nothing here
// touches the host's.
#pragma once

#include "IGraphicsNanoVG.h"
#include "IPlugTimer.h"

#include <cstdint>
#include <memory>
#include <string>

namespace iplug
{
namespace igraphics
{

class IValueEntryControl;

class IGraphicsLinux : public IGraphicsNanoVG
{
public:
  // [ui] The constructing thread is the context's thread.
  IGraphicsLinux(IGEditorDelegate& dlg, int w, int h, int fps = 60, float scale = 1.f);
  // [ui]
  ~IGraphicsLinux() override;

  // [ui] Mouse.
  void GetMouseLocation(float& x, float& y) const override;
  void HideMouseCursor(bool hide = true, bool lock = true) override;
  void MoveMouseCursor(float x, float y) override;
  ECursor SetMouseCursor(ECursor cursor = kCursorArrow) override;
  void EndPlatformTextEntry() override;

  // [ui] Window. parent is the X11 Window id of the host's window. Opening
  // starts the display clock (a framework timer on this thread); closing
  // stops it.
  void* OpenWindow(void* parent) override;
  // [ui]
  void CloseWindow() override;
  // [ui]
  void* GetWindow() override;
  bool WindowIsOpen() override;

  // Clipboard (the CLIPBOARD selection, UTF-8).
  bool GetTextFromClipboard(std::string& str) override;
  bool SetTextInClipboard(const char* str) override;

  // Dialogs: none on this platform; each answers "cancelled" and traces.
  int ShowMessageBox(const char* str, const char* caption, int type) override;
  void PromptForFile(std::string& fileName, std::string& path, bool save, const char* ext) override;
  bool PromptForDirectory(std::string& dir) override;
  bool PromptForColour(IColour& colour, const char* prompt) override;
  bool OpenURL(const char* url, const char* msgWindowTitle = nullptr, const char* confirmMsg = nullptr,
               const char* errMsgOnFailure = nullptr) override;
  const char* GetPlatformAPIStr() override { return "X11"; }
  bool RevealPathInExplorerOrFinder(const char* path, bool select = false) override;

  // Fonts: from the embedded resources (used in place) or a file.
  PlatformFontPtr LoadPlatformFont(const char* fontID, const char* fontName, EFontStyle style) override;
  PlatformFontPtr LoadPlatformFont(const char* fontID, const char* fileNameOrResID) override;
  PlatformFontPtr LoadPlatformFont(const char* fontID, const void* data, int dataSize) override;
  void CachePlatformFont(const char* fontID, const PlatformFontPtr& font) override;

  void ActivateGLContext() override;
  void DeactivateGLContext() override;

  // Neither exists natively here: values are typed into an entry the
  // editor draws itself (IValueEntryControl); the menu answers "cancelled".
  void CreatePlatformTextEntry(int valIdx, const ITextStyle& style, const IRect& bounds, int length,
                               const char* str) override;
  IMenu* CreatePlatformPopupMenu(IMenu& menu, const IRect& bounds, bool& isAsync) override;

  // [ui]
  void PlatformResize(bool parentHasResized) override;

  // [ui] One display-clock tick (what the timer runs): handle pending X
  // events, then draw the dirty regions and present. Public so that a host
  // loop (or a test) can run it directly.
  void OnDisplayTick();
  // [ui] The X11 Window id of the editor's window (0 when closed).
  unsigned long GetXWindow() const;
  // [ui] Whether any of the window can be seen, as far as the X events
  // handled so far tell: it and its ancestors mapped, and it not fully
  // covered. A tick draws only then.
  bool IsShowing() const;
  // [ui] Frames drawn into the editor framebuffer, and presents to the
  // window (buffer swaps or copies), since construction.
  uint64_t FramesDrawn() const { return mFramesDrawn; }
  uint64_t Presents() const { return mPresents; }

private:
  struct X11;
  void HandleEvents();
  void Paint(bool presentOnly);
  void WatchAncestors();
  void UpdateViewable();
  std::unique_ptr<X11> mX;
  // The drawn value entry, made on first use; owned by the context once
  // attached (gone with the controls when the window closes).
  IValueEntryControl* mValueEntry = nullptr;
  std::unique_ptr<Timer> mTimer;
  uint64_t mFramesDrawn = 0;
  uint64_t mPresents = 0;
};

} // namespace igraphics
} // namespace iplug
