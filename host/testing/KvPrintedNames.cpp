/*
 * Finds printed texts that are internal names, for the test host's printing checks.
 * KvInternalNamesPrinted gathers the non-empty object names under the application's top-level
 * widgets at the moment of the call. It then tests the title, each variable's label and value,
 * each grid caption and each cell, and reports any text that is one of those names or shaped like
 * a camel-case identifier.
 */
#include "KvPrintedNames.h"

#include <QApplication>
#include <QRegularExpression>
#include <QSet>
#include <QWidget>

namespace {
QSet<QString> objectNames()
{
    QSet<QString> names;
    for (const QWidget *top : QApplication::topLevelWidgets()) {
        names.insert(top->objectName());
        for (const QObject *child : top->findChildren<QObject *>())
            names.insert(child->objectName());
    }
    // Unnamed objects are dropped so that an empty text never counts as a name.
    names.remove(QString());
    return names;
}

bool identifierShaped(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // Both must match: "OperType" is caught, while "total" or "ID" are not, since an inner capital
    // needs a lowercase letter or digit before it.
    static const QRegularExpression innerCapital(QStringLiteral("[a-z0-9][A-Z]"));
    return shape.match(text).hasMatch() && innerCapital.match(text).hasMatch();
}
} // namespace

QStringList KvInternalNamesPrinted(const QString &title, const TRepVariables &variables, const KvGridText &grid)
{
    const QSet<QString> names = objectNames();
    QStringList found;
    const auto check = [&](const QString &what, const QString &text) {
        if (names.contains(text) || identifierShaped(text))
            found << what + QStringLiteral(": ") + text;
    };
    check(QStringLiteral("title"), title);
    for (const TRepVariable &v : variables) {
        const QString label = v.Caption.isEmpty() ? v.Name : v.Caption;
        // A variable without a caption prints its key, which is reported outright, without the
        // name check.
        if (label == v.Name && !v.Name.isEmpty())
            found << QStringLiteral("label: ") + label; // a key is no caption
        else
            check(QStringLiteral("label"), label);
        check(QStringLiteral("value"), v.Value);
    }
    for (const QString &caption : grid.Captions)
        check(QStringLiteral("column"), caption);
    for (const QStringList &row : grid.Rows) {
        for (const QString &cell : row)
            check(QStringLiteral("cell"), cell);
    }
    return found;
}
