/*
 * Keeps map markers in step with the group container. The constructor subscribes to its changed
 * signal and builds the markers once; each change then clears and rebuilds them all between
 * beginUpdate and endUpdate.
 */
#include "GroupManagerAdaptor.h"

#include "GroupManager.h"

TGroupManagerAdaptor::TGroupManagerAdaptor(TGroupManager &groups)
    : m_groups(groups)
{
    TListSignals *source = m_groups.Signals();
    // The source is also the context, so the connection ends with the signals object; the stored
    // handle lets the destructor cut only this one.
    m_subscription = QObject::connect(source, &TListSignals::changed, source, [this] { Rebuild(); });
    Rebuild();
}

TGroupManagerAdaptor::~TGroupManagerAdaptor()
{
    QObject::disconnect(m_subscription);
}

void TGroupManagerAdaptor::Rebuild()
{
    ++m_rebuilds;
    beginUpdate();
    Clear();
    for (const auto &group : m_groups) {
        auto item = std::make_unique<TNamedMapItem>();
        item->SetX(group->X);
        item->SetY(group->Y);
        item->SetLocked(group->Config != 0);
        item->SetName(group->Name);
        item->setColor(qRgb(255, 255, 255));
        item->setShowLabel(true);
        Add(std::move(item));
    }
    endUpdate();
}
