/*
 * Turns a TAdminData into text, one line per user, device, group and rule. Each group's members
 * follow it as indented " M" lines. Tests can then compare two decodes with one QByteArray
 * comparison and see the first differing value.
 */
#pragma once

#include "FetchAll.h"

#include <QByteArray>
#include <QTextStream>

// Every value of every record, in container order, so that two decodes can be compared whole.
inline QByteArray dump(const TAdminData &data)
{
    QByteArray out;
    QTextStream text(&out);
    for (const auto &u : data.Users)
        text << "U" << u->ID << u->UID << u->Name << u->Info << u->GSM << u->Email << u->Expire << u->Created
             << u->Modified << u->LastConnection << '\n';
    for (const auto &d : data.Devices)
        text << "D" << d->ID << d->IP << d->DataPort << d->StatusPort << d->Name << d->Serial << d->Password
             << d->GSM << d->FTPUser << d->FTPPassword << d->Created << d->Modified
             << d->Config.toBytes().toHex() << '\n';
    // Groups and templates, and below them rules and template rules, share a type and so share a
    // line format. The same tag is used for both, and only their order in the output tells them
    // apart.
    for (const TGroupManager *groups : { &data.Groups, &data.Templates }) {
        for (const auto &g : *groups) {
            text << "G" << g->ID << g->Name << g->X << g->Y << g->Config << g->Created << g->Modified << '\n';
            for (int i = 0; i < g->MemberCount(); ++i) {
                const TGroupRule &m = *g->Members(i);
                text << " M" << m.ID << m.GroupID << m.DeviceID << m.Created << m.Modified << '\n';
            }
        }
    }
    for (const TRuleManager *rules : { &data.Rules, &data.TemplateRules }) {
        for (const auto &r : *rules)
            text << "R" << r->ID << r->OwnerID << r->GroupID << r->Value.toHex() << r->RuleType << r->Created
                 << r->Modified << '\n';
    }
    // QTextStream buffers its writes, so out is complete only after this flush.
    text.flush();
    return out;
}
