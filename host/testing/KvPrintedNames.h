#pragma once

// What a printout shows that a user should never read on paper: an internal name. A voucher or
// report is printed as its title, each variable's label (its caption, else its key) beside its
// value, and the grid's captions and cells; none of them may be an object name of the screens
// that are open (a control, its label, a grid column), a variable's key used as a label, or a
// word shaped like an identifier ("OperType", "cbbFallTypeLabel": letters with an inner
// capital).

#include "KvServices.h"

#include <QStringList>

// The printed texts of these parts that are internal names ("label: OperType"), empty when
// there are none. Object names are those of every object under the application's top-level
// widgets now.
QStringList KvInternalNamesPrinted(const QString &title, const TRepVariables &variables, const KvGridText &grid);
