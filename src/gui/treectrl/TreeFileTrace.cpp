/*
 * Defines the logging category that the tree's debug trace lines use.
 */
#include "gui/treectrl/TreeFileTrace.h"

Q_LOGGING_CATEGORY(lcTreeFileCtrl, "pressvault.treectrl")
