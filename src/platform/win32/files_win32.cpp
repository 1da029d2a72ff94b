/*
 * Hashes bytes through the system's CNG library, writes a file and flushes it to disk, and answers
 * questions about a path from its attributes. Hashing and writing both loop over pieces of at most
 * 1 GiB, since the calls take 32-bit lengths.
 */
#include "../files.h"
#include "win32_util.h"

#include <bcrypt.h>

#include <algorithm>

namespace voradoriva::platform {

using win32::close_handle;
using win32::to_wide;

std::string sha256_hex(std::string_view bytes)
{
    BCRYPT_ALG_HANDLE alg = nullptr;
    if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
        return {};
    unsigned char digest[32];
    BCRYPT_HASH_HANDLE hash = nullptr;
    // With no buffer passed for the hash object, CNG allocates it and BCryptDestroyHash frees it.
    bool ok = BCRYPT_SUCCESS(::BCryptCreateHash(alg, &hash, nullptr, 0, nullptr, 0, 0));
    // BCryptHashData takes a ULONG length: feed large inputs in pieces.
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ULONG piece = static_cast<ULONG>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        ok = BCRYPT_SUCCESS(
            ::BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data() + done)), piece, 0));
        done += piece;
    }
    // A failed step skips the rest, but the handles are still released below.
    ok = ok && BCRYPT_SUCCESS(::BCryptFinishHash(hash, digest, sizeof digest, 0));
    if (hash)
        ::BCryptDestroyHash(hash);
    ::BCryptCloseAlgorithmProvider(alg, 0);
    if (!ok)
        return {};
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char b : digest) {
        // High half first: 0xA3 becomes "a3", so 32 bytes give 64 digits.
        out.push_back(hex[b >> 4]);
        out.push_back(hex[b & 15]);
    }
    return out;
}

core::Expected<void> write_file_synced(const std::string& path, std::string_view bytes)
{
    auto fail = [&](const char* what, DWORD code) {
        return core::Error{std::string(what) + " " + path + ": " + win32::error_message(code), static_cast<int>(code)};
    };
    // Empties an existing file at once, so after a later error the path may hold only part of the
    // bytes.
    HANDLE file = ::CreateFileW(to_wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return fail("cannot create", ::GetLastError());
    bool ok = true;
    DWORD code = 0;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        // A write of zero bytes counts as failure, since the loop would otherwise never advance.
        ok = ::WriteFile(file, bytes.data() + done, piece, &written, nullptr) && written > 0;
        done += written;
    }
    if (!ok) {
        // Read before the handle is closed, because closing may replace the thread's last error.
        code = ::GetLastError();
        close_handle(file);
        return fail("cannot write", code);
    }
    if (!::FlushFileBuffers(file)) {
        code = ::GetLastError();
        close_handle(file);
        return fail("cannot flush", code);
    }
    close_handle(file);
    return {};
}

}  // namespace voradoriva::platform

namespace voradoriva::platform {

bool windows_file_exists(const std::string& path)
{
    if (path.empty())
        return false;
    DWORD attributes = ::GetFileAttributesW(win32::to_wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool is_link_or_junction(const std::string& path)
{
    // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing path would
    // pass as a link.
    DWORD attributes = ::GetFileAttributesW(win32::to_wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace voradoriva::platform
