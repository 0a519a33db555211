#pragma once

#include "MapItems.h"

#include <QMetaObject>

class TGroupManager;

// The markers of the device groups: marker i stands for group i of the container. The adaptor
// listens to the container's change reports while it lives, beside any other listener, and
// rebuilds the markers on every change; a fetch of the server's data holds the container's
// reports back, so the markers are rebuilt once per fetch rather than once per group.
class TGroupManagerAdaptor : public TMapItemIterator
{
public:
    explicit TGroupManagerAdaptor(TGroupManager &groups);
    ~TGroupManagerAdaptor() override;

    TGroupManager &Groups() const { return m_groups; }
    // One marker per group, at the group's position, locked when its Config byte is not 0;
    // reported as one change.
    void Rebuild();
    // Number of rebuilds so far.
    int rebuildCount() const { return m_rebuilds; }

private:
    TGroupManager &m_groups;
    QMetaObject::Connection m_subscription;
    int m_rebuilds = 0;
};
