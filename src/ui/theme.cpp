#include "theme.h"

#include "material/icons.h"
#include "material/palette.h"
#include "material/widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>
#include <QToolButton>

// Q_INIT_RESOURCE must be used outside any namespace.
static void init_ui_resources() { Q_INIT_RESOURCE(resources); }

namespace voradoriva::ui {

namespace {

using namespace material;

constexpr int kScrollBarExtent = 10;
constexpr int kScrollBarSliderMin = 32;
constexpr int kTabMinHeight = 40;
constexpr int kTabUnderline = 3;
// Room beside the text of a pill, so the text keeps off its round ends.
constexpr int kPillExtraWidth = 16;

// Fusion with the window's own buttons, scroll bars and tabs. Painting stays
// in code: a style sheet on the application would make every widget pay for
// rule matching on each repaint.
class MaterialStyle : public QProxyStyle {
public:
    MaterialStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void polish(QWidget* widget) override
    {
        QProxyStyle::polish(widget);
        // Hover tints need hover events.
        if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QScrollBar*>(widget) ||
            qobject_cast<QTabBar*>(widget))
            widget->setAttribute(Qt::WA_Hover);
    }
    using QProxyStyle::polish;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        switch (element) {
        case PE_FrameDefaultButton: return;  // the focus shows on the pill itself
        case PE_FrameFocusRect:
            if (qobject_cast<const QPushButton*>(widget) || qobject_cast<const QTabBar*>(widget))
                return;
            break;
        case PE_PanelButtonTool:
            if (const auto* tool = qobject_cast<const QToolButton*>(widget); tool && tool->autoRaise()) {
                draw_icon_button(option, painter);
                return;
            }
            break;
        case PE_FrameTabWidget:
            // The pane has no box: one line under the tabs.
            painter->fillRect(QRect(option->rect.left(), option->rect.top(), option->rect.width(), 1), grey(800));
            return;
        case PE_FrameTabBarBase:
            if (const auto* base = qstyleoption_cast<const QStyleOptionTabBarBase*>(option))
                painter->fillRect(QRect(base->rect.left(), base->rect.bottom(), base->rect.width(), 1), grey(800));
            return;
        default: break;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        switch (element) {
        case CE_PushButtonBevel:
            if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
                draw_pill(*button, painter, widget);
                return;
            }
            break;
        case CE_TabBarTabShape:
            if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option)) {
                draw_tab_shape(*tab, painter);
                return;
            }
            break;
        case CE_TabBarTabLabel:
            if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option)) {
                QStyleOptionTab coloured(*tab);
                const bool selected = (tab->state & State_Selected) != 0;
                coloured.palette.setColor(QPalette::WindowText, selected ? primary() : grey(400));
                coloured.palette.setColor(QPalette::ButtonText, selected ? primary() : grey(400));
                QProxyStyle::drawControl(element, &coloured, painter, widget);
                return;
            }
            break;
        default: break;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        if (control == CC_ScrollBar)
            if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
                draw_scroll_bar(*bar, painter, widget);
                return;
            }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override
    {
        if (control == CC_ScrollBar)
            if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option))
                return scroll_bar_part(*bar, sub, widget);
        return QProxyStyle::subControlRect(control, option, sub, widget);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        switch (metric) {
        case PM_ScrollBarExtent: return kScrollBarExtent;
        case PM_ScrollBarSliderMin: return kScrollBarSliderMin;
        case PM_TabBarTabOverlap:
        case PM_TabBarTabShiftVertical:
        case PM_TabBarTabShiftHorizontal: return 0;
        default: return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (type == CT_PushButton) {
            if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
                button && !button->text.isEmpty())
                result.rwidth() += kPillExtraWidth;
        } else if (type == CT_TabBarTab) {
            result.rwidth() += kPillExtraWidth;
            result.setHeight(qMax(result.height(), kTabMinHeight));
        }
        return result;
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override
    {
        // A click in the track jumps there, as in the platform's own bars.
        if (hint == SH_ScrollBar_LeftClickAbsolutePosition)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }

private:
    // Text, raised and outlined buttons: one pill shape; the kind decides the
    // fill and the line, the state a tint of the text colour over it.
    static void draw_pill(const QStyleOptionButton& option, QPainter* painter, const QWidget* widget)
    {
        const auto* push = qobject_cast<const QPushButton*>(widget);
        const ButtonKind kind = push ? button_kind(push)
                                     : ((option.features & QStyleOptionButton::Flat) ? ButtonKind::Text
                                                                                     : ButtonKind::Raised);
        const bool enabled = (option.state & State_Enabled) != 0;
        const bool pressed = (option.state & (State_Sunken | State_On)) != 0;
        const bool hovered = (option.state & State_MouseOver) != 0;
        const bool focused = (option.state & State_HasFocus) != 0;
        // The ring shows only once the keyboard moves the focus: a dialog's
        // focused action keeps its kind's look, with the tint.
        const bool ringed = focused && enabled && (option.state & State_KeyboardFocusChange);
        const QRectF box = QRectF(option.rect).adjusted(1.5, 1.5, -1.5, -1.5);
        const qreal radius = box.height() / 2.0;

        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        if (kind == ButtonKind::Raised) {
            if (enabled) {
                // A soft shadow one pixel down lifts the pill off the page.
                painter->setBrush(QColor(0, 0, 0, 90));
                painter->drawRoundedRect(box.translated(0, 1), radius, radius);
                painter->setBrush(option.palette.button());
            } else {
                painter->setBrush(with_opacity(on_surface(), 0.12));
            }
            painter->drawRoundedRect(box, radius, radius);
        }
        const QColor ink = option.palette.color(QPalette::ButtonText);
        const double tint = !enabled ? 0.0 : pressed ? 0.16 : (hovered || focused) ? 0.08 : 0.0;
        if (tint > 0) {
            painter->setBrush(with_opacity(ink, tint));
            painter->drawRoundedRect(box, radius, radius);
        }
        if (kind == ButtonKind::Outlined || ringed) {
            const QColor line = ringed ? with_opacity(primary(), 0.8) : enabled ? grey(700) : grey(800);
            painter->setPen(QPen(line, ringed ? 1.5 : 1.0));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(box, radius, radius);
        }
        painter->restore();
    }

    // An icon button shows a round tint under the pointer and while pressed.
    static void draw_icon_button(const QStyleOption* option, QPainter* painter)
    {
        if (!(option->state & State_Enabled) || !(option->state & (State_MouseOver | State_Sunken | State_On)))
            return;
        const int side = qMin(option->rect.width(), option->rect.height());
        QRectF circle(0, 0, side, side);
        circle.moveCenter(QRectF(option->rect).center());
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(with_opacity(on_surface(), (option->state & State_Sunken) ? 0.16 : 0.08));
        painter->drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
        painter->restore();
    }

    // No box around a tab: a tint under the pointer, the selected one
    // underlined in the accent colour (its text takes the colour too).
    static void draw_tab_shape(const QStyleOptionTab& tab, QPainter* painter)
    {
        const QRect r = tab.rect;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        if ((tab.state & State_MouseOver) && (tab.state & State_Enabled)) {
            painter->setBrush(with_opacity(on_surface(), 0.06));
            painter->drawRoundedRect(QRectF(r).adjusted(0, 0, 0, 4), 8, 8);  // round above, square below
        }
        if (tab.state & State_Selected) {
            painter->setBrush(primary());
            const QRectF line(r.left() + 8, r.bottom() + 1 - kTabUnderline, r.width() - 16, kTabUnderline);
            QPainterPath path;
            path.addRoundedRect(line.adjusted(0, 0, 0, kTabUnderline), kTabUnderline, kTabUnderline);
            painter->setClipRect(line);
            painter->drawPath(path);
        }
        painter->restore();
    }

    // A thin bar without arrow buttons: the handle in grey, lighter under the
    // pointer and while dragged, over a track that shows only under the pointer.
    void draw_scroll_bar(const QStyleOptionSlider& bar, QPainter* painter, const QWidget* widget) const
    {
        const bool horizontal = bar.orientation == Qt::Horizontal;
        const bool over_bar = (bar.state & State_MouseOver) != 0;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        if (over_bar)
            painter->fillRect(bar.rect, with_opacity(on_surface(), 0.04));
        if (bar.maximum > bar.minimum && (bar.state & State_Enabled)) {
            const bool on_handle = (bar.activeSubControls & SC_ScrollBarSlider) != 0;
            const bool dragged = on_handle && (bar.state & State_Sunken);
            const QColor colour = dragged ? grey(500) : on_handle ? grey(600) : grey(700);
            QRectF handle = subControlRect(CC_ScrollBar, &bar, SC_ScrollBarSlider, widget);
            const qreal thickness = over_bar ? 8 : 6;
            if (horizontal)
                handle = QRectF(handle.left() + 1, handle.center().y() - thickness / 2, handle.width() - 2, thickness);
            else
                handle = QRectF(handle.center().x() - thickness / 2, handle.top() + 1, thickness, handle.height() - 2);
            painter->setBrush(colour);
            painter->drawRoundedRect(handle, thickness / 2, thickness / 2);
        }
        painter->restore();
    }

    // The groove is the whole bar; there are no line buttons.
    QRect scroll_bar_part(const QStyleOptionSlider& bar, SubControl sub, const QWidget* widget) const
    {
        const QRect r = bar.rect;
        const bool horizontal = bar.orientation == Qt::Horizontal;
        const int length = horizontal ? r.width() : r.height();
        const qint64 range = qint64(bar.maximum) - bar.minimum;
        int handle = length;
        if (range > 0) {
            const auto scaled = static_cast<int>(qint64(bar.pageStep) * length / (range + bar.pageStep));
            handle = qBound(pixelMetric(PM_ScrollBarSliderMin, &bar, widget), scaled, length);
        }
        const int start = sliderPositionFromValue(bar.minimum, bar.maximum, bar.sliderPosition, length - handle,
                                                  bar.upsideDown);
        auto span = [&](int from, int size) {
            return horizontal ? QRect(r.left() + from, r.top(), size, r.height())
                              : QRect(r.left(), r.top() + from, r.width(), size);
        };
        QRect part;
        switch (sub) {
        case SC_ScrollBarGroove: part = r; break;
        case SC_ScrollBarSlider: part = span(start, handle); break;
        case SC_ScrollBarSubPage: part = span(0, start); break;
        case SC_ScrollBarAddPage: part = span(start + handle, length - start - handle); break;
        default: return {};  // the arrow buttons, first and last
        }
        return visualRect(bar.direction, r, part);
    }
};

}  // namespace

void apply_dark_theme(QApplication& app, bool regular_font_only)
{
    init_ui_resources();
    load_fonts(regular_font_only);
    app.setStyle(new MaterialStyle);
    QFont font(text_font_family());
    font.setPixelSize(14);
    app.setFont(font);

    QPalette p;
    p.setColor(QPalette::Window, background());
    p.setColor(QPalette::WindowText, on_surface());
    p.setColor(QPalette::Base, surface());
    p.setColor(QPalette::AlternateBase, card_background());
    p.setColor(QPalette::ToolTipBase, card_background());
    p.setColor(QPalette::ToolTipText, on_surface());
    p.setColor(QPalette::Text, on_surface());
    p.setColor(QPalette::Button, raised_button_fill());
    p.setColor(QPalette::ButtonText, primary());
    p.setColor(QPalette::BrightText, red_accent_400());
    p.setColor(QPalette::Highlight, primary());
    p.setColor(QPalette::HighlightedText, QColor(0x10, 0x10, 0x10));
    p.setColor(QPalette::Link, primary());
    p.setColor(QPalette::PlaceholderText, grey(600));
    p.setColor(QPalette::Disabled, QPalette::Text, grey(700));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, grey(700));
    p.setColor(QPalette::Disabled, QPalette::WindowText, grey(700));
    app.setPalette(p);
}

}  // namespace voradoriva::ui
