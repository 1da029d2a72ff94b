#pragma once

#include "config_store.h"
#include "deployment_catalog.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace voradoriva::core {

// What speaks against starting a deployment now. The Dashboard's results are
// absent until it has run its checks; absent results never warn.
struct PreflightInputs {
    std::optional<bool> sys_check_error;
    // The antivirus check: (state word "ok"/"warning"/"error", display text).
    std::optional<std::pair<std::string, std::string>> tm_check_result;
    ConfigRecord config = default_configuration();
    // Whether the program runs with an administrator's full token.
    bool elevated = true;
};

// The warning texts in the order the confirmation lists them. `selected`:
// the checked entries, programs first, each table in catalogue order.
std::vector<std::string> get_preflight_warnings(const PreflightInputs& inputs,
                                                const std::vector<const CatalogEntry*>& selected);

}  // namespace voradoriva::core
