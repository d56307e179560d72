// Screen data files: the named controls of a submitted screen as XML (see KvFormData.h).
#include "KvFormData.h"

#include "KvScreenData.h"

#include "TKvCodeSelect.h"
#include "TNextGrid.h"
#include "TRzButtonEdit.h"
#include "TRzComboBox.h"
#include "TRzDateEdit.h"
#include "TRzNumericEdit.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>

namespace {
// Used both to write and to parse dates, so the two sides always agree.
const QString kDateFormat = QStringLiteral("yyyyMMdd");

// Widgets that are parts of another control (a combo box's line edit, a grid's viewport) or
// Qt's own internals are not controls of the screen.
bool isControl(const QWidget *w, const QWidget *form)
{
    // Unnamed widgets are skipped because restore finds controls by object name and could not
    // place them; names starting with qt_ belong to Qt's internals.
    if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
        return false;
    // Walks the ancestors up to, but not including, the form. Any combo box, item view or spin box
    // among them marks w as part of that control.
    for (const QWidget *p = w->parentWidget(); p && p != form; p = p->parentWidget()) {
        if (qobject_cast<const QComboBox *>(p) || qobject_cast<const QAbstractItemView *>(p)
            || qobject_cast<const QAbstractSpinBox *>(p))
            return false;
    }
    return true;
}

bool writeControl(KvScreenDataWriter &xml, const QWidget *w)
{
    auto begin = [&](const char *kind) { xml.beginControl(w->objectName(), QLatin1String(kind)); };
    auto value = [&](const char *name, const QString &v) { xml.value(QLatin1String(name), v); };
    // The first cast that succeeds decides the kind, so the host's own control types are tested
    // before the generic Qt ones below.
    if (auto *cs = qobject_cast<const TKvCodeSelect *>(w)) {
        begin("codeselect");
        value("index", QString::number(cs->GetItemIndex()));
        value("text", cs->text());
        for (int i = 0; i < cs->Count(); ++i)
            xml.item(cs->Codes().at(i), cs->Texts().value(i));
    } else if (auto *be = qobject_cast<const TRzButtonEdit *>(w)) {
        begin("buttonedit");
        value("text", be->text());
        value("code", be->Code());
    } else if (auto *ne = qobject_cast<const TRzNumericEdit *>(w)) {
        begin("numeric");
        value("value", ne->DecimalValue().toPlainString()); // exactly, not as a double
        value("blank", ne->IsBlank() ? QStringLiteral("1") : QStringLiteral("0"));
    } else if (auto *de = qobject_cast<const TRzDateEdit *>(w)) {
        begin("date");
        // An invalid or unset date is written as an empty value.
        value("value", de->Date().isValid() ? de->Date().toString(kDateFormat) : QString());
    } else if (auto *le = qobject_cast<const QLineEdit *>(w)) {
        begin("edit");
        value("text", le->text());
    } else if (auto *cb = qobject_cast<const QComboBox *>(w)) {
        begin("combo");
        value("index", QString::number(cb->currentIndex()));
        auto *rz = qobject_cast<const TRzComboBox *>(w);
        // A plain QComboBox has no values, so its value and every item value are written empty,
        // and restore falls back to the index.
        value("value", rz ? rz->Value() : QString());
        value("text", cb->currentText());
        for (int i = 0; i < cb->count(); ++i)
            xml.item(rz ? rz->Values().value(i) : QString(), cb->itemText(i));
    } else if (auto *pe = qobject_cast<const QPlainTextEdit *>(w)) {
        begin("memo");
        value("text", pe->toPlainText());
    } else if (auto *te = qobject_cast<const QTextEdit *>(w)) {
        begin("memo");
        value("text", te->toPlainText());
    } else if (qobject_cast<const QCheckBox *>(w) || qobject_cast<const QRadioButton *>(w)) {
        begin("check");
        value("checked",
              static_cast<const QAbstractButton *>(w)->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    } else if (auto *grid = qobject_cast<const TNextGrid *>(w)) {
        begin("grid");
        const QList<TNxCustomColumn *> columns = grid->Columns();
        // One row element per grid row, with one cell per column, keyed by the column's object
        // name.
        for (int row = 0; row < grid->RowCount(); ++row) {
            xml.beginRow();
            for (const TNxCustomColumn *c : columns)
                xml.cell(c->objectName(), grid->Cell(c, row));
            xml.endRow();
        }
    } else {
        // Unknown widget types write nothing, because no element was opened for them.
        return false;
    }
    xml.endControl();
    return true;
}

void apply(QWidget *form, const KvScreenControl &s)
{
    // Recursive search by name. With duplicate names, the first one found is used, and a control
    // missing from the screen is skipped.
    QWidget *w = form->findChild<QWidget *>(s.Name);
    if (!w)
        return;
    const auto v = [&](const char *key) { return s.value(QString::fromLatin1(key)); };
    // The saved kind chooses the cast; if the widget is now of a different type, nothing is
    // applied.
    if (s.Kind == QLatin1String("codeselect")) {
        if (auto *cs = qobject_cast<TKvCodeSelect *>(w)) {
            // The screens' reactions would rebuild what is being restored.
            const bool react = cs->ReactOnChange();
            cs->setReactOnChange(false);
            cs->ClearItems();
            for (const auto &it : s.Items)
                cs->AddItem(it.first, it.second);
            // The text is set before the index. An index outside the rebuilt list is ignored,
            // leaving the selection as setText left it.
            cs->setText(v("text"));
            const int index = v("index").toInt();
            if (index >= 0 && index < cs->Count())
                cs->SetItemIndex(index);
            // The flag goes back to its earlier value rather than being forced on.
            cs->setReactOnChange(react);
        }
    } else if (s.Kind == QLatin1String("buttonedit")) {
        if (auto *be = qobject_cast<TRzButtonEdit *>(w)) {
            be->setCode(v("code"));
            be->setText(v("text"));
        }
    } else if (s.Kind == QLatin1String("numeric")) {
        if (auto *ne = qobject_cast<TRzNumericEdit *>(w)) {
            KvDecimal value;
            // Blank takes precedence over any stored value.
            if (v("blank") == QLatin1String("1"))
                ne->setBlank();
            else if (KvDecimal::parse(v("value"), &value)) // a damaged file leaves the edit as it was
                ne->setDecimalValue(value);
        }
    } else if (s.Kind == QLatin1String("date")) {
        if (auto *de = qobject_cast<TRzDateEdit *>(w))
            de->setDate(QDate::fromString(v("value"), kDateFormat));
    } else if (s.Kind == QLatin1String("edit")) {
        if (auto *le = qobject_cast<QLineEdit *>(w))
            le->setText(v("text"));
    } else if (s.Kind == QLatin1String("combo")) {
        if (auto *cb = qobject_cast<QComboBox *>(w)) {
            auto *rz = qobject_cast<TRzComboBox *>(w);
            // Saved items are added only when the combo is empty, so a list the screen built
            // itself is kept and only its selection is restored.
            if (cb->count() == 0) { // a list the screen fills at run time
                for (const auto &it : s.Items) {
                    if (rz)
                        rz->AddItemValue(it.second, it.first);
                    else
                        cb->addItem(it.second);
                }
            }
            const QString value = v("value");
            // For host combos, selection by a non-empty saved value is tried first. Otherwise, or
            // when no item has that value, the saved index is used, and one past the end clears
            // the selection: index 5 in a three-item list gives -1.
            if (!(rz && !value.isEmpty() && rz->selectByValue(value))) {
                const int index = v("index").toInt();
                cb->setCurrentIndex(index < cb->count() ? index : -1);
            }
        }
    } else if (s.Kind == QLatin1String("memo")) {
        if (auto *pe = qobject_cast<QPlainTextEdit *>(w))
            pe->setPlainText(v("text"));
        else if (auto *te = qobject_cast<QTextEdit *>(w))
            te->setPlainText(v("text"));
    } else if (s.Kind == QLatin1String("check")) {
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            b->setChecked(v("checked") == QLatin1String("1"));
    } else if (s.Kind == QLatin1String("grid")) {
        if (auto *grid = qobject_cast<TNextGrid *>(w)) {
            // Existing rows are dropped. Columns are looked up by the names saved in the file, so
            // a reordered grid still puts each cell in its own column.
            grid->ClearRows();
            QList<TNxCustomColumn *> columns;
            for (const QString &name : s.Columns)
                columns.append(grid->ColumnByName(name));
            for (const KvScreenControl::Row &cells : s.Rows) {
                const int row = grid->AddRow();
                for (const auto &cell : cells) {
                    // A cell whose index lies outside the saved column list gets a null column
                    // from value() and is skipped, as is any null column.
                    if (TNxCustomColumn *c = columns.value(cell.first))
                        grid->SetCell(c, row, cell.second);
                }
            }
            // The footer is recalculated once, after all rows are in.
            grid->CalculateFooter();
        }
    }
}
} // namespace

namespace KvFormData {
QByteArray save(const QWidget *form)
{
    // A null form still produces the writer's output, with an empty form name and no controls.
    KvScreenDataWriter xml(form ? form->objectName() : QString());
    if (form) {
        for (const QWidget *w : form->findChildren<QWidget *>()) {
            if (isControl(w, form))
                writeControl(xml, w);
        }
    }
    return xml.finish();
}

bool restore(QWidget *form, const QByteArray &data, QString *error)
{
    if (!form)
        return false;
    KvScreenData saved;
    QString why;
    // A document that cannot be read changes nothing on the form; the reason goes to error when
    // one is given.
    if (!KvScreenData::read(data, saved, &why)) {
        if (error)
            *error = why;
        return false;
    }
    // Controls are applied in file order, and the result is true even when some saved controls are
    // not found on the form.
    for (const KvScreenControl &control : saved.Controls)
        apply(form, control);
    return true;
}
} // namespace KvFormData
