#pragma once

#include <string>
#include <vector>

namespace voradoriva::core {

// One program or tweak. `id` is the winget package id or, for scripts, the
// path below the resource folder with backslashes.
struct CatalogEntry {
    std::string name{};
    std::string id{};
    std::string type{};       // "winget", "winget_uninstall", "bat", "ps1"
    std::string icon_path{};  // programs only: "program_icons/<stem>.png"
    std::vector<std::string> presets{};
    std::string exclusive_group{};  // empty: none
    bool needs_locale = false;
    std::vector<std::string> pin_targets{};
    bool requires_customer_number = false;
    bool detached = false;
    // Tweaks: one line on what it changes and whether that can be undone.
    std::string description{};
};

struct CatalogCategory {
    std::string name;
    std::vector<CatalogEntry> entries;
};

// Categories and entries in display and run order; built once, read-only.
using CatalogTable = std::vector<CatalogCategory>;
const CatalogTable& PROGRAMS();
const CatalogTable& TWEAKS();

// Every preset name of both tables, sorted by code point; F1.. follow it.
const std::vector<std::string>& PRESETS_LIST();
std::vector<std::string> compute_presets_list(const std::vector<const CatalogTable*>& tables);

// Every entry of the table whose id equals `id`, in table order.
std::vector<const CatalogEntry*> find_entries(const CatalogTable& table, const std::string& id);

}  // namespace voradoriva::core
