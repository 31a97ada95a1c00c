// The editor object the host creates for an instance (the description's
// create-editor callback): finds the instance's IPlugAAX object, opens the
// framework editor inside the native window the host hands in, reports the
// editor size and passes the host's control highlights to the editor.
// Parameter values do not travel through it: the editor talks to the
// instance through the framework.
//
// Threads: the host's user-interface thread only, the one that created the
// instance (the framework timer and the editor window live there).
#pragma once

#include "AAX_CEffectGUI.h"

#include <memory>

namespace iplug
{

class IPlugAAX;
class IPlugAAXViewContainer;

class AAX_CEffectGUI_IPLUG : public AAX_CEffectGUI
{
public:
  AAX_CEffectGUI_IPLUG();
  ~AAX_CEffectGUI_IPLUG() override;

  // [ui] The factory callback's answer: a new object with no reference yet
  // (the host's query takes the first); null when it cannot be made.
  static IACFUnknown* Create();

  // [ui] The editor's size (the instance's, also while closed).
  AAX_Result GetViewSize(AAX_Point* size) const override;
  // [ui] Also runs the module's framework timers where the operating system
  // delivers no timer messages (the host calls this periodically).
  AAX_Result TimerWakeup() override;
  // [ui]
  AAX_Result GetCustomLabel(AAX_EPlugInStrings selector, AAX_IString* label) const override;
  // [ui] Passed to the open editor.
  AAX_Result SetControlHighlightInfo(AAX_CParamID identifier, AAX_CBoolean isHighlighted,
                                     AAX_EHighlightColor color) override;

  // [ui] Null until the host's Initialize found the instance.
  IPlugAAX* GetPlug() const { return mPlug; }

protected:
  // [ui] From Initialize: finds the instance.
  void CreateViewContents() override;
  // [ui] From SetViewContainer with a window: opens the editor in it.
  void CreateViewContainer() override;
  // [ui] From SetViewContainer(null) and Uninitialize: closes the editor.
  void DeleteViewContainer() override;

private:
  IPlugAAX* mPlug = nullptr;
  // The host's container as the editor's view object sees it; lives while
  // the editor is open.
  std::unique_ptr<IPlugAAXViewContainer> mHostView;
};

// [ui] Runs the module's framework timers from the host's user-interface
// loop where no operating-system timer drives them (chosen by the build;
// does nothing where timer messages do).
void PumpFrameworkTimersFromHost();

} // namespace iplug
