// The context menu of every grid: export and column settings.
#include "KvClientServices.h"

#include "KvBaseForms.h"
#include "KvGridText.h"
#include "KvPublic.h"
#include "TNextGrid.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QPointer>

namespace {
// The key a grid's column layout is kept under: the one its screen loads it with, else the
// name of the screen (the window the grid lives in).
QString columnKey(const TNextGrid *grid)
{
    // A key the grid's screen set on it wins over any key derived from the window.
    const QString key = grid->property(KvGridColumnKeyProperty).toString();
    if (!key.isEmpty())
        return key;
    // Stops at the nearest module screen or top-level window and uses its object name, even when
    // that name is empty.
    for (const QWidget *w = grid->parentWidget(); w; w = w->parentWidget()) {
        if (qobject_cast<const TfrmModuleBase *>(w) || w->isWindow())
            return w->objectName();
    }
    return QString();
}

QString exportTitle(const TNextGrid *grid)
{
    // Unlike columnKey, a screen or window with an empty title does not end the search; outer ones
    // are tried next, and the grid's object name is the last resort.
    for (const QWidget *w = grid->parentWidget(); w; w = w->parentWidget()) {
        if (qobject_cast<const TfrmModuleBase *>(w) || w->isWindow()) {
            if (!w->windowTitle().isEmpty())
                return w->windowTitle();
        }
    }
    return grid->objectName();
}
} // namespace

void KvClientServices::fillGridMenu(TNextGrid *grid, QMenu *menu)
{
    // A menu action can run after the grid is gone; the QPointer then reads null and every lambda
    // below returns without acting.
    QPointer<TNextGrid> target = grid;
    auto exportAction = [this, target](KvExportFile::Format format) {
        if (!target)
            return;
        // The grid is read into text at the moment the action runs, not when the menu is built.
        const KvGridText text = KvGridToText(target, true);
        QString error, cause;
        // A negative result is a failure. When it comes with an empty error, no message box is
        // shown at all.
        if (exportAs(text, exportTitle(target), format, error, cause) < 0) {
            if (!error.isEmpty())
                messageError(error, cause);
            return;
        }
        // The count is the number of data rows only (captions excluded), and the path shown is
        // whatever m_lastExport holds after exportAs.
        messageInformation(
            QStringLiteral("已导出 %1 行到 %2").arg(text.Rows.size()).arg(QDir::toNativeSeparators(m_lastExport)), 1,
            true);
    };
    QAction *xlsx = menu->addAction(QStringLiteral("导出到 Excel(&X)…"), menu,
                                    [exportAction] { exportAction(KvExportFile::Format::Xlsx); });
    xlsx->setObjectName(QStringLiteral("actExportXlsx"));
    QAction *csv = menu->addAction(QStringLiteral("导出到 CSV(&C)…"), menu,
                                   [exportAction] { exportAction(KvExportFile::Format::Csv); });
    csv->setObjectName(QStringLiteral("actExportCsv"));
    menu->addSeparator();
    QAction *columns = menu->addAction(QStringLiteral("列设置(&L)…"), menu, [target] {
        if (target)
            KvLoadGridColumnSet(columnKey(target), target->objectName(), target);
    });
    columns->setObjectName(QStringLiteral("actColumns"));
    // A grid with no column settings gets all three actions disabled.
    const bool hasColumns = !KvGridColumnSettings(grid).isEmpty();
    xlsx->setEnabled(hasColumns);
    csv->setEnabled(hasColumns);
    columns->setEnabled(hasColumns);
}

void KvClientServices::applyStoredColumns(QWidget *screen)
{
    for (TNextGrid *grid : screen->findChildren<TNextGrid *>()) {
        // Grids whose screen set a key are skipped; each of the others gets its stored default
        // layout under the key derived from its window.
        if (grid->property(KvGridColumnKeyProperty).toString().isEmpty())
            KvLoadGridColumnDefaultSet(columnKey(grid), grid->objectName(), grid);
    }
}
