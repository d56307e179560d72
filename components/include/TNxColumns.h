#pragma once

#include "TNxCustomColumn.h"

#include <QIcon>
#include <QList>

// The column kinds of the grid. Each is created in code with its component name and added to
// the grid in position order.

class KVCOMPONENTS_EXPORT TNxTextColumn : public TNxCustomColumn
{
    Q_OBJECT
public:
    explicit TNxTextColumn(const QString &name, QObject *parent = nullptr);
    Kind ColumnKind() const override { return Kind::Text; }
};

// Cells hold numbers as text ("1234.5"); FormatMask shows them (",0.00"). Right-aligned.
class KVCOMPONENTS_EXPORT TNxNumberColumn : public TNxCustomColumn
{
    Q_OBJECT
public:
    explicit TNxNumberColumn(const QString &name, QObject *parent = nullptr);
    Kind ColumnKind() const override { return Kind::Number; }
    QString displayText(QStringView cell) const override;
};

// Cells hold dates as the server sends them; shown with FormatMask, by default "yyyy-MM-dd",
// or "yyyy-MM-dd HH:mm:ss" when the cell carries a time too.
class KVCOMPONENTS_EXPORT TNxDateColumn : public TNxCustomColumn
{
    Q_OBJECT
public:
    explicit TNxDateColumn(const QString &name, QObject *parent = nullptr);
    Kind ColumnKind() const override { return Kind::Date; }
    QString displayText(QStringView cell) const override;
};

// Cells hold times ("HHmmss" or "HH:mm:ss"); shown with FormatMask, by default "HH:mm:ss".
class KVCOMPONENTS_EXPORT TNxTimeColumn : public TNxCustomColumn
{
    Q_OBJECT
public:
    explicit TNxTimeColumn(const QString &name, QObject *parent = nullptr);
    Kind ColumnKind() const override { return Kind::Time; }
    QString displayText(QStringView cell) const override;
};

// Cells hold an integer that picks a picture from the column's image list; -1, text that is
// not a number and indexes out of range show nothing.
class KVCOMPONENTS_EXPORT TNxImageColumn : public TNxCustomColumn
{
    Q_OBJECT
public:
    explicit TNxImageColumn(const QString &name, QObject *parent = nullptr);
    Kind ColumnKind() const override { return Kind::Image; }
    QList<QIcon> Images() const { return m_images; }
    void setImages(const QList<QIcon> &images);
    QIcon iconFor(QStringView cell) const; // null icon when nothing is shown
private:
    QList<QIcon> m_images;
};

// Cells hold "1" (or "true") for checked; anything else is unchecked. The grid is read-only.
class KVCOMPONENTS_EXPORT TNxCheckBoxColumn : public TNxCustomColumn
{
    Q_OBJECT
public:
    explicit TNxCheckBoxColumn(const QString &name, QObject *parent = nullptr);
    Kind ColumnKind() const override { return Kind::CheckBox; }
    static bool isChecked(QStringView cell);
};
