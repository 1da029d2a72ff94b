#include "win32_util.h"

namespace voradoriva::platform::win32 {

std::wstring to_wide(std::string_view utf8)
{
    // MultiByteToWideChar fails on a length of 0, so empty text is answered here.
    if (utf8.empty())
        return {};
    // With an explicit length no terminator is counted: the two bytes of "é" give n = 1.
    int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string to_utf8(std::wstring_view wide)
{
    if (wide.empty())
        return {};
    int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
    return out;
}

namespace {

// Replaces the inserts %1 to %99 of a system message (left as they are by
// FORMAT_MESSAGE_IGNORE_INSERTS) with the subject, or drops them with the
// space before them; "%%" stays a percent sign.
std::wstring fill_inserts(const std::wstring& text, const std::wstring& subject)
{
    std::wstring out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'%' && i + 1 < text.size() && text[i + 1] >= L'1' && text[i + 1] <= L'9') {
            ++i;
            while (i + 1 < text.size() && text[i + 1] >= L'0' && text[i + 1] <= L'9')
                ++i;
            // a printf-style format after the number ("%1!s!")
            if (i + 1 < text.size() && text[i + 1] == L'!') {
                std::size_t end = text.find(L'!', i + 2);
                if (end != std::wstring::npos)
                    i = end;
            }
            if (!subject.empty())
                out += subject;
            else
                while (!out.empty() && out.back() == L' ')
                    out.pop_back();
        } else if (text[i] == L'%' && i + 1 < text.size() && text[i + 1] == L'%') {
            out += L'%';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::string error_message(DWORD code, std::string_view subject)
{
    wchar_t* text = nullptr;
    DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                   FORMAT_MESSAGE_IGNORE_INSERTS,
                               nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = n && text ? fill_inserts(std::wstring(text, n), to_wide(subject)) : std::wstring();
    if (text)
        ::LocalFree(text);
    while (!message.empty() &&
           (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ' || message.back() == L'.'))
        message.pop_back();
    if (message.empty())
        return "error " + std::to_string(code);
    return to_utf8(message) + " (error " + std::to_string(code) + ")";
}

void close_handle(HANDLE& h)
{
    if (h && h != INVALID_HANDLE_VALUE)
        ::CloseHandle(h);
    // Clearing the caller's variable makes a second call harmless.
    h = nullptr;
}

}  // namespace voradoriva::platform::win32
