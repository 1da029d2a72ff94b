#pragma once

#include <string>
#include <utility>
#include <vector>

namespace voradoriva::core {

// The service keys the access gate hands over. They stay in this process's
// memory and reach a child only where that child is built to get them (the
// deployment's batch and PowerShell tasks), never through the process
// environment that every child would inherit.
inline constexpr const char* SERVICE_KEY_NAMES[] = {"HUDU_API_KEY", "ATERA_API_KEY", "POWER_AUTOMATE_UPLOAD_URL"};

using ServiceKeys = std::vector<std::pair<std::string, std::string>>;  // name, value

// Replaces the held set; names outside SERVICE_KEY_NAMES are dropped.
void set_service_keys(const ServiceKeys& keys);
// One key's value, empty when not held.
std::string service_key(const std::string& name);
// All three names with their values (empty when not held), for
// ProcessOptions::environment: an empty value also keeps an inherited
// variable of that name from reaching the child.
ServiceKeys service_key_environment();

}  // namespace voradoriva::core
