#pragma once

#include <QLoggingCategory>

// Diagnostic lines of the folder tree ("CTreeFileCtrl::Operation, text"),
// written in debug builds only and never shown to the user.
Q_DECLARE_LOGGING_CATEGORY(lcTreeFileCtrl)

#ifdef NDEBUG
#define PV_TREE_TRACE(...) \
    do {                   \
    } while (false)
#else
#define PV_TREE_TRACE(...) qCDebug(lcTreeFileCtrl, __VA_ARGS__)
#endif
