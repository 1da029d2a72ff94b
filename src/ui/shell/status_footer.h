#pragma once

#include "ui/material/elided_label.h"
#include "ui/material/footer_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

namespace voradoriva::ui::pages {
class CopyArea;
}

namespace voradoriva::ui::shell {

class PageHost;

// The bottom bar: customer, host, computer type, user, version and About. It
// takes the customer and computer-type buttons as they are built by their
// owner, so what it shows first is what they show.
class StatusFooter : public QWidget {
public:
    StatusFooter(PageHost& window, QWidget* customer, QWidget* type, const QString& version, QWidget* parent = nullptr);

    // The number a click beside the customer button copies; none hides it.
    void showCustomerNumber(const QString& number);
    pages::CopyArea* customerCopy() const { return m_customer_copy; }
    pages::CopyArea* hostCopy() const { return m_host_copy; }

    QWidget* customerWidget() const { return m_customer; }
    QWidget* typeWidget() const { return m_type; }

    material::FooterButton* versionButton() const { return m_version; }
    QToolButton* aboutButton() const { return m_about; }
    QString hostText() const { return m_host->text(); }
    QString userText() const { return m_user->text(); }
    material::ElidedLabel* hostLabel() const { return m_host; }
    material::ElidedLabel* userLabel() const { return m_user; }

private:
    QWidget* m_customer;
    QWidget* m_type;
    pages::CopyArea* m_customer_copy;
    pages::CopyArea* m_host_copy;
    material::ElidedLabel* m_host = nullptr;
    material::ElidedLabel* m_user;
    material::FooterButton* m_version;
    QToolButton* m_about;
};

}  // namespace voradoriva::ui::shell
