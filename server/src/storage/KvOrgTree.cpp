/*
 * Loads every organisation row into a hash keyed by code, then answers questions by walking parent
 * codes upward from a starting organisation. load builds the tree; the other methods only read it.
 * The pointers they return point into the hash of that tree object.
 */
#include "KvOrgTree.h"

#include "KvColumns.h"

#include <QSet>
#include <QSqlQuery>

KvOrgTree KvOrgTree::load(KvDb &db)
{
    KvOrgTree tree;
    QSqlQuery q = db.exec(QStringLiteral("SELECT org_code, org_name, parent_code, is_landing FROM organisations"));
    const KvColumns cols(q);
    while (q.next()) {
        KvOrganisation org{cols.text(q, "org_code"), cols.text(q, "org_name"), cols.text(q, "parent_code"),
                           cols.integer(q, "is_landing") != 0};
        // When a code is read twice, only the last row read is kept.
        tree.m_orgs.insert(org.code, org);
    }
    return tree;
}

const KvOrganisation *KvOrgTree::find(const QString &code) const
{
    const auto it = m_orgs.constFind(code);
    return it == m_orgs.constEnd() ? nullptr : &*it;
}

QList<const KvOrganisation *> KvOrgTree::atOrAbove(const QString &code) const
{
    QList<const KvOrganisation *> chain;
    QSet<QString> seen;
    // The walk stops at a code with no organisation, such as the root's empty parent code, or at
    // one already seen; with the demo data, 0102 gives 0102, 0101, 0001.
    for (const KvOrganisation *org = find(code); org && !seen.contains(org->code); org = find(org->parentCode)) {
        seen.insert(org->code);
        chain.append(org);
    }
    return chain;
}

QList<const KvOrganisation *> KvOrgTree::landingAtOrAbove(const QString &code) const
{
    QList<const KvOrganisation *> found;
    for (const KvOrganisation *org : atOrAbove(code)) {
        if (org->landing)
            found.append(org);
    }
    return found;
}

bool KvOrgTree::isLandingAtOrAbove(const QString &landingCode, const QString &code) const
{
    // With the demo data, 0101 is the only landing organisation above 0102, so asking for 0101
    // from 0102 returns true.
    for (const KvOrganisation *org : landingAtOrAbove(code)) {
        if (org->code == landingCode)
            return true;
    }
    return false;
}

bool KvOrgTree::isAtOrAbove(const QString &upper, const QString &code) const
{
    QSet<QString> seen;
    for (const KvOrganisation *org = find(code); org && !seen.contains(org->code); org = find(org->parentCode)) {
        if (org->code == upper)
            return true;
        seen.insert(org->code);
    }
    return false;
}
