#pragma once

#include "KvClientExport.h"
#include "KvServices.h"

#include <QDialog>

class QListWidget;
class QSpinBox;

// Column settings of one grid: which columns show (check boxes), their order (up/down, also
// Ctrl+Up/Ctrl+Down) and width. Only the columns offered are listed; the host library never
// offers AlwaysHide columns.
class KVCLIENT_EXPORT KvColumnDialog final : public QDialog
{
    Q_OBJECT
public:
    KvColumnDialog(const QString &gridName, const KvColumnSettings &settings, QWidget *parent = nullptr);
    // The settings as the dialog shows them now: positions 0.. in list order.
    KvColumnSettings settings() const;

    void moveCurrent(int delta);
    QListWidget *list() const { return m_list; }
    QSpinBox *widthBox() const { return m_width; }

private:
    void currentChanged();

    QListWidget *m_list;
    QSpinBox *m_width;
};
