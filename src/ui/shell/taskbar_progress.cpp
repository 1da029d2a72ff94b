#include "taskbar_progress.h"

#include "platform/taskbar_progress.h"

#include <QWidget>

#include <algorithm>

namespace voradoriva::ui::shell {

void TaskbarProgress::report(ProgressKind kind, const QString& name, std::uint64_t done, std::uint64_t total,
                             bool failed)
{
    m_pieces[{kind, name}] = Piece{std::min(done, total ? total : done), total, failed};
    show();
}

void TaskbarProgress::end(ProgressKind kind, const QString& name)
{
    if (m_pieces.erase({kind, name}))
        show();
}

void TaskbarProgress::show()
{
    const auto window = static_cast<std::uintptr_t>(m_window.winId());
    if (m_pieces.empty()) {
        if (m_shown)
            platform::clear_taskbar_progress(window);
        m_shown = false;
        m_last_state = -1;
        return;
    }
    bool failed = false;
    double shares = 0;
    int kinds_known = 0;
    for (ProgressKind kind : {ProgressKind::download, ProgressKind::deployment}) {
        std::uint64_t done = 0;
        std::uint64_t total = 0;
        for (const auto& [key, piece] : m_pieces) {
            if (key.first != kind)
                continue;
            failed = failed || piece.failed;
            if (piece.total) {
                done += piece.done;
                total += piece.total;
            }
        }
        if (total) {
            shares += static_cast<double>(done) / static_cast<double>(total);
            ++kinds_known;
        }
    }
    const platform::TaskbarState state = kinds_known == 0 ? platform::TaskbarState::indeterminate
                                         : failed         ? platform::TaskbarState::error
                                                          : platform::TaskbarState::normal;
    const auto value = kinds_known ? static_cast<std::uint64_t>(shares / kinds_known * kScale) : 0;
    if (m_shown && m_last_state == static_cast<int>(state) && m_last_value == value)
        return;
    // A value puts the button into its normal state; red goes on after it.
    if (kinds_known)
        platform::set_taskbar_progress(window, value, kScale);
    if (state != platform::TaskbarState::normal)
        platform::set_taskbar_state(window, state);
    m_shown = true;
    m_last_state = static_cast<int>(state);
    m_last_value = value;
}

}  // namespace voradoriva::ui::shell
