#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

namespace voradoriva::ui::material {
class ProgressRing;
}

namespace voradoriva::ui::pages::av_detail {

// The 320 x 240 camera area: a progress ring, the preview, or the
// "No Camera Detected" panel, on a dark rounded background.
class CameraArea : public QWidget {
public:
    enum class Mode { Loading, Preview, NoCamera };

    explicit CameraArea(QWidget* parent = nullptr);
    void showLoading();
    // Scaled to fit inside the area, with rounded corners.
    void showFrame(const QImage& frame);
    void showNoCamera();
    Mode mode() const { return m_mode; }
    const QImage& frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Mode m_mode = Mode::Loading;
    QImage m_frame;
    material::ProgressRing* m_ring;
    QWidget* m_no_camera;
};

// The microphone icon; scale changes animate over 100 ms (fast out, slow in).
class MicIcon : public QWidget {
public:
    explicit MicIcon(QWidget* parent = nullptr);
    void setIcon(const QString& name, const QColor& color);
    void setScale(double scale);
    QString iconName() const { return m_name; }
    QColor color() const { return m_color; }
    double targetScale() const { return m_target; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_name;
    QColor m_color;
    double m_scale = 1.0;
    double m_target = 1.0;
    QVariantAnimation m_animation;
};

// The level bar: 220 x 6, value 0..1, rounded.
class LevelBar : public QWidget {
public:
    explicit LevelBar(QWidget* parent = nullptr);
    void setValue(double value);
    void setColor(const QColor& color);
    double value() const { return m_value; }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double m_value = 0.0;
    QColor m_color;
};

}  // namespace voradoriva::ui::pages::av_detail
