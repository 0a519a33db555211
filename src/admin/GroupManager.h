#pragma once

#include "RecordList.h"

#include <QList>
#include <QString>

// The membership of one device in one group.
struct TGroupRule
{
    qint32 ID = 0; // 0 in a membership about to be created
    qint32 GroupID = 0;
    qint32 DeviceID = 0;
    double Created = 0; // set by the server
    double Modified = 0; // set by the server
};

using TGroupRuleArray = QList<TGroupRule *>;

// A device group with its member devices; the same record holds a rule template, whose member
// list stays empty and whose map fields are unused.
class TGroup
{
public:
    qint32 ID = 0;
    QString Name;
    qint32 X = 0; // the map marker's position in picture pixels
    qint32 Y = 0;
    quint8 Config = 0; // 1 when the map marker is locked
    double Created = 0; // set by the server
    double Modified = 0; // set by the server

    int MemberCount() const { return m_members.Count(); }
    TGroupRule *Members(int index) const { return m_members.Items(index); }
    TGroupRule *FindMemberByID(qint32 id) const { return m_members.FindByID(id); }
    TGroupRule *FindMemberByDevice(qint32 deviceID) const;
    // Takes the membership unless one with its ID is present or it names another group; false
    // leaves it with the caller.
    bool AddMember(std::unique_ptr<TGroupRule> &member);
    void ClearMembers() { m_members.Clear(); }
    // Makes room for that many more memberships.
    void reserveMembers(qsizetype count) { m_members.reserve(m_members.Count() + count); }

private:
    TRecordList<TGroupRule, false> m_members;
};

class TGroupManager : public TNotifyingRecordList<TGroup>
{
public:
    // For each group, in list order, that has the device: the group's first membership of it.
    TGroupRuleArray MembershipsOfDevice(qint32 deviceID) const;
};
