#pragma once

#include "KvDb.h"

#include <QHash>
#include <QList>
#include <QString>

struct KvOrganisation
{
    QString code, name, parentCode;
    bool landing = false; // a landing organisation: transactions may stop there for approval
};

// The bank's organisations as one snapshot, read at once (the table is small), with the walk up
// the parent chain that landing needs.
class KvOrgTree
{
public:
    static KvOrgTree load(KvDb &db);

    const KvOrganisation *find(const QString &code) const;
    // The organisation `code` and every one on its parent chain, nearest first. Empty for an
    // unknown code. A chain that loops back on itself ends where it would repeat.
    QList<const KvOrganisation *> atOrAbove(const QString &code) const;
    // The landing organisations at or above `code`, nearest first: the organisation itself
    // when it is one, then each one on its parent chain.
    QList<const KvOrganisation *> landingAtOrAbove(const QString &code) const;
    bool isLandingAtOrAbove(const QString &landingCode, const QString &code) const;
    // Whether `upper` is `code` itself or an organisation on its parent chain: the head office
    // is at or above every branch. False when either is unknown.
    bool isAtOrAbove(const QString &upper, const QString &code) const;

private:
    QHash<QString, KvOrganisation> m_orgs;
};
