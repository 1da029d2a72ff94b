#pragma once

#include <optional>
#include <string>
#include <system_error>

namespace voradoriva::platform {

// True when the process runs with an administrator's full token. The posix
// stand-in reads VORADORIVA_ELEVATED=1 (tests run as root, so the user id
// cannot tell).
bool is_elevated();

// Creates the folder (its parent must exist) with an explicit descriptor:
// owner Administrators, full control for SYSTEM and Administrators, read and
// execute for Users, inheritance from the parent cut; files created inside
// inherit it. Fails when the folder already exists.
bool create_admin_only_directory(const std::string& path, std::string* error = nullptr);

// True when the folder's owner and access list are exactly those written by
// create_admin_only_directory, so no one else can have changed its content.
bool has_admin_only_security(const std::string& path);

// Owner and access list in a readable form (SDDL on Windows, owner id and mode
// elsewhere), for the log and for tests.
std::string security_text(const std::string& path);

// Replaces `target` with `source` (same folder). Where the target exists its
// access list is kept, as Windows' ReplaceFileW does; a plain rename would
// give the file the new file's defaults. Refusals (access denied, a file held
// open by another process) come back as std::errc::permission_denied.
std::error_code replace_file(const std::string& source, const std::string& target);

// A named lock held until destruction. `machine_wide` spans every logon
// session (Global\ on Windows); otherwise it is per user. Blocks until held;
// a lock that cannot be created at all counts as held.
class NamedLock {
public:
    NamedLock(const std::string& name, bool machine_wide);
    ~NamedLock();
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

private:
    void* m_handle = nullptr;
    int m_fd = -1;
};

// Files that run elevated must not be changeable by standard users. These
// create them anew, owned by the Administrators group, with a protected access
// list (no inherited entries): administrators and SYSTEM full control, users
// read and execute. What was there before (a file a user may have planted, a
// link) is removed first, never followed; creation fails when the name is taken
// again in between.

// A folder; files created in it later inherit its entries.
bool create_protected_directory(const std::string& path, std::string* error = nullptr);

// A file with `bytes` as its content.
bool write_protected_file(const std::string& path, const std::string& bytes, std::string* error = nullptr);

// The owner and access list of a file or folder as security descriptor text
// ("O:BAD:P(A;...)..."); the POSIX stand-in gives the permission bits.
std::optional<std::string> read_security_descriptor(const std::string& path);

}  // namespace voradoriva::platform
