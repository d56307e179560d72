#pragma once

#include "KvComponentsExport.h"

#include <QObject>
#include <QString>

class TNextGrid;

// A grid column, described as data: the grid's model keeps the cells. objectName is the
// column's component name ("colSerialNo"). The kinds below differ in how a cell is shown.
class KVCOMPONENTS_EXPORT TNxCustomColumn : public QObject
{
    Q_OBJECT
public:
    enum class Kind { Text, Number, Date, Time, Image, CheckBox };
    enum class FooterType { None, Count, Sum };

    ~TNxCustomColumn() override;

    virtual Kind ColumnKind() const = 0;
    TNextGrid *Grid() const { return m_grid; }
    int Index() const;    // place among the grid's columns as added, or -1
    int Position() const; // place on screen (order the user may change), or -1

    QString Header() const { return m_header; }
    void setHeader(const QString &caption);
    QString FieldName() const { return m_fieldName; }
    void setFieldName(const QString &name) { m_fieldName = name; }
    // Number of a code dictionary: a fill replaces each code by its dictionary text.
    QString FieldKeyValue() const { return m_fieldKeyValue; }
    void setFieldKeyValue(const QString &dictNo) { m_fieldKeyValue = dictNo; }
    // Number columns: ",0.00"; date and time columns: a QDateTime format ("yyyy-MM-dd").
    QString FormatMask() const { return m_formatMask; }
    void setFormatMask(const QString &mask);
    QString DefaultValue() const { return m_defaultValue; }
    void setDefaultValue(const QString &value) { m_defaultValue = value; }

    FooterType Footer() const { return m_footer; }
    void setFooter(FooterType type);
    QString FooterCaption() const { return m_footerCaption; } // text before the figure
    void setFooterCaption(const QString &text);
    QString FooterFormatMask() const { return m_footerMask; } // for sums; ",0.00"
    void setFooterFormatMask(const QString &mask);
    // A sum over rows of several kinds (amounts in several currencies) is no one figure: a
    // sum footer grouped by another column (its component name, "colCurrName") gives one line
    // per text of that column ("人民币 1,000.00"), in the order they first appear, and the
    // plain sum when every row shares one text.
    QString FooterGroupColumn() const { return m_footerGroup; }
    void setFooterGroupColumn(const QString &name);
    QString FooterText() const { return m_footerText; } // as last calculated; lines by "\n"

    int Width() const;
    void setWidth(int pixels);
    Qt::Alignment Alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment HeaderAlignment() const { return m_headerAlignment; }
    void setHeaderAlignment(Qt::Alignment alignment);

    // Visible is what the user or the screen chose; AlwaysHide keeps a column hidden whatever
    // Visible says, and the column settings never offer it.
    bool Visible() const { return m_visible; }
    void setVisible(bool on);
    bool AlwaysHide() const { return m_alwaysHide; }
    void setAlwaysHide(bool on);
    bool Shown() const { return m_visible && !m_alwaysHide; }

    // A number, date or time cell whose value is 0 or empty shows as empty.
    bool HideWhenEmpty() const { return m_hideWhenEmpty; }
    void setHideWhenEmpty(bool on);

    // The text a cell shows (number, date and time formatted; image and check box cells
    // show their value as text only here, for print and export).
    virtual QString displayText(QStringView cell) const;

protected:
    explicit TNxCustomColumn(const QString &name, QObject *parent = nullptr);
    void changed();

private:
    friend class TNextGrid;
    TNextGrid *m_grid = nullptr;
    QString m_header;
    QString m_fieldName;
    QString m_fieldKeyValue;
    QString m_formatMask;
    QString m_defaultValue;
    FooterType m_footer = FooterType::None;
    QString m_footerCaption;
    QString m_footerMask;
    QString m_footerText;
    QString m_footerGroup;
    int m_width = 80;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::Alignment m_headerAlignment = Qt::AlignCenter;
    bool m_visible = true;
    bool m_alwaysHide = false;
    bool m_hideWhenEmpty = false;
};
