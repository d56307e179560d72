// Helpers on controls: captions, numbers, read-only colouring, the host's Format.
#include "KvPublic.h"

#include "KvExchange.h"

#include "KvBoundLabel.h"
#include "KvComponents.h"
#include "TRzComboBox.h"

#include <QAbstractSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

// Replaces each "%s" in turn with the next entry of args. A placeholder past the end of args is
// dropped, and extra args are ignored, so "%s of %s" with {"3"} gives "3 of ".
QString KvFormat(const QString &pattern, const QStringList &args)
{
    QString out;
    out.reserve(pattern.size() + 32);
    int next = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern.at(i) == QLatin1Char('%') && i + 1 < pattern.size() && pattern.at(i + 1) == QLatin1Char('s')) {
            if (next < args.size())
                out += args.at(next);
            ++next;
            // Steps over the 's' as well, so it is not copied as text.
            ++i;
        } else {
            out += pattern.at(i);
        }
    }
    return out;
}

QString KvGetControlCaption(const QWidget *control)
{
    if (!control)
        return QString();
    QString caption;
    // A bound label on the control comes first; only when there is none are the parent's direct
    // QLabel children searched for one whose buddy is this control.
    if (auto *host = KvBoundLabelHostOf(const_cast<QWidget *>(control))) {
        caption = host->boundLabelCaption();
    } else if (const QWidget *parent = control->parentWidget()) {
        // A plain Qt label that names the control as its buddy.
        for (const QLabel *label : parent->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
            if (label->buddy() == control) {
                caption = label->text();
                // Strips the mnemonic marker, so "&Name" reads "Name".
                caption.remove(QLatin1Char('&'));
                break;
            }
        }
    }
    caption = caption.trimmed();
    // Trailing ASCII and full-width colons are removed repeatedly after trimming, so "Name：" gives
    // "Name", while "Name :" keeps its space and gives "Name ".
    while (caption.endsWith(QChar(0xFF1A)) || caption.endsWith(QLatin1Char(':')))
        caption.chop(1);
    return caption;
}

double KvNumbericTextToFloat(const QString &text)
{
    double value = 0;
    // Text that does not parse yields 0, which cannot be told apart from a literal zero.
    if (!KvComponents::parseNumber(text, &value))
        return 0;
    return value;
}

namespace {
// Dynamic properties kept on each changed widget: the first holds its original Base colour, the
// second its original focus policy. While a property is set, the widget counts as changed, so
// repeated calls keep the true original.
const char *kPaintedProperty = "kvReadOnlyBase";
const char *kFocusProperty = "kvReadOnlyFocus";

// Tab passes over a read-only field (there is nothing to type there); a click still reaches
// it, to select and copy its text.
void skipOnTab(QWidget *w, bool readOnly)
{
    const QVariant original = w->property(kFocusProperty);
    // Only a policy that includes tab focus is saved and swapped; StrongFocus, for example, is
    // stored and replaced by ClickFocus. A widget with no tab focus records nothing, so nothing is
    // restored for it later.
    if (readOnly && !original.isValid() && (w->focusPolicy() & Qt::TabFocus)) {
        w->setProperty(kFocusProperty, int(w->focusPolicy()));
        w->setFocusPolicy(Qt::ClickFocus);
    } else if (!readOnly && original.isValid()) {
        w->setFocusPolicy(Qt::FocusPolicy(original.toInt()));
        w->setProperty(kFocusProperty, QVariant());
    }
}

void paint(QWidget *w, bool readOnly, const QColor &colour)
{
    skipOnTab(w, readOnly);
    QPalette palette = w->palette();
    const QVariant original = w->property(kPaintedProperty);
    if (readOnly) {
        // Saved only the first time, so a later refresh with another colour still restores the
        // Base the widget had before it became read-only.
        if (!original.isValid())
            w->setProperty(kPaintedProperty, palette.color(QPalette::Base));
        palette.setColor(QPalette::Base, colour);
        w->setPalette(palette);
    } else if (original.isValid()) {
        palette.setColor(QPalette::Base, original.value<QColor>());
        w->setPalette(palette);
        w->setProperty(kPaintedProperty, QVariant());
    }
}
} // namespace

void KvRefreshFormControlReadOnly(QWidget *form, const QColor &colour)
{
    if (!form)
        return;
    // Covers all descendants, not only direct children. Each widget is matched by the first cast
    // that fits, in this order, and widgets of any other type are left untouched.
    for (QWidget *w : form->findChildren<QWidget *>()) {
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            paint(edit, edit->isReadOnly(), colour);
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
            paint(memo, memo->isReadOnly(), colour);
        else if (auto *text = qobject_cast<QTextEdit *>(w))
            paint(text, text->isReadOnly(), colour);
        else if (auto *combo = qobject_cast<TRzComboBox *>(w))
            paint(combo, combo->ReadOnly(), colour);
        else if (auto *spin = qobject_cast<QAbstractSpinBox *>(w))
            paint(spin, spin->isReadOnly(), colour);
    }
}
