/*
 * Finds a device's memberships in one group or across all groups, and admits a membership only to
 * the group it names.
 */
#include "GroupManager.h"

TGroupRule *TGroup::FindMemberByDevice(qint32 deviceID) const
{
    // A negative device ID matches no membership.
    if (deviceID < 0)
        return nullptr;
    for (const auto &member : m_members) {
        if (member->DeviceID == deviceID)
            return member.get();
    }
    return nullptr;
}

bool TGroup::AddMember(std::unique_ptr<TGroupRule> &member)
{
    if (!member || member->GroupID != ID)
        return false;
    return m_members.Add(member);
}

TGroupRuleArray TGroupManager::MembershipsOfDevice(qint32 deviceID) const
{
    TGroupRuleArray memberships;
    // Groups are walked in list order, giving at most one entry per group.
    for (const auto &group : *this) {
        if (TGroupRule *member = group->FindMemberByDevice(deviceID))
            memberships.append(member);
    }
    return memberships;
}
