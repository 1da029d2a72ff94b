#pragma once

// The older entry points to the server kit, which took the source folder;
// new tests include support_kit.h and support_fakes.h directly.

#include "support_fakes.h"
#include "support_kit.h"

namespace voradoriva::test::kit {

using test::HoldingClient;

inline std::optional<std::string> unavailable(const std::string& /*source_dir*/)
{
    return unavailable();
}
inline std::optional<Kit> start(const std::string& /*source_dir*/, const std::vector<std::string>& args,
                                std::string* error)
{
    return start(args, error);
}
inline void stop(const std::string& /*source_dir*/, const Kit& kit)
{
    stop(kit);
}

// Stops the instance when the scope ends.
class ScopedKit {
public:
    ScopedKit(std::string /*source_dir*/, Kit kit) : m_kit(std::move(kit)) {}
    ~ScopedKit() { stop(m_kit); }
    ScopedKit(const ScopedKit&) = delete;
    ScopedKit& operator=(const ScopedKit&) = delete;
    const Kit& operator*() const { return m_kit; }
    const Kit* operator->() const { return &m_kit; }

private:
    Kit m_kit;
};

} // namespace voradoriva::test::kit
