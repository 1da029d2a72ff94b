#include "audio_video_widgets.h"

#include "ui/material/icons.h"
#include "ui/material/palette.h"
#include "ui/material/widgets.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace voradoriva::ui::pages::av_detail {

using namespace material;

namespace {

constexpr int kAreaWidth = 320;
constexpr int kAreaHeight = 240;
constexpr int kAreaRadius = 10;
constexpr int kMicSize = 40;

}  // namespace

CameraArea::CameraArea(QWidget* parent) : QWidget(parent)
{
    setFixedSize(kAreaWidth, kAreaHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    m_ring = new ProgressRing(32, 4, this);
    layout->addWidget(m_ring, 0, Qt::AlignCenter);

    m_no_camera = new QWidget(this);
    auto* column = new QVBoxLayout(m_no_camera);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    column->addWidget(make_icon_label(mi("videocam_off", IconStyle::Outlined), 50, grey(600), m_no_camera), 0,
                      Qt::AlignHCenter);
    column->addWidget(make_text(QStringLiteral("No Camera Detected"), 14, grey(400), true, m_no_camera), 0,
                      Qt::AlignHCenter);
    column->addWidget(make_text(QStringLiteral("Check connection or drivers"), 12, grey(600), false, m_no_camera), 0,
                      Qt::AlignHCenter);
    layout->addWidget(m_no_camera, 0, Qt::AlignCenter);
    m_no_camera->hide();
}

void CameraArea::showLoading()
{
    m_mode = Mode::Loading;
    m_frame = QImage();
    m_no_camera->hide();
    m_ring->show();
    update();
}

void CameraArea::showFrame(const QImage& frame)
{
    m_mode = Mode::Preview;
    m_frame = frame;
    m_ring->hide();
    m_no_camera->hide();
    update();
}

void CameraArea::showNoCamera()
{
    m_mode = Mode::NoCamera;
    m_frame = QImage();
    m_ring->hide();
    m_no_camera->show();
    update();
}

void CameraArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath background;
    background.addRoundedRect(QRectF(rect()), kAreaRadius, kAreaRadius);
    painter.fillPath(background, QColor(0x1a, 0x1a, 0x1a));
    if (m_mode != Mode::Preview || m_frame.isNull())
        return;
    QSize size = m_frame.size().scaled(this->size(), Qt::KeepAspectRatio);
    QRectF target(QPointF((width() - size.width()) / 2.0, (height() - size.height()) / 2.0), QSizeF(size));
    QPainterPath clip;
    clip.addRoundedRect(target, kAreaRadius, kAreaRadius);
    painter.setClipPath(clip);
    painter.drawImage(target, m_frame);
}

MicIcon::MicIcon(QWidget* parent) : QWidget(parent)
{
    // Room for the largest scale (1.5) without moving the bar below.
    setFixedSize(kMicSize * 3 / 2, kMicSize * 3 / 2);
    m_animation.setDuration(100);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.4, 0.0), QPointF(0.2, 1.0), QPointF(1.0, 1.0));
    m_animation.setEasingCurve(curve);
    QObject::connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_scale = v.toDouble();
        update();
    });
}

void MicIcon::setIcon(const QString& name, const QColor& color)
{
    if (name == m_name && color == m_color)
        return;
    m_name = name;
    m_color = color;
    update();
}

void MicIcon::setScale(double scale)
{
    if (scale == m_target)
        return;
    m_target = scale;
    m_animation.stop();
    m_animation.setStartValue(m_scale);
    m_animation.setEndValue(scale);
    m_animation.start();
}

void MicIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(icon_font(std::max(1, static_cast<int>(kMicSize * m_scale))));
    painter.setPen(m_color);
    painter.drawText(rect(), Qt::AlignCenter, icon_glyph(m_name));
}

LevelBar::LevelBar(QWidget* parent) : QWidget(parent), m_color(grey(700)) { setFixedSize(220, 6); }

void LevelBar::setValue(double value)
{
    m_value = std::clamp(value, 0.0, 1.0);
    update();
}

void LevelBar::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void LevelBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(grey(900));
    painter.drawRoundedRect(QRectF(rect()), 3, 3);
    if (m_value > 0.0) {
        painter.setBrush(m_color);
        painter.drawRoundedRect(QRectF(0, 0, width() * m_value, height()), 3, 3);
    }
}

}  // namespace voradoriva::ui::pages::av_detail
