// The host's UTF-8 wrappers of Windows calls (utf8api), called by the component on the thread
// of whatever host call it is in: the file and text calls on any thread, the dialog calls on
// the user-interface thread that owns the dialog. Texts passed in are borrowed; an out
// receiver is the caller's. C linkage, so that any host's DLL can provide them: provided by
// opalsong_platform here, by utf8api.dll on Windows.
#pragma once

#include "host/text.h"
#include "platform/win32_types.h"

extern "C" {

// Sets `out` to the temporary folder: $TMPDIR, or /tmp when that is unset or empty, without
// a trailing separator. Answers the text's length.
UINT uGetTempPath(TextReceiver* out);

// CreateFile with a UTF-8 path. Supports GENERIC_READ/GENERIC_WRITE access, the
// CREATE_NEW, CREATE_ALWAYS and OPEN_EXISTING dispositions; sharing, security, attributes
// and template are accepted and ignored. Answers the caller's handle, closed with
// CloseHandle, or INVALID_HANDLE_VALUE on failure.
HANDLE uCreateFile(const char* path, DWORD access, DWORD share_mode, void* security,
                   DWORD disposition, DWORD attributes, HANDLE template_file);

// Deletes a file; answers non-zero on success.
BOOL uDeleteFile(const char* path);

// Sets `out` to the text of control `id` of `dialog`; answers non-zero on success. Without
// the control `out` is emptied and the answer is 0.
BOOL uGetDlgItemText(HWND dialog, UINT id, TextReceiver* out);

// Sends `message` to control `id` of `dialog`; answers the message's result.
LRESULT uSendDlgItemMessage(HWND dialog, UINT id, UINT message, WPARAM wparam, LPARAM lparam);

// The same with a UTF-8 text as the last parameter.
LRESULT uSendDlgItemMessageText(HWND dialog, UINT id, UINT message, WPARAM wparam,
                                const char* text);

// Compares two UTF-8 texts ignoring case (simple Unicode case folding of each code point);
// answers 0 when equal, <0 or >0 otherwise. Bytes that are not valid UTF-8 are compared as
// bytes, after every code point; a null text sorts before any text.
int stricmp_utf8(const char* a, const char* b);

}  // extern "C"
