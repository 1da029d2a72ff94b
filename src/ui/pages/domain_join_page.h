#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QTabWidget;

namespace voradoriva::ui::material {
class SpinnerButton;
class TextField;
}  // namespace voradoriva::ui::material

namespace voradoriva::ui::shell {
class PageHost;
}

namespace voradoriva::ui::pages {

// The page of the navigation rail's "Domain Join" entry: provisions a computer
// account into a blob file with djoin, or applies such a file offline.
class DomainJoinPage : public QWidget {
public:
    explicit DomainJoinPage(shell::PageHost& window);

    void on_generate_click();
    void on_apply_click();
    void set_generate_busy(bool busy);
    void show_generate_status(const QString& message, bool success);
    void set_apply_busy(bool busy);
    void show_apply_status(const QString& message, bool success);

    // A file dialog answers with a path, or an empty text when cancelled.
    // Tests answer in place of the platform's dialogs of this page.
    using FileDialogHook = std::function<QString(const QString& title, const QString& proposed_name)>;
    void set_file_dialogs(FileDialogHook save, FileDialogHook open);

private:
    QWidget* build_generate_tab();
    QWidget* build_apply_tab();
    void generate_to(const QString& domain, const QString& machine, const QString& ou, const QString& path);
    void apply_from(const QString& path);

    shell::PageHost& m_window;
    QString m_detected_name;
    QTabWidget* m_tabs = nullptr;
    material::TextField* m_domain = nullptr;
    material::TextField* m_machine = nullptr;
    material::TextField* m_ou = nullptr;
    material::SpinnerButton* m_generate = nullptr;
    material::SpinnerButton* m_apply = nullptr;
    // The stage djoin is in while it runs, and where a failed run stopped.
    QLabel* m_generate_step = nullptr;
    QLabel* m_apply_step = nullptr;
    QLabel* m_generate_status = nullptr;
    QLabel* m_apply_status = nullptr;
    bool m_generate_busy = false;
    bool m_apply_busy = false;
    FileDialogHook m_save_dialog;
    FileDialogHook m_open_dialog;
};

// The question after a successful apply; it belongs to the window, so it
// opens over whatever page is shown by then.
void show_domain_join_reboot_dialog(shell::PageHost& window);

}  // namespace voradoriva::ui::pages
