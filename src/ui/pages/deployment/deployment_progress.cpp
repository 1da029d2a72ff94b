#include "deployment_progress.h"

#include "deployment_widgets.h"

#include "ui/material/icons.h"
#include "ui/material/palette.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollBar>

#include <algorithm>
#include <functional>

namespace voradoriva::ui::pages::deployment {

using namespace material;

namespace {

constexpr int kOutputHeight = 180;

// Material shades the shared palette does not carry.
QColor blue_500() { return QColor(0x21, 0x96, 0xF3); }
QColor blue_200() { return QColor(0x90, 0xCA, 0xF9); }
QColor green_500() { return QColor(0x4C, 0xAF, 0x50); }
QColor red_500() { return QColor(0xF4, 0x43, 0x36); }
QColor red_400() { return QColor(0xEF, 0x53, 0x50); }

// The clickable top of a row; it paints only a hover tint.
class RowHeader : public QAbstractButton {
public:
    // WA_Hover makes Qt send the hover events that event() turns into repaints; without it the
    // tint would not follow the mouse.
    explicit RowHeader(QWidget* parent) : QAbstractButton(parent) { setAttribute(Qt::WA_Hover); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The header of a detached task is disabled, so it never shows a tint that would suggest
        // it can be opened.
        if (!isEnabled() || !underMouse())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(with_opacity(Qt::white, 0.04));
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave)
            update();
        return QAbstractButton::event(e);
    }
};

// Qt tries the families in order, and the style hint guides its choice when none of them is
// installed.
QFont output_font()
{
    QFont font;
    font.setFamilies({QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(12);
    return font;
}

// Disabled buttons keep their coloured content otherwise; dim it instead.
void dim_when_disabled(SpinnerButton* button, const QColor& color)
{
    // Applied once at once and then on each change of the enabled state, so a button that is
    // already disabled, as Skip is when it gets here, starts out dimmed to 38 % opacity.
    auto apply = [button, color] { button->setIconColor(button->isEnabled() ? color : with_opacity(color, 0.38)); };
    apply();
    class Watcher : public QObject {
    public:
        Watcher(QObject* parent, std::function<void()> f) : QObject(parent), m_f(std::move(f)) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::EnabledChange)
                m_f();
            // False lets the event go on to the button, which still has to react to the change
            // itself.
            return false;
        }

    private:
        std::function<void()> m_f;
    };
    // The button is the watcher's parent, so the watcher and the raw button pointer in its
    // callback go away together with the button.
    button->installEventFilter(new Watcher(button, apply));
}

}  // namespace

TaskRow::TaskRow(const core::DeploymentTask& task, QWidget* parent) : Card(parent)
{
    setColors(with_opacity(Qt::white, 0.05), Qt::transparent, 0);
    setRadius(10);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new RowHeader(this);
    auto* row = new QHBoxLayout(m_header);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(16);
    m_icon = new QLabel(m_header);
    row->addWidget(m_icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = make_text(QString::fromStdString(task.name), 16, on_surface(), false, m_header);
    texts->addWidget(m_title);
    auto* subtitle = new QHBoxLayout;
    subtitle->setSpacing(8);
    m_status = make_text(QString(), 12, blue_200(), false, m_header);
    m_elapsed = make_text(QString(), 12, grey(400), false, m_header);
    subtitle->addWidget(m_status);
    subtitle->addWidget(m_elapsed);
    subtitle->addStretch();
    texts->addLayout(subtitle);
    // Under a failed task's status: what its code means and its last line of output.
    for (QLabel** label : {&m_code_note, &m_last_line}) {
        *label = make_text(QString(), 12, label == &m_code_note ? grey(400) : grey(300), false, m_header);
        (*label)->setTextFormat(Qt::PlainText);
        (*label)->setWordWrap(true);
        // A long unbroken line is cut at the row's edge instead of widening the list.
        (*label)->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        (*label)->hide();
        texts->addWidget(*label);
    }
    m_last_line->setFont(output_font());
    row->addLayout(texts, 1);
    column->addWidget(m_header);
    setIcon(mi("sync"), blue_500());
    setStatus(QStringLiteral("Starting..."), blue_200());

    if (task.detached) {
        m_header->setEnabled(false);  // a plain tile: nothing to open
        return;
    }
    m_header->setCursor(Qt::PointingHandCursor);
    m_chevron = new QLabel(m_header);
    row->addWidget(m_chevron);

    m_panel = new QWidget(this);
    auto* panel_row = new QHBoxLayout(m_panel);
    panel_row->setContentsMargins(16, 0, 16, 12);
    auto* box = new Card(m_panel);
    box->setColors(with_opacity(Qt::white, 0.03), Qt::transparent, 0);
    box->setRadius(6);
    auto* box_layout = new QVBoxLayout(box);
    box_layout->setContentsMargins(8, 8, 8, 8);
    m_output = new QPlainTextEdit(box);
    m_output->setReadOnly(true);
    m_output->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_output->setUndoRedoEnabled(false);
    m_output->setFrameShape(QFrame::NoFrame);
    m_output->setFixedHeight(kOutputHeight);
    m_output->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_output->setFont(output_font());
    QPalette p = m_output->palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, grey(300));
    m_output->setPalette(p);
    m_output->viewport()->setAutoFillBackground(false);
    box_layout->addWidget(m_output);
    panel_row->addWidget(box);
    column->addWidget(m_panel);
    connect(m_output, &QPlainTextEdit::selectionChanged, this, [this] {
        if (m_pending && !m_output->textCursor().hasSelection())
            showPendingOutput();
    });
    connect(m_header, &QAbstractButton::clicked, this, [this] { setExpanded(!isExpanded()); });
    setExpanded(true);
}

void TaskRow::setExpanded(bool expanded)
{
    if (!m_panel)
        return;
    // Hidden, not removed: the panel keeps its text while collapsed.
    m_panel->setVisible(expanded);
    set_icon_label(m_chevron, expanded ? mi("expand_less") : mi("expand_more"), 24, grey(400));
}

void TaskRow::setPending()
{
    m_queued = true;
    setIcon(mi("schedule"), grey(500));
    setStatus(QStringLiteral("Pending"), grey(400));
    setExpanded(false);
}

void TaskRow::start()
{
    m_queued = false;
    setIcon(mi("sync"), blue_500());
    setStatus(QStringLiteral("Starting..."), blue_200());
    setExpanded(true);
}

void TaskRow::setNotStarted()
{
    m_queued = false;
    setIcon(mi("block"), grey(500));
    setStatus(QStringLiteral("Not started (cancelled)"), grey(400));
}

void TaskRow::setIcon(const char* name, const QColor& color)
{
    m_icon_name = QString::fromLatin1(name);
    m_icon_color = color;
    set_icon_label(m_icon, m_icon_name, 24, color);
}

void TaskRow::setStatus(const QString& text, const QColor& color)
{
    m_status->setText(text);
    style_text(m_status, 12, color, false);
}

// Changes the words only; the colour stays the one last given through setStatus().
void TaskRow::setStatusText(const QString& text) { m_status->setText(text); }

void TaskRow::setElapsed(const QString& text) { m_elapsed->setText(text); }

void TaskRow::setOutput(const std::string& tail)
{
    if (!m_output)
        return;
    // Compares with the newest text known, which is the waiting one if there is any. With "a"
    // shown and "b" waiting, another "b" is ignored, while "a" replaces "b" as the waiting text.
    // Skipping equal text also leaves the scroll position alone.
    if (tail == (m_pending ? *m_pending : m_shown))
        return;
    m_pending = tail;
    if (!m_output->textCursor().hasSelection())
        showPendingOutput();
}

// Needs m_pending to hold a value; callers check or set it first.
void TaskRow::showPendingOutput()
{
    m_shown = std::move(*m_pending);
    // Reset before the text is replaced: setPlainText() drops a selection, and the
    // selectionChanged handler would otherwise find m_pending still set and enter this method
    // again.
    m_pending.reset();
    m_output->setPlainText(QString::fromStdString(m_shown));
    QScrollBar* bar = m_output->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void TaskRow::finish(const core::TaskResult& result)
{
    if (m_pending)
        showPendingOutput();
    const QString text = QString::fromStdString(result.status_text);
    if (result.status == "success") {
        setIcon(mi("check_circle"), green_500());
        setStatus(text, green_400());
        setExpanded(false);
    } else if (result.status == "skipped") {
        setIcon(mi("not_interested"), amber_400());
        setStatus(text, amber_400());
    } else {
        setIcon(mi("error"), red_500());
        setStatus(text, red_400());
        for (auto [label, value] :
             {std::pair{m_code_note, &result.code_note}, std::pair{m_last_line, &result.last_output_line}}) {
            label->setText(QString::fromStdString(*value));
            label->setToolTip(label->text());
            label->setVisible(!value->empty());
        }
    }
    m_elapsed->setText(QString::fromStdString(result.elapsed_text));
}

ProgressScreen::ProgressScreen(std::size_t total, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);

    auto* title_row = new QHBoxLayout;
    title_row->addWidget(make_text(QStringLiteral("Velmor Deployment Progress"), 28, on_surface(), true, this));
    title_row->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_skip = new SpinnerButton(mi("skip_next"), QStringLiteral("Skip Step"), this);
    m_skip->setEnabled(false);
    dim_when_disabled(m_skip, amber_400());
    m_cancel = new SpinnerButton(mi("stop_circle"), QStringLiteral("Cancel"), this);
    dim_when_disabled(m_cancel, red_accent_400());
    for (auto* b : {m_skip, m_cancel}) {
        b->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(b);
    }
    title_row->addLayout(buttons);
    column->addLayout(title_row);

    auto* progress_row = new QHBoxLayout;
    progress_row->setSpacing(15);
    m_bar = new QProgressBar(this);
    m_bar->setFixedSize(300, 6);
    m_bar->setRange(0, 1000);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_bar->setStyleSheet(QStringLiteral("QProgressBar { background: #3a3a3a; border: none; border-radius: 3px; }"
                                        "QProgressBar::chunk { background: #448AFF; border-radius: 3px; }"));
    progress_row->addWidget(m_bar);
    m_progress_text = make_text(QStringLiteral("0 / %1 completed").arg(total), 14, grey(400), false, this);
    progress_row->addWidget(m_progress_text);
    progress_row->addStretch();
    column->addLayout(progress_row);
    m_counts_text = make_text(QString(), 13, red_400(), false, this);
    m_counts_text->hide();
    column->addWidget(m_counts_text);

    column->addWidget(make_divider(Qt::Horizontal, this));

    m_scroll = make_vertical_scroll(this);
    auto* list = new QWidget(m_scroll);
    m_list = new QVBoxLayout(list);
    m_list->setContentsMargins(20, 20, 20, 20);
    m_list->setSpacing(10);
    m_list->addStretch();
    m_scroll->setWidget(list);
    // The list goes to its end when a row is added and after each task, not
    // whenever its height changes: a row folded open by hand stays in view.
    QScrollBar* bar = m_scroll->verticalScrollBar();
    m_scroll_animation = new QPropertyAnimation(bar, "value", this);
    m_scroll_animation->setDuration(SCROLL_TO_END_MS);
    connect(m_scroll_animation, &QAbstractAnimation::finished, this, [this] { m_following = false; });
    // The new row's height arrives with the next layout pass, within the animation.
    connect(bar, &QScrollBar::rangeChanged, this, [this](int, int) {
        if (m_following)
            animate_scroll_to(follow_target());
    });
    column->addWidget(m_scroll, 1);
    m_rows.resize(total, nullptr);
}

void ProgressScreen::addPendingRows(const std::vector<core::DeploymentTask>& tasks)
{
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        if (i >= m_rows.size())
            m_rows.resize(i + 1, nullptr);
        if (m_rows[i])
            continue;
        auto* row = new TaskRow(tasks[i], m_scroll->widget());
        row->setPending();
        m_list->insertWidget(m_list->count() - 1, row);
        m_rows[i] = row;
    }
}

void ProgressScreen::markNotStarted()
{
    for (TaskRow* row : m_rows)
        if (row && row->isPending())
            row->setNotStarted();
}

TaskRow* ProgressScreen::addRow(std::size_t index, const core::DeploymentTask& task)
{
    if (TaskRow* queued = row(index); queued && queued->isPending()) {
        queued->start();
        m_current = queued;
        scroll_to_end();
        return queued;
    }
    if (index >= m_rows.size())
        m_rows.resize(index + 1, nullptr);
    auto* row = new TaskRow(task, m_scroll->widget());
    m_list->insertWidget(m_list->count() - 1, row);  // before the closing stretch
    m_rows[index] = row;
    scroll_to_end();
    return row;
}

void ProgressScreen::scroll_to_end()
{
    m_following = true;
    animate_scroll_to(follow_target());
}

int ProgressScreen::follow_target() const
{
    const int max = m_scroll->verticalScrollBar()->maximum();
    if (!m_current)
        return max;
    const int bottom = m_current->geometry().bottom() + 20 - m_scroll->viewport()->height();
    return std::clamp(bottom, 0, max);
}

void ProgressScreen::animate_scroll_to(int value)
{
    // start() does nothing on an animation that is already running, so it is stopped first. Each
    // call then runs for the full duration from where the list is now.
    m_scroll_animation->stop();
    m_scroll_animation->setStartValue(m_scroll->verticalScrollBar()->value());
    m_scroll_animation->setEndValue(value);
    m_scroll_animation->start();
}

// Counts rows actually added; the null slots of tasks not yet started are left out.
std::size_t ProgressScreen::rowCount() const
{
    return static_cast<std::size_t>(std::count_if(m_rows.begin(), m_rows.end(), [](TaskRow* r) { return r; }));
}

TaskRow* ProgressScreen::row(std::size_t index) const { return index < m_rows.size() ? m_rows[index] : nullptr; }

void ProgressScreen::setProgress(std::size_t finished, std::size_t total)
{
    m_progress_text->setText(QStringLiteral("%1 / %2 completed").arg(finished).arg(total));
    // Integer division rounds down: 2 of 3 gives 2000 / 3 = 666. A total of zero gives an empty
    // bar rather than a division by zero.
    m_bar->setValue(total ? static_cast<int>(1000 * finished / total) : 0);
    scroll_to_end();
}

void ProgressScreen::countResult(const std::string& status)
{
    if (status == "success")
        ++m_succeeded;
    else if (status == "failed")
        ++m_failed;
    else if (status == "skipped")
        ++m_skipped;
    m_counts_text->setText(
        QStringLiteral("%1 succeeded, %2 failed, %3 skipped").arg(m_succeeded).arg(m_failed).arg(m_skipped));
    m_counts_text->setVisible(m_failed > 0);
}

void ProgressScreen::hideControls()
{
    m_skip->hide();
    m_cancel->hide();
}

}  // namespace voradoriva::ui::pages::deployment
