#pragma once

#include "core/console_decode.h"

#include <string>

namespace voradoriva::test {

// Pins the OEM code page for one test, on every system.
struct OemPage {
    explicit OemPage(const std::string& page) { core::set_console_code_page_for_tests(std::stoul(page)); }
    ~OemPage() { core::set_console_code_page_for_tests(std::nullopt); }
    OemPage(const OemPage&) = delete;
    OemPage& operator=(const OemPage&) = delete;
};

}  // namespace voradoriva::test
