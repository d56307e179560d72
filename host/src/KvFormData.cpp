// Screen data files: the named controls of a submitted screen as XML (see KvFormData.h).
#include "KvFormData.h"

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
#include <QXmlStreamReader>
#include <QXmlStreamWriter>


namespace {
const QString kDateFormat = QStringLiteral("yyyyMMdd");

// Widgets that are parts of another control (a combo box's line edit, a grid's viewport) or
// Qt's own internals are not controls of the screen.
bool isControl(const QWidget *w, const QWidget *form)
{
    if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
        return false;
    for (const QWidget *p = w->parentWidget(); p && p != form; p = p->parentWidget()) {
        if (qobject_cast<const QComboBox *>(p) || qobject_cast<const QAbstractItemView *>(p)
            || qobject_cast<const QAbstractSpinBox *>(p))
            return false;
    }
    return true;
}

void item(QXmlStreamWriter &xml, const QString &code, const QString &text)
{
    xml.writeStartElement(QStringLiteral("item"));
    xml.writeAttribute(QStringLiteral("code"), code);
    xml.writeCharacters(text);
    xml.writeEndElement();
}

bool writeControl(QXmlStreamWriter &xml, const QWidget *w)
{
    auto begin = [&](const char *kind) {
        xml.writeStartElement(QStringLiteral("control"));
        xml.writeAttribute(QStringLiteral("name"), w->objectName());
        xml.writeAttribute(QStringLiteral("kind"), QLatin1String(kind));
    };
    auto value = [&](const char *name, const QString &v) {
        xml.writeTextElement(QLatin1String(name), v);
    };
    if (auto *cs = qobject_cast<const TKvCodeSelect *>(w)) {
        begin("codeselect");
        value("index", QString::number(cs->GetItemIndex()));
        value("text", cs->text());
        for (int i = 0; i < cs->Count(); ++i)
            item(xml, cs->Codes().at(i), cs->Texts().value(i));
    } else if (auto *be = qobject_cast<const TRzButtonEdit *>(w)) {
        begin("buttonedit");
        value("text", be->text());
        value("code", be->Code());
    } else if (auto *ne = qobject_cast<const TRzNumericEdit *>(w)) {
        begin("numeric");
        value("value", ne->DecimalValue().toPlainString());   // exactly, not as a double
        value("blank", ne->IsBlank() ? QStringLiteral("1") : QStringLiteral("0"));
    } else if (auto *de = qobject_cast<const TRzDateEdit *>(w)) {
        begin("date");
        value("value", de->Date().isValid() ? de->Date().toString(kDateFormat) : QString());
    } else if (auto *le = qobject_cast<const QLineEdit *>(w)) {
        begin("edit");
        value("text", le->text());
    } else if (auto *cb = qobject_cast<const QComboBox *>(w)) {
        begin("combo");
        value("index", QString::number(cb->currentIndex()));
        auto *rz = qobject_cast<const TRzComboBox *>(w);
        value("value", rz ? rz->Value() : QString());
        value("text", cb->currentText());
        for (int i = 0; i < cb->count(); ++i)
            item(xml, rz ? rz->Values().value(i) : QString(), cb->itemText(i));
    } else if (auto *pe = qobject_cast<const QPlainTextEdit *>(w)) {
        begin("memo");
        value("text", pe->toPlainText());
    } else if (auto *te = qobject_cast<const QTextEdit *>(w)) {
        begin("memo");
        value("text", te->toPlainText());
    } else if (qobject_cast<const QCheckBox *>(w) || qobject_cast<const QRadioButton *>(w)) {
        begin("check");
        value("checked", static_cast<const QAbstractButton *>(w)->isChecked() ? QStringLiteral("1")
                                                                             : QStringLiteral("0"));
    } else if (auto *grid = qobject_cast<const TNextGrid *>(w)) {
        begin("grid");
        const QList<TNxCustomColumn *> columns = grid->Columns();
        for (int row = 0; row < grid->RowCount(); ++row) {
            xml.writeStartElement(QStringLiteral("row"));
            for (const TNxCustomColumn *c : columns) {
                xml.writeStartElement(QStringLiteral("cell"));
                xml.writeAttribute(QStringLiteral("col"), c->objectName());
                xml.writeCharacters(grid->Cell(c, row));
                xml.writeEndElement();
            }
            xml.writeEndElement();
        }
    } else {
        return false;
    }
    xml.writeEndElement();
    return true;
}

struct Saved
{
    QString name;
    QString kind;
    QHash<QString, QString> values;
    QList<QPair<QString, QString>> items;
    QList<QHash<QString, QString>> rows;
};

void apply(QWidget *form, const Saved &s)
{
    QWidget *w = form->findChild<QWidget *>(s.name);
    if (!w)
        return;
    const auto v = [&](const char *key) { return s.values.value(QLatin1String(key)); };
    if (s.kind == QLatin1String("codeselect")) {
        if (auto *cs = qobject_cast<TKvCodeSelect *>(w)) {
            // The screens' reactions would rebuild what is being restored.
            const bool react = cs->ReactOnChange();
            cs->setReactOnChange(false);
            cs->ClearItems();
            for (const auto &it : s.items)
                cs->AddItem(it.first, it.second);
            cs->setText(v("text"));
            const int index = v("index").toInt();
            if (index >= 0 && index < cs->Count())
                cs->SetItemIndex(index);
            cs->setReactOnChange(react);
        }
    } else if (s.kind == QLatin1String("buttonedit")) {
        if (auto *be = qobject_cast<TRzButtonEdit *>(w)) {
            be->setCode(v("code"));
            be->setText(v("text"));
        }
    } else if (s.kind == QLatin1String("numeric")) {
        if (auto *ne = qobject_cast<TRzNumericEdit *>(w)) {
            KvDecimal value;
            if (v("blank") == QLatin1String("1"))
                ne->setBlank();
            else if (KvDecimal::parse(v("value"), &value))   // a damaged file leaves the edit as it was
                ne->setDecimalValue(value);
        }
    } else if (s.kind == QLatin1String("date")) {
        if (auto *de = qobject_cast<TRzDateEdit *>(w))
            de->setDate(QDate::fromString(v("value"), kDateFormat));
    } else if (s.kind == QLatin1String("edit")) {
        if (auto *le = qobject_cast<QLineEdit *>(w))
            le->setText(v("text"));
    } else if (s.kind == QLatin1String("combo")) {
        if (auto *cb = qobject_cast<QComboBox *>(w)) {
            auto *rz = qobject_cast<TRzComboBox *>(w);
            if (cb->count() == 0) {   // a list the screen fills at run time
                for (const auto &it : s.items) {
                    if (rz)
                        rz->AddItemValue(it.second, it.first);
                    else
                        cb->addItem(it.second);
                }
            }
            const QString value = v("value");
            if (!(rz && !value.isEmpty() && rz->selectByValue(value))) {
                const int index = v("index").toInt();
                cb->setCurrentIndex(index < cb->count() ? index : -1);
            }
        }
    } else if (s.kind == QLatin1String("memo")) {
        if (auto *pe = qobject_cast<QPlainTextEdit *>(w))
            pe->setPlainText(v("text"));
        else if (auto *te = qobject_cast<QTextEdit *>(w))
            te->setPlainText(v("text"));
    } else if (s.kind == QLatin1String("check")) {
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            b->setChecked(v("checked") == QLatin1String("1"));
    } else if (s.kind == QLatin1String("grid")) {
        if (auto *grid = qobject_cast<TNextGrid *>(w)) {
            grid->ClearRows();
            for (const auto &cells : s.rows) {
                const int row = grid->AddRow();
                for (auto it = cells.begin(); it != cells.end(); ++it) {
                    if (TNxCustomColumn *c = grid->ColumnByName(it.key()))
                        grid->SetCell(c, row, it.value());
                }
            }
            grid->CalculateFooter();
        }
    }
}
} // namespace

namespace KvFormData {
QByteArray save(const QWidget *form)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(false);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("form"));
    xml.writeAttribute(QStringLiteral("name"), form ? form->objectName() : QString());
    if (form) {
        for (const QWidget *w : form->findChildren<QWidget *>()) {
            if (isControl(w, form))
                writeControl(xml, w);
        }
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

bool restore(QWidget *form, const QByteArray &data, QString *error)
{
    if (!form)
        return false;
    QXmlStreamReader xml(data);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("form")) {
        if (error)
            *error = QStringLiteral("不是界面数据文件");
        return false;
    }
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("control")) {
            xml.skipCurrentElement();
            continue;
        }
        Saved s;
        s.name = xml.attributes().value(QLatin1String("name")).toString();
        s.kind = xml.attributes().value(QLatin1String("kind")).toString();
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("item")) {
                const QString code = xml.attributes().value(QLatin1String("code")).toString();
                s.items.append({code, xml.readElementText()});
            } else if (xml.name() == QLatin1String("row")) {
                QHash<QString, QString> cells;
                while (xml.readNextStartElement()) {
                    const QString col = xml.attributes().value(QLatin1String("col")).toString();
                    cells.insert(col, xml.readElementText());
                }
                s.rows.append(cells);
            } else {
                const QString key = xml.name().toString();
                s.values.insert(key, xml.readElementText());
            }
        }
        if (xml.hasError())
            break;
        apply(form, s);
    }
    if (xml.hasError()) {
        if (error)
            *error = xml.errorString();
        return false;
    }
    return true;
}
} // namespace KvFormData
