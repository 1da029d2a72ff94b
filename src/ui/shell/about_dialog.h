#pragma once

#include "ui/material/window_dialog.h"

#include <QLabel>
#include <QPushButton>

namespace voradoriva::ui::shell {

// Modal "About Velmor Tool" with a single "Close".
class AboutDialog : public material::WindowDialog {
public:
    AboutDialog(const QString& version, bool prerelease, QWidget* parent = nullptr);

    QLabel* versionLine() const { return m_version_line; }
    QPushButton* closeButton() const { return m_close; }

private:
    QLabel* m_version_line;
    QPushButton* m_close;
};

}  // namespace voradoriva::ui::shell
