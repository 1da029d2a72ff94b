// One download_file run; prints seconds, bytes and the growth of resident
// memory over the download as JSON.
// Usage: listing_download_bench URL DEST CA_FILE
#include "core/downloads.h"
#include "net/curl_http.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace {

long status_kb(const char* field)
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(line.find(':') + 1));
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: listing_download_bench URL DEST CA_FILE\n";
        return 2;
    }
    voradoriva::net::CurlHttpClient client(argv[3]);
    voradoriva::core::set_http_client(&client);

    // Peak resident size counts from here (Linux resets VmHWM on "5").
    std::ofstream("/proc/self/clear_refs") << "5";
    const long rss_before = status_kb("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    auto result = voradoriva::core::download_file(argv[1], argv[2]);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long peak = status_kb("VmHWM:");
    if (!result) {
        std::cerr << "download failed: " << result.error().message << "\n";
        return 1;
    }
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(argv[2], ec);
    std::cout << "{\"seconds\": " << seconds << ", \"bytes\": " << bytes << ", \"rss_before_kb\": " << rss_before
              << ", \"peak_kb\": " << peak << ", \"growth_kb\": " << (peak - rss_before) << "}\n";
    return 0;
}
