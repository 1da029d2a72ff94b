#pragma once

#include <QAbstractButton>
#include <QString>

namespace voradoriva::ui::shell {
class PageHost;
}

namespace voradoriva::ui::pages {

// A flat clickable area with rounded corners that lights up under the mouse
// and while pressed.
class InkArea : public QAbstractButton {
public:
    explicit InkArea(QWidget* parent = nullptr, int radius = 4);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    int m_radius;
};

// An ink area that copies a value: its tooltip is the value, a line feed and
// "Click to copy"; a click puts the whole value on the clipboard and shows the
// label and " copied to clipboard" in the window's snack bar.
class CopyArea : public InkArea {
public:
    CopyArea(shell::PageHost& window, const QString& label, const QString& value, QWidget* parent = nullptr);

    void setValue(const QString& value);
    QString value() const { return m_value; }

private:
    QString m_value;
};

}  // namespace voradoriva::ui::pages
