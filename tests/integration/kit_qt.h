#pragma once

// The server kit for Qt-based tests, in Qt's string types; the harness itself
// is support_kit.h.

#include "support_kit.h"

#include <QString>

namespace voradoriva::test {

// One instance owned by a test suite, its values in Qt's strings.
class Kit : public kit::Instance {
public:
    QString var(const char* name) const { return QString::fromStdString((*this)->var(name)); }
    QString runDir() const { return running() ? QString::fromStdString((*this)->run_dir) : QString(); }
    QString totp() const { return QString::fromStdString((*this)->totp()); }
};

}  // namespace voradoriva::test
