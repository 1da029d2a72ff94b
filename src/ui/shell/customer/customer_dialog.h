#pragma once

#include "core/hudu_api_tool.h"
#include "ui/material/window_dialog.h"

#include <QTimer>

#include <optional>
#include <vector>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace voradoriva::ui::shell::customer {

// "Assign Customer": the number field, and a name search in the documentation
// service. Not modal; it belongs to the main window. Saving is the caller's
// (applyRequested), because it changes the footer and the configuration.
class CustomerDialog : public material::WindowDialog {
    Q_OBJECT

public:
    static constexpr int SEARCH_DEBOUNCE_MS = 300;
    static constexpr int MIN_SEARCH_CHARACTERS = 3;
    static constexpr int MAX_TYPED_DIGITS = 5;

    CustomerDialog(QWidget* window, const QString& stored_id, const core::HuduAPITool& hudu);

    QLineEdit* numberField() const { return m_number; }
    QLineEdit* searchField() const { return m_search; }
    QWidget* searchArea() const { return m_search_area; }
    QWidget* resultList() const { return m_results; }
    QPushButton* searchButton() const { return m_search_button; }
    QPushButton* cancelButton() const { return m_cancel; }
    bool searchPending() const { return m_debounce.isActive(); }

    // Fills the number field; a number longer than five characters stays whole.
    void set_number(const QString& id);

    void open_customer_dialog();
    void close_dialog();
    void toggle_search();
    void select_customer(const QString& id);
    // Every change of the search text; starts a search after a quiet spell.
    void on_search_change(const QString& query);

signals:
    // "Save" or Enter in the number field.
    void applyRequested();

private:
    void run_search();
    void cancel_search();
    void clear_results();
    // One italic line in the result list instead of tiles.
    void show_note(const QString& text);
    void show_results(const std::vector<core::HuduCompany>& companies);

    const core::HuduAPITool& m_hudu;
    QLineEdit* m_number;
    QPushButton* m_search_button;
    QWidget* m_search_area;
    QLineEdit* m_search;
    QWidget* m_results;
    QVBoxLayout* m_results_layout;
    QPushButton* m_cancel;
    QPushButton* m_save;
    // The pending search: at most one waits; an answer for an older
    // generation is dropped.
    QTimer m_debounce;
    QString m_pending_query;
    quint64 m_generation = 0;
};

}  // namespace voradoriva::ui::shell::customer
