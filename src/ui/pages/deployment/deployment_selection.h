#pragma once

#include "core/deployment_catalog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace voradoriva::ui::material {
class SpinnerButton;
}

namespace voradoriva::ui::pages::deployment {

// A program as an icon tile: icon, caption and a checkbox without label. A
// click anywhere on the tile flips the box.
class ProgramTile : public QWidget {
public:
    ProgramTile(const core::CatalogEntry& entry, QWidget* parent = nullptr);

    QCheckBox* checkBox() const { return m_box; }
    const core::CatalogEntry& entry() const { return m_entry; }
    // Called after the technician changed the box (tile or box clicked).
    void setUserToggleHandler(std::function<void()> handler) { m_on_user_toggle = std::move(handler); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    const core::CatalogEntry& m_entry;
    QCheckBox* m_box;
    std::function<void()> m_on_user_toggle;
    bool m_hovered = false;
    bool m_pressed = false;
};

// The selection half of the Deployment page: presets, search, program tiles
// and tweak checkboxes. It keeps the boxes' state for as long as the page
// lives, also while the progress screen covers it.
class DeploymentSelection : public QWidget {
public:
    explicit DeploymentSelection(QWidget* parent = nullptr);

    // Leaves a strip of that height free below the list (room for the
    // window's floating button).
    void keepBottomFree(int height);

    // Checks exactly the entries of the preset; everything else is unchecked.
    void apply_preset(const std::string& preset);
    void uncheck_all();
    // Debounced: the filter runs once the text has rested for the delay.
    void filter_results(const QString& text);
    void apply_filter(const QString& lowered);
    void clear_search();
    // Checks every box whose id is listed, groups not enforced; returns how many.
    int check_ids(const std::set<std::string>& ids);

    int checkedProgramCount() const;
    int checkedTweakCount() const;
    // Programs first, each table in catalogue order.
    std::vector<std::string> checkedIds() const;
    std::vector<const core::CatalogEntry*> selectedEntries() const;

    const std::vector<material::SpinnerButton*>& presetButtons() const { return m_preset_buttons; }
    material::SpinnerButton* uncheckAllButton() const { return m_uncheck_all; }
    QLineEdit* searchField() const { return m_search; }
    QToolButton* clearButton() const { return m_clear; }
    QCheckBox* checkBox(const std::string& id) const;
    ProgramTile* tile(const std::string& id) const;
    // The control the filter hides for the entry (tile or checkbox).
    QWidget* entryWidget(const std::string& id) const;
    QWidget* categoryGroup(const std::string& category) const;

    void setFilterDelay(std::chrono::milliseconds delay) { m_filter_timer.setInterval(delay); }
    int filterRuns() const { return m_filter_runs; }

private:
    struct Entry {
        const core::CatalogEntry* entry;
        QCheckBox* box;
        QWidget* control;  // what the filter hides
    };
    struct SearchGroup {
        std::string category;
        QWidget* container;
        std::vector<std::pair<QString, QWidget*>> entries;  // lower-case name, control
    };

    using EntryAdder =
        std::function<void(const core::CatalogCategory&, QWidget* group, QVBoxLayout* column, SearchGroup& search)>;

    QWidget* build_header();
    // A heading and one group per category: its name, then what `add_entries` adds.
    QWidget* build_section(const char* icon, const QString& title, const core::CatalogTable& table, int entry_spacing,
                           const EntryAdder& add_entries);
    void add_entry(std::vector<Entry>& list, const core::CatalogEntry& entry, QCheckBox* box, QWidget* control,
                   SearchGroup& search);
    QWidget* build_programs_column();
    QWidget* build_tweaks_column();
    void on_program_changed_by_user(const Entry& entry);
    void update_uncheck_all();
    const Entry* find(const std::string& id) const;
    static int count_checked(const std::vector<Entry>& entries);

    std::vector<Entry> m_programs;
    std::vector<Entry> m_tweaks;
    std::map<std::string, std::vector<QCheckBox*>> m_exclusive_groups;
    std::vector<SearchGroup> m_search_groups;
    std::vector<QLabel*> m_tweak_notes;  // under each tweak while a search shows results
    std::vector<material::SpinnerButton*> m_preset_buttons;
    material::SpinnerButton* m_uncheck_all = nullptr;
    QLineEdit* m_search = nullptr;
    QToolButton* m_clear = nullptr;
    QTimer m_filter_timer;
    QString m_pending_filter;
    int m_filter_runs = 0;
};

}  // namespace voradoriva::ui::pages::deployment
