#pragma once
// The company file server and the documentation service as the screenshots
// need them: folder listings in the form the file server writes them, a
// download that keeps running until it is let go, and a customer search.

#include "core/http.h"

#include <atomic>
#include <map>
#include <string>
#include <vector>

namespace voradoriva::shots {

class FakeServer final : public core::HttpClient {
public:
    // `base` ends in "/"; every folder below it is a key of the listing map.
    explicit FakeServer(std::string base);
    ~FakeServer() override;
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    struct Entry {
        std::string name;  // a trailing "/" makes a folder
        std::string size;  // as the server prints it
    };
    // The rows of the folder `path` ("" for the root, "Tools/" below it).
    void put_folder(const std::string& path, std::vector<Entry> entries);
    // The file whose download runs until release(); others arrive at once.
    void hold_download(const std::string& name, std::uint64_t size);
    void release() { m_released = true; }

    core::HttpResponse perform(const core::HttpRequest& request) override;

private:
    core::HttpResponse listing(const std::string& path) const;
    core::HttpResponse held_download(const core::HttpRequest& request) const;

    std::string m_base;
    std::map<std::string, std::vector<Entry>> m_folders;
    std::string m_held;
    std::uint64_t m_held_size = 0;
    std::atomic<bool> m_released{false};
};

}  // namespace voradoriva::shots
