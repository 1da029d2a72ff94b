#pragma once

#include "page_host.h"

#include <QString>

#include <cstdint>
#include <map>
#include <utility>

class QWidget;

namespace voradoriva::ui::shell {

// The progress of the window's taskbar button: the running downloads together
// by their bytes, a deployment by its tasks; with both running, each counts
// half. A piece without a known total leaves its kind's share unknown when no
// other piece of that kind has one; with no share known the button shows
// that work runs. A piece that reported a failure turns the button red.
class TaskbarProgress {
public:
    explicit TaskbarProgress(QWidget& window) : m_window(window) {}

    void report(ProgressKind kind, const QString& name, std::uint64_t done, std::uint64_t total, bool failed);
    void end(ProgressKind kind, const QString& name);

private:
    struct Piece {
        std::uint64_t done = 0;
        std::uint64_t total = 0;
        bool failed = false;
    };
    void show();

    static constexpr std::uint64_t kScale = 1000;
    QWidget& m_window;
    std::map<std::pair<ProgressKind, QString>, Piece> m_pieces;
    // What the button was last told, so that an unchanged value is not sent again.
    bool m_shown = false;
    int m_last_state = -1;
    std::uint64_t m_last_value = 0;
};

}  // namespace voradoriva::ui::shell
