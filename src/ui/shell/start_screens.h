#pragma once

#include "ui/material/widgets.h"

#include <QLabel>
#include <QPushButton>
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
    QPushButton* tryAgainButton() const { return m_try_again; }
    void showError(const QString& message);
    void hideError();
    QString errorText() const;
    // Under the title, why the last check got no key set; an empty reason hides it.
    void setCause(const QString& reason);
    QString causeText() const;

private:
    material::SpinnerButton* m_connect;
    QPushButton* m_try_again;
    QLabel* m_cause;
    QWidget* m_error_row;
    QLabel* m_error_text;
};

}  // namespace voradoriva::ui::shell
