#pragma once

#include "core/console_decode.h"

#include <string>

namespace voradoriva::test {

// Pins the OEM code page for one test, on every system.
class OemPage {
public:
    explicit OemPage(const std::string& page)
        : m_pin(core::console_code_page_seam(), static_cast<unsigned>(std::stoul(page)))
    {
    }

private:
    platform::Seam<std::optional<unsigned>>::Override m_pin;
};

}  // namespace voradoriva::test
