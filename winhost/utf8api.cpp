// utf8api.dll of the Windows test host: the UTF-8 calls that components import, over the
// wide Win32 API.
#include "host/utf8api.h"

#include <string>
#include <vector>

#include "winhost/wide_text.h"

UINT uGetTempPath(TextReceiver* out) {
  wchar_t folder[MAX_PATH + 1];
  DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) return 0;
  // Without its trailing separator, as the component's paths are joined with one.
  while (length > 3 && (folder[length - 1] == L'\\' || folder[length - 1] == L'/')) --length;
  folder[length] = L'\0';
  const std::string utf8 = Utf8FromWide(folder);
  if (out) out->Set(utf8.c_str());
  return static_cast<UINT>(utf8.size());
}

HANDLE uCreateFile(const char* path, DWORD access, DWORD share_mode, void* security,
                   DWORD disposition, DWORD attributes, HANDLE template_file) {
  if (!path || !*path) return INVALID_HANDLE_VALUE;
  return CreateFileW(WideFromUtf8(path).c_str(), access, share_mode,
                     static_cast<SECURITY_ATTRIBUTES*>(security), disposition, attributes,
                     template_file);
}

BOOL uDeleteFile(const char* path) {
  if (!path || !*path) return 0;
  return DeleteFileW(WideFromUtf8(path).c_str());
}

BOOL uGetDlgItemText(HWND dialog, UINT id, TextReceiver* out) {
  if (!out) return 0;
  HWND control = GetDlgItem(dialog, static_cast<int>(id));
  if (!control) {
    out->Set("");
    return 0;
  }
  const int length = GetWindowTextLengthW(control);
  std::vector<wchar_t> text(static_cast<size_t>(length) + 1, L'\0');
  GetWindowTextW(control, text.data(), length + 1);
  out->Set(Utf8FromWide(text.data()).c_str());
  return 1;
}

LRESULT uSendDlgItemMessage(HWND dialog, UINT id, UINT message, WPARAM wparam, LPARAM lparam) {
  return SendDlgItemMessageW(dialog, static_cast<int>(id), message, wparam, lparam);
}

LRESULT uSendDlgItemMessageText(HWND dialog, UINT id, UINT message, WPARAM wparam,
                                const char* text) {
  const std::wstring wide = WideFromUtf8(text);
  return SendDlgItemMessageW(dialog, static_cast<int>(id), message, wparam,
                             reinterpret_cast<LPARAM>(text ? wide.c_str() : nullptr));
}

// stricmp_utf8 is the Linux host's own (platform/utf8_compare.cpp), so both hosts answer alike.
