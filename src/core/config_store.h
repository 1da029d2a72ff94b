#pragma once

#include "platform/seam.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <system_error>

namespace voradoriva::core {

using ConfigRecord = nlohmann::ordered_json;

ConfigRecord default_configuration();

// The defaults overlaid with the members of `text`; malformed text or a
// document that is not an object gives the defaults.
ConfigRecord parse_configuration(std::string_view text);

// Never fails: a missing, unreadable or malformed file gives the defaults.
// May write the file when it adopts the registry's customer number.
ConfigRecord load_configuration();

// Writes the whole record. A permission failure is repaired once with icacls
// and retried; a failure that remains is logged and returned.
std::error_code save_configuration(const ConfigRecord& config);

// Load, change, save under one in-process lock, so overlapping changes from
// different threads are never lost. Returns the record as changed; `error`
// receives the save's failure (empty when it was written).
ConfigRecord update_configuration(const std::function<void(ConfigRecord&)>& change, std::error_code* error = nullptr);

// 4-space indent, \u escapes, CR LF, no line break after the closing brace.
std::string serialize_configuration(const ConfigRecord& config);

// Text value of a member, empty for missing or non-text values.
std::string config_text(const ConfigRecord& config, const std::string& key);

// The function that replaces the file's content: the atomic write with its
// repair unless a test puts in a fake.
using ConfigWriter = std::function<std::error_code(const std::string& path, const std::string& bytes)>;
platform::Seam<ConfigWriter>& config_writer_seam();

// Internal, exposed for tests: grants the local Users group modify rights.
void _grant_users_modify(const std::string& path);

}  // namespace voradoriva::core
