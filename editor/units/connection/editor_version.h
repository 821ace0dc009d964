#pragma once

#include <QString>

// The one version text of the editor: sent at log on and compared with the
// server's minimum, and compared with what the update service offers.
inline const QString editor_version = QStringLiteral("4.3.000");
