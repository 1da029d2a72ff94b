#pragma once

#include "core/expected.h"

#include <string>
#include <system_error>

namespace voradoriva::platform {

// True when the process runs with an administrator's full token. The posix
// stand-in reads VORADORIVA_ELEVATED=1 (tests run as root, so the user id
// cannot tell).
bool is_elevated();

// Files and folders that an elevated process trusts must not be changeable by
// standard users. These create them anew, owned by the Administrators group,
// with a protected access list (nothing inherited from the parent):
// administrators and SYSTEM full control, users read and execute. What was
// there before (a file a user may have planted, a link, a leftover folder) is
// removed first, never followed; creation fails when the name is taken again
// in between. Files created inside a protected folder inherit its entries.
// The posix stand-in: owned by this user, mode 0755.
core::Expected<void> create_protected_directory(const std::string& path);
core::Expected<void> write_protected_file(const std::string& path, const std::string& bytes);

// True when no one but administrators and SYSTEM can change the file or
// folder: its owner is one of them, its access list is protected and grants no
// one else a changing right.
bool has_protected_security(const std::string& path);

// The same rule applied to a descriptor text as security_text gives it.
bool is_protected_security_text(const std::string& text);

// Owner and access list in a readable form (SDDL on Windows, "uid=N
// mode=NNNN" elsewhere), for the log and for tests; empty when unreadable.
std::string security_text(const std::string& path);

enum class OwnerState { Missing, Trusted, Foreign };

// Whether the folder at `path` is owned by Administrators, SYSTEM or the
// account this process runs as (the posix stand-in: root or this process's
// user). A link, a junction or a file in its place counts as Foreign; it is
// never followed.
OwnerState directory_owner_state(const std::string& path);

// Takes over a folder that another account owned or prepared. A link or a
// file in its place is removed and the folder made anew. Otherwise the folder
// and everything in it get Administrators as owner and lose entries of their
// own, so each has what its parent passes on, as a folder an elevated run
// creates in %PROGRAMDATA% has. Inside, links and junctions are removed,
// never followed, and so are names of files that have further names
// elsewhere (changing their rights would change the other file's). The posix
// stand-in: this user as owner, folders 0755, files 0644, links removed.
core::Expected<void> take_over_directory(const std::string& path);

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

}  // namespace voradoriva::platform
