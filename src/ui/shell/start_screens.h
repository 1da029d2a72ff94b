#pragma once

#include "ui/material/widgets.h"

#include <QLabel>
#include <QWidget>

namespace voradoriva::ui::shell {

// Shown while the access gate waits for its first answer.
class LoadingScreen : public QWidget {
public:
    explicit LoadingScreen(QWidget* parent = nullptr);
};

// No usable answer from the auth endpoint: offers the lab Wi-Fi.
class OfflineScreen : public QWidget {
public:
    explicit OfflineScreen(QWidget* parent = nullptr);

    material::SpinnerButton* connectButton() const { return m_connect; }
    void showError(const QString& message);
    void hideError();
    QString errorText() const;

private:
    material::SpinnerButton* m_connect;
    QWidget* m_error_row;
    QLabel* m_error_text;
};

}  // namespace voradoriva::ui::shell
