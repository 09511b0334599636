// The call record of the layer's test build, as the entry hook
// (core/trace.h) reaches it: every call, the faults armed for it, debugger
// output and message boxes.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace layer::testing {

std::optional<HRESULT> enterCall(const char *name, std::string arguments);
std::optional<HRESULT> enterHotCall(const char *name);
void noteCall(const char *name, std::string arguments);
void noteDebugOutput(const char *text);
void noteMessageBox(HWND owner, const char *text, const char *caption, UINT type);

}  // namespace layer::testing
