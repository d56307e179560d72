#pragma once

#include "KvBoundLabel.h"
#include "KvComponentsExport.h"

#include <QComboBox>
#include <QList>
#include <QPair>
#include <QStringList>

// A drop-down list of texts with a parallel list of values (codes). A combo box that names a
// code dictionary (`ItemKeyValue`) is filled by the host through fillFromDictionary(); with
// `ItemShowAll` the first entry is the all entry (text `ItemAllText`, empty value).
//
// OnChange is raised when the user chooses an entry (mouse or keyboard), as the VCL event
// does; changes the program makes (setItemIndex, selectByValue, refills) raise nothing, and
// the screens run their handler themselves where they need it. Qt's currentIndexChanged
// still reports every change.
class KVCOMPONENTS_EXPORT TRzComboBox : public QComboBox, public KvBoundLabelHost
{
    Q_OBJECT
public:
    explicit TRzComboBox(QWidget *parent = nullptr);
    ~TRzComboBox() override;

    QStringList Values() const { return m_values; }
    QString Value() const; // value at the selected index, or empty
    QStringList Items() const;
    int ItemIndex() const { return currentIndex(); }
    void setItemIndex(int index);             // out of range: no selection
    bool selectByValue(const QString &value); // false (and no selection) when absent
    void ClearItemsValues();
    void AddItemValue(const QString &text, const QString &value);
    void DeleteItemValue(int index); // the entry and its value; nothing out of range

    QString ItemKeyValue() const { return m_keyValue; }
    void setItemKeyValue(const QString &dictNo) { m_keyValue = dictNo; }
    bool ItemShowAll() const { return m_showAll; }
    void setItemShowAll(bool on) { m_showAll = on; }
    QString ItemAllText() const { return m_allText; }
    void setItemAllText(const QString &text) { m_allText = text; }

    // Replaces the entries by the all entry (when ItemShowAll) and the dictionary's pairs of
    // code and text, and selects the first entry.
    void fillFromDictionary(const QList<QPair<QString, QString>> &codeTextPairs);

    bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on); // read-only looks as a read-only edit does
    bool EnterMovesFocus() const { return m_enterMovesFocus; }
    void setEnterMovesFocus(bool on) { m_enterMovesFocus = on; }
    void showPopup() override; // nothing while read-only

Q_SIGNALS:
    void OnChange();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList m_values;
    QString m_keyValue;
    bool m_showAll = false;
    QString m_allText = QStringLiteral("全部");
    bool m_readOnly = false;
    bool m_enterMovesFocus = false;
};
