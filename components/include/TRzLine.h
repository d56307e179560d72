#pragma once

#include "KvComponentsExport.h"

#include <QFrame>

// A one-pixel separator line, horizontal unless set vertical.
class KVCOMPONENTS_EXPORT TRzLine : public QFrame
{
    Q_OBJECT
public:
    explicit TRzLine(QWidget *parent = nullptr, Qt::Orientation orientation = Qt::Horizontal);
    ~TRzLine() override;
    void setOrientation(Qt::Orientation orientation);
};
