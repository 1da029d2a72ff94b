#pragma once

#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace voradoriva::ui::material {

// An outlined text field: a rounded border with its label set into the top
// line, the input inside, and an optional error text below. An explicit border
// colour (the error state) overrides the focus colour until it is cleared.
class TextField : public QWidget {
public:
    explicit TextField(const QString& label, QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return m_edit; }
    QString label() const { return m_label; }

    void setErrorText(const QString& text);  // empty hides it
    QString errorText() const { return m_error->text(); }

    void setBorderColor(const QColor& color);  // an invalid colour clears it
    QColor borderColor() const { return m_border; }
    bool hasBorderColor() const { return m_border.isValid(); }

    // Shown while the field is empty, also while it has the focus (a
    // centred QLineEdit hides its own hint text then).
    void setHint(const QString& hint);
    QString hint() const { return m_hint; }

    void setBorderRadius(int radius);
    void setTextSize(int pixel_size);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QRect boxRect() const;
    QColor outlineColor() const;

    QString m_label;
    QString m_hint;
    QLineEdit* m_edit;
    QLabel* m_error;
    QWidget* m_box;
    QColor m_border;
    int m_radius = 4;
};

}  // namespace voradoriva::ui::material
