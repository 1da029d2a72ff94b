#pragma once

// Shared by the Win32 implementations only: UTF-8 at our interfaces, UTF-16
// towards the Windows API.
#include <windows.h>

#include <string>
#include <string_view>

namespace voradoriva::platform::win32 {

std::wstring to_wide(std::string_view utf8);
std::string to_utf8(std::wstring_view wide);

// The system's text for an error code, without the trailing line end. Some
// texts carry a place for the object ("%1 is not a valid application"):
// `subject` fills it, and without one the place is left out.
std::string error_message(DWORD code, std::string_view subject = {});

// Whether the file is a batch script (.bat or .cmd), which runs through cmd.exe.
bool is_batch_file(const std::wstring& path);

// Closes a handle once; null and INVALID_HANDLE_VALUE are ignored.
void close_handle(HANDLE& h);

}  // namespace voradoriva::platform::win32
