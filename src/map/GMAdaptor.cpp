#include "GMAdaptor.h"

#include "GroupManager.h"

namespace {

// The container's subscription, recognisable so that an adaptor only ever ends its own: a new
// adaptor may subscribe before the old one is destroyed.
struct TRebuildCall
{
    TGroupManagerAdaptor *owner;
    void operator()() const { owner->Rebuild(); }
};

} // namespace

TGroupManagerAdaptor::TGroupManagerAdaptor(TGroupManager &groups)
    : m_groups(groups)
{
    m_groups.OnChange = TRebuildCall{this};
    Rebuild();
}

TGroupManagerAdaptor::~TGroupManagerAdaptor()
{
    const auto *call = m_groups.OnChange.target<TRebuildCall>();
    if (call && call->owner == this)
        m_groups.OnChange = nullptr;
}

void TGroupManagerAdaptor::Rebuild()
{
    ++m_rebuilds;
    BeginUpdate();
    Clear();
    for (const auto &group : m_groups) {
        auto item = std::make_unique<TNamedMapItem>();
        item->SetX(group->X);
        item->SetY(group->Y);
        item->SetLocked(group->Config != 0);
        item->SetName(group->Name);
        item->SetColor(qRgb(255, 255, 255));
        item->SetShowLabel(true);
        Add(std::move(item));
    }
    EndUpdate();
}
